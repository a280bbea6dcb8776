/*
 * Checks how a file name is chosen when earlier files may exist or be held by another program.
 * ArchivoenUso answers whether a path is taken; one form of GenerarSecuenciaArchivo returns the
 * first usable running number, the other puts a randomly numbered name in its last argument. The
 * fixture builds each situation in a temporary folder with closed files, read-only files, links
 * and a child process that keeps a file open.
 */
#include "library/SecuenciaArchivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using GnLibre::ArchivoenUso;
using GnLibre::GenerarSecuenciaArchivo;

class SecuenciaArchivo : public ::testing::Test {
protected:
    QString ruta(const QString& nombre) const { return dir.filePath(nombre); }
    // The file is closed when f goes out of scope, so it exists without being in use. A failed
    // ASSERT_TRUE leaves just this helper; the calling test runs on.
    void crear(const QString& nombre) const {
        QFile f(ruta(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // crear opens the file for writing, so the name must be new or still writable, as Log042.txt
    // is when the last test turns it from free to taken.
    void soloLectura(const QString& nombre) const {
        crear(nombre);
        QFile::setPermissions(ruta(nombre), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    /// A child process holding the file open until the returned process is finished.
    std::unique_ptr<QProcess> retener(const QString& nombre) const {
        auto p = std::make_unique<QProcess>();
        // The path arrives as $0, so the script needs no quoting of its own. The shell opens the
        // file on descriptor 3 before it prints "listo", so output on the pipe proves the file is
        // held; "read x" then blocks and keeps it open.
        p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo listo; read x"),
                                             ruta(nombre)});
        EXPECT_TRUE(p->waitForReadyRead(10000));
        return p;
    }
    static void soltar(QProcess& p) {
        // Closing the pipe gives the shell's "read" an end of file, so it exits and drops the
        // descriptor. Waiting for the exit makes sure the file is released before the test goes
        // on.
        p.closeWriteChannel();
        p.waitForFinished(10000);
    }

    QTemporaryDir dir;
};

TEST_F(SecuenciaArchivo, InUseMeansHeldOpenOrNotWritable) {
    // A missing file, even in a missing folder, counts as not in use rather than as an error.
    EXPECT_FALSE(ArchivoenUso(ruta(QStringLiteral("falta.txt"))));
    EXPECT_FALSE(ArchivoenUso(ruta(QStringLiteral("no/existe/falta.txt"))));
    crear(QStringLiteral("cerrado.txt"));
    EXPECT_FALSE(ArchivoenUso(ruta(QStringLiteral("cerrado.txt"))));
    soloLectura(QStringLiteral("lectura.txt"));
    EXPECT_TRUE(ArchivoenUso(ruta(QStringLiteral("lectura.txt"))));
    auto hijo = retener(QStringLiteral("cerrado.txt"));
    EXPECT_TRUE(ArchivoenUso(ruta(QStringLiteral("cerrado.txt"))));
    soltar(*hijo);
    EXPECT_FALSE(ArchivoenUso(ruta(QStringLiteral("cerrado.txt"))));
}

TEST_F(SecuenciaArchivo, RunningNumberTakesTheFirstFreeName) {
    struct Case {
        QStringList presentes;
        const char* propuesto;
        bool usarExistente;
        const char* elegido;
    };
    // The number goes before the last extension, or at the end when there is none. With 001 and
    // 002 present and reuse off the answer is 003; with 001 present and reuse on it is 001 itself.
    // A missing folder still yields a name.
    const Case cases[] = {
        {{}, "Planilla.txt", false, "Planilla_001.txt"},
        {{"Planilla_001.txt", "Planilla_002.txt"}, "Planilla.txt", false, "Planilla_003.txt"},
        {{"Planilla_001.txt"}, "Planilla.txt", true, "Planilla_001.txt"},
        {{}, "Planilla", false, "Planilla_001"},
        {{}, "Copia.txt.txt", false, "Copia.txt_001.txt"},
        {{}, "falta/Planilla.txt", true, "falta/Planilla_001.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.propuesto);
        // Files left by the previous row would shift the numbers, so each row starts with an empty
        // folder.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) QFile::remove(ruta(f));
        for (const QString& p : c.presentes) crear(p);
        EXPECT_EQ(GenerarSecuenciaArchivo(ruta(QString::fromLatin1(c.propuesto)), c.usarExistente),
                  ruta(QString::fromLatin1(c.elegido)));
    }
}

TEST_F(SecuenciaArchivo, RunningNumberPassesFilesInUse) {
    crear(QStringLiteral("Planilla_001.txt"));
    auto hijo = retener(QStringLiteral("Planilla_001.txt"));
    // Reuse is on, but the child holds 001, so the search moves to 002, which does not exist yet.
    EXPECT_EQ(GenerarSecuenciaArchivo(ruta(QStringLiteral("Planilla.txt")), true), ruta(QStringLiteral("Planilla_002.txt")));
    soltar(*hijo);
    soloLectura(QStringLiteral("Planilla_002.txt"));
    crear(QStringLiteral("Planilla_003.txt"));
    // Once released, 001 wins although 003 could be reused too: the lowest usable number is taken.
    EXPECT_EQ(GenerarSecuenciaArchivo(ruta(QStringLiteral("Planilla.txt")), true), ruta(QStringLiteral("Planilla_001.txt")));
    // With 001 to 999 present the next name is Muchos_1000.txt: three digits are a minimum width,
    // not a limit.
    for (int n = 1; n <= 999; ++n) crear(QStringLiteral("Muchos_%1.txt").arg(n, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(GenerarSecuenciaArchivo(ruta(QStringLiteral("Muchos.txt")), false), ruta(QStringLiteral("Muchos_1000.txt")));
}

// A symbolic link in the folder takes its name, whether it leads to a file elsewhere or
// nowhere: answering it would have the caller write outside the folder, and reusing it
// would open (and lease) whatever it leads to.
TEST_F(SecuenciaArchivo, SymbolicLinksAreNeitherFreeNorReusable) {
    QTemporaryDir fuera;
    const QString ajeno = fuera.filePath(QStringLiteral("ajeno.txt"));
    {
        // The inner block closes the file, so the later check that it is not in use is not
        // disturbed by this handle.
        QFile f(ajeno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ajeno");
    }
    ASSERT_TRUE(QFile::link(fuera.filePath(QStringLiteral("no-existe")), ruta(QStringLiteral("Planilla_001.txt"))));
    ASSERT_TRUE(QFile::link(ajeno, ruta(QStringLiteral("Planilla_002.txt"))));
    for (bool usarExistente : {false, true}) {
        SCOPED_TRACE(usarExistente);
        EXPECT_EQ(GenerarSecuenciaArchivo(ruta(QStringLiteral("Planilla.txt")), usarExistente),
                  ruta(QStringLiteral("Planilla_003.txt")));
    }
    EXPECT_TRUE(ArchivoenUso(ruta(QStringLiteral("Planilla_001.txt"))));
    EXPECT_TRUE(ArchivoenUso(ruta(QStringLiteral("Planilla_002.txt"))));
    // The target itself is free, so the two links above count as taken because they are links.
    EXPECT_FALSE(ArchivoenUso(ajeno));
    // Opening the dangling link for writing would have created its target; its absence shows that
    // the checks did not do so.
    EXPECT_FALSE(QFileInfo::exists(fuera.filePath(QStringLiteral("no-existe"))));

    // Random names pass links as well.
    for (int r = 0; r <= 99; ++r) {
        // Of the names 000 to 099 only 007 is left without a link, so the random choice has a
        // single possible result.
        if (r != 7) {
            ASSERT_TRUE(QFile::link(ajeno, ruta(QStringLiteral("Log%1.txt").arg(r, 3, 10, QLatin1Char('0')))));
        }
    }
    QString elegido;
    GenerarSecuenciaArchivo(ruta(QStringLiteral("Log")), QStringLiteral("txt"), elegido);
    EXPECT_EQ(elegido, ruta(QStringLiteral("Log007.txt")));
}

TEST_F(SecuenciaArchivo, RandomNumberAvoidsFilesInUse) {
    // The leading zero limits the draw to 000 through 099. The path is escaped because its dots
    // and other signs would act as pattern characters.
    const QRegularExpression forma(QRegularExpression::escape(ruta(QStringLiteral("Log"))) + QStringLiteral("0\\d\\d\\.txt"));
    QString elegido;
    GenerarSecuenciaArchivo(ruta(QStringLiteral("Log")), QStringLiteral("txt"), elegido);
    EXPECT_TRUE(forma.match(elegido).hasMatch()) << elegido.toStdString();

    // Every name but one in use: that one, whatever the draws.
    for (int r = 0; r <= 99; ++r)
        if (r != 42) soloLectura(QStringLiteral("Log%1.txt").arg(r, 3, 10, QLatin1Char('0')));
    // An existing file that is closed and writable is acceptable here; the random form does not
    // insist on an unused name.
    crear(QStringLiteral("Log042.txt"));
    GenerarSecuenciaArchivo(ruta(QStringLiteral("Log")), QStringLiteral("txt"), elegido);
    EXPECT_EQ(elegido, ruta(QStringLiteral("Log042.txt")));
    // All in use: no name, rather than one another program holds.
    soloLectura(QStringLiteral("Log042.txt"));
    // The old value makes the check meaningful: the call has to clear the argument, not just leave
    // it untouched.
    elegido = QStringLiteral("antes");
    GenerarSecuenciaArchivo(ruta(QStringLiteral("Log")), QStringLiteral("txt"), elegido);
    EXPECT_TRUE(elegido.isEmpty());
}

} // namespace
