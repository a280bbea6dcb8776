#pragma once

#include <QString>
#include <cstdio>

namespace runner {

/// quorvat-run --verificar MANIFEST: checks the files the manifest lists and prints one
/// line per file on `out` (an unreadable manifest: one line saying why). Returns the exit
/// status: 0 when every file matches and none is extra, 1 otherwise.
int verifyCommand(const QString& manifest, std::FILE* out);

} // namespace runner
