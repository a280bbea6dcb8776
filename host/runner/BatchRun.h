#pragma once

#include "RunnerOptions.h"

#include "runtime/RunState.h"
#include "ui/Dialogs.h"

#include <QString>

class QAction;
class QWidget;

namespace runner {

/// The message service of a batch run: every message goes to standard output, one line
/// each. How the run ended is read from the run report, not from its messages.
using RunnerDialogs = ui::BatchDialogs;

/// Drives a process form without a display, as a person would, in the order of the
/// options: --fecha typed into EdtFecProc and QVDBQbe1 pressed; --ruta typed into
/// EdtPathFiles; --puente typed into EdtCtaPte; --tipo chosen in RgpTipProc and
/// BitBtnAcepta pressed, or with --comprobantes the menu item "Generar Comprobantes"
/// chosen (then QVDBQbe1 is not pressed: the item checks the date, destination and bridge
/// account itself and loads the ledger movements once); then the run's summary, the lines
/// comparing it with the earlier export and the notes printed; with --errores FILE,
/// BitBtnErrores pressed with the report going to FILE; with --balance FILE, the menu item
/// "Balance de la Exportación" chosen with the report going to FILE (a run that walked no
/// movements leaves it disabled: told on standard error, no file). While it lives the
/// dry-run switch follows
/// --ensayo, and a question whether to post again is answered Yes only with --reenviar.
///
/// run() returns the exit status, mapped from the outcome of the result the form's run
/// leaves (TFrmFormaProcesos::resultadoCorrida()): 2 as soon as a check of the form stopped a step (its message is
/// printed on standard output); 1 when a step failed for another reason (a database
/// failure loading the movements: the reason, then "Proceso terminado con errores");
/// otherwise 0 when the run succeeded, 1 when it ended with errors or left no outcome (told
/// on standard error). A failure writing the --errores report, or the --balance report, is
/// told on standard error and makes the status 1; a dry run writes no
/// report and prints "Ensayo: se escribiría FILE".
///
/// Errors: StartError when the form lacks one of the controls a step needs.
class BatchRun {
public:
    BatchRun(QWidget* form, const RunnerOptions& options, RunnerDialogs& dialogs);
    ~BatchRun();
    int run();

private:
    template <typename T>
    T* control(const char* name) const;
    /// The item of that text (mnemonics aside) in a menu of MnMnuPrincipal; by default only
    /// an enabled one.
    QAction* menuItem(const QString& text, bool enabledOnly = true) const;
    bool failed() const { return mFailed; }
    /// Status of a step a handler stopped: 2 when a check of the form stopped it, 1 otherwise.
    int failedStatus() const;
    /// The result the form's last run left (empty for a form that keeps none).
    const rt::RunResult& resultado() const;

    QWidget* mForm;
    const RunnerOptions& mOptions;
    RunnerDialogs& mDialogs;
    bool mFailed = false;
};

} // namespace runner
