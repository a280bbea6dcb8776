#include "Conciliar.h"

#include "Verify.h"

#include <QDate>
#include <QGuiApplication>

#include "report/ReconciliationReport.h"
#include "runtime/DateTime.h"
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

// The reconciliation as PDF: drawn without a display, as batch mode draws its reports.
bool escribirConciliacion(const QString& archivo, const rt::Manifest& m, const QList<rt::ReconciledAccount>& lineas) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char nombre[] = "quorvat-run";
    char* argv[] = {nombre, nullptr};
    const QGuiApplication app(argc, argv);
    const rt::FormatSettings& fs = rt::formatSettings();
    const QDate dia = QDate::fromString(m.processDate, Qt::ISODate);
    const QString fecha = dia.isValid()
                              ? rt::FormatDateTime(fs.ShortDateFormat, rt::EncodeDate(dia.year(), dia.month(), dia.day()))
                              : m.processDate;
    rpt::ReconciliationReport reporte(QStringLiteral("Empresa %1 · Fecha de proceso: %2 - %3").arg(m.company).arg(fecha, m.type),
                                      lineas, fs.DecimalSeparator, fs.ThousandSeparator, [&](const QString& n) -> rt::Variant {
                                          if (n == QLatin1String("gStCodUsua")) return rt::Variant(m.user);
                                          if (n == QLatin1String("gStNomProg")) return rt::Variant(m.program);
                                          return rt::Variant();
                                      });
    try {
        reporte.report().exportPdf(archivo);
        return true;
    } catch (const rt::Exception& e) {
        std::fprintf(stderr, "quorvat-run: %s\n", rt::escapeControls(e.Message()).toUtf8().constData());
        std::fflush(stderr);
        return false;
    }
}

} // namespace

int conciliarCommand(const RunnerOptions& options, std::FILE* out) {
    QList<rt::ReconciledAccount> lines;
    rt::Manifest leido;
    try {
        // The regional separators decide how the books' amounts read.
        rt::checkFormatSettings();
        const rt::FormatSettings& fs = rt::formatSettings();
        const QString& path = *options.conciliar;
        leido = rt::readManifest(path);
        const rt::Manifest& m = leido;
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
    if (options.conciliacion && !escribirConciliacion(*options.conciliacion, leido, lines)) status = 1;
    return status;
}

} // namespace runner
