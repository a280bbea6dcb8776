/*
 * Rewrites one terminal line in place with a carriage return, limiting how often it writes. show
 * either writes a text or keeps it as pending, replacing an older pending one, and finish flushes
 * the last.
 */
#include "TerminalProgressLine.h"

#include <cerrno>
#include <unistd.h>

namespace nmplimo {

namespace {
constexpr qint64 kMinIntervalMs = 100;

void writeAll(int fd, const QByteArray& bytes) noexcept {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may accept only part of the bytes, hence the loop; an interrupted call is retried,
        // other failures drop the rest.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= n;
    }
}
} // namespace

void TerminalProgressLine::show(const QString& text) {
    if (mIsTerminal < 0) mIsTerminal = ::isatty(mFd) ? 1 : 0;
    if (!mIsTerminal) return;
    if (mOpen && mSinceWrite.isValid() && mSinceWrite.elapsed() < kMinIntervalMs) {
        mPending = text;
        mHasPending = true;
        return;
    }
    write(text);
}

void TerminalProgressLine::finish() noexcept {
    if (!mOpen) return;
    if (mHasPending) write(mPending);
    writeAll(mFd, QByteArrayLiteral("\n"));
    mOpen = false;
    mWidth = 0;
}

void TerminalProgressLine::write(const QString& text) noexcept {
    try {
        QString line = QLatin1Char('\r') + text;
        // Blanks cover the tail of a longer previous text: after 10 characters, a 7-character text
        // gets 3 blanks.
        if (text.size() < mWidth) line += QString(mWidth - text.size(), QLatin1Char(' '));
        writeAll(mFd, line.toLocal8Bit());
        mWidth = text.size();
        mOpen = true;
        mHasPending = false;
        mPending.clear();
        mSinceWrite.start();
    } catch (...) {
        // Out of memory while building a status line: skip this update.
    }
}

} // namespace nmplimo
