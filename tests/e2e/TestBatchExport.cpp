// Batch runs of process types 0 and 1 over the demo database: the files written, the
// checks of the form, a date without movements, unusable destinations, and a named
// ".json" file reused.
#include "E2eSupport.h"
#include "testmain/TestSupport.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace e2e;

namespace {

const QByteArray kEarlier = "ANTERIOR\r\n";

// Byte-for-byte equality that names the first line that differs.
::testing::AssertionResult sameBytes(const QByteArray& actual, const QByteArray& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const QList<QByteArray> a = actual.split('\n'), e = expected.split('\n');
    qsizetype i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << "; first difference on line " << i + 1
           << "\n  got:      " << (i < a.size() ? a[i].toStdString() : std::string("<end of file>"))
           << "\n  expected: " << (i < e.size() ? e[i].toStdString() : std::string("<end of file>"));
}

// --- types 0 and 1 ----------------------------------------------------------------------

struct ExportCase {
    const char* name;
    int tipo;
    char decimal;
    const char* variant;
    const char* typedSuffix;  // appended to the output folder as the operator typed it
};
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class BatchExport : public ::testing::TestWithParam<ExportCase> {};

// The file of the date replaces an earlier one of the same name, and is the oracle's
// byte for byte: code page 1252, CR LF, no BOM, the JSON framing.
TEST_P(BatchExport, WritesTheExpectedFile) {
    const ExportCase& c = GetParam();
    Workspace ws(QLatin1Char(c.decimal));
    const QString file = c.tipo == 0 ? kFlat : kJson;
    writeBytes(ws.out() + file, kEarlier);

    const RunResult r = ws.run(batch(c.tipo, ws.out() + QLatin1String(c.typedSuffix)));

    // The cases' movements of no nature are written, and are the run's errors.
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), (QStringList{kWithErrors, demoSummary(c.decimal)}));
    EXPECT_EQ(QString::fromUtf8(r.err), demoNoNatureErrors(c.decimal));
    EXPECT_EQ(entries(ws.out()), (QStringList{file, file + QStringLiteral(".manifest.json")})) << "a temporary file was left behind";
    EXPECT_TRUE(sameBytes(readBytes(ws.out() + file), readBytes(expectedPath(QLatin1String(c.variant), file))));
    QV_EXPECT_NO_SECRET(ws, r);
}

INSTANTIATE_TEST_SUITE_P(Demo, BatchExport,
                         ::testing::Values(ExportCase{"FlatPoint", 0, '.', "point", ""},
                                           ExportCase{"FlatComma", 0, ',', "comma", ""},
                                           ExportCase{"JsonPoint", 1, '.', "point", ""},
                                           ExportCase{"JsonComma", 1, ',', "comma", ""},
                                           // typed without a final delimiter: the file goes to the parent folder
                                           ExportCase{"FlatTypedPath", 0, '.', "point", "no-es-carpeta"}),
                         caseName<ExportCase>);

// The committed expected files are what the oracle says of the demo database today, so a
// change of the demo data cannot leave them behind unnoticed.
TEST(ExpectedFiles, AreTheOraclesForTheDemo) {
    Workspace ws;
    for (const auto& [sep, variant] : {std::pair{QLatin1Char('.'), QStringLiteral("point")},
                                       std::pair{QLatin1Char(','), QStringLiteral("comma")}}) {
        SCOPED_TRACE(variant.toStdString());
        const QString dir = runOracle(ws, kFecha, sep, QStringLiteral("oracle-") + variant);
        ASSERT_FALSE(dir.isEmpty());
        for (const QString& f : {kFlat, kJson})
            EXPECT_TRUE(sameBytes(readBytes(expectedPath(variant, f)), readBytes(dir + QLatin1Char('/') + f))) << f.toStdString();
    }
}

// --- checks of the form -----------------------------------------------------------------

struct CheckCase {
    const char* name;
    QStringList args;
    const char* message;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class BatchChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BatchChecks, StopTheRunWithTheirMessage) {
    const CheckCase& c = GetParam();
    Workspace ws;
    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("@OUT@"), ws.out());

    const RunResult r = ws.run(args);

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 2) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), QStringList{QString::fromUtf8(c.message)}) << r.describe().toStdString();
    EXPECT_TRUE(entries(ws.out()).isEmpty()) << entries(ws.out()).join(QLatin1Char(' ')).toStdString();
    QV_EXPECT_NO_SECRET(ws, r);
}

const char* const kSinFecha = "Por favor asigne una fecha de proceso";
const char* const kFechaMala = "Formato de fecha no válido";
const char* const kSinRuta = "Por favor asigne la ruta en la que se va a guardar el archivo";

INSTANTIATE_TEST_SUITE_P(
    Form, BatchChecks,
    ::testing::Values(
        CheckCase{"EmptyDate", {"--fecha", "", "--ruta", "@OUT@", "--tipo", "0"}, kSinFecha},
        // the query button tests the untrimmed text, so blanks reach the conversion
        CheckCase{"BlankDate", {"--fecha", "   ", "--ruta", "@OUT@", "--tipo", "0"}, kFechaMala},
        CheckCase{"Words", {"--fecha", "hoy", "--ruta", "@OUT@", "--tipo", "1"}, kFechaMala},
        CheckCase{"NoSuchMonth", {"--fecha", "31/13/2020", "--ruta", "@OUT@", "--tipo", "1"}, kFechaMala},
        CheckCase{"NoSuchDay", {"--fecha", "31/02/2020", "--ruta", "@OUT@", "--tipo", "0"}, kFechaMala},
        CheckCase{"FlatWithoutPath", {"--fecha", "31/10/2020", "--tipo", "0"}, kSinRuta},
        CheckCase{"JsonWithBlankPath", {"--fecha", "31/10/2020", "--ruta", "  ", "--tipo", "1"}, kSinRuta}),
    caseName<CheckCase>);

// --- the host cannot start ------------------------------------------------------------------

// A database that is not there is not created empty on the way, and nothing is written.
TEST(BatchStart, UnreachableDatabaseEndsWithStatus3) {
    Workspace ws;
    const QString missing = ws.path(QStringLiteral("no-existe.db"));
    for (const auto& [alias, conexiones] :
         {std::pair{QStringLiteral("DEMO"), QByteArray("[DEMO]\r\nDriver=SQLite\r\nDatabase=") + missing.toUtf8() + "\r\n"},
          std::pair{QStringLiteral("OTRO"), QByteArray("[DEMO]\r\nDriver=SQLite\r\nDatabase=demo.db\r\n")}}) {
        SCOPED_TRACE(alias.toStdString());
        writeBytes(ws.path(QStringLiteral("Conexiones.ini")), conexiones);

        const RunResult r = ws.run(QStringList{QStringLiteral("--alias"), alias} << batch(0, ws.out()));

        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 3) << r.describe().toStdString();
        EXPECT_FALSE(QFile::exists(missing));
        EXPECT_TRUE(entries(ws.out()).isEmpty());
        QV_EXPECT_NO_SECRET(ws, r);
    }
}

// --- runs that end with errors ----------------------------------------------------------

// A date without movements writes nothing, and the error report says why.
TEST(BatchErrors, DateWithoutMovementsWritesNoFile) {
    for (int tipo : {0, 1}) {
        SCOPED_TRACE(tipo);
        Workspace ws;
        const QString pdf = ws.path(QStringLiteral("errores.pdf"));
        const RunResult r = ws.run(batch(tipo, ws.out(), QStringLiteral("01/10/2020")) << QStringLiteral("--errores") << pdf);

        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_EQ(r.outLines(), QStringList{kWithErrors});
        EXPECT_TRUE(entries(ws.out()).isEmpty()) << entries(ws.out()).join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(QFile::exists(pdf)) << r.describe().toStdString();
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("No hay movimientos para procesar en la fecha de proceso")))
            << pdfText(pdf).toStdString();
        QV_EXPECT_NO_SECRET(ws, r);
    }
}

// A FIFO (or any node that is no file) at the name of an output or of its manifest belongs
// to another program: the run is refused before it writes anything, also a dry run, and the
// node stays.
TEST(BatchErrors, AFifoAtAnOutputsOrAManifestsNameIsRefusedAndKept) {
    Workspace ws;
    const QStringList ledger{QStringLiteral("--fecha"), kFecha, QStringLiteral("--ruta"), ws.out(), QStringLiteral("--puente"),
                             QStringLiteral("2815"), QStringLiteral("--comprobantes")};
    const struct {
        const char* name;
        QStringList args;
        QString fifo;
    } cases[] = {
        {"flat file", batch(0, ws.out()), kFlat},
        {"flat file's manifest", batch(0, ws.out()), kFlat + QStringLiteral(".manifest.json")},
        {"flat file's manifest, dry run", batch(0, ws.out()) << QStringLiteral("--ensayo"), kFlat + QStringLiteral(".manifest.json")},
        {"JSON file's manifest", batch(1, ws.out()), kJson + QStringLiteral(".manifest.json")},
        {"ledger file", ledger, QStringLiteral("01-Comprobantes")},
        {"ledger manifest", ledger, QStringLiteral("Comprobantes.manifest.json")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fifo = ws.out() + c.fifo;
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        const RunResult r = ws.run(c.args);
        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_EQ(r.outLines().value(0), kWithErrors);
        // (the ledger names its files with the folder as given, its final "/" included)
        EXPECT_TRUE(r.err.contains(QStringLiteral("/%1\": es una FIFO, no un archivo regular; se deja como está").arg(c.fifo).toUtf8()) &&
                    r.err.contains("No se puede escribir \"" + ws.out().toUtf8()))
            << r.describe().toStdString();
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(entries(ws.out()), QStringList{c.fifo}) << "a file was written, or the FIFO removed";
        QFile::remove(fifo);
    }
}

// A stored value its column cannot hold fails only its movement, named in the error report
// with its column (and the value, where the column's type refused it), and never reaches
// the file (an amount of 0, a missing date); the other movements are written. SQLite keeps
// whatever a column is given; PostgreSQL keeps dates the calendar of the files lacks.
TEST(BatchErrors, AStoredValueTheColumnCannotHoldFailsOnlyItsMovement) {
    struct Case {
        const char* nombre;
        const char* motor;  // the engine that keeps such a value
        const char* asignar;
        const char* mensaje;
    };
    const Case cases[] = {
        {"text amount", "SQLite", "VAL_TRAN = 'doce'", "el valor 'doce' de VAL_TRAN no es un número"},
        {"amount with a comma", "SQLite", "VAL_TRAN = '12,5'", "el valor '12,5' de VAL_TRAN no es un número"},
        {"text in a whole-number column", "SQLite", "COD_CONC = 'once'",
         "el valor 'once' de COD_CONC no es un número"},
        {"a date that does not read", "SQLite", "FEC_DOCU = '31/13/2020'",
         "el valor '31/13/2020' de FEC_DOCU no es una fecha"},
        {"a date beyond the calendar", "PG", "FEC_DOCU = 'infinity'",
         "el valor 'infinity' de FEC_DOCU no es una fecha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        const qvtest::Engine& motor = qvtest::engine(c.motor);
        QV_REQUIRE_ENGINE(motor);  // the last cases
        Workspace ws(QLatin1Char('.'), motor);
        ws.sql(QStringLiteral("UPDATE NM_DNCMO SET %1 WHERE NRO_DOCU = 'M0005'").arg(QLatin1String(c.asignar)));
        const QString pdf = ws.path(QStringLiteral("errores.pdf"));

        const RunResult r = ws.run(batch(0, ws.out()) << QStringLiteral("--errores") << pdf);

        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_EQ(r.outLines().value(0), kWithErrors);
        EXPECT_EQ(readBytes(ws.out() + kFlat).count("\r\n"), 322);
        const QString report = pdfText(pdf);
        EXPECT_TRUE(report.contains(QString::fromUtf8(c.mensaje))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Movimiento "))) << report.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.mensaje))) << r.describe().toStdString();
        // The file is whole, but a movement is missing from it: its manifest says so.
        QByteArray verificado;
        EXPECT_EQ(runCommand(QStringLiteral(QV_QUORVAT_RUN), {QStringLiteral("--verificar"), ws.out() + kFlat + QStringLiteral(".manifest.json")},
                             &verificado),
                  1);
        EXPECT_TRUE(verificado.contains("incompleto: " + kFlat.toUtf8() + ".manifest.json (1 con errores)")) << verificado.toStdString();
    }
}

// A failure of the database while the movements load ends the run with errors (1): the
// reason, then the final message every run with errors ends with; 2 is kept for the form's
// own checks.
TEST(BatchErrors, ADatabaseFailureWhileLoadingIsARunWithErrors) {
    Workspace ws;
    ws.sql(QStringLiteral("DROP TABLE NM_DNCMO"));

    const RunResult r = ws.run(batch(0, ws.out()));

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    ASSERT_EQ(r.outLines().size(), 2) << r.describe().toStdString();
    EXPECT_TRUE(r.outLines().value(0).contains(QStringLiteral("NM_DNCMO"))) << r.describe().toStdString();
    EXPECT_EQ(r.outLines().value(1), kWithErrors);
    EXPECT_TRUE(entries(ws.out()).isEmpty());
}

// An error report that cannot be written is told on standard error; the run's status stays.
TEST(BatchErrors, AReportThatCannotBeWrittenKeepsTheRunsStatus) {
    Workspace ws;
    const RunResult r = ws.run(batch(0, ws.out(), QStringLiteral("01/10/2020"))
                               << QStringLiteral("--errores") << ws.path(QStringLiteral("no-such-folder/errores.pdf")));

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    EXPECT_TRUE(r.err.contains("the error report could not be written")) << r.describe().toStdString();
}

struct DestinationCase {
    const char* name;
    int tipo;
    // Prepares the workspace; returns the path to type.
    std::function<QString(const Workspace&)> prepare;
    const char* reason;  // the system's words for the failure, in the error report
};
void PrintTo(const DestinationCase& c, std::ostream* os) { *os << c.name; }

class BatchDestination : public ::testing::TestWithParam<DestinationCase> {};

// Each unusable destination ends the run with one general error, and nothing is created
// or changed there.
TEST_P(BatchDestination, FailsWithoutTouchingIt) {
    const DestinationCase& c = GetParam();
    Workspace ws;
    const QString ruta = c.prepare(ws);
    QMap<QString, QByteArray> before;
    for (const QString& f : filesUnder(ws.out())) before[f] = readBytes(f);
    const QStringList dirsBefore = entries(ws.out());
    const QString pdf = ws.path(QStringLiteral("errores.pdf"));

    const RunResult r = ws.run(batch(c.tipo, ruta) << QStringLiteral("--errores") << pdf);

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), QStringList{kWithErrors});
    EXPECT_EQ(entries(ws.out()), dirsBefore);
    QMap<QString, QByteArray> after;
    for (const QString& f : filesUnder(ws.out())) after[f] = readBytes(f);
    EXPECT_EQ(after, before);
    ASSERT_TRUE(QFile::exists(pdf)) << r.describe().toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Error General: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
    QV_EXPECT_NO_SECRET(ws, r);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BatchDestination,
    ::testing::Values(
        DestinationCase{"MissingFolder", 0, [](const Workspace& ws) { return ws.out() + QStringLiteral("no-existe/"); },
                        "la carpeta no existe"},
        DestinationCase{"UnderARegularFile", 1,
                        [](const Workspace& ws) {
                            writeBytes(ws.out() + QStringLiteral("archivo"), "no es carpeta\n");
                            return ws.out() + QStringLiteral("archivo/");
                        },
                        "una parte de la ruta no es una carpeta"},
        DestinationCase{"FolderInTheFilesPlace", 0,
                        [](const Workspace& ws) {
                            QDir().mkpath(ws.out() + kFlat);
                            writeBytes(ws.out() + kFlat + QStringLiteral("/dentro.txt"), "sigue aqui\n");
                            return ws.out();
                        },
                        "es una carpeta"}),
    caseName<DestinationCase>);

// --- faults injected under the run --------------------------------------------------------

struct InjectedCase {
    const char* name;
    int tipo;
    const char* how;     // "tmpfs", "fsync", "rename"
    const char* reason;
};
void PrintTo(const InjectedCase& c, std::ostream* os) { *os << c.name; }

class BatchInjected : public ::testing::TestWithParam<InjectedCase> {};

// A full disk (a 16 KiB tmpfs in a mount namespace of the run's own, or ENOSPC injected
// by strace into the fsync or the rename of the output): the run ends with the general
// error, the earlier file of the same name is whole and no temporary is left. The
// injection hits only the first call of the main thread, the output's (the database is
// only read), so the error report after it is still written.
TEST_P(BatchInjected, FullDiskKeepsTheEarlierFile) {
    const InjectedCase& c = GetParam();
    Workspace ws;
    const QString file = c.tipo == 0 ? kFlat : kJson;
    const QString pdf = ws.path(QStringLiteral("errores.pdf"));
    QStringList prefix;
    QString folder = ws.out();
    QString inspect = ws.out();
    const QString how = QLatin1String(c.how);
    if (how == QLatin1String("tmpfs")) {
        // The tmpfs lives only in the run's namespace: its files are copied out at the end.
        folder = ws.path(QStringLiteral("lleno/"));
        inspect = ws.path(QStringLiteral("despues/"));
        const QString seed = ws.path(QStringLiteral("semilla/"));
        for (const QString& d : {folder, inspect, seed}) QDir().mkpath(d);
        writeBytes(seed + file, kEarlier);
        const QString script = QStringLiteral(
            "m=$1 s=$2 d=$3; shift 3\n"
            "mount -t tmpfs -o size=16k,mode=0755 qv-e2e-lleno \"$m\" || exit 97\n"
            "cp -a \"$s\". \"$m\" || exit 98\n"
            "\"$@\"; rc=$?\n"
            "cp -a \"$m\". \"$d\"\n"
            "exit $rc\n");
        prefix = {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                  QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), folder, seed, inspect};
    } else {
        writeBytes(ws.out() + file, kEarlier);
        prefix = {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
        if (how == QLatin1String("fsync"))
            prefix << QStringLiteral("-e") << QStringLiteral("trace=fsync,fdatasync") << QStringLiteral("-e")
                   << QStringLiteral("inject=fsync:error=ENOSPC:when=1");
        else
            prefix << QStringLiteral("-e") << QStringLiteral("trace=rename,renameat,renameat2") << QStringLiteral("-e")
                   << QStringLiteral("inject=rename,renameat,renameat2:error=ENOSPC:when=1");
    }

    const RunResult r = ws.run(batch(c.tipo, folder) << QStringLiteral("--errores") << pdf, prefix);

    if (r.exitCode == 97 || r.err.startsWith("unshare:") || r.err.contains("PTRACE")) {
        GTEST_SKIP() << "this machine cannot set up the fault: " << r.err.toStdString();
    }
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    // The walk went through, but no file was completed: its movements count as left out.
    EXPECT_EQ(r.outLines(), (QStringList{kWithErrors, QStringLiteral("Resumen: 0 movimientos escritos, 323 omitidos, 0 con errores; "
                                                                     "débitos 0.00; créditos 0.00; diferencia 0.00")}));
    EXPECT_EQ(entries(inspect), QStringList{file}) << "a temporary file, or a manifest, was left behind or the earlier file removed";
    if (QFile::exists(inspect + file)) {
        EXPECT_TRUE(sameBytes(readBytes(inspect + file), kEarlier)) << "the earlier file was changed";
    }
    ASSERT_TRUE(QFile::exists(pdf)) << r.describe().toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Error General: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
    QV_EXPECT_NO_SECRET(ws, r);
}

INSTANTIATE_TEST_SUITE_P(Faults, BatchInjected,
                         ::testing::Values(InjectedCase{"FlatOnFullTmpfs", 0, "tmpfs", "no queda espacio en el disco"},
                                           InjectedCase{"JsonOnFullTmpfs", 1, "tmpfs", "no queda espacio en el disco"},
                                           InjectedCase{"FlatFsyncNoSpace", 0, "fsync", "terminar de guardar en el disco"},
                                           InjectedCase{"JsonRenameNoSpace", 1, "rename", "dar su nombre al archivo"}),
                         caseName<InjectedCase>);

// --- a named ".json" file ---------------------------------------------------------------

// A UTF-8 file with a byte-order mark and bare LF line ends: read as text, its lines are
// written again in code page 1252 with CR LF and no mark.
const QByteArray kNamedUtf8 = "\xEF\xBB\xBF[{\n\"CAMPO1\":\"JOS\xC3\x89 N\xC3\x9A\xC3\x91\x45Z\",\n\"CAMPO2\":\"SN\"\n}]\n";
const QByteArray kNamedAs1252 = "[{\r\n\"CAMPO1\":\"JOS\xC9 N\xDA\xD1\x45Z\",\r\n\"CAMPO2\":\"SN\"\r\n}]\r\n";

struct NamedCase {
    const char* name;
    int tipo;
    const char* named;     // the file the path names, in the output folder
    const char* written;   // the file the run writes
    bool walked;           // true: the movements are walked (the name is not recognised)
};
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class BatchNamedJson : public ::testing::TestWithParam<NamedCase> {};

TEST_P(BatchNamedJson, IsReusedOnlyWithTheExactExtension) {
    const NamedCase& c = GetParam();
    Workspace ws;
    const QString named = ws.out() + QLatin1String(c.named);
    writeBytes(named, kNamedUtf8);

    const RunResult r = ws.run(batch(c.tipo, named));

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    // Only a walk of the movements has a summary, and meets the cases' movements of no nature.
    EXPECT_EQ(r.exitCode, c.walked ? 1 : 0) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), (c.walked ? QStringList{kWithErrors, demoSummary('.')} : QStringList{kOk}));
    EXPECT_EQ(QString::fromUtf8(r.err), c.walked ? demoNoNatureErrors() : QString());
    const QString written = ws.out() + QLatin1String(c.written);
    ASSERT_TRUE(QFile::exists(written)) << entries(ws.out()).join(QLatin1Char(' ')).toStdString();
    const QByteArray expected = c.walked ? readBytes(expectedPath(QStringLiteral("point"), QLatin1String(c.written))) : kNamedAs1252;
    EXPECT_TRUE(sameBytes(readBytes(written), expected));
    if (named != written) {
        EXPECT_EQ(readBytes(named), kNamedUtf8) << "the named file was changed";
    }
    QStringList want{QLatin1String(c.named), QLatin1String(c.written), QLatin1String(c.written) + QStringLiteral(".manifest.json")};
    want.removeDuplicates();
    want.sort();
    EXPECT_EQ(entries(ws.out()), want);
    QV_EXPECT_NO_SECRET(ws, r);
}

INSTANTIATE_TEST_SUITE_P(
    Reuse, BatchNamedJson,
    ::testing::Values(NamedCase{"JsonCopiesIt", 1, "entrada.json", "Json_QNmPlimo_31102020.json", false},
                      NamedCase{"FlatWritesItsLines", 0, "entrada.json", "ArchivoPlano_QNmPlimo_31102020.txt", false},
                      // the file of the date itself: read whole before it is replaced
                      NamedCase{"JsonOverItself", 1, "Json_QNmPlimo_31102020.json", "Json_QNmPlimo_31102020.json", false},
                      NamedCase{"UpperCaseIsNotRecognised", 1, "entrada.JSON", "Json_QNmPlimo_31102020.json", true}),
    caseName<NamedCase>);

} // namespace
