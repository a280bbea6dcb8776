#pragma once

#include <QString>

namespace rt {

/// Removes leading and trailing characters whose code is 32 or less.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

/// 1-based substring: `count` characters from position `index`; out-of-range parts are
/// clipped (an index below 1 starts at 1), never an error.
QString Copy(const QString& s, int index, int count);
/// 1-based position of `sub` in `s`, 0 when absent.
int Pos(const QString& sub, const QString& s);

QString UpperCase(const QString& s);
QString LowerCase(const QString& s);

} // namespace rt
