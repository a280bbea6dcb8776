#pragma once

#include <QString>

namespace data {

/// Raises rt::EDatabaseError with `message`. The one place the data layer raises its own
/// errors, so every message is built the same way.
[[noreturn]] void databaseError(const QString& message);
/// "Field 'X' not found".
[[noreturn]] void fieldNotFound(const QString& name);

} // namespace data
