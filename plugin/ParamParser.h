#pragma once

#include <QString>
#include <QStringList>

namespace cnmplimo {

/// Splits the host's parameter text into plain parameters and at most one filter fragment.
/// Works in place: `text` is consumed token by token (tokens separated by blanks; a token
/// that opens with a double quote runs to the next double quote), every token goes trimmed
/// into `params` in order, and afterwards every item whose upper-case form starts with
/// "AND" is removed from `params`; `text` ends up holding the first such item (or empty).
/// Only the space separates tokens; tabs and other controls stay inside a token.
void parseParameters(QString& text, QStringList& params);

} // namespace cnmplimo
