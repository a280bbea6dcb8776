/*
 * Reads a manifest and a trial balance, reconciles them per account, and turns the result into
 * text lines, an exit status and, on request, a PDF. All reading happens before the first line is
 * written, so a read failure leaves the output stream untouched. The PDF is drawn from the same
 * manifest and lines already printed.
 */
#include "Conciliar.h"

#include "Verify.h"

#include <QGuiApplication>

#include "report/ReconciliationReport.h"
#include "runtime/Exceptions.h"
#include "runtime/Manifest.h"
#include "runtime/Reconciliation.h"
#include "runtime/Regional.h"
#include "runtime/TrialBalance.h"

namespace runner {

namespace {

// Kept apart from 1, so a script can tell unreadable input from accounts that disagree.
constexpr int kCannotRead = 3;

int cannotRead(const QString& why) {
    std::fprintf(stderr, "quorvat-run: %s\n", rt::escapeControls(why).toUtf8().constData());
    std::fflush(stderr);
    return kCannotRead;
}

// The reconciliation as PDF: drawn without a display, as batch mode draws its reports.
bool escribirConciliacion(const QString& archivo, const rt::Manifest& m, const QList<rt::ReconciledAccount>& lineas) {
    // Must run before the QGuiApplication below, which picks its platform plug-in when
    // constructed; a platform the user has already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv, so these locals are declared first and
    // outlive it.
    int argc = 1;
    char nombre[] = "quorvat-run";
    char* argv[] = {nombre, nullptr};
    const QGuiApplication app(argc, argv);
    const rt::FormatSettings& fs = rt::formatSettings();
    // The user and program come from the manifest, not from session globals; any other name yields
    // an empty Variant.
    rpt::ReconciliationReport reporte(rpt::ReconciliationReport::definitionOf(m), lineas, fs.DecimalSeparator, fs.ThousandSeparator, [&](const QString& n) -> rt::Variant {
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
        // Dereferenced unchecked: the caller must have set this option.
        const QString& path = *options.conciliar;
        leido = rt::readManifest(path);
        lines = rt::reconcileManifest(
            leido, path,
            rt::readTrialBalance(options.saldos, rt::regionalTrialBalanceOptions(options.columnas.value_or(QString()),
                                                                                 options.prefijo.value_or(QString()))));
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
    // Runs even when accounts disagree. A failed PDF turns 0 into 1, and a written one never
    // resets an earlier 1.
    if (options.conciliacion && !escribirConciliacion(*options.conciliacion, leido, lines)) status = 1;
    return status;
}

} // namespace runner
