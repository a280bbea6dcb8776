#pragma once

#include <QString>

namespace rt {

/// The current local time in ISO 8601 with milliseconds and the offset from UTC
/// ("2020-11-01T08:15:02.114-05:00"), as manifests and the record of posts write it.
QString isoNow();

} // namespace rt
