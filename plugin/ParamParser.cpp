/*
 * Turns one parameter text into a list of items and sets apart an item that starts with AND. The
 * main loop cuts one token off the front per pass until only blanks remain, then a backward pass
 * moves the filter item into the emptied text.
 */
#include "ParamParser.h"

#include "runtime/Text.h"

namespace cnmplimo {

namespace {

bool startsWithAnd(const QString& item) {
    // Upper-casing touches the letters a to z only.
    if (item.size() < 3) return false;
    auto up = [](QChar c) { const ushort u = c.unicode(); return (u >= 'a' && u <= 'z') ? ushort(u - 32) : u; };
    return up(item[0]) == 'A' && up(item[1]) == 'N' && up(item[2]) == 'D';
}

} // namespace

void parseParameters(QString& text, QStringList& params) {
    params = QStringList();
    const QChar blank(QLatin1Char(' ')), quote(QLatin1Char('"'));
    while (!rt::Trim(text).isEmpty()) {
        const QString before = text;
        QString token;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != blank && c != quote) token += c;
            // The last token has no blank after it, so it ends when it equals all the remaining
            // text.
            if (c == blank || rt::Trim(token) == rt::Trim(text)) {
                params << rt::Trim(token);
                if (!token.isEmpty()) {
                    const qsizetype at = text.indexOf(token);
                    if (at >= 0) text.remove(at, token.size());
                }
                text = rt::Trim(text);
                break;
            }
            if (c == quote) {
                text.remove(0, 1);  // the opening quote
                const qsizetype close = text.indexOf(quote);
                // Without a closing quote an empty item is stored and the rest is read as plain
                // tokens: "A B without its end quote gives an empty item, A and B.
                params << rt::Trim(close < 0 ? QString() : text.left(close));
                text = rt::Trim(close < 0 ? text : text.mid(close + 1));
                break;
            }
        }
        // Every pass consumes at least one character; this only guards the loop.
        if (text == before) break;
    }
    // Going backward keeps the unvisited indexes valid after removeAt, and the last assignment to
    // text comes from the first matching item.
    for (qsizetype i = params.size() - 1; i >= 0; --i) {
        if (startsWithAnd(params[i])) {
            text = params[i];
            params.removeAt(i);
        }
    }
}

} // namespace cnmplimo
