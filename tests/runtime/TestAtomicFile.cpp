#include "runtime/AtomicFile.h"
#include "runtime/Exceptions.h"

#include "testmain/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rt;

namespace {
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

TEST(AtomicFile, CommitReplacesTheFileWithCrLfLinesInTheCodePage) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    qvtest::writeFile(path, "old");
    {
        AtomicFile f(path);
        f.writeLine(QStringLiteral("Peña\tá"), CodePage::get(1252));
        f.writeLine(QString(), CodePage::get(1252));
        EXPECT_EQ(qvtest::readFile(path), QByteArray("old"));  // not visible before commit
        f.commit();
    }
    EXPECT_EQ(qvtest::readFile(path), QByteArray("Pe\xF1" "a\t\xE1\r\n\r\n"));
    EXPECT_EQ(entries(dir.path()), QStringList{"out.txt"});
}

TEST(AtomicFile, AnAbandonedWriteLeavesTheOldFileAndNoTemporary) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    qvtest::writeFile(path, "old");
    {
        AtomicFile f(path);
        f.write(QByteArray(200000, 'x'));  // past the buffer: bytes reached the temporary
    }
    EXPECT_EQ(qvtest::readFile(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList{"out.txt"});
}

// Prepared files are whole under their temporary names and take their final names only
// when published: one never published leaves its old file and no temporary, and nothing
// more is written after prepare.
TEST(AtomicFile, APreparedFileTakesItsNameOnlyWhenPublished) {
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/a.txt"), b = dir.path() + QStringLiteral("/b.txt");
    qvtest::writeFile(a, "old a");
    {
        AtomicFile fa(a), fb(b);
        fa.write(QByteArray("new a"));
        fb.write(QByteArray("new b"));
        fa.prepare();
        fb.prepare();
        EXPECT_EQ(qvtest::readFile(a), QByteArray("old a"));
        EXPECT_FALSE(QFileInfo::exists(b));
        EXPECT_THROW(fb.write(QByteArray("more")), EInOutError);
        fb.publish();
        EXPECT_THROW(fb.publish(), EInOutError);
    }
    EXPECT_EQ(qvtest::readFile(a), QByteArray("old a"));
    EXPECT_EQ(qvtest::readFile(b), QByteArray("new b"));
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.txt", "b.txt"}));
}

TEST(AtomicFile, UnusableDestinationsRaiseInOutErrors) {
    QTemporaryDir dir;
    qvtest::writeFile(dir.path() + QStringLiteral("/plain"), "x");
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QString cases[] = {
        dir.path() + QStringLiteral("/missing/out.txt"),
        dir.path() + QStringLiteral("/plain/out.txt"),
        dir.path() + QStringLiteral("/folder"),
    };
    for (const QString& p : cases) {
        SCOPED_TRACE(p.toStdString());
        try {
            AtomicFile f(p);
            f.write("abc", 3);
            f.commit();
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(p)) << e.Message().toStdString();
        }
    }
}

TEST(AtomicFile, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    qvtest::writeFile(path, "old");
    // A file-size limit makes write() fail with EFBIG, like a full disk, in a child process.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &rl);
        int code = 1;
        try {
            AtomicFile f(path);
            f.write(QByteArray(100000, 'x'));
            f.commit();
        } catch (const EInOutError&) {
            code = 0;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
    EXPECT_EQ(qvtest::readFile(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList{"out.txt"});
}

namespace {

std::string message(const QString& path) {
    try {
        AtomicFile f(path);
        f.write("new", 3);
        f.commit();
        return std::string();
    } catch (const EInOutError& e) {
        return e.Message().toStdString();
    }
}

mode_t typeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

} // namespace

// A run aimed at /dev/null (or any device, FIFO or socket) must not swap the node for a
// regular file; the node stays as it was and no temporary is left.
TEST(AtomicFile, ANameThatIsNoRegularFileIsRefused) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::function<bool(const QByteArray&)> make;  // false: cannot be made here
        mode_t type;
        const char* kind;
    } cases[] = {
        {"fifo", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }, S_IFIFO, "es una FIFO"},
        {"null-device", [](const QByteArray& p) { return ::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, S_IFCHR,
         "es un dispositivo"},
        {"socket",
         [](const QByteArray& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             if (size_t(p.size()) >= sizeof a.sun_path) return false;
             std::memcpy(a.sun_path, p.constData(), size_t(p.size()) + 1);
             const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
             ::close(s);
             return ok;
         },
         S_IFSOCK, "es un socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.name);
        if (!c.make(QFile::encodeName(path))) {
            EXPECT_EQ(errno, EPERM) << "cannot make the node";  // mknod needs root
            continue;
        }
        const std::string m = message(path);
        EXPECT_NE(m.find(path.toStdString()), std::string::npos) << m;
        EXPECT_NE(m.find(std::string(c.kind) + ", no un archivo regular; se deja como está"), std::string::npos) << m;
        EXPECT_EQ(typeOf(path), c.type);
    }
    EXPECT_EQ(entries(dir.path()).filter(QStringLiteral(".tmp-")), QStringList());
}

// A symbolic link is replaced by the new file; what it pointed at is left alone.
TEST(AtomicFile, ASymbolicLinkIsReplacedAndItsTargetKept) {
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/target.txt"), link = dir.path() + QStringLiteral("/out.txt");
    qvtest::writeFile(target, "old");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(message(link), std::string());
    EXPECT_EQ(typeOf(link), mode_t(S_IFREG));
    EXPECT_EQ(qvtest::readFile(link), QByteArray("new"));
    EXPECT_EQ(qvtest::readFile(target), QByteArray("old"));
}

// A re-export keeps who may read the file: its mode, and its owner and group as root.
TEST(AtomicFile, TheReplacementKeepsModeAndOwner) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    const bool root = ::geteuid() == 0;
    const struct { mode_t mode; uid_t uid; gid_t gid; } cases[] = {
        {0600, ::geteuid(), ::getegid()},
        {0640, ::geteuid(), ::getegid()},
        {0604, root ? uid_t(4321) : ::geteuid(), root ? gid_t(4322) : ::getegid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        qvtest::writeFile(path, "old");
        const QByteArray p = QFile::encodeName(path);
        ASSERT_EQ(::chown(p.constData(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(p.constData(), c.mode), 0);
        EXPECT_EQ(message(path), std::string());
        struct stat st {};
        ASSERT_EQ(::stat(p.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(qvtest::readFile(path), QByteArray("new"));
    }
}

// A new name gets 0644 less the umask, which the file reads and never changes.
TEST(AtomicFile, ANewFileHonoursTheUmask) {
    QTemporaryDir dir;
    const mode_t before = ::umask(022);
    const struct { mode_t umask; mode_t mode; } cases[] = {{022, 0644}, {077, 0600}, {027, 0640}, {0, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        const QString path = dir.path() + QStringLiteral("/new-%1.txt").arg(c.umask, 0, 8);
        ::umask(c.umask);
        {
            AtomicFile f(path);
            EXPECT_EQ(::umask(c.umask), c.umask);  // as it was set
            f.write(QByteArray("x"));
            f.commit();
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    ::umask(before);
}

namespace {

// A child process that writes part of `path` through an AtomicFile and then waits, so the
// parent can strike it mid-write. Returns its pid once the bytes are in the temporary.
pid_t childMidWrite(const QString& path, qsizetype bytes = 200000) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(ready[0]);
        try {
            AtomicFile f(path);
            f.write(QByteArray(bytes, 'x'));
            (void)!::write(ready[1], "r", 1);
            for (;;) ::pause();
        } catch (...) {
        }
        _exit(1);
    }
    ::close(ready[1]);
    char c = 0;
    const bool ok = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (!ok && pid > 0) ::waitpid(pid, nullptr, 0);
    return ok ? pid : -1;
}

int waitSignal(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

} // namespace

// A run stopped by a signal it can catch removes its temporary on the way out.
TEST(AtomicFile, ACatchableSignalRemovesTheTemporary) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/out.txt");
        qvtest::writeFile(path, "old");
        const pid_t pid = childMidWrite(path);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(entries(dir.path()).size(), 2);  // the temporary is there while it writes
        ::kill(pid, sig);  // before any check that could end the test and leave it waiting
        EXPECT_EQ(waitSignal(pid), sig);
        EXPECT_EQ(entries(dir.path()), QStringList{"out.txt"});
        EXPECT_EQ(qvtest::readFile(path), QByteArray("old"));
    }
}

// Threads that keep creating files while the signal comes (a ledger run's savers): no
// temporary survives, whichever thread the signal strikes and whatever the others are
// doing at that moment. Repeated, since a single strike rarely falls inside a creation.
TEST(AtomicFile, ASignalAmongThreadsCreatingFilesLeavesNoTemporary) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            std::vector<std::thread> savers;
            for (int t = 0; t < 4; ++t)
                savers.emplace_back([&dir, t] {
                    const QString path = dir.path() + QStringLiteral("/%1-Comprobantes").arg(t);
                    for (;;) {
                        try {
                            AtomicFile f(path);
                            f.write("x", 1);
                        } catch (...) {
                        }
                    }
                });
            (void)!::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::usleep(useconds_t(2000 + round * 500));
        ::kill(pid, SIGTERM);
        EXPECT_EQ(waitSignal(pid), SIGTERM);
        EXPECT_EQ(entries(dir.path()), QStringList());
    }
}

// Past the file-size limit the kernel sends SIGXFSZ in the middle of a write.
TEST(AtomicFile, TheFileSizeSignalRemovesTheTemporary) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_DFL);
        rlimit none{0, 0}, small{4096, 4096};
        setrlimit(RLIMIT_CORE, &none);
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            AtomicFile f(path);
            f.write(QByteArray(100000, 'x'));
            f.commit();
        } catch (...) {
        }
        _exit(0);
    }
    EXPECT_EQ(waitSignal(pid), SIGXFSZ);
    EXPECT_EQ(entries(dir.path()), QStringList());
}

// SIGKILL leaves the temporary behind; the next file of that name clears it, but never
// the temporary of a process that is still writing.
TEST(AtomicFile, ALaterWriteRemovesTheTemporaryOfAKilledRun) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    const QString other = dir.path() + QStringLiteral("/other.txt");
    // All three are writing before two of them are killed: each new writer clears stale
    // temporaries itself.
    const pid_t killed = childMidWrite(path);
    const pid_t killedOther = childMidWrite(other);
    const pid_t alive = childMidWrite(path);
    struct Reaper {
        pid_t pid;
        ~Reaper() { if (pid > 0) { ::kill(pid, SIGKILL); ::waitpid(pid, nullptr, 0); } }
    } reapers[] = {{killed}, {killedOther}, {alive}};
    ASSERT_GT(killed, 0);
    ASSERT_GT(killedOther, 0);
    ASSERT_GT(alive, 0);
    ::kill(killed, SIGKILL);
    ::kill(killedOther, SIGKILL);
    EXPECT_EQ(waitSignal(killed), SIGKILL);
    EXPECT_EQ(waitSignal(killedOther), SIGKILL);
    reapers[0].pid = reapers[1].pid = 0;
    const QString aliveTemp = QStringLiteral(".out.txt.tmp-%1-").arg(alive);
    ASSERT_EQ(entries(dir.path()).size(), 3);

    {
        AtomicFile f(path);
        f.write("new", 3);
        f.commit();
    }
    QStringList left = entries(dir.path());
    ASSERT_EQ(left.size(), 3) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(left.filter(aliveTemp).size(), 1);                       // the live writer's
    EXPECT_EQ(left.filter(QStringLiteral(".other.txt.tmp-")).size(), 1);  // another name's
    EXPECT_TRUE(left.contains(QStringLiteral("out.txt")));
    ::kill(alive, SIGTERM);
    EXPECT_EQ(waitSignal(alive), SIGTERM);
    reapers[2].pid = 0;
    EXPECT_EQ(qvtest::readFile(path), QByteArray("new"));
}
