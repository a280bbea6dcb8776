#pragma once

#include <QColor>
#include <QString>
#include <utility>
#include <vector>

namespace rpt {

/// One piece of a cell's text: literal text, a "[NAME]" variable or a
/// "[DataName."FIELD"]" field of a data link's current row.
struct TemplatePart {
    enum class Kind { Literal, Variable, Field };
    Kind kind = Kind::Literal;
    QString text;       ///< the literal text, or the variable's name
    QString dataName;   ///< Field only
    QString fieldName;  ///< Field only
};

/// Splits a cell's text into its parts. A bracketed text is a variable when it is a name
/// (letters, digits, "_" and "#", not starting with a digit) and a field when it reads
/// Name."Field"; any other bracket (an unmatched "[", "[1 + 2]", "[]") stays literal.
/// Never raises.
std::vector<TemplatePart> parseTemplate(const QString& text);

/// Makes a text safe to lay out: CR LF, a lone CR and LF become line breaks (U+2028), a
/// tab stays a tab, and every other control character (C0, DEL, C1) becomes U+FFFD so it
/// is seen rather than silently dropped. Never raises.
QString sanitizeControls(const QString& text);

/// A text with its bold runs.
struct MarkedText {
    QString plain;
    std::vector<std::pair<int, int>> boldRuns;  ///< (start, length) in `plain`
};

/// Renders the engine's markup: exactly "<b>" starts bold and "</b>" ends it (an unclosed
/// "<b>" runs to the end, a stray "</b>" is dropped); every other "<...>" is ordinary text.
/// Never raises.
MarkedText parseBoldMarkup(const QString& text);

/// A Windows colour value (0x00BBGGRR), as report layouts store colours.
QColor colorFromBgr(int bgr);

} // namespace rpt
