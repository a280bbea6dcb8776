#include "Conciliar.h"

#include "Verify.h"

#include "runtime/Exceptions.h"
#include "runtime/Manifest.h"
#include "runtime/Reconciliation.h"
#include "runtime/Regional.h"
#include "runtime/TrialBalance.h"

namespace runner {

namespace {

constexpr int kCannotRead = 3;

int cannotRead(const QString& why) {
    std::fprintf(stderr, "quorvat-run: %s\n", rt::escapeControls(why).toUtf8().constData());
    std::fflush(stderr);
    return kCannotRead;
}

} // namespace

int conciliarCommand(const RunnerOptions& options, std::FILE* out) {
    QList<rt::ReconciledAccount> lines;
    try {
        // The regional separators decide how the books' amounts read.
        rt::checkFormatSettings();
        const rt::FormatSettings& fs = rt::formatSettings();
        const QString& path = *options.conciliar;
        const rt::Manifest m = rt::readManifest(path);
        QList<rt::AccountTotals> exported, sorted;
        if (!m.accounts)
            return cannotRead(QStringLiteral("El manifiesto \"%1\" no trae el balance por cuenta (\"cuentas\"): lo escribió "
                                             "una versión anterior; exporte la fecha otra vez")
                                  .arg(path));
        if (!rt::Manifest::accountTotals(*m.accounts, sorted))
            return cannotRead(QStringLiteral("El manifiesto \"%1\" no se puede leer: un importe de \"cuentas\" no es un número, "
                                             "o una cuenta figura dos veces")
                                  .arg(path));
        // The manifest's order, which accountTotals does not keep.
        for (const rt::Manifest::Account& a : *m.accounts) {
            rt::AccountTotals t;
            t.account = a.account;
            rt::ExactDecimal::parse(a.debits, QLatin1Char('.'), t.debits);
            rt::ExactDecimal::parse(a.credits, QLatin1Char('.'), t.credits);
            exported << t;
        }
        rt::TrialBalanceOptions read;
        if (options.columnas) read.columns = rt::parseColumns(*options.columnas);
        read.prefix = options.prefijo.value_or(QString());
        read.decimalSeparator = fs.DecimalSeparator;
        read.thousandSeparator = fs.ThousandSeparator;
        read.codePage = fs.CodePage;
        lines = rt::reconcile(exported, rt::readTrialBalance(options.saldos, read));
    } catch (const rt::Exception& e) {
        return cannotRead(e.Message());
    }
    int status = 0;
    for (const rt::ReconciledAccount& r : lines) {
        const QByteArray bytes = r.line().toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
        std::fputc('\n', out);
        if (r.status != rt::ReconciledAccount::Status::Agrees) status = 1;
    }
    // A script that reads the lines must not take silence for agreement.
    if (outputFailed(out)) status = 1;
    return status;
}

} // namespace runner
