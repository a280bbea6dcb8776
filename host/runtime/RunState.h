#pragma once

#include "AccountBalance.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace rt {

/// What the host and the plug-in share about the current process run, beyond the session:
/// the host sets the switches before it presses the form's accept button, the run's walks
/// read them before they write or post anything, and a finished run leaves its report for
/// the host to tell after the final message. One user-interface thread uses all of it.

/// Dry run: everything up to writing and posting is done; nothing is written or posted.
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

/// What a run tells beyond its final message.
struct RunReport {
    RunOutcome outcome = RunOutcome::None;
    QString summary;    ///< the summary line; empty when the run walked no movements
    /// The lines comparing the run with the earlier export of the same file; empty for a
    /// first export.
    QStringList changes;
    QStringList notes;  ///< further lines: in a dry run, what would have been written or posted
    /// The balance per account of a run that walked movements.
    std::optional<RunBalance> balance;
};

/// The report of the last run (empty before any run).
const RunReport& lastRunReport();

/// Writing the report. Its owner is the process form: each press that starts the
/// operator's work (the query, the accept button, a menu item that runs a process) begins
/// a report, dropping the previous run's (its error entries below included), so a report
/// never mixes two runs; nothing else clears it. While the run goes on, its parts add to
/// it: the output's summary line, the notes of a dry run; its final message sets the
/// outcome (as does a check of the form that stops it).
/// The output's summary line, the lines comparing it with the earlier export and its
/// balance are set together when the run ends.
void beginRunReport();
void setRunSummary(const QString& line);
void setRunChanges(const QStringList& lines);
void setRunBalance(const RunBalance& balance);
void addRunNote(const QString& line);
void setRunOutcome(RunOutcome outcome);

/// The entries of the run's error list, as recorded, for the host to tell after the final
/// message. The list's own reset starts them afresh.
const QStringList& runErrors();
void addRunError(const QString& entry);
void clearRunErrors();

} // namespace rt
