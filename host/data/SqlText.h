#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace data {

/// Statement text processing shared by SQuery and SDatabase::ExecSQL.

/// Keeps the body of each `{IF KIND}` ... `{FI}` block whose KIND equals `driverId`
/// (letter case ignored, in markers and kinds alike) and removes the others, markers
/// included; blocks may nest. Raises rt::EDatabaseError "Unterminated {IF KIND} block in
/// statement" or "{FI} without {IF} in statement".
QString applyDialectBlocks(const QString& text, const QString& driverId);

/// How parameters are written in the text given to a driver.
enum class Placeholder { QuestionNumbered /* ?1 */, DollarNumbered /* $1 */ };

/// Placeholder `number` (1-based) written in `style`: "?3", "$3".
QString placeholderText(Placeholder style, int number);

struct ParsedStatement {
    QString text;                 // with each :NAME replaced by its placeholder
    std::vector<QString> names;   // distinct names in order of first appearance
};

/// Finds the `:NAME` parameters of a statement (a name starts with a letter or "_").
/// The same name used twice gets the same placeholder number. "::" (a PostgreSQL cast),
/// text inside quotes ('...', "..."), and comments (-- to end of line, /* */) hold no
/// parameters and are copied as they stand.
ParsedStatement parseParameters(const QString& text, Placeholder style);

/// The distinct parameter names of a statement, in order (no placeholders).
QStringList parameterNames(const QString& text);

} // namespace data
