#pragma once

#include <QString>
#include <QStringList>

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

/// What a finished run tells beyond its final message.
struct RunReport {
    QString summary;    ///< the summary line; empty when the run walked no movements
    QStringList notes;  ///< further lines: in a dry run, what would have been written or posted
};

/// The report of the last run (empty before any run, or after clearRunReport, which also
/// empties the run's errors).
const RunReport& lastRunReport();
void setRunReport(RunReport report);
void clearRunReport();

/// The entries of the run's error list, as recorded, for the host to tell after the final
/// message. The list's own reset starts them afresh.
const QStringList& runErrors();
void addRunError(const QString& entry);
void clearRunErrors();

} // namespace rt
