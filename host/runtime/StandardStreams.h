#pragma once

#include <QByteArrayView>
#include <cstdio>

namespace rt {

/// Lines for standard output and standard error whose failure is not lost. stdio drops
/// what it could not write, and with it the reason, so a check at the end would find the
/// stream failed but not why: the first failure's errno of each of the two streams is kept.
///
/// Threads: any; a failure is recorded atomically.

/// Writes `line` and a line feed to `stream` and flushes it; false when that failed.
bool writeLine(std::FILE* stream, QByteArrayView line) noexcept;

/// Flushes `stream`: 0 when everything written to it went out, else the errno of the first
/// failure recorded (for a pipe whose reader has gone, EPIPE; EIO when nothing tells).
int streamFailure(std::FILE* stream) noexcept;

} // namespace rt
