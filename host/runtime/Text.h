#pragma once

#include <QString>

namespace rt {

/// Removes leading and trailing characters whose code is 32 or less.
QString Trim(const QString& s);
/// Trim without a copy: the part of `s` Trim would keep.
inline QStringView TrimView(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.sliced(b, e - b);
}
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

/// 1-based substring: `count` characters from position `index`; out-of-range parts are
/// clipped (an index below 1 starts at 1), never an error.
QString Copy(const QString& s, int index, int count);
/// 1-based position of `sub` in `s`, 0 when absent.
int Pos(const QString& sub, const QString& s);

QString UpperCase(const QString& s);
QString LowerCase(const QString& s);

/// `s` with every control character (C0, DEL, C1) turned into a blank, so a text from
/// outside prints as one line of plain characters.
QString BlankControls(QString s);

} // namespace rt
