/*
 * Compares the balances of an export with those of the books and words each result as Spanish
 * text. Accounts are matched by exact name through hashes, while the results keep the order of the
 * input lists. A manifest is first turned from text amounts into totals and then goes through the
 * same comparison. Regional settings affect only how the books' trial balance is read; amounts in
 * the manifest and in the result lines use a point.
 */
#include "Reconciliation.h"

#include "Exceptions.h"
#include "Regional.h"

#include "Manifest.h"

#include <QHash>

namespace rt {

namespace {

QString amount(const ExactDecimal& d) { return d.format(QLatin1Char('.'), QChar()); }

// With the range tested first, an out-of-range amount is unequal even to 0, so its account is
// reported instead of passing for an empty one.
bool same(const ExactDecimal& a, const ExactDecimal& b) { return !a.outOfRange() && !b.outOfRange() && a == b; }

} // namespace

QString ReconciledAccount::line() const {
    const QString name = escapeControls(account);
    switch (status) {
    case Status::Agrees:
        return QStringLiteral("correcto: ") + name;
    case Status::Differs:
        // A single arg call fills all the places in one pass, so an account name containing "%2"
        // stays intact. With 120 exported and 100 in the books the difference is 20; it turns
        // negative when the books hold more.
        return QStringLiteral("difiere: %1 (exportado %2, contabilidad %3; diferencia %4)")
            .arg(name, amount(exported), amount(books), amount(exported - books));
    case Status::Missing:
        return QStringLiteral("falta: ") + name;
    case Status::Extra:
        return QStringLiteral("sobra: %1 (saldo %2)").arg(name, amount(books));
    }
    return QString();
}

QList<ReconciledAccount> reconcile(const QList<AccountTotals>& exported, const QList<BookBalance>& books) {
    QHash<QString, qsizetype> inBooks;
    // A repeated account overwrites its earlier index, so the last row given is the one compared.
    for (qsizetype i = 0; i < books.size(); ++i) inBooks.insert(books[i].account, i);
    QList<ReconciledAccount> out;
    QHash<QString, bool> inExport;
    for (const AccountTotals& a : exported) {
        inExport.insert(a.account, true);
        ReconciledAccount r;
        r.account = a.account;
        r.exported = a.debits - a.credits;
        const auto at = inBooks.constFind(a.account);
        if (at == inBooks.constEnd()) {
            // Tools leave accounts at 0 out of their balance (hledger does unless told -E).
            r.status = same(r.exported, ExactDecimal()) ? ReconciledAccount::Status::Agrees : ReconciledAccount::Status::Missing;
        } else {
            r.books = books[*at].balance;
            r.status = same(r.exported, r.books) ? ReconciledAccount::Status::Agrees : ReconciledAccount::Status::Differs;
        }
        out << r;
    }
    for (const BookBalance& b : books) {
        // Accounts the export has were settled in the first loop; a row at 0 says the same as no
        // row.
        if (inExport.contains(b.account) || same(b.balance, ExactDecimal())) continue;
        ReconciledAccount r;
        r.account = b.account;
        r.status = ReconciledAccount::Status::Extra;
        r.books = b.balance;
        out << r;
    }
    return out;
}

QList<ReconciledAccount> reconcileManifest(const Manifest& m, const QString& path, const QList<BookBalance>& books) {
    QList<AccountTotals> exported, sorted;
    if (!m.accounts)
        throw Exception(QStringLiteral("El manifiesto \"%1\" no trae el balance por cuenta (\"cuentas\"): lo escribió "
                                       "una versión anterior; exporte la fecha otra vez")
                            .arg(path));
    if (!Manifest::accountTotals(*m.accounts, sorted))
        throw Exception(QStringLiteral("El manifiesto \"%1\" no se puede leer: un importe de \"cuentas\" no es un número, "
                                       "o una cuenta figura dos veces")
                            .arg(path));
    // The manifest's order, which accountTotals does not keep.
    for (const Manifest::Account& a : *m.accounts) {
        AccountTotals t;
        t.account = a.account;
        // The result can be ignored here: accountTotals above has already refused amounts that do
        // not read.
        ExactDecimal::parse(a.debits, QLatin1Char('.'), t.debits);
        ExactDecimal::parse(a.credits, QLatin1Char('.'), t.credits);
        exported << t;
    }
    return reconcile(exported, books);
}

TrialBalanceOptions regionalTrialBalanceOptions(const QString& columns, const QString& prefix) {
    const FormatSettings& fs = formatSettings();
    TrialBalanceOptions read;
    if (!columns.isEmpty()) read.columns = parseColumns(columns);
    read.prefix = prefix;
    read.decimalSeparator = fs.DecimalSeparator;
    read.thousandSeparator = fs.ThousandSeparator;
    read.codePage = fs.CodePage;
    return read;
}

} // namespace rt
