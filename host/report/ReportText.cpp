/*
 * Turns the raw text of report cells into forms the layout can use. parseTemplate() cuts a text
 * into literals, variables and fields, sanitizeControls() replaces control characters,
 * parseBoldMarkup() separates bold markers from the text, and colorFromBgr() unpacks a colour. The
 * functions share no changing state, and malformed input falls back to literal text or is
 * tolerated.
 */
#include "report/ReportText.h"

namespace rpt {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// "#" is accepted after the first character only, so PAGE# is a name and #PAGE is not.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

bool isName(const QString& s) {
    if (s.isEmpty() || !isNameStart(s[0]))
        return false;
    for (QChar c : s)
        if (!isNameChar(c))
            return false;
    return true;
}

// Name."Field" -> (Name, Field).
bool splitField(const QString& s, QString& dataName, QString& fieldName) {
    const int dot = s.indexOf(QLatin1String(".\""));
    // The size test stops one quote from serving as both opening and closing: A." has size 3,
    // below 1 + 3, and is refused.
    if (dot <= 0 || !s.endsWith(QLatin1Char('"')) || s.size() < dot + 3)
        return false;
    dataName = s.left(dot);
    // For Q."F" the dot is at 1 and the size is 5, so one character is taken from position 3: F.
    fieldName = s.mid(dot + 2, s.size() - dot - 3);
    return isName(dataName) && !fieldName.isEmpty() && !fieldName.contains(QLatin1Char('"'));
}

void appendLiteral(std::vector<TemplatePart>& parts, const QString& text) {
    if (text.isEmpty())
        return;
    // Merging neighbours keeps "[1 + 2]" a single literal although it arrives in two pieces.
    if (!parts.empty() && parts.back().kind == TemplatePart::Kind::Literal)
        parts.back().text += text;
    else
        parts.push_back(TemplatePart{TemplatePart::Kind::Literal, text, {}, {}});
}

} // namespace

std::vector<TemplatePart> parseTemplate(const QString& text) {
    std::vector<TemplatePart> parts;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            appendLiteral(parts, text.mid(i));
            break;
        }
        appendLiteral(parts, text.mid(i, open - i));
        // The first "]" closes the placeholder, so a field name cannot contain one.
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            appendLiteral(parts, text.mid(open));
            break;
        }
        const QString inner = text.mid(open + 1, close - open - 1);
        QString dataName, fieldName;
        if (isName(inner)) {
            parts.push_back(TemplatePart{TemplatePart::Kind::Variable, inner, {}, {}});
            i = close + 1;
        } else if (splitField(inner, dataName, fieldName)) {
            parts.push_back(TemplatePart{TemplatePart::Kind::Field, {}, dataName, fieldName});
            i = close + 1;
        } else {
            // Not a placeholder: keep the "[" and look again from the next character, so
            // "[[PAGE#]]" still finds its variable.
            appendLiteral(parts, QStringLiteral("["));
            // In "[[PAGE#]]" the first try reads "[PAGE#" and fails; the scan resumes at 1, finds
            // the variable, and leaves "]" as a final literal.
            i = open + 1;
        }
    }
    return parts;
}

QString sanitizeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r') {
            out += QChar::LineSeparator;
            // Skips the LF of a CR LF pair, which would otherwise give two line breaks.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == u'\n') {
            out += QChar::LineSeparator;
        } else if (c == u'\t') {
            out += QLatin1Char('\t');
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            out += QChar::ReplacementCharacter;
        } else {
            out += QChar(c);
        }
    }
    return out;
}

MarkedText parseBoldMarkup(const QString& text) {
    static const QString open = QStringLiteral("<b>");
    static const QString close = QStringLiteral("</b>");
    MarkedText out;
    out.plain.reserve(text.size());
    int boldStart = -1;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('<')) {
            // The match is case-sensitive, so "<B>" stays in the text.
            if (QStringView(text).mid(i, open.size()) == open) {
                // Bold does not nest: a second "<b>" is dropped and the first "</b>" ends the run.
                // The start counts characters of the plain text, so "a<b>bc</b>d" gives "abcd"
                // with the run (1, 2).
                if (boldStart < 0)
                    boldStart = static_cast<int>(out.plain.size());
                i += open.size();
                continue;
            }
            if (QStringView(text).mid(i, close.size()) == close) {
                // A stray "</b>" or an empty "<b></b>" adds no run.
                if (boldStart >= 0 && out.plain.size() > boldStart)
                    out.boldRuns.emplace_back(boldStart, static_cast<int>(out.plain.size()) - boldStart);
                boldStart = -1;
                i += close.size();
                continue;
            }
        }
        out.plain += text[i];
        ++i;
    }
    if (boldStart >= 0 && out.plain.size() > boldStart)
        out.boldRuns.emplace_back(boldStart, static_cast<int>(out.plain.size()) - boldStart);
    return out;
}

QColor colorFromBgr(int bgr) {
    // Red is in the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128,
    // blue 255.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace rpt
