// quorvat-run as scripts and schedulers use it: a child process, its output and its exit
// status, against a demo SQLite database.

#include "appserver/DemoDatabase.h"
#include "testmain/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Runs quorvat-run as a child process and judges it by its exit status and the text on its two
// streams. The suite builds one demo database and one settings folder; run() points the child at
// the folder through QUORVAT_DIR, gives it kClave as password and hands back a Resultado. Tests
// that need another environment or a broken stream drive QProcess themselves. The statuses
// expected are 0 for a good end, 1 for a run that ended with errors, 2 for a form check and 3 for
// a host that could not start. As the settings are shared, a test that changes them has to put
// them back.
const QString kClave = QStringLiteral("Centinela-Clave-31f9");

// status keeps -1 when the child ran out of time or crashed. A process that exits by itself gives
// 0 to 255 here, so -1 cannot be mistaken for one of its own statuses.
struct Resultado {
    int status = -1;
    QString out, err;
};

// googletest makes a new fixture object for each test, so what has to outlive one test is static.
class RunnerCli : public ::testing::Test {
protected:
    // Runs once, before the first test. The database comes first because Conexiones.ini is written
    // from what it returns.
    static void SetUpTestSuite() {
        db = new qvtest::DemoDatabase(qvtest::engine("SQLite"));
        settings = new QTemporaryDir;
        QDir(settings->path()).mkpath(QStringLiteral("Version"));
        // The dates the tests pass to --fecha, such as 31/10/2020, are written in this format.
        qvtest::writeFile(settings->filePath(QStringLiteral("Version/Textos.ini")),
                          "[Regional]\nFormatoFechaCorta=dd/mm/yyyy\n");
        // FALTA is a well-formed alias that cannot be opened: SQLite creates a missing file, but
        // not the missing folder it would lie in.
        qvtest::writeFile(settings->filePath(QStringLiteral("Conexiones.ini")),
                          db->conexiones(QStringLiteral("DEMO")) +
                              "[FALTA]\nDriver=SQLite\nDatabase=/nonexistent/folder/demo.db\n");
    }
    // Deleting the QTemporaryDir also removes the folder and the two ini files in it.
    static void TearDownTestSuite() {
        delete settings;
        delete db;
    }

    // Blocks until the child ends. Another exe can be given, which the installed-tree test uses to
    // run its own copy with the same settings.
    static Resultado run(const QStringList& args, const QString& exe = QStringLiteral(QV_RUNNER)) {
        QProcess p;
        // Starts from a copy of the test's own environment; the changes reach the child and not
        // the test process.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVAT_DIR"), settings->path());
        env.insert(QStringLiteral("QUORVAT_CLAVE"), kClave);
        // A platform set for the test run would be inherited. Without it the child has to manage
        // as it would under a scheduler.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(exe, args);
        Resultado r;
        // A child that hangs is killed after two minutes, and the second wait lets it end before p
        // is destroyed. The caller then gets -1 and empty texts, which fails its status check.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        // exitCode() means something only after a normal exit, so a crash is turned into -1.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // The password never shows, whatever happened.
        EXPECT_FALSE(r.out.contains(kClave)) << r.out.toStdString();
        // These are EXPECT_ checks because the ASSERT_ macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_FALSE(r.err.contains(kClave)) << r.err.toStdString();
        return r;
    }

    // Both pointers are valid from SetUpTestSuite to TearDownTestSuite; run() reads settings
    // without a null check.
    static qvtest::DemoDatabase* db;
    static QTemporaryDir* settings;
};

qvtest::DemoDatabase* RunnerCli::db = nullptr;
QTemporaryDir* RunnerCli::settings = nullptr;

TEST_F(RunnerCli, HelpPrintsTheUsage) {
    const Resultado r = run({QStringLiteral("--help")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: quorvat-run [options] PROGRAM\n")));
    // Only the presence of each text is checked, not its place or wording around it. The last one
    // has accents, hence fromUtf8 for the whole list.
    for (const char* opt : {"--alias", "--protocolo", "--servidor", "--usuario", "--empresa", "--parametros",
                            "QUORVAT_CLAVE", "QUORVAT_TOKEN", "--plugins", "--batch", "--fecha", "--ruta", "--tipo", "--errores",
                            "--puente", "--comprobantes", "--ensayo", "--reenviar", "--verificar", "--version",
                            "Resumen: ", "manifest.json", "--balance", "Sin cambios frente a la exportación anterior"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(opt))) << opt;
}

// The version of the top CMakeLists.txt, and the commit of a build from a git checkout.
TEST_F(RunnerCli, VersionNamesTheProductVersionAndTheCommit) {
    // The version is escaped so that a dot in it matches only a dot. Group 1 is the twelve hex
    // digits of the commit and group 2 the -dirty mark; the whole parenthesis may be absent.
    const QRegularExpression line(QStringLiteral("^quorvat-run %1(?: \\(commit ([0-9a-f]{12})(-dirty)?\\))?\n$")
                                      .arg(QRegularExpression::escape(QStringLiteral(QV_VERSION))));
    // The second list shows that --version wins over --batch and a PROGRAM: it prints the same
    // single line and runs nothing else that would show.
    for (const QStringList& args : {QStringList{QStringLiteral("--version")},
                                    QStringList{QStringLiteral("--batch"), QStringLiteral("--version"), QStringLiteral("QNmPlimo")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Resultado r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        const QRegularExpressionMatch m = line.match(r.out);
        // Fatal, since the captures used below mean nothing without a match.
        ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();

        // In a checkout of this tree the build names a commit of it: HEAD when it ran (a
        // commit made since does not make the build's own wrong). A tarball names none.
        QProcess git;
        git.start(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(QV_SOURCE_DIR), QStringLiteral("rev-parse"),
                                          QStringLiteral("--show-toplevel")});
        // Skips the commit check when git is missing, fails or is too slow. The folders are
        // compared because a tarball unpacked inside some other checkout would get that checkout's
        // top folder as its answer; canonical paths keep a symbolic link from making equal folders
        // look different.
        if (!git.waitForFinished(30000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0 ||
            QFileInfo(QString::fromLocal8Bit(git.readAllStandardOutput()).trimmed()).canonicalFilePath() !=
                QFileInfo(QStringLiteral(QV_SOURCE_DIR)).canonicalFilePath())
            continue;
        ASSERT_TRUE(m.hasCaptured(1)) << r.out.toStdString();
        QProcess known;
        // cat-file -e prints nothing and exits with 0 if the object exists. The ^{commit} suffix
        // makes it fail for digits that name a file or a tree instead of a commit.
        known.start(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(QV_SOURCE_DIR), QStringLiteral("cat-file"),
                                            QStringLiteral("-e"), m.captured(1) + QStringLiteral("^{commit}")});
        ASSERT_TRUE(known.waitForFinished(30000));
        EXPECT_EQ(known.exitCode(), 0) << m.captured(1).toStdString() << " is not a commit of " << QV_SOURCE_DIR;
    }
}

// Wrong arguments are told on standard error alone, so a script that reads standard output gets
// nothing from them.
TEST_F(RunnerCli, BadOptionsStopTheHostWithStatus3) {
    // Some cases are there for their form: -platform is an option Qt itself understands, --puente
    // comes after PROGRAM and is still read as an option, and 70000 is a proper number that is
    // refused all the same.
    const struct { QStringList args; const char* message; } cases[] = {
        {{"--bogus", "QNmPlimo"}, "Unknown option '--bogus'"},
        {{"-platform", "offscreen", "QNmPlimo"}, "Unknown option '-platform'"},
        {{"QNmPlimo", "--alias"}, "Option --alias needs a value"},
        {{"--batch", "--tipo", "3", "QNmPlimo"}, "Invalid value '3' for --tipo"},
        {{"--batch", "--empresa=uno", "QNmPlimo"}, "Invalid value 'uno' for --empresa"},
        {{"--batch", "--empresa", "70000", "QNmPlimo"}, "Invalid value '70000' for --empresa"},
        {{"--fecha", "31/10/2020", "QNmPlimo"}, "Option --fecha is a batch step: it needs --batch"},
        {{"--comprobantes", "QNmPlimo"}, "Option --comprobantes is a batch step: it needs --batch"},
        {{"--batch", "QNmPlimo", "--puente"}, "Option --puente needs a value"},
        {{"--batch"}, "No PROGRAM given"},
        {{"--batch", "QNmPlimo", "QOtro"}, "Unexpected argument 'QOtro'"},
        {{"--batch", "--clave", "x", "QNmPlimo"}, "The password is not an option"},
        {{"--batch", "--errores=", "QNmPlimo"}, "Option --errores needs a file name"},
        {{"--batch", "--balance=", "QNmPlimo"}, "Option --balance needs a file name"},
        {{"--balance", "b.pdf", "QNmPlimo"}, "Option --balance is a batch step: it needs --batch"},
        {{"--ensayo", "QNmPlimo"}, "Option --ensayo needs --batch"},
        {{"--reenviar", "QNmPlimo"}, "Option --reenviar needs --batch"},
        {{"--verificar"}, "Option --verificar needs a value"},
        {{"--verificar", "m.json", "QNmPlimo"}, "Option --verificar takes no other option or PROGRAM"},
        {{"--batch", "--verificar=m.json"}, "Option --verificar takes no other option or PROGRAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Resultado r = run(c.args);
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Follows the load step by step: the file is not found, it is found but cannot be loaded, it loads
// but lacks an export the host needs.
TEST_F(RunnerCli, APlugInThatCannotServeStopsTheHost) {
    QTemporaryDir empty;
    const QString notElf = empty.filePath(QStringLiteral("CTexto.odql"));
    // The file exists, so the failure comes from loading it and not from looking for it. The
    // folder holds nothing else, so QNmPlimo, looked for as CNmPlimo.odql, is not found there.
    qvtest::writeFile(notElf, "not a shared object\n");
    // PROGRAM is a name in the first two cases and the path of a plug-in file in the other two.
    const struct { QStringList args; QString message; } cases[] = {
        {{"--batch", "--plugins", empty.path(), "QNmPlimo"},
         QStringLiteral("Plug-in file not found: ") + empty.filePath(QStringLiteral("CNmPlimo.odql"))},
        // Its steps are not known without its file: the missing file is told, not the option.
        {{"--batch", "--plugins", empty.path(), "--fecha", "31/10/2020", "--comprobantes", "QNmPlimo"},
         QStringLiteral("Plug-in file not found: ") + empty.filePath(QStringLiteral("CNmPlimo.odql"))},
        {{"--batch", notElf}, QStringLiteral("Cannot load the plug-in ") + notElf},
        {{"--batch", QStringLiteral(QV_BAD_PLUGIN)}, QStringLiteral("does not export QOpUnLoadDll")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Resultado r = run(c.args);
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

// The first alias is missing from Conexiones.ini; the second is defined there, but its database
// cannot be opened.
TEST_F(RunnerCli, AnUnknownAliasOrAMissingDatabaseStopsTheHost) {
    Resultado r = run({QStringLiteral("--batch"), QStringLiteral("--alias"), QStringLiteral("NADA"), QStringLiteral("QNmPlimo")});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Connection alias 'NADA' is not defined in"))) << r.err.toStdString();

    // Also covers the --alias=VALUE form, where the call above gives the value as a separate
    // argument.
    r = run({QStringLiteral("--batch"), QStringLiteral("--alias=FALTA"), QStringLiteral("QNmPlimo")});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("QNmPlimo could not start: "))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

// Regional settings that would write amounts wrong stop the host before it reads a thing.
TEST_F(RunnerCli, HostileRegionalSettingsStopTheHostWithStatus3) {
    const QString textos = settings->filePath(QStringLiteral("Version/Textos.ini"));
    // Kept to build each case from and to restore the shared file at the end.
    const QByteArray before = qvtest::readFile(textos);
    // The second case is wrong only as a pair: a point for thousands is refused because the
    // decimal separator is a point too.
    const struct { QByteArray regional; const char* message; } cases[] = {
        {"SeparadorDecimal=5\n", "Invalid SeparadorDecimal '5' in "},
        {"SeparadorDecimal=.\nSeparadorMiles=.\n", "Invalid SeparadorMiles '.' in "},
        {"PaginaCodigos=9999\n", "Invalid PaginaCodigos 9999 in "},
        {"PaginaCodigos=UTF-8\n", "Invalid PaginaCodigos 'UTF-8' in "},
        {"PaginaCodigos=936\n", "Invalid PaginaCodigos 936 in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // [Regional] is the only section and the text ends with a line break, so the added lines
        // fall inside it. Each case starts again from before, so the bad value of one does not
        // stay for the next.
        qvtest::writeFile(textos, before + c.regional);
        const Resultado r = run({QStringLiteral("--batch"), QStringLiteral("--fecha"), QStringLiteral("31/10/2020"),
                                 QStringLiteral("QNmPlimo")});
        EXPECT_EQ(r.status, 3);
        // The message has to name the file and the section as well: "Invalid SeparadorDecimal '5'
        // in ", the path of Textos.ini, " [Regional]".
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message) + textos + QStringLiteral(" [Regional]"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // The checks in the loop do not leave the test when they fail, so this line is still reached.
    // Without it the tests that follow would stop with status 3.
    qvtest::writeFile(textos, before);
}

TEST_F(RunnerCli, AFormCheckStopsTheRunWithStatus2AndItsMessage) {
    QTemporaryDir out;
    // No --fecha and an empty one give the same message. "3l/10/2020" has a letter l where a 1
    // belongs. The last case has a good date and lacks the --ruta its step needs.
    const struct { QStringList args; const char* message; } cases[] = {
        {{"--batch", "QNmPlimo"}, "Por favor asigne una fecha de proceso"},
        {{"--batch", "--fecha", "", "QNmPlimo"}, "Por favor asigne una fecha de proceso"},
        {{"--batch", "--fecha", "3l/10/2020", "QNmPlimo"}, "Formato de fecha no válido"},
        {{"--batch", "--fecha", "31/10/2020", "--tipo", "0", "QNmPlimo"},
         "Por favor asigne la ruta en la que se va a guardar el archivo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Resultado r = run(c.args);
        EXPECT_EQ(r.status, 2);
        // Compared whole: the message and one line break are all that standard output may hold.
        EXPECT_EQ(r.out, QString::fromUtf8(c.message) + QLatin1Char('\n'));
    }
}

TEST_F(RunnerCli, ABatchRunEndsWithTheStatusOfItsFinalMessage) {
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("errores.pdf"));
    // `final`: the final message; a walk of the movements prints its summary (`summary`,
    // its start) after it.
    const struct {
        const char* name;
        const char* fecha;
        QString ruta;
        const char* tipo;
        int status;
        const char* final;
        const char* summary;
        bool report;
    } cases[] = {
        {"a JSON file of a date of debits", "30/11/2020", out.path() + QLatin1Char('/'), "1", 0,
         "Proceso terminado satisfactoriamente", "Resumen: 5 movimientos escritos", false},
        // Its movements of no nature are written, and are errors.
        {"a JSON file of a date with movements of no nature", "31/10/2020", out.path() + QLatin1Char('/'), "1", 1,
         "Proceso terminado con errores", "Resumen: 323 movimientos escritos", true},
        {"sending a file that is not there", "31/10/2020", out.filePath(QStringLiteral("falta.json")), "2", 1,
         "Proceso terminado con errores", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one report name. Without this, the PDF of the second case would let the
        // third pass even if it wrote none.
        QFile::remove(pdf);
        const Resultado r = run({QStringLiteral("--batch"), QStringLiteral("--fecha"), QString::fromLatin1(c.fecha),
                                 QStringLiteral("--ruta"), c.ruta, QStringLiteral("--tipo"), QString::fromLatin1(c.tipo),
                                 QStringLiteral("--errores"), pdf, QStringLiteral("QNmPlimo")});
        EXPECT_EQ(r.status, c.status) << r.out.toStdString() << r.err.toStdString();
        // Empty parts are dropped because the line break at the end would otherwise count as a
        // last, empty line and shift the positions used below.
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.value(lines.size() - (c.summary ? 2 : 1)), QString::fromUtf8(c.final));
        if (c.summary) {
            // value(): a run that printed nothing fails here instead of reading past the list.
            const QString resumen = lines.value(lines.size() - 1);
            EXPECT_TRUE(resumen.startsWith(QString::fromUtf8(c.summary))) << resumen.toStdString();
        }
        if (c.report) {
            // The errors button was enabled and pressed: the report went to the file.
            EXPECT_TRUE(qvtest::readFile(pdf).startsWith("%PDF"));
        } else {
            // --errores was given here too; a run without errors leaves no file and says so on
            // standard error.
            EXPECT_FALSE(QFile::exists(pdf));
            EXPECT_TRUE(r.err.contains(QStringLiteral("no report written"))) << r.err.toStdString();
        }
    }
    // Comes from the second case, with 31/10/2020 written as 31102020 in the name: ending with
    // status 1 does not keep the file from being written.
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("Json_QNmPlimo_31102020.json"))));
    // Nothing the run wrote holds the password.
    for (const QString& f : QDir(out.path()).entryList(QDir::Files))
        EXPECT_FALSE(qvtest::readFile(out.filePath(f)).contains(kClave.toUtf8())) << f.toStdString();
}

// A reader that goes away (a pipe into head) is a failure that the status and a reason
// tell, never a kill by SIGPIPE half-way through; the run still writes its file. The
// stream's pipe has no reader from the start, and the child starts with SIGPIPE's default
// action, as from a shell.
TEST_F(RunnerCli, AStreamWhoseReaderHasGoneEndsTheRunWithStatus1AndWhy) {
    // fd is the stream that is broken; told is what the other one, still whole, has to say about
    // it.
    const struct { const char* name; int fd; bool errores; const char* told; } cases[] = {
        {"standard output", 1, false, "quorvat-run: standard output could not be written: "},
        // With --errores a run without errors notes on standard error that no report was written.
        {"standard error", 2, true, "quorvat-run: standard error could not be written: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        QStringList args = {QStringLiteral("--batch"), QStringLiteral("--fecha"), QStringLiteral("31/10/2020"),
                            QStringLiteral("--ruta"), out.path() + QLatin1Char('/'), QStringLiteral("--tipo"), QStringLiteral("0")};
        if (c.errores) args << QStringLiteral("--errores") << out.filePath(QStringLiteral("errores.pdf"));
        args << QStringLiteral("QNmPlimo");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVAT_DIR"), settings->path());
        p.setProcessEnvironment(env);
        // A copy of the number, so that the lambda carries its own value into the child.
        const int fd = c.fd;
        // Runs in the child between fork and exec, where only plain system calls such as these are
        // allowed. Once both ends are closed, fd is the one writer left of a pipe nobody reads, so
        // the first write to it fails. If the pipe cannot be made, status 99 fails the check for 1
        // below.
        p.setChildProcessModifier([fd] {
            ::signal(SIGPIPE, SIG_DFL);
            int ends[2];
            if (::pipe(ends) != 0) ::_exit(99);
            ::dup2(ends[1], fd);
            ::close(ends[0]);
            ::close(ends[1]);
        });
        p.start(QStringLiteral(QV_RUNNER), args);
        ASSERT_TRUE(p.waitForFinished(120000));
        // Reads the stream that was not broken: standard error when fd is 1, standard output when
        // it is 2.
        const QString told = QString::fromUtf8(c.fd == 1 ? p.readAllStandardError() : p.readAllStandardOutput());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << told.toStdString();
        EXPECT_EQ(p.exitCode(), 1) << told.toStdString();
        // The reason follows the colon (its wording is the system's).
        const qsizetype at = told.indexOf(QString::fromUtf8(c.told));
        EXPECT_GE(at, 0) << told.toStdString();
        // Asks for at least one character after the prefix on the same line. The standard error
        // prefix has 50 characters: a line that ends right after it gives 50, which is not
        // greater, and fails. With no line break the difference is negative and fails too.
        EXPECT_GT(told.indexOf(QLatin1Char('\n'), at) - at, qsizetype(std::strlen(c.told))) << told.toStdString();
        EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt"))));
    }
}

TEST_F(RunnerCli, WindowModeOpensTheEmbeddedFormAndKeepsRunning) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVAT_DIR"), settings->path());
    // Qt's offscreen platform lets the window open on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QV_RUNNER), {QStringLiteral("QNmPlimo")});
    // Needed before the next check: a child that never started would also make waitForFinished
    // return false, and the test would pass.
    ASSERT_TRUE(p.waitForStarted());
    // Still there after a while: the window is up and the host waits for the operator.
    EXPECT_FALSE(p.waitForFinished(2500)) << p.readAllStandardError().toStdString();
    // The window would stay open for good, so the child is asked to end, and waited for, before p
    // is destroyed.
    p.terminate();
    p.waitForFinished();

    // Without a display, and without --batch, there is nothing to open the window on.
    QProcess q;
    // All three go, the platform set above included, so that Qt has no display left to choose. p
    // took its own copy of env and is not affected.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    q.setProcessEnvironment(env);
    q.start(QStringLiteral(QV_RUNNER), {QStringLiteral("QNmPlimo")});
    ASSERT_TRUE(q.waitForFinished(60000));
    EXPECT_EQ(q.exitCode(), 3);
    EXPECT_TRUE(QString::fromUtf8(q.readAllStandardError()).contains(QStringLiteral("No display")));
}

// Installs the build under one folder, renames that folder and runs from the new place. A path to
// the first folder kept in the program would now lead nowhere.
TEST_F(RunnerCli, AnInstalledTreeRunsWhereverItIsMoved) {
    QTemporaryDir root;
    const QString first = root.filePath(QStringLiteral("primero")), moved = root.filePath(QStringLiteral("movido"));
    QProcess install;
    // Puts both streams into one, so that the message of a failed install shows what cmake said on
    // either.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QV_CMAKE), {QStringLiteral("--install"), QStringLiteral(QV_BUILD_DIR),
                                             QStringLiteral("--prefix"), first});
    ASSERT_TRUE(install.waitForFinished(240000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    // Both names lie in the same temporary folder, so this is a plain rename and nothing stays
    // behind under the old name.
    ASSERT_TRUE(QDir().rename(first, moved));

    const QString exe = moved + QStringLiteral("/bin/quorvat-run");
    EXPECT_TRUE(QFile::exists(moved + QStringLiteral("/share/man/man1/quorvat-run.1.gz")));
    EXPECT_EQ(run({QStringLiteral("--help")}, exe).status, 0);
    // No --plugins is given, so the form's own message and status 2 show that the moved program
    // found and started its plug-in. A host that failed to find it would end with 3.
    const Resultado r = run({QStringLiteral("--batch"), QStringLiteral("QNmPlimo")}, exe);
    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Por favor asigne una fecha de proceso\n"));
}

} // namespace
