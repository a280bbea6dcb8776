/*
 * Keeps the process-wide dry-run switch and a summary switch whose environment variable is read
 * once, on first call.
 */
#include "RunState.h"

#include <QtGlobal>

namespace rt {

namespace {

bool gDryRun = false;

} // namespace

bool dryRun() { return gDryRun; }
void setDryRun(bool on) { gDryRun = on; }

bool summaryEnabled() {
    static const bool on = qEnvironmentVariable("QUORVAT_SIN_RESUMEN") != QLatin1String("1");
    return on;
}

} // namespace rt
