#pragma once

#include <QElapsedTimer>
#include <QString>

#include <unistd.h>

namespace nmplimo {

/// One self-overwriting status line on a terminal ("\r" + text), for runs without a window.
/// Writes only while the file descriptor is a terminal; otherwise (a pipe, a log file,
/// /dev/null) it writes nothing at all, so captured error output stays clean. Updates
/// closer together than a tenth of a second are held back; finish() writes the latest
/// text and ends the line. Write failures are ignored (the line is a courtesy, never
/// the run's outcome); nothing here throws.
class TerminalProgressLine {
public:
    explicit TerminalProgressLine(int fd = 2) : mFd(fd) {}
    ~TerminalProgressLine() { finish(); }
    TerminalProgressLine(const TerminalProgressLine&) = delete;
    TerminalProgressLine& operator=(const TerminalProgressLine&) = delete;

    /// Whether the descriptor is a terminal (lines are written at all); callers need not
    /// build a text otherwise.
    bool isTerminal() {
        if (mIsTerminal < 0) mIsTerminal = ::isatty(mFd) ? 1 : 0;
        return mIsTerminal == 1;
    }
    /// Shows `text` as the current line (now, or at the next update or finish()).
    void show(const QString& text);
    /// Writes the pending text, if any, and ends the line with a newline; a line never
    /// started is left alone.
    void finish() noexcept;

private:
    void write(const QString& text) noexcept;

    int mFd;
    int mIsTerminal = -1;  // asked once: the answer does not change during a run
    bool mOpen = false;        // a line was started and not yet ended
    qsizetype mWidth = 0;      // characters of the last text written, to blank its rest
    QString mPending;          // latest text not yet written
    bool mHasPending = false;
    QElapsedTimer mSinceWrite;
};

} // namespace nmplimo
