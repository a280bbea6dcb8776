/*
 * Trims, cuts and searches strings, turning 1-based positions into QString's 0-based ones.
 */
#include "Text.h"

namespace rt {

QString Trim(const QString& s) {
    const QStringView v = TrimView(s);
    return v.size() == s.size() ? s : v.toString();
}

QString TrimLeft(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= 32) ++b;
    return b == 0 ? s : s.mid(b);
}

QString TrimRight(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].unicode() <= 32) --e;
    return e == s.size() ? s : s.left(e);
}

QString Copy(const QString& s, int index, int count) {
    // The count is not shortened when the index is raised: Copy("abc", 0, 2) is "ab".
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) return QString();
    return s.mid(index - 1, count);
}

int Pos(const QString& sub, const QString& s) {
    // indexOf finds an empty text at 0, which would come out as position 1.
    if (sub.isEmpty()) return 0;
    // An absent text gives -1, hence 0.
    return static_cast<int>(s.indexOf(sub)) + 1;
}

QString UpperCase(const QString& s) { return s.toUpper(); }
QString LowerCase(const QString& s) { return s.toLower(); }

QString BlankControls(QString s) {
    for (QChar& c : s)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return s;
}

} // namespace rt
