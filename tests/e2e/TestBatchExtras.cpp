// What batch runs offer beyond the files themselves: the summary line, the manifest beside
// each file and its check, the record of posts that stops a double posting, and the dry run.
#include "E2eServers.h"
#include "E2eSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace e2e;

namespace {

// Runs the batch program as a user would and judges it by what it leaves: output lines, exit
// status, files on disk and requests a local test service received. Each test builds a Workspace
// of its own, starts the program with batch() or post() arguments and compares whole results, so
// an extra line or request fails too. The digest helper recomputes from raw bytes what the
// manifest and the idempotency keys claim. Parameterised tests keep expected lines with @…@
// placeholders, filled in once the workspace and its service exist. Order matters in these tests:
// service address and input files are set before the run, and snapshots are taken before it.
std::string sha(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString(); }

// Movements of a date of their own: copies of the demo's first movement with the given
// amounts and natures.
void addMovements(const Workspace& ws, const char* date, const std::vector<std::pair<const char*, char>>& movements) {
    // One demo row serves as template, so columns the loop does not set keep values the program
    // already accepts. A temporary table lives as long as its connection, so calling this twice on
    // a workspace relies on ws.sql not keeping one connection open.
    QString sql = QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM NM_DNCMO WHERE NRO_DOCU = 'M0001';");
    int n = 0;
    // Amounts travel as text into the SQL, so no C++ double rounds them on the way. The counter
    // gives each copy its own document number, F1, F2 and so on, starting again at F1 for the next
    // date.
    for (const auto& [amount, nature] : movements)
        sql += QStringLiteral("UPDATE t SET FEC_PROC = '%1 00:00:00', VAL_TRAN = %2, NAT_TRAN = '%3', NRO_DOCU = 'F%4';"
                              "INSERT INTO NM_DNCMO SELECT * FROM t;")
                   .arg(QLatin1String(date), QLatin1String(amount), QString(QLatin1Char(nature)))
                   .arg(++n);
    ws.sql(sql);
}

// --- the summary ----------------------------------------------------------------------------

struct SummaryCase {
    const char* name;
    char decimal;
    const char* fecha;
    int status;  // 1 for a date with a movement of no nature
    const char* line;
};
// GoogleTest finds this overload by argument type and prints the case name on a failure instead of
// the bytes of the struct.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class BatchSummary : public ::testing::TestWithParam<SummaryCase> {};

// Totals worked out by hand. 0.1 + 0.2 is not 0.3 in floating point, so a float total
// would call the first date unbalanced; a nature neither D nor C is in neither total.
TEST_P(BatchSummary, TotalsAreExactInTheRegionalFormat) {
    const SummaryCase& c = GetParam();
    Workspace ws(QLatin1Char(c.decimal));
    addMovements(ws, "2020-11-15", {{"0.1", 'D'}, {"0.2", 'D'}, {"0.3", 'C'}});
    addMovements(ws, "2020-11-16", {{"1234567.89", 'D'}, {"1234567.8", 'C'}, {"0.05", 'C'}, {"0.01", 'X'}});

    for (int tipo : {0, 1}) {
        SCOPED_TRACE(tipo);
        const RunResult r = ws.run(batch(tipo, ws.out(), QString::fromLatin1(c.fecha)));
        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, c.status) << r.describe().toStdString();
        EXPECT_EQ(r.outLines(), (QStringList{c.status == 0 ? kOk : kWithErrors, QString::fromUtf8(c.line)}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, BatchSummary,
    ::testing::Values(
        SummaryCase{"BalancedPoint", '.', "15/11/2020", 0,
                    "Resumen: 3 movimientos escritos, 0 con errores; débitos 0.30; créditos 0.30; diferencia 0.00"},
        SummaryCase{"BalancedComma", ',', "15/11/2020", 0,
                    "Resumen: 3 movimientos escritos, 0 con errores; débitos 0,30; créditos 0,30; diferencia 0,00"},
        SummaryCase{"UnbalancedPoint", '.', "16/11/2020", 1,
                    "Resumen: 4 movimientos escritos, 0 con errores; débitos 1,234,567.89; créditos 1,234,567.85; descuadre 0.04; "
                    "1 sin naturaleza por 0.01"},
        SummaryCase{"UnbalancedComma", ',', "16/11/2020", 1,
                    "Resumen: 4 movimientos escritos, 0 con errores; débitos 1.234.567,89; créditos 1.234.567,85; descuadre 0,04; "
                    "1 sin naturaleza por 0,01"}),
    caseName<SummaryCase>);

// --- the manifest ---------------------------------------------------------------------------

TEST(BatchManifest, DescribesTheRunAndItsFile) {
    Workspace ws;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const RunResult r = ws.run(QStringList{QStringLiteral("--usuario"), QStringLiteral("OPERADOR")} << batch(0, ws.out()));
    ASSERT_EQ(r.exitCode, 1) << r.describe().toStdString();  // the cases' movements of no nature

    const QByteArray file = readBytes(ws.out() + kFlat);
    const auto m = nlohmann::json::parse(readBytes(ws.out() + kFlat + QStringLiteral(".manifest.json")).toStdString());
    EXPECT_EQ(m["programa"], "QNmPlimo");
    EXPECT_EQ(m["empresa"], 1);
    EXPECT_EQ(m["usuario"], "OPERADOR");
    EXPECT_EQ(m["fechaProceso"], "2020-10-31");
    EXPECT_EQ(m["tipo"], "Generar Archivo Plano");
    // How to read the file: its code page and its amounts' decimal separator.
    EXPECT_EQ(m["paginaCodigos"], 1252);
    EXPECT_EQ(m["separadorDecimal"], ".");
    const QDateTime start = QDateTime::fromString(q(m["inicio"]), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(q(m["fin"]), Qt::ISODateWithMs);
    EXPECT_TRUE(q(m["inicio"]).contains(QRegularExpression(QStringLiteral("[+-]\\d\\d:\\d\\d$")))) << m["inicio"];
    EXPECT_TRUE(start.isValid() && end.isValid() && before <= start && start <= end && end <= QDateTime::currentDateTime());
    const nlohmann::json resumen = {{"escritos", 323},
                                    {"omitidos", 0},
                                    {"conErrores", 0},
                                    {"debitos", "12234568397502556.094458"},
                                    {"creditos", "143742501.15"},
                                    {"diferencia", "12234568253760054.944458"},
                                    {"sinNaturaleza", {{"movimientos", 2}, {"importe", "300000.00"}}}};
    EXPECT_EQ(m["resumen"], resumen);
    const nlohmann::json archivos = nlohmann::json::array(
        {{{"nombre", kFlat.toStdString()}, {"bytes", file.size()}, {"lineas", file.count('\n')}, {"sha256", sha(file)}}});
    EXPECT_EQ(m["archivos"], archivos);
    // How the books know each account: the chart's name, or a third party; neither for an
    // account the chart lacks.
    QMap<QString, nlohmann::json> cuentas;
    for (const auto& a : m["cuentas"]) cuentas[q(a["cuenta"])] = a;
    EXPECT_EQ(cuentas.value(QStringLiteral("510506")).value("nombre", ""), "SUELDOS");
    EXPECT_EQ(cuentas.value(QStringLiteral("510548")).value("nombre", ""), "BONIFICACIÓN \"MERA LIBERALIDAD\"");
    EXPECT_TRUE(cuentas.value(QStringLiteral("900123456")).value("tercero", false));
    EXPECT_FALSE(cuentas.value(QStringLiteral("900123456")).contains("nombre"));
    EXPECT_FALSE(cuentas.value(QStringLiteral("999999")).contains("nombre"));
    EXPECT_EQ(m["completo"], true);
    EXPECT_FALSE(m.contains("conjunto"));
}

struct VerifyCase {
    const char* name;
    // Applied after a good run and before the check, so it is the sole cause of a different
    // verdict.
    std::function<void(const Workspace&)> change;
    int status;
    QStringList lines;  // @OUT@ stands for the output folder
};
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class BatchVerify : public ::testing::TestWithParam<VerifyCase> {};

// Lines a script reads that cannot be written are a failure the status shows, for the
// check and for a run alike.
TEST(BatchOutput, StandardOutputThatCannotBeWrittenIsAFailure) {
    Workspace ws;
    const QStringList toFull = {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec \"$@\" > /dev/full"), QStringLiteral("sh")};
    const RunResult r = ws.run(batch(0, ws.out()), toFull);
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    EXPECT_TRUE(r.err.contains("quorvat-run: standard output could not be written: ")) << r.describe().toStdString();
    EXPECT_TRUE(QFile::exists(ws.out() + kFlat)) << "the run itself went through: " << r.describe().toStdString();

    QByteArray out, err;
    EXPECT_EQ(runCommand(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --verificar \"$1\" > /dev/full"), QStringLiteral(QV_QUORVAT_RUN),
                          ws.out() + kFlat + QStringLiteral(".manifest.json")},
                         &out, &err),
              1)
        << err.toStdString();
    EXPECT_TRUE(err.contains("standard output could not be written: ")) << err.toStdString();
}

TEST_P(BatchVerify, ChecksTheFilesAgainstTheManifest) {
    const VerifyCase& c = GetParam();
    Workspace ws;
    ASSERT_EQ(ws.run(batch(0, ws.out())).exitCode, 1);  // the cases' movements of no nature, written
    c.change(ws);

    QByteArray out, err;
    const int status = runCommand(QStringLiteral(QV_QUORVAT_RUN),
                                  {QStringLiteral("--verificar"), ws.out() + kFlat + QStringLiteral(".manifest.json")}, &out, &err);
    EXPECT_EQ(status, c.status) << out.toStdString() << err.toStdString();
    QStringList want = c.lines;
    want.replaceInStrings(QStringLiteral("@OUT@"), ws.out());
    EXPECT_EQ(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), want);
}

INSTANTIATE_TEST_SUITE_P(
    Manifest, BatchVerify,
    ::testing::Values(
        VerifyCase{"Good", [](const Workspace&) {}, 0, {QStringLiteral("correcto: ArchivoPlano_QNmPlimo_31102020.txt")}},
        VerifyCase{"ChangedByte",
                   [](const Workspace& ws) {
                       QByteArray b = readBytes(ws.out() + kFlat);
                       // Swapping one character keeps the size the same, so the digest alone can
                       // reveal the change; the condition makes sure the new byte differs from the
                       // old one.
                       b[100] = b[100] == '1' ? '2' : '1';
                       writeBytes(ws.out() + kFlat, b);
                   },
                   1, {QStringLiteral("cambiado: ArchivoPlano_QNmPlimo_31102020.txt (SHA-256 distinto)")}},
        VerifyCase{"Missing", [](const Workspace& ws) { QFile::remove(ws.out() + kFlat); }, 1,
                   {QStringLiteral("falta: ArchivoPlano_QNmPlimo_31102020.txt")}},
        // A manifest that claims a set of files names the stale one it does not list.
        VerifyCase{"Extra",
                   [](const Workspace& ws) {
                       const QString path = ws.out() + kFlat + QStringLiteral(".manifest.json");
                       // The ordered variant keeps the manifest's keys in the order they were
                       // written; the plain type would sort them on dump.
                       auto m = nlohmann::ordered_json::parse(readBytes(path).toStdString());
                       m["conjunto"] = "ArchivoPlano_QNmPlimo_*.txt";
                       writeBytes(path, QByteArray::fromStdString(m.dump()));
                       // The name fits the pattern but is not listed, so it is reported while the
                       // listed file still passes. The manifest's own name ends in .json and does
                       // not fit.
                       writeBytes(ws.out() + QStringLiteral("ArchivoPlano_QNmPlimo_30102020.txt"), "de ayer\r\n");
                   },
                   1,
                   {QStringLiteral("correcto: ArchivoPlano_QNmPlimo_31102020.txt"),
                    QStringLiteral("sobra: ArchivoPlano_QNmPlimo_30102020.txt (no figura en el manifiesto)")}},
        VerifyCase{"NoManifest", [](const Workspace& ws) { QFile::remove(ws.out() + kFlat + QStringLiteral(".manifest.json")); }, 1,
                   {QStringLiteral("El manifiesto \"@OUT@ArchivoPlano_QNmPlimo_31102020.txt.manifest.json\" no se puede leer: no existe")}}),
    caseName<VerifyCase>);

// --- the record of posts ----------------------------------------------------------------------

QStringList post(const QString& file) {
    // With type 2 the route names the file to send, not a folder to write to.
    return {QStringLiteral("--fecha"), QStringLiteral("31/10/2020"), QStringLiteral("--tipo"), QStringLiteral("2"),
            QStringLiteral("--ruta"), file};
}

TEST(BatchRecordOfPosts, ASecondPostIsRefusedUnlessAskedFor) {
    Workspace ws;
    WebService service;
    ws.setWebService(q(service.base()));
    const QString file = ws.out() + QStringLiteral("enviar.json");
    const QByteArray doc = "[{\r\n\"CAMPO1\":\"31.10.2020\"\r\n}]\r\n";
    writeBytes(file, doc);

    RunResult r = ws.run(post(file));
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    const QString enviado = QStringLiteral("Enviado: 1 registro a %1/employees (HTTP/1.1 200 OK); débitos 0.00; créditos 0.00")
                                .arg(q(service.base()));
    const QString respuesta = QStringLiteral("Respuesta del servicio: {\"resultado\":\"ok\"}");
    EXPECT_EQ(r.outLines(), (QStringList{kOk, enviado, respuesta}));

    const QString question = QStringLiteral("El archivo \"%1\" ya fue enviado a %2/employees el ").arg(file, q(service.base()));
    r = ws.run(post(file));
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    QStringList lines = r.outLines();
    ASSERT_EQ(lines.size(), 3) << r.describe().toStdString();
    EXPECT_TRUE(lines[0].startsWith(question)) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("No"), kWithErrors}));
    EXPECT_EQ(service.received().size(), 1u);

    r = ws.run(post(file) << QStringLiteral("--reenviar"));
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    lines = r.outLines();
    ASSERT_EQ(lines.size(), 5) << r.describe().toStdString();
    EXPECT_TRUE(lines[0].startsWith(question)) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("Sí"), kOk, enviado, respuesta}));
    const auto got = service.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].value("Idempotency-Key"), sha(doc));
    EXPECT_EQ(got[1].value("Idempotency-Key"), sha(QByteArray::fromStdString(sha(doc)) + ":1"));
    EXPECT_EQ(got[1].body, got[0].body);

    // Every attempt is in the journal, whole lines only.
    const QByteArray journal = readBytes(ws.path(QStringLiteral("BitacoraEnvios.jsonl")));
    EXPECT_EQ(journal.count('\n'), 4);  // two posts, each sent and answered
    EXPECT_TRUE(journal.endsWith('\n'));
}

// Two runs post the same file at once; the service answers slowly. The journal's lock makes
// the check and the record one step: only one post goes out.
TEST(BatchRecordOfPosts, TwoRunsAtOncePostOnce) {
    Workspace ws;
    // The delay holds the first post unanswered long enough for the other run to reach its check
    // meanwhile.
    WebService service(200, "{}", std::chrono::milliseconds(1500));
    ws.setWebService(q(service.base()));
    const QString file = ws.out() + QStringLiteral("enviar.json");
    writeBytes(file, "[{\r\n\"CAMPO1\":\"31.10.2020\"\r\n}]\r\n");

    auto a = std::async(std::launch::async, [&] { return ws.run(post(file)); });
    auto b = std::async(std::launch::async, [&] { return ws.run(post(file)); });
    const RunResult ra = a.get(), rb = b.get();

    EXPECT_EQ(service.received().size(), 1u) << ra.describe().toStdString() << rb.describe().toStdString();
    // Either run may win, so the codes are compared as a pair: one 0 and one 1.
    EXPECT_EQ(std::min(ra.exitCode, rb.exitCode), 0);
    EXPECT_EQ(std::max(ra.exitCode, rb.exitCode), 1);
    const RunResult& refused = ra.exitCode == 1 ? ra : rb;
    // value(1) gives an empty string when the line is missing, so the test fails with the run's
    // description instead of reading out of range.
    EXPECT_EQ(refused.outLines().value(1), QStringLiteral("No")) << refused.describe().toStdString();
}

// --- one destination, one run at a time ----------------------------------------------------------

// While one run is between its files and its manifest (every rename held up by strace), others
// come for the same folder: a dry run goes on, a run that may wait little is refused naming
// the folder and leaves the first run's files alone, and one that may wait writes its files
// and its manifest after the first, so what the folder ends with is of one run.
TEST(BatchDestination, TwoRunsIntoOneFolderDoNotInterleave) {
    Workspace ws;
    struct Case {
        const char* name;
        QStringList args;  // without the company
        QString file;      // the first file the run writes
        QString manifest;
        int firstStatus;   // company 1's flat file ends with errors for its movements of no nature
    };
    const QString puente = QStringLiteral("2815");
    const Case cases[] = {
        {"flat file", batch(0, ws.out()), ws.out() + kFlat, ws.out() + kFlat + QStringLiteral(".manifest.json"), 1},
        {"ledger files",
         {QStringLiteral("--fecha"), kFecha, QStringLiteral("--ruta"), ws.out(), QStringLiteral("--puente"), puente,
          QStringLiteral("--comprobantes")},
         ws.out() + QStringLiteral("01-Comprobantes"), ws.out() + QStringLiteral("Comprobantes.manifest.json"), 0},
    };
    const QStringList slowRenames{QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                  QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=rename"),
                                  QStringLiteral("-e"), QStringLiteral("inject=rename:delay_enter=3000000:when=1+")};
    const auto empresa = [](QStringList args, int n) { return args << QStringLiteral("--empresa") << QString::number(n); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = std::async(std::launch::async, [&] { return ws.run(empresa(c.args, 1), slowRenames); });
        // The first run's file is in place, its manifest not yet.
        for (int i = 0; i < 400 && !QFile::exists(c.file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(QFile::exists(c.file));
        const QByteArray firstFile = readBytes(c.file);

        const RunResult dry = ws.run(empresa(c.args, 2) << QStringLiteral("--ensayo"), {}, 180000,
                                     {QStringLiteral("QUORVAT_ESPERA_DESTINO=0.2")});
        EXPECT_EQ(dry.exitCode, 0) << dry.describe().toStdString();

        const RunResult refused = ws.run(empresa(c.args, 2), {}, 180000, {QStringLiteral("QUORVAT_ESPERA_DESTINO=0.3")});
        EXPECT_EQ(refused.exitCode, 1) << refused.describe().toStdString();
        EXPECT_EQ(refused.outLines().value(0), kWithErrors);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("La carpeta de destino \"%1\" está en uso por otra corrida desde hace más de 0.3 s")
                                             .arg(ws.out().chopped(1)).toUtf8()))
            << refused.describe().toStdString();
        EXPECT_EQ(readBytes(c.file), firstFile);

        const RunResult second = ws.run(empresa(c.args, 2));
        const RunResult firstResult = first.get();
        EXPECT_EQ(firstResult.exitCode, c.firstStatus) << firstResult.describe().toStdString();
        EXPECT_EQ(second.exitCode, 0) << second.describe().toStdString();
        QByteArray out;
        EXPECT_EQ(runCommand(QStringLiteral(QV_QUORVAT_RUN), {QStringLiteral("--verificar"), c.manifest}, &out), 0) << out.toStdString();
        EXPECT_EQ(nlohmann::json::parse(readBytes(c.manifest).toStdString())["empresa"], 2);
        EXPECT_NE(readBytes(c.file), firstFile);
    }
}

// --- the dry run --------------------------------------------------------------------------------

struct DryRunCase {
    const char* name;
    int tipo;
    const char* folder;   // under the output folder ("" for it)
    int status;
    QStringList lines;    // @OUT@: the output folder; @URL@: the service's address; @SUMMARY@; @PDF@
    // The default lets cases without a report leave this last field out.
    bool informe = false; // with --errores @PDF@
};
void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.name; }

class BatchDryRun : public ::testing::TestWithParam<DryRunCase> {};

TEST_P(BatchDryRun, LeavesTheFolderAndTheServiceUntouched) {
    const DryRunCase& c = GetParam();
    Workspace ws;
    WebService service;
    ws.setWebService(q(service.base()));
    writeBytes(ws.out() + kFlat, "ANTERIOR\r\n");
    const QString file = ws.out() + QStringLiteral("enviar.json");
    writeBytes(file, "[{\r\n\"CAMPO1\":\"31.10.2020\"\r\n}]\r\n");
    QMap<QString, QByteArray> before;
    for (const QString& f : filesUnder(ws.root())) before[f] = readBytes(f);

    const QString ruta = c.tipo == 2 ? file : ws.out() + QLatin1String(c.folder);
    const QString pdf = ws.path(QStringLiteral("errores.pdf"));
    QStringList args = batch(c.tipo, ruta) << QStringLiteral("--ensayo");
    if (c.informe) args << QStringLiteral("--errores") << pdf;
    const RunResult r = ws.run(args);

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, c.status) << r.describe().toStdString();
    QStringList want = c.lines;
    want.replaceInStrings(QStringLiteral("@OUT@"), ws.out());
    want.replaceInStrings(QStringLiteral("@URL@"), q(service.base()) + QStringLiteral("/employees"));
    want.replaceInStrings(QStringLiteral("@PDF@"), pdf);
    want.replaceInStrings(QStringLiteral("@SUMMARY@"),
                          QStringLiteral("Resumen (ensayo): 323 movimientos a escribir, 0 con errores; débitos "
                                         "12,234,568,397,502,556.094458; créditos 143,742,501.15; descuadre "
                                         "12,234,568,253,760,054.944458; 2 sin naturaleza por 300,000.00; 3 importes no exactos"));
    EXPECT_EQ(r.outLines(), want);
    QMap<QString, QByteArray> after;
    for (const QString& f : filesUnder(ws.root())) after[f] = readBytes(f);
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_TRUE(after == before) << "a file changed";
    EXPECT_TRUE(service.received().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ensayo, BatchDryRun,
    ::testing::Values(
        // The cases' movements of no nature are errors of a dry run too.
        DryRunCase{"Flat", 0, "", 1,
                   {kWithErrors, QStringLiteral("@SUMMARY@"), QStringLiteral("Ensayo: se escribiría @OUT@ArchivoPlano_QNmPlimo_31102020.txt"),
                    QStringLiteral("Ensayo: se escribiría @OUT@ArchivoPlano_QNmPlimo_31102020.txt.manifest.json")}},
        DryRunCase{"Json", 1, "", 1,
                   {kWithErrors, QStringLiteral("@SUMMARY@"), QStringLiteral("Ensayo: se escribiría @OUT@Json_QNmPlimo_31102020.json"),
                    QStringLiteral("Ensayo: se escribiría @OUT@Json_QNmPlimo_31102020.json.manifest.json")}},
        DryRunCase{"Post", 2, "", 0, {kOk, QStringLiteral("Ensayo: se enviaría \"@OUT@enviar.json\" (31 bytes) a @URL@")}},
        // where the real run cannot write, neither can the dry run
        DryRunCase{"MissingFolder", 0, "no-existe/", 1, {kWithErrors}},
        // the error report is a file like any other: named, not written
        DryRunCase{"MissingFolderWithReport", 0, "no-existe/", 1, {kWithErrors, QStringLiteral("Ensayo: se escribiría @PDF@")}, true}),
    caseName<DryRunCase>);

} // namespace
