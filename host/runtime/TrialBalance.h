#pragma once

#include "ExactDecimal.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

namespace rt {

/// The balance the books hold for one account: debits less credits.
struct BookBalance {
    QString account;
    ExactDecimal balance;
};

/// How a trial balance is read. The regional separators come from formatSettings() in the
/// host; they are fields here so the reader reads no process-wide state.
struct TrialBalanceOptions {
    /// Which columns to read: empty (found by header name), or two items (account,
    /// balance) or three (account, debits, credits), each a header name (compared as the
    /// header is: case and accents ignored) or a column number from 1. See parseColumns().
    QStringList columns;
    /// Stripped from the start of the books' account names that begin with it ("gastos:").
    QString prefix;
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    int codePage = 1252;  ///< of a file that is not UTF-8
};

/// The largest trial balance read: a chart of a million accounts takes about 40 MB.
constexpr int64_t kMaxTrialBalanceBytes = int64_t(64) << 20;

/// The items of a --columnas text: "cuenta,saldo", "1,4", "cuenta,debitos,creditos".
/// Raises EConvertError (in the command line's words) for anything but two or three
/// non-empty items, or a number below 1.
QStringList parseColumns(const QString& text);

/// Reads the trial balance an accounting system exports as CSV (hledger `balance -O csv`,
/// a spreadsheet, GnuCash): a header line, then one line per account.
///
/// - Columns: the account ("cuenta", "account"), and a balance ("saldo", "balance", debits
///   less credits) or debits ("debitos", "debe", "debit") and credits ("creditos", "haber",
///   "credit"), found by header name with case, accents and a final "s" ignored; a balance
///   column wins over debits and credits. Or given by options.columns.
/// - The separator is ",", ";" or tab, whichever the header holds most of (outside quotes).
/// - Fields per RFC 4180: a quoted field may hold separators, line breaks and doubled quotes.
/// - Amounts: see parseBookAmount(). An empty cell is 0.
/// - A line whose account is empty, "total" or "Total:" is a total and is skipped; so are
///   empty lines. An account listed on several lines takes their sum.
/// - UTF-8 (with or without a byte-order mark), else the code page options.codePage.
///
/// Returns the accounts in the order of their first line, options.prefix stripped. Raises
/// EConvertError "El archivo de saldos \"NAME\" no se puede leer: REASON", where REASON
/// names the line ("la línea 7: el importe \"1,2,3\" de la columna \"saldo\" no es un
/// número") or the header.
QList<BookBalance> parseTrialBalance(const QByteArray& bytes, const QString& name, const TrialBalanceOptions& options);

/// Reads the file at `path` ("-": standard input, so `<(hledger ...)` and pipes serve) and
/// parses it. Raises EInOutError with the same opening and the system's reason, or "tiene
/// más de 64 MB" past kMaxTrialBalanceBytes; otherwise as parseTrialBalance.
QList<BookBalance> readTrialBalance(const QString& path, const TrialBalanceOptions& options);

/// Reads one amount as accounting systems write it: blanks around it; an optional currency
/// code or symbol before or after ("COP 1,234.00", "$1.234,00", "1234.00 USD"); a leading
/// minus (before or after the currency) or parentheses for a negative; digits with the
/// decimal point or `decimal`, and grouping (`thousands`, the other of "." and ",", a blank
/// or an apostrophe) in groups of three. When both "." and "," appear, the last one is the
/// decimal separator; when only one of them appears, once, it is decimal if it is the point
/// or `decimal`, else grouping ("1,500" is 1500 under a decimal point, 1.5 under a decimal
/// comma). Empty text, or a lone "-", is 0. False, `out` untouched, for anything else or an
/// amount beyond ExactDecimal's range.
bool parseBookAmount(QStringView text, QChar decimal, QChar thousands, ExactDecimal& out);

} // namespace rt
