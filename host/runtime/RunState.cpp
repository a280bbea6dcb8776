/*
 * Holds the run's switches and its report as process-wide state, without locks. beginRunReport()
 * empties the report and the error list together; the setters then fill them piece by piece.
 */
#include "RunState.h"

#include <QtGlobal>

namespace rt {

namespace {

bool gDryRun = false;

RunReport& report() {
    static RunReport r;
    return r;
}

QStringList& errors() {
    static QStringList e;
    return e;
}

} // namespace

bool dryRun() { return gDryRun; }
void setDryRun(bool on) { gDryRun = on; }

bool summaryEnabled() {
    static const bool on = qEnvironmentVariable("QUORVAT_SIN_RESUMEN") != QLatin1String("1");
    return on;
}

const RunReport& lastRunReport() { return report(); }
void beginRunReport() {
    // Assigning a fresh report resets every field, the optional balance included, while references
    // from lastRunReport() stay valid and see the new content.
    report() = RunReport();
    errors().clear();
}
void setRunSummary(const QString& line) { report().summary = line; }
void setRunChanges(const QStringList& lines) { report().changes = lines; }
void setRunBalance(const RunBalance& balance) { report().balance = balance; }
void addRunNote(const QString& line) { report().notes << line; }
void setRunOutcome(RunOutcome outcome) { report().outcome = outcome; }
const QStringList& runErrors() { return errors(); }
void addRunError(const QString& entry) { errors() << entry; }
void clearRunErrors() { errors().clear(); }

} // namespace rt
