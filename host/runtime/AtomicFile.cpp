#include "AtomicFile.h"

#include "Exceptions.h"

#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

// Why a file operation failed, in the operator's words; a reason without words of ours keeps
// the system's text.
QString motivoDelSistema(int err) {
    switch (err) {
    case ENOENT: return QStringLiteral("la carpeta no existe");
    case EACCES:
    case EPERM: return QStringLiteral("permiso denegado");
    case ENOSPC: return QStringLiteral("no queda espacio en el disco");
    case EDQUOT: return QStringLiteral("se agotó la cuota de disco");
    case EROFS: return QStringLiteral("el disco es de solo lectura");
    case EISDIR: return QStringLiteral("es una carpeta");
    case ENOTDIR: return QStringLiteral("una parte de la ruta no es una carpeta");
    case ENAMETOOLONG: return QStringLiteral("el nombre es demasiado largo");
    case EIO: return QStringLiteral("error de lectura o escritura del disco");
    case EFBIG: return QStringLiteral("el archivo supera el tamaño que el disco admite");
    default: return SystemReason(err);
    }
}

// The step that failed, in the operator's words.
QString pasoFallido(const char* paso, const QString& ruta, int err) {
    const QString que = qstrcmp(paso, "create") == 0    ? QStringLiteral("No se puede crear el archivo \"%1\": %2")
                        : qstrcmp(paso, "write") == 0   ? QStringLiteral("No se puede escribir el archivo \"%1\": %2")
                        : qstrcmp(paso, "sync") == 0    ? QStringLiteral("No se puede terminar de guardar en el disco el archivo \"%1\": %2")
                        : qstrcmp(paso, "rename") == 0  ? QStringLiteral("No se puede dar su nombre al archivo \"%1\": %2")
                                                        : QStringLiteral("No se puede escribir el archivo \"%1\": %2");
    return que.arg(ruta, motivoDelSistema(err));
}

QString noAbierto(const QString& ruta) { return QStringLiteral("El archivo \"%1\" no está abierto para escribir").arg(ruta); }




// The temporaries this process is writing, for the signal handler. Fixed storage: the
// handler may neither allocate nor follow pointers that another thread frees.
struct TempSlot {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 live
    char path[PATH_MAX];
};
constexpr int kSlots = 32;
TempSlot gSlots[kSlots];

// Terminating signals that come from outside (an operator, a scheduler, a resource limit).
constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// A terminating signal is being handled: no new temporary may be created, and the handler
// waits for those being created (their threads run them with the signals blocked, so the
// handler never waits for its own thread).
std::atomic<bool> gDying{false};
std::atomic<int> gCreating{0};

extern "C" void removeTempsAndDie(int sig) {
    gDying.store(true);
    // Bounded: a creation is a few system calls, but a stalled file system must not keep
    // the process from dying.
    for (int i = 0; i < 5000 && gCreating.load() > 0; ++i) {
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    for (TempSlot& s : gSlots)
        if (s.state.load() == 2) ::unlink(s.path);
    // Die of the same signal, as if it had not been caught: it stays pending while the
    // handler runs and strikes with the default action when the handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

// Only signals left at their default: a handler or an ignore someone set stays theirs.
// Looked at for every file, not once per process: a signal set back to its default since
// (a forked child that resets its signals does) gets the clean-up again.
void installSignalHandlers() {
    for (int sig : kSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = removeTempsAndDie;
        sigfillset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

int registerTemp(const QByteArray& path) {
    if (size_t(path.size()) >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (gSlots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(gSlots[i].path, path.constData(), size_t(path.size()) + 1);
            gSlots[i].state.store(2);
            return i;
        }
    }
    return -1;  // more temporaries at once than slots: these rely on the stale clean-up
}

// Creating and registering a temporary is one step for the signal handler: the signals are
// blocked in this thread meanwhile, and a handler running on another thread waits for it,
// so no temporary exists that the handler does not know of.
class CreationGuard {
public:
    CreationGuard() {
        sigemptyset(&mBlocked);
        for (int sig : kSignals) sigaddset(&mBlocked, sig);
        ::pthread_sigmask(SIG_BLOCK, &mBlocked, &mBefore);
        gCreating.fetch_add(1);
        if (gDying.load()) {
            // The process is about to die of a signal another thread handles; creating
            // now would leave a file the handler has already passed.
            gCreating.fetch_sub(1);
            for (;;) ::pause();
        }
    }
    ~CreationGuard() {
        gCreating.fetch_sub(1);
        ::pthread_sigmask(SIG_SETMASK, &mBefore, nullptr);
    }
    CreationGuard(const CreationGuard&) = delete;
    CreationGuard& operator=(const CreationGuard&) = delete;

private:
    sigset_t mBlocked, mBefore;
};

void unregisterTemp(int& slot) {
    if (slot >= 0) gSlots[slot].state.store(0);
    slot = -1;
}

bool processAlive(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

// Temporaries of this final name left by a process that is gone: its pid is not running
// and nobody holds the file's lock (the lock also covers a writer on another machine).
void removeStaleTemps(const QByteArray& dir, const QByteArray& prefix) {
    DIR* d = ::opendir(dir.constData());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0) continue;
        const char* rest = name + prefix.size();
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(rest, &end, 10);
        if (errno != 0 || end == rest || *end != '-' || std::strlen(end + 1) != 6 || pid <= 0 || pid > INT_MAX) continue;
        if (processAlive(pid_t(pid))) continue;
        const int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dfd, name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// What a name that is neither a file, a link nor a folder is, for the operator; empty for
// any other (or none).
QString specialKind(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return QString();
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("una FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("un dispositivo");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("un socket");
    return QString();
}

// The process umask, read without changing it: umask() can only be read by setting it,
// and for that moment any other thread's new file would get the wrong mode. False when the
// system does not tell (no /proc).
bool currentUmask(mode_t& out) {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    size_t used = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf + used, sizeof buf - 1 - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += size_t(n);
        if (used == sizeof buf - 1) break;
    }
    ::close(fd);
    buf[used] = '\0';
    const char* line = std::strstr(buf, "\nUmask:");
    if (!line) return false;
    char* end = nullptr;
    const unsigned long m = std::strtoul(line + 7, &end, 8);
    if (end == line + 7 || m > 0777) return false;
    out = mode_t(m);
    return true;
}

} // namespace

// A name that exists as something other than a file or a link is not ours to replace:
// renaming over /dev/null would swap the machine's device for our output, and removing a
// FIFO would take away another program's channel.
void AtomicFile::refuseSpecial(const QString& path) {
    const QString kind = specialKind(QFile::encodeName(path));
    if (!kind.isEmpty())
        throw EInOutError(QStringLiteral("No se puede escribir \"%1\": es %2, no un archivo regular; se deja como está").arg(path, kind),
                          EINVAL);
}

AtomicFile::AtomicFile(const QString& finalPath, int bufferSize)
    : mFinalPath(finalPath), mBufferSize(size_t(bufferSize > 0 ? bufferSize : 1 << 16)) {
    const QFileInfo fi(finalPath);
    if (fi.isDir())
        throw EInOutError(pasoFallido("create", finalPath, EISDIR), EISDIR);
    const QByteArray target = QFile::encodeName(finalPath);
    refuseSpecial(finalPath);

    installSignalHandlers();
    // The temporary lives beside the final file so the rename never crosses file systems.
    const QByteArray dir = QFile::encodeName(fi.absolutePath());
    const QByteArray prefix = '.' + QFile::encodeName(fi.fileName()) + ".tmp-";
    removeStaleTemps(dir, prefix);
    QByteArray tmpl = dir + '/' + prefix + QByteArray::number(::getpid()) + "-XXXXXX";
    {
        const CreationGuard guard;
        mFd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (mFd < 0) {
            const int err = errno;
            throw EInOutError(pasoFallido("create", finalPath, err), err);
        }
        mSlot = registerTemp(tmpl);
    }
    // Held until close: tells a later run's clean-up that this temporary is in use.
    ::flock(mFd, LOCK_EX | LOCK_NB);
    mTempPath = QFile::decodeName(tmpl);

    struct stat old {};
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        // A re-export must not widen who may read the amounts. Owner first: fchown may clear
        // mode bits, fchmod then sets them.
        // Keeping the group alone is the best a non-owner can do; failing that too changes
        // nothing (a fortified build wants the second result read as well).
        if (::fchown(mFd, old.st_uid, old.st_gid) != 0 && ::fchown(mFd, uid_t(-1), old.st_gid) != 0) {
        }
        ::fchmod(mFd, old.st_mode & 0777);
    } else {
        // The temporary was made 0600; when the umask cannot be read it stays so, which
        // never lets more people read the amounts than the umask would.
        mode_t mask = 0;
        if (currentUmask(mask)) ::fchmod(mFd, 0644 & ~mask);
    }
    mBuffer.reserve(qsizetype(mBufferSize));
}

AtomicFile::~AtomicFile() {
    if (mFd >= 0) ::close(mFd);
    if (!mCommitted && !mTempPath.isEmpty()) ::unlink(QFile::encodeName(mTempPath).constData());
    unregisterTemp(mSlot);
}

void AtomicFile::removeTemp() {
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    if (!mTempPath.isEmpty()) ::unlink(QFile::encodeName(mTempPath).constData());
    mTempPath.clear();
    unregisterTemp(mSlot);
}

void AtomicFile::fail(const char* what, int err) {
    removeTemp();
    throw EInOutError(pasoFallido(what, mFinalPath, err), err);
}

void AtomicFile::writeAll(const char* p, size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(mFd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write", errno);
        }
        p += n;
        left -= size_t(n);
        mWritten += uint64_t(n);
    }
    // A large file is handed to the disk as it grows rather than all at commit; commit's
    // sync still decides (and reports) whether it is all there.
    constexpr uint64_t kWriteBehind = 8u << 20;
    if (mWritten - mWriteBehind >= kWriteBehind) {
        ::sync_file_range(mFd, off_t(mWriteBehind), off_t(mWritten - mWriteBehind), SYNC_FILE_RANGE_WRITE);
        mWriteBehind = mWritten;
    }
}

void AtomicFile::flushBuffer() {
    writeAll(mBuffer.constData(), size_t(mBuffer.size()));
    mBuffer.resize(0);   // keeps its room: clear() would give it back and every flush grow it again
}

void AtomicFile::write(const char* data, size_t size) {
    if (mFd < 0) throw EInOutError(noAbierto(mFinalPath));
    if (size >= mBufferSize) {
        // A block at least as large as the buffer goes to the file as it stands, not copied first.
        flushBuffer();
        writeAll(data, size);
        return;
    }
    mBuffer.append(data, qsizetype(size));
    if (size_t(mBuffer.size()) >= mBufferSize) flushBuffer();
}

qsizetype AtomicFile::writeText(const QString& text, const CodePage& cp) {
    if (mFd < 0) throw EInOutError(noAbierto(mFinalPath));
    const qsizetype replaced = cp.encodeAppend(text, mBuffer);
    if (size_t(mBuffer.size()) >= mBufferSize) flushBuffer();
    return replaced;
}

qsizetype AtomicFile::writeLine(const QString& text, const CodePage& cp) {
    const qsizetype replaced = writeText(text, cp);
    mBuffer.append("\r\n", 2);
    if (size_t(mBuffer.size()) >= mBufferSize) flushBuffer();
    return replaced;
}

void AtomicFile::prepare() {
    if (mFd < 0) throw EInOutError(noAbierto(mFinalPath));
    flushBuffer();
    if (::fsync(mFd) != 0) fail("sync", errno);
    const int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        removeTemp();
        throw EInOutError(pasoFallido("sync", mFinalPath, err), err);
    }
    mPrepared = true;
}

void AtomicFile::publish() {
    if (!mPrepared || mTempPath.isEmpty())
        throw EInOutError(noAbierto(mFinalPath));
    mPrepared = false;
    const QByteArray from = QFile::encodeName(mTempPath), to = QFile::encodeName(mFinalPath);
    // Checked again: the name may have become a device or a FIFO while the file was written.
    try {
        refuseSpecial(mFinalPath);
    } catch (...) {
        removeTemp();
        throw;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        const int err = errno;
        removeTemp();
        throw EInOutError(pasoFallido("rename", mFinalPath, err), err);
    }
    mCommitted = true;
    unregisterTemp(mSlot);
    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(mFinalPath).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace rt
