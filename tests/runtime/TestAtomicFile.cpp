#include "runtime/AtomicFile.h"
#include "runtime/Exceptions.h"

#include "testmain/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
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
