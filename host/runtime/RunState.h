#pragma once

#include "AccountBalance.h"
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace rt {

/// The host's switches for the runs it starts, and the shape of one run: its request and
/// its result. A run is a value: it takes its request and returns its result; nothing of
/// it is left in the process for another to read.

/// Dry run (batch mode's --ensayo): the form puts it in the requests it builds; such a run
/// does everything up to writing and posting, and writes and posts nothing.
bool dryRun();
void setDryRun(bool on);

/// Whether runs keep a summary and write manifests. On, unless the environment variable
/// QUORVAT_SIN_RESUMEN is 1 when first asked (measurements compare runs without them).
bool summaryEnabled();

/// How a run ended, as data: callers (batch mode's exit status) map this, never the final
/// message's text or the type of an error.
enum class RunOutcome {
    None,             ///< no run ended: a handler failed before its run, or none was pressed
    Succeeded,        ///< the run ended with "Proceso terminado satisfactoriamente"
    EndedWithErrors,  ///< the run ended with "Proceso terminado con errores"
    StoppedByCheck,   ///< a check of the form's input stopped the run before it started
};

/// What the operator asks of one run: the form builds it from its controls when a press
/// starts the run (batch mode types into the controls first), and the run reads nothing
/// else of the form's.
struct RunRequest {
    int16_t company = 0;
    TDateTime processDate = 0;
    QString destination;     ///< the destination box as typed (a folder, or a named file)
    int16_t type = 0;        ///< the process type's index in the form (the ledger run: none)
    QString bridgeAccount;   ///< the ledger's bridge account, trimmed
    bool dryRun = false;
};

/// What one run did, as its result: the form keeps the last one (for the balance menu and
/// the host), and batch mode tells it after the final message.
struct RunResult {
    RunOutcome outcome = RunOutcome::None;
    QString summary;    ///< the summary line; empty when the run walked no movements
    /// The lines comparing the run with the earlier export of the same file; empty for a
    /// first export.
    QStringList changes;
    QStringList notes;  ///< further lines: in a dry run, what would have been written or posted
    /// The balance per account of a run that walked movements.
    std::optional<RunBalance> balance;
    QStringList errors;  ///< the entries of the run's error list, as recorded
    QStringList files;   ///< the files completed, as their paths were given
    QString manifest;    ///< the manifest written beside them; empty when none was
};

} // namespace rt
