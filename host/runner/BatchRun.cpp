#include "BatchRun.h"

#include "StartError.h"

#include "proce/FormaProcesos.h"
#include "report/ReportOutput.h"
#include "runtime/Exceptions.h"
#include "runtime/RunState.h"
#include "runtime/Text.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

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

BatchRun::BatchRun(QWidget* form, std::span<const proce::BatchStep> steps, const RunnerOptions& options,
                   RunnerDialogs& dialogs)
    : mForm(form), mSteps(steps), mOptions(options), mDialogs(dialogs) {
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

std::optional<QString> BatchRun::valueOf(const proce::BatchStep& step) const {
    const auto given = mOptions.steps.constFind(QString::fromUtf8(step.option));
    if (given != mOptions.steps.cend()) return *given;
    if (step.byDefault) return QString::fromUtf8(step.byDefault);
    return std::nullopt;
}

bool BatchRun::skipped(const proce::BatchAction& action) const {
    return action.unless && mOptions.steps.contains(QString::fromUtf8(action.unless));
}

QObject* BatchRun::control(const char* name) const {
    const QString n = QString::fromUtf8(name);
    if (QWidget* w = mForm->findChild<QWidget*>(n)) return w;
    return mForm->findChild<QAction*>(n);
}

bool BatchRun::perform(const proce::BatchStep& step, const QString& value) {
    for (int32_t i = 0; i < step.actionCount; ++i) {
        const proce::BatchAction& action = step.actions[i];
        if (skipped(action)) continue;
        QObject* target = control(action.control);
        const QString name = QString::fromUtf8(action.control);
        switch (action.kind) {
        case proce::BatchActionKind::Type: {
            auto* box = qobject_cast<QLineEdit*>(target);
            if (!box) throw StartError(QStringLiteral("The form has no text box %1").arg(name));
            box->setText(value);
            break;
        }
        case proce::BatchActionKind::Press:
            if (auto* button = qobject_cast<QAbstractButton*>(target)) button->click();
            else if (auto* item = qobject_cast<QAction*>(target)) item->trigger();
            else throw StartError(QStringLiteral("The form has no button or menu item %1").arg(name));
            break;
        case proce::BatchActionKind::Choose: {
            // The item is clicked, as the operator chooses it.
            auto* group = qobject_cast<QGroupBox*>(target);
            if (!group) throw StartError(QStringLiteral("The form has no group of items %1").arg(name));
            const auto items = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
            const int index = value.toInt();
            if (index < 0 || index >= items.size())
                throw StartError(QStringLiteral("The form's %1 has no item %2").arg(name).arg(index));
            items[index]->click();
            break;
        }
        }
        if (failed()) return false;
    }
    return true;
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
    const auto phase = [&](proce::BatchPhase p) {
        std::vector<std::pair<const proce::BatchStep*, QString>> due;
        for (const proce::BatchStep& step : mSteps)
            if (step.phase == p)
                if (const std::optional<QString> value = valueOf(step)) due.emplace_back(&step, *value);
        return due;
    };
    for (const auto& [step, value] : phase(proce::BatchPhase::Input)) {
        if (perform(*step, value)) continue;
        // A failure that is no check of the form (the database lost) still ends the run with
        // its final message after the reason, as every other failed run does.
        const int status = failedStatus();
        if (status != 2) mDialogs.ShowMessage(kTerminadoMal);
        return status;
    }
    for (const auto& [step, value] : phase(proce::BatchPhase::Run))
        if (!perform(*step, value)) return failedStatus();

    // After the final message: the summary and what changed since the earlier export, then
    // (dry run) what would have been done.
    const rt::RunResult report = resultado();
    if (!report.summary.isEmpty()) mDialogs.ShowMessage(report.summary);
    for (const QString& line : report.changes) mDialogs.ShowMessage(line);
    for (const QString& line : report.notes) mDialogs.ShowMessage(line);
    int status = statusOf(report.outcome);
    printErrors(report.errors);

    // An output the operator asked for that could not be written fails the run.
    for (const auto& [step, file] : phase(proce::BatchPhase::Report)) {
        if (!mOptions.steps.contains(QString::fromUtf8(step->option))) continue;  // a report is only written when asked for
        bool enabled = true;
        for (int32_t i = 0; i < step->actionCount; ++i) {
            if (skipped(step->actions[i])) continue;
            QObject* target = control(step->actions[i].control);
            if (auto* w = qobject_cast<QWidget*>(target)) enabled = enabled && w->isEnabled();
            else if (auto* a = qobject_cast<QAction*>(target)) enabled = enabled && a->isEnabled();
        }
        if (!enabled) {
            note(QString::fromUtf8(step->disabled ? step->disabled : "its control is disabled: no report written"));
        } else if (mOptions.ensayo) {
            // A dry run writes nothing, the reports included; it says what it would write.
            mDialogs.ShowMessage(QStringLiteral("Ensayo: se escribiría ") + file);
        } else {
            mFailed = false;
            rpt::setBatchReportFile(file);
            if (!perform(*step, file)) {
                note(QString::fromUtf8(step->notWritten ? step->notWritten : "the report could not be written"));
                status = std::max(status, 1);
            }
        }
    }
    return status;
}

} // namespace runner
