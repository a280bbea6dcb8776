#include "BatchRun.h"

#include "StartError.h"

#include "proce/FormaProcesos.h"
#include "report/ReportOutput.h"
#include "runtime/Exceptions.h"
#include "runtime/RunState.h"
#include "runtime/Text.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace runner {

namespace {
// Printed after the reason when loading the movements failed, as a run's final message
// reads; the status never comes from it.
const QString kTerminadoMal = QStringLiteral("Proceso terminado con errores");

// Every reason of the run, one line each: an entry's own line breaks and control
// characters become blanks, so a script reads one entry per line.
void printErrors(const QStringList& errors) {
    for (const QString& entry : errors)
        std::fprintf(stderr, "%s\n", rt::BlankControls(entry).toLocal8Bit().constData());
    std::fflush(stderr);
}

void note(const QString& text) {
    std::fprintf(stderr, "quorvat-run: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The exit status of a run that got past its steps, from how it ended.
int statusOf(rt::RunOutcome outcome) {
    switch (outcome) {
    case rt::RunOutcome::Succeeded: return 0;
    case rt::RunOutcome::StoppedByCheck: return 2;
    case rt::RunOutcome::EndedWithErrors: return 1;
    case rt::RunOutcome::None: break;
    }
    note(QStringLiteral("the run ended without its final message"));
    return 1;
}
} // namespace

BatchRun::BatchRun(QWidget* form, const RunnerOptions& options, RunnerDialogs& dialogs)
    : mForm(form), mOptions(options), mDialogs(dialogs) {
    ui::Application()->OnException = [this](const std::exception& e) {
        mFailed = true;
        ui::Application()->ShowException(e);
    };
    rt::setDryRun(options.ensayo);
    // A post the record of posts shows as done is asked about; batch mode answers ahead.
    mDialogs.setConfirmAnswer(options.reenviar);
}

BatchRun::~BatchRun() {
    ui::Application()->OnException = nullptr;
    rpt::setBatchReportFile(QString());
    rt::setDryRun(false);
}

template <typename T>
T* BatchRun::control(const char* name) const {
    T* w = mForm->findChild<T*>(QString::fromLatin1(name));
    if (!w) throw StartError(QStringLiteral("The form has no control %1").arg(QString::fromLatin1(name)));
    return w;
}

QAction* BatchRun::menuItem(const QString& text, bool enabledOnly) const {
    auto* menu = control<QMenuBar>("MnMnuPrincipal");
    for (QMenu* m : menu->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (QString(a->text()).remove(QLatin1Char('&')) == text && (a->isEnabled() || !enabledOnly)) return a;
    throw StartError(QStringLiteral("The form's menu has no item %1").arg(text));
}

int BatchRun::failedStatus() const {
    return resultado().outcome == rt::RunOutcome::StoppedByCheck ? 2 : 1;
}

const rt::RunResult& BatchRun::resultado() const {
    static const rt::RunResult ninguno;
    const auto* proceso = qobject_cast<const TFrmFormaProcesos*>(mForm);
    return proceso ? proceso->resultadoCorrida() : ninguno;
}

int BatchRun::run() {
    if (mOptions.fecha) control<QLineEdit>("EdtFecProc")->setText(*mOptions.fecha);
    // The ledger menu item checks the date itself and loads its own movements: pressing the
    // query button would load the export's movements, which it never reads.
    if (mOptions.fecha && !mOptions.comprobantes) {
        control<QAbstractButton>("QVDBQbe1")->click();
        if (failed()) {
            // A failure that is no check of the form (the database lost) still ends the run
            // with its final message after the reason, as every other failed run does.
            const int status = failedStatus();
            if (status != 2) mDialogs.ShowMessage(kTerminadoMal);
            return status;
        }
    }
    if (mOptions.ruta) control<QLineEdit>("EdtPathFiles")->setText(*mOptions.ruta);
    if (mOptions.puente) control<QLineEdit>("EdtCtaPte")->setText(*mOptions.puente);

    if (mOptions.comprobantes) {
        // Chosen from the form's main menu, as the operator does.
        menuItem(QStringLiteral("Generar Comprobantes"))->trigger();
        if (failed()) return failedStatus();
    } else {
        // The process type is chosen by clicking its item, as the operator does.
        auto* tipos = control<QGroupBox>("RgpTipProc");
        const auto items = tipos->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
        if (mOptions.tipo >= items.size())
            throw StartError(QStringLiteral("The form offers no process type %1").arg(mOptions.tipo));
        items[mOptions.tipo]->click();
        if (failed()) return failedStatus();

        control<QAbstractButton>("BitBtnAcepta")->click();
        if (failed()) return failedStatus();
    }
    // After the final message: the summary and what changed since the earlier export, then
    // (dry run) what would have been done.
    const rt::RunResult report = resultado();
    if (!report.summary.isEmpty()) mDialogs.ShowMessage(report.summary);
    for (const QString& line : report.changes) mDialogs.ShowMessage(line);
    for (const QString& note : report.notes) mDialogs.ShowMessage(note);
    int status = statusOf(report.outcome);
    printErrors(report.errors);
    // An output the operator asked for that could not be written fails the run.
    const auto noEscrito = [&](const QString& que) {
        note(que);
        status = std::max(status, 1);
    };

    if (mOptions.errores) {
        auto* errores = control<QAbstractButton>("BitBtnErrores");
        if (!errores->isEnabled()) {
            note(QStringLiteral("the errors button is disabled (the run had no errors): no report written"));
        } else if (mOptions.ensayo) {
            // A dry run writes nothing, the report included; it says what it would write.
            mDialogs.ShowMessage(QStringLiteral("Ensayo: se escribiría ") + *mOptions.errores);
        } else {
            rpt::setBatchReportFile(*mOptions.errores);
            errores->click();
            if (failed()) noEscrito(QStringLiteral("the error report could not be written"));
        }
    }
    if (mOptions.balance) {
        QAction* balance = menuItem(QStringLiteral("Balance de la Exportación"), false);
        if (!balance->isEnabled()) {
            note(QStringLiteral("the run walked no movements: no balance written"));
        } else if (mOptions.ensayo) {
            mDialogs.ShowMessage(QStringLiteral("Ensayo: se escribiría ") + *mOptions.balance);
        } else {
            mFailed = false;
            rpt::setBatchReportFile(*mOptions.balance);
            balance->trigger();
            if (failed()) noEscrito(QStringLiteral("the balance could not be written"));
        }
    }
    return status;
}

} // namespace runner
