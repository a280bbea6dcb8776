#pragma once

#include <QString>
#include <cstdio>

namespace runner {

/// quorvat-run --verificar MANIFEST: checks the files the manifest lists and prints one
/// line per file on `out` (an unreadable manifest: one line saying why), then
/// "incompleto: ..." when the run did not write every movement. Returns the exit status:
/// 0 when every file matches, none is extra and the run was complete; 1 otherwise, also
/// when `out` could not be written (told on standard error).
int verifyCommand(const QString& manifest, std::FILE* out);

/// Flushes `out` (standard output or error); when it or an earlier write to it failed, says
/// so with the reason on the other one and returns true.
bool outputFailed(std::FILE* out);

} // namespace runner
