/*
 * Takes an flock by polling, since flock itself has no time-out, and holds it through an open
 * descriptor. lockWithin tells the constructor whether it got the lock, ran out of time or met a
 * file system that refuses; a refusal on the folder leads to the attempt on the hidden file, and
 * running out of time on either becomes the exception. Closing mFd in the destructor gives the
 * lock up.
 */
#include "FolderLock.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace rt {

namespace {

constexpr int kDefaultWaitMs = 30000;

enum class Outcome { Locked, Busy, Unsupported };

// Takes the lock within `waitMs`; Unsupported when the file system refuses the lock itself.
Outcome lockWithin(int fd, int waitMs) {
    using clock = std::chrono::steady_clock;
    const auto limit = clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Outcome::Locked;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Outcome::Unsupported;
        const auto now = clock::now();
        if (now >= limit) return Outcome::Busy;
        // The pauses are 5, 10, 20, 40, 80 and then 100 ms, each cut to the time that remains
        // before the limit.
        std::this_thread::sleep_for(std::min<clock::duration>(pause, limit - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

} // namespace

FolderLock::FolderLock(const QString& folder, int waitMs) {
    const QByteArray dir = QFile::encodeName(folder);
    int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    Outcome got = lockWithin(fd, waitMs);
    if (got == Outcome::Unsupported) {
        ::close(fd);
        const QByteArray file = dir + "/.quorvat-destino.lock";
        fd = ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) return;
        got = lockWithin(fd, waitMs);
    }
    if (got == Outcome::Locked) {
        mFd = fd;
        return;
    }
    ::close(fd);
    if (got == Outcome::Busy)
        throw EInOutError(QStringLiteral("La carpeta de destino \"%1\" está en uso por otra corrida desde hace más de %2 s")
                              .arg(QDir::toNativeSeparators(folder), QString::number(waitMs / 1000.0)),
                          EWOULDBLOCK);
}

FolderLock::~FolderLock() {
    if (mFd >= 0) ::close(mFd);
}

int FolderLock::waitFromEnvironment() {
    bool ok = false;
    const double seconds = qEnvironmentVariable("QUORVAT_ESPERA_DESTINO").trimmed().toDouble(&ok);
    // The negated test also turns away NaN, which fails every comparison. A whole day gives
    // 86400000 ms, which fits an int.
    if (!ok || !(seconds >= 0) || seconds > 86400) return kDefaultWaitMs;
    return int(seconds * 1000);
}

} // namespace rt
