/*
 * Rewrites statement text in two independent passes, each a single walk from left to right that
 * builds a new string and shares no state with the other. The first drops the blocks of other
 * drivers; the second swaps named parameters for numbered placeholders and gathers their names.
 * Run the block pass first, or names inside dropped blocks are counted and numbered too. The
 * second pass splits its work: a scanner decides where a parameter stands, and a callback decides
 * what replaces it.
 */
#include "SqlText.h"

#include "DataErrors.h"

#include <QRegularExpression>

namespace data {

QString applyDialectBlocks(const QString& text, const QString& driverId) {
    if (!text.contains(QLatin1Char('{'))) return text;
    static const QRegularExpression marker(QStringLiteral(R"(\{\s*(?:IF\s+([A-Za-z0-9_]+)|FI)\s*\})"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(text.size());
    struct Open { QString kind; bool keep; };
    std::vector<Open> stack;
    bool keeping = true;
    qsizetype pos = 0;
    auto it = marker.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The text before a marker belongs to the state in force until now, so it is copied before
        // `keeping` changes.
        if (keeping) out += QStringView(text).mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        if (m.capturedLength(1) > 0) {
            const bool keep = m.captured(1).compare(driverId, Qt::CaseInsensitive) == 0;
            // The stack saves the state outside the block for its {FI} to restore. A block inside
            // a dropped one stays dropped even if its kind matches: with driver ORA, `a{IF
            // MSSQL}b{IF ORA}c{FI}d{FI}e` gives `ae`.
            stack.push_back({m.captured(1), keeping});
            keeping = keeping && keep;
        } else {
            if (stack.empty()) databaseError(QStringLiteral("{FI} without {IF} in statement"));
            keeping = stack.back().keep;
            stack.pop_back();
        }
    }
    if (!stack.empty())
        databaseError(QStringLiteral("Unterminated {IF %1} block in statement").arg(stack.back().kind));
    out += QStringView(text).mid(pos);
    return out;
}

namespace {

bool nameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool namePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

template <class OnParam> QString scan(const QString& s, OnParam onParam) {
    QString out;
    out.reserve(s.size() + 8);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or identifier; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // Steps past the closing quote; an unterminated quote runs to the end of the text,
            // where the clamp holds `j` at `n`.
            j = std::min(j + 1, n);
            out += QStringView(s).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            qsizetype j = s.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n;
            out += QStringView(s).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += QStringView(s).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && s[i + 1] == QLatin1Char(':')) {
                // Both colons go at once, or the second would start a parameter named `int` in
                // `x::int`.
                out += QLatin1String("::");
                i += 2;
            } else if (i + 1 < n && nameStart(s[i + 1])) {
                qsizetype j = i + 2;
                while (j < n && namePart(s[j])) ++j;
                out += onParam(s.mid(i + 1, j - i - 1));
                i = j;
            } else {
                out += c;
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

QString placeholderText(Placeholder style, int number) {
    return (style == Placeholder::DollarNumbered ? QLatin1Char('$') : QLatin1Char('?')) + QString::number(number);
}

ParsedStatement parseParameters(const QString& text, Placeholder style) {
    ParsedStatement r;
    r.text = scan(text, [&](const QString& name) {
        qsizetype idx = -1;
        for (size_t k = 0; k < r.names.size(); ++k)
            if (r.names[k].compare(name, Qt::CaseInsensitive) == 0) { idx = qsizetype(k); break; }
        // A repeated name keeps its first number and spelling: `:A, :b, :a` becomes `?1, ?2, ?1`
        // with names A and b.
        if (idx < 0) {
            r.names.push_back(name);
            idx = qsizetype(r.names.size()) - 1;
        }
        return placeholderText(style, int(idx) + 1);
    });
    return r;
}

QStringList parameterNames(const QString& text) {
    // The style has no effect here, since only the names are used.
    const ParsedStatement p = parseParameters(text, Placeholder::QuestionNumbered);
    return QStringList(p.names.begin(), p.names.end());
}

} // namespace data
