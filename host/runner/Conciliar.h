#pragma once

#include "RunnerOptions.h"

#include <cstdio>

namespace runner {

/// quorvat-run --conciliar MANIFEST SALDOS.csv: compares the manifest's balance per account
/// with the trial balance the accounting system exported, and prints one line per account
/// on `out` (rt::ReconciledAccount::line). Returns the exit status: 0 when every account
/// agrees and the books hold no other balance; 1 otherwise, also when `out` could not be
/// written; 3 when the regional settings, the manifest or the trial balance cannot be read
/// (the reason on standard error, nothing on `out`).
int conciliarCommand(const RunnerOptions& options, std::FILE* out);

} // namespace runner
