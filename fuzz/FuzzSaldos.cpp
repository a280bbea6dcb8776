// The trial balance that `quorvat-run --conciliar` reads comes from another system, or from
// a spreadsheet someone edited by hand: the reader must refuse or read any bytes without
// crashing, and what it reads must compare with any export in lines without a line break.
#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/Reconciliation.h"
#include "runtime/TrialBalance.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

bool oneLine(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte picks the settings, so one corpus covers both regional forms, the
    // columns given and a prefix.
    const unsigned char pick = size > 0 ? data[0] : 0;
    rt::TrialBalanceOptions options;
    if (pick & 1) {
        options.decimalSeparator = QLatin1Char(',');
        options.thousandSeparator = QLatin1Char('.');
    }
    if (pick & 2) options.codePage = rt::CodePage::kUtf8;
    if (pick & 4) options.columns = (pick & 8) ? QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}
                                               : QStringList{QStringLiteral("cuenta"), QStringLiteral("2")};
    if (pick & 16) options.prefix = QStringLiteral("gastos:");
    QList<rt::BookBalance> books;
    try {
        books = rt::parseTrialBalance(bytes, QStringLiteral("saldos.csv"), options);
    } catch (const rt::Exception& e) {
        if (!e.Message().startsWith(QStringLiteral("El archivo de saldos \"saldos.csv\" no se puede leer: "))) __builtin_trap();
        return 0;
    }
    // The books compared with themselves agree, account for account, unless a sum left range.
    QList<rt::AccountTotals> exported;
    for (const rt::BookBalance& b : books) {
        rt::AccountTotals t;
        t.account = b.account;
        t.debits = b.balance;
        exported << t;
    }
    const QList<rt::ReconciledAccount> lines = rt::reconcile(exported, books);
    if (lines.size() != books.size()) __builtin_trap();
    for (const rt::ReconciledAccount& r : lines) {
        if (!oneLine(r.line())) __builtin_trap();
        if (r.status != rt::ReconciledAccount::Status::Agrees && !r.books.outOfRange()) __builtin_trap();
    }
    return 0;
}
