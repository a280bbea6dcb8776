#pragma once

#include "RunnerOptions.h"

#include "proce/BatchSteps.h"
#include "runtime/RunState.h"
#include "ui/Dialogs.h"

#include <QString>
#include <optional>
#include <span>

class QObject;
class QWidget;

namespace runner {

/// The message service of a batch run: every message goes to standard output, one line
/// each. How the run ended is read from the run report, not from its messages.
using RunnerDialogs = ui::BatchDialogs;

/// Drives a process form without a display, as a person would, through the batch steps its
/// plug-in publishes (proce/BatchSteps.h): the steps of the Input phase given (or with a
/// default) in their order, each action of a step done unless its `unless` option is given
/// too, then those of the Run phase; then the run's summary, the lines comparing it with
/// the earlier export and the notes printed, and its error list on standard error; then the
/// Report steps given, each pressing its control with the report going to the option's
/// FILE (a disabled control writes none: the step's `disabled` note on standard error). While
/// it lives the dry-run switch follows --ensayo, and a question whether to post again is
/// answered Yes only with --reenviar.
///
/// run() returns the exit status, mapped from the outcome of the result the form's run
/// leaves (TFrmFormaProcesos::resultadoCorrida()): 2 as soon as a check of the form stopped a
/// step (its message is printed on standard output); 1 when a step failed for another reason
/// (for an Input step, a database failure loading the movements: the reason, then "Proceso
/// terminado con errores"); otherwise 0 when the run succeeded, 1 when it ended with errors
/// or left no outcome (told on standard error). A report that could not be written is told
/// on standard error (the step's `notWritten`) and makes the status 1; a dry run writes no
/// report and prints "Ensayo: se escribiría FILE".
///
/// Errors: StartError when the form lacks a control a step names (or it is of another kind
/// than the action needs).
class BatchRun {
public:
    BatchRun(QWidget* form, std::span<const proce::BatchStep> steps, const RunnerOptions& options, RunnerDialogs& dialogs);
    ~BatchRun();
    int run();

private:
    /// The value a step is done with: the option's, or the step's default; none: not done.
    std::optional<QString> valueOf(const proce::BatchStep& step) const;
    bool skipped(const proce::BatchAction& action) const;
    /// Does the step's actions; false when one failed (the rest are not done).
    bool perform(const proce::BatchStep& step, const QString& value);
    /// The control an action names: a widget, else a menu item (QAction).
    QObject* control(const char* name) const;
    bool failed() const { return mFailed; }
    /// Status of a step a handler stopped: 2 when a check of the form stopped it, 1 otherwise.
    int failedStatus() const;
    /// The result the form's last run left (empty for a form that keeps none).
    const rt::RunResult& resultado() const;

    QWidget* mForm;
    std::span<const proce::BatchStep> mSteps;
    const RunnerOptions& mOptions;
    RunnerDialogs& mDialogs;
    bool mFailed = false;
};

} // namespace runner
