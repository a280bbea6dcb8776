#pragma once

#include <QString>

namespace rt {

/// The current local time in ISO 8601 with milliseconds and the offset from UTC
/// ("2020-11-01T08:15:02.114-05:00"), as manifests and the record of posts write it.
QString isoNow();

/// An ISO 8601 time with its offset ("2020-11-01T08:15:02.114-05:00") as the operator
/// reads it: the local date in the regional short date format and the time of day as
/// 24-hour hh:nn:ss ("01/11/2020 08:15:02"). A text that is no such time is returned as it
/// stands (a manifest written by hand, or by something else).
QString readableTimestamp(const QString& iso);

} // namespace rt
