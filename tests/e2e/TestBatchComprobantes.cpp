// Batch runs of the ledger posting file (--comprobantes) on each engine: the files
// against the oracle's, the bridge-account check, and a disk that fills up in the middle of
// the third file.
#include "E2eSupport.h"
#include "testmain/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tuple>

using namespace e2e;

namespace {

// The summary of the demo's 326 ledger movements of the date, worked out by hand from their
// amounts as the file writes them; NAT_TRAN other than "D" counts as credit.
QString ledgerDemoSummary(char decimal) {
    return decimal == ','
               ? QStringLiteral("Resumen: 319 movimientos escritos, 0 con errores; débitos 12.234.568.397.052.556,094458; "
                                "créditos 144.042.501,15; descuadre 12.234.568.253.010.054,944458")
               : QStringLiteral("Resumen: 319 movimientos escritos, 0 con errores; débitos 12,234,568,397,052,556.094458; "
                                "créditos 144,042,501.15; descuadre 12,234,568,253,010,054.944458");
}

QStringList comprobantes(const QString& ruta, const QString& fecha = kFecha) {
    return {QStringLiteral("--fecha"), fecha, QStringLiteral("--ruta"), ruta, QStringLiteral("--comprobantes")};
}

// The oracle's ledger files for `fecha` in a new folder of the workspace.
QString oracle(const Workspace& ws, const QString& fecha, QChar decimal, const QString& puente, const QString& folder) {
    const QString dir = ws.path(folder);
    QDir().mkpath(dir);
    QStringList args = QStringList{QStringLiteral(QV_SOURCE_DIR) + QStringLiteral("/tests/oracle/expected.py")} + oracleDatabase(ws);
    args << QStringLiteral("--fecha") << fecha << QStringLiteral("--decimal") << QString(decimal) << QStringLiteral("--puente")
         << puente << QStringLiteral("--comprobantes") << dir;
    QByteArray out, err;
    EXPECT_EQ(runCommand(QStringLiteral("python3"), args, &out, &err), 0) << err.toStdString();
    return dir + QLatin1Char('/');
}

const QString kManifest = QStringLiteral("Comprobantes.manifest.json");

// The names in a folder but the run's manifest.
QStringList files(const QString& dir) {
    QStringList r = entries(dir);
    r.removeAll(kManifest);
    return r;
}

// Every file of the oracle's folder is in `dir` with the same bytes, and nothing else is;
// the run's manifest lists them, in order, and they check out against it (with
// `incompleto`, the manifest's own line when the run failed movements).
void sameFiles(const QString& dir, const QString& expected, const QString& incompleto = QString()) {
    EXPECT_EQ(files(dir), entries(expected)) << "a temporary file was left behind, or a file is missing";
    QByteArray out;
    EXPECT_EQ(runCommand(QStringLiteral(QV_QUORVAT_RUN), {QStringLiteral("--verificar"), dir + kManifest}, &out),
              incompleto.isEmpty() ? 0 : 1)
        << out.toStdString();
    QStringList want;
    for (const QString& f : entries(expected)) want << QStringLiteral("correcto: ") + f;
    if (!incompleto.isEmpty()) want << incompleto;
    EXPECT_EQ(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), want);
    for (const QString& f : entries(expected)) {
        if (!QFile::exists(dir + f)) continue;
        EXPECT_TRUE(readBytes(dir + f) == readBytes(expected + f)) << f.toStdString() << " differs from the oracle's";
    }
}

// n ledger movements of company 1 on 15 November 2020 (SQL both engines take).
void ledgerMovements(const Workspace& ws, int n) {
    ws.sql(QStringLiteral(
               "INSERT INTO NM_NCMOV (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, CAM_RELA, "
               "COD_CONC, COD_CUEN, SUB_CUE1, SUB_CUE2, SUB_CUE3, SUB_CUE4, SUB_CUE5, TIP_CONT, VAL_TRAN, NAT_TRAN, "
               "OBS_ERVA, EST_MOVI, CCO_RELA, COD_TREL, VAL_BASE, CAS_CONT) "
               "SELECT 'ADMIN', '2020-11-15 00:00:00', 'A', 1, 1, '2020-11-15 00:00:00', 1, 'SUELDO', 1100, "
               "CASE i % 3 WHEN 0 THEN '510515' ELSE '510506' END, '510506', CASE i % 4 WHEN 0 THEN 'K' ELSE 'S' END, "
               "'', '', '', 'N', 1000 + i * 0.25, CASE i % 2 WHEN 1 THEN 'D' ELSE 'C' END, 'NOMINA QUINCENA ' || i, 'A', "
               "CASE i % 5 WHEN 0 THEN 'Z-' || i ELSE '10' || (i % 7) END, '9' || i, 0, i "
               "FROM (WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) SELECT i FROM s) AS n;")
               .arg(n));
}

TEST(BatchComprobantes, TheDemoDateIsTheOraclesFile) {
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        SCOPED_TRACE(std::string(1, char(sep.unicode())));
        Workspace ws(sep);
        const QString expected = oracle(ws, kFecha, sep, QString(), QStringLiteral("oracle"));
        ASSERT_EQ(entries(expected), QStringList{QStringLiteral("01-Comprobantes")});
        writeBytes(ws.out() + QStringLiteral("01-Comprobantes"), "ANTERIOR\r\n");

        const RunResult r = ws.run(comprobantes(ws.out()));

        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
        EXPECT_EQ(r.outLines(), (QStringList{kOk, ledgerDemoSummary(char(sep.unicode()))}));
        sameFiles(ws.out(), expected);
        QV_EXPECT_NO_SECRET(ws, r);
    }
}

// Every other engine walks the movements in its own order, which the oracle reads too.
class BatchComprobantesOnOtherEngines : public ::testing::TestWithParam<const qvtest::Engine*> {};

TEST_P(BatchComprobantesOnOtherEngines, GivesTheOraclesFileInTheServersOrder) {
    QV_REQUIRE_ENGINE(*GetParam());
    Workspace ws(QLatin1Char('.'), *GetParam());
    const QString expected = oracle(ws, kFecha, QLatin1Char('.'), QString(), QStringLiteral("oracle"));
    const RunResult r = ws.run(comprobantes(ws.out()));
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), (QStringList{kOk, ledgerDemoSummary('.')}));
    sameFiles(ws.out(), expected);
    QV_EXPECT_NO_SECRET(ws, r);
}

QV_OTHER_ENGINE_SUITE(Engines, BatchComprobantesOnOtherEngines);

// The ledger keeps its rule over a date whose natures are 'D', 'C', 'X' and a blank: any
// nature but "D" is a credit, in its totals line (the oracle's file), its summary and its
// manifest, which knows no movements of no nature; nothing of it is an error.
TEST(BatchComprobantes, AnyNatureButDebitIsACredit) {
    Workspace ws;
    QString sql = QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM NM_NCMOV WHERE NRO_DOCU = 'M0001';");
    int n = 0;
    for (const auto& [account, amount, nature] : {std::tuple{"1105", "100.1", "D"}, std::tuple{"2505", "0.05", "X"},
                                                   std::tuple{"2370", "100.1", "C"}, std::tuple{"2505", "0.2", " "}})
        sql += QStringLiteral("UPDATE t SET FEC_PROC = '2020-11-20 00:00:00', SUB_CUE1 = '%1', VAL_TRAN = %2, NAT_TRAN = '%3', "
                              "NRO_DOCU = 'L%4', CAS_CONT = %4; INSERT INTO NM_NCMOV SELECT * FROM t;")
                   .arg(QLatin1String(account), QLatin1String(amount), QLatin1String(nature))
                   .arg(++n);
    ws.sql(sql);
    const QString fecha = QStringLiteral("20/11/2020");
    const QString expected = oracle(ws, fecha, QLatin1Char('.'), QString(), QStringLiteral("oracle"));

    const RunResult r = ws.run(comprobantes(ws.out(), fecha));

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), (QStringList{kOk, QStringLiteral("Resumen: 4 movimientos escritos, 0 con errores; débitos 100.10; "
                                                             "créditos 100.35; descuadre -0.25")}));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    sameFiles(ws.out(), expected);
    EXPECT_TRUE(readBytes(ws.out() + QStringLiteral("01-Comprobantes")).endsWith("\t\t\t\tD\t100.1\tC\t100.35\r\r\r\n"));
    const nlohmann::json m = nlohmann::json::parse(readBytes(ws.out() + kManifest).toStdString());
    EXPECT_FALSE(m["resumen"].contains("sinNaturaleza")) << m["resumen"].dump();
    EXPECT_EQ(m["resumen"]["creditos"], "100.35");
    EXPECT_EQ(m["cuentas"][2], (nlohmann::json{{"cuenta", "2505"}, {"movimientos", 2}, {"debitos", "0.00"}, {"creditos", "0.25"}}));
}

// The date is only typed: the menu item's own checks stop the run (status 2, its message,
// no file), blanks included, which it reads as no date.
TEST(BatchComprobantes, TheMenuItemChecksTheDateAndDestinationItself) {
    Workspace ws;
    const struct { const char* name; QStringList args; const char* message; } cases[] = {
        {"no date", {QStringLiteral("--ruta"), ws.out(), QStringLiteral("--comprobantes")},
         "Por favor asigne una fecha de proceso"},
        {"blank date", comprobantes(ws.out(), QStringLiteral("   ")), "Por favor asigne una fecha de proceso"},
        {"no such month", comprobantes(ws.out(), QStringLiteral("31/13/2020")), "Formato de fecha no válido"},
        {"no destination", {QStringLiteral("--fecha"), kFecha, QStringLiteral("--comprobantes")},
         "Por favor asigne la ruta en la que se va a guardar el archivo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = ws.run(c.args);
        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 2) << r.describe().toStdString();
        EXPECT_EQ(r.outLines(), QStringList{QString::fromUtf8(c.message)}) << r.describe().toStdString();
        EXPECT_TRUE(entries(ws.out()).isEmpty());
    }
}

class BatchComprobantesOnEachEngine : public ::testing::TestWithParam<const qvtest::Engine*> {
protected:
    void SetUp() override { QV_REQUIRE_ENGINE(*GetParam()); }
};

// The ledger reads its own movements only: with the export's movements unreadable (their
// table gone) the run still writes the oracle's file.
TEST_P(BatchComprobantesOnEachEngine, TheExportsMovementsAreNotLoaded) {
    Workspace ws(QLatin1Char('.'), *GetParam());
    const QString expected = oracle(ws, kFecha, QLatin1Char('.'), QString(), QStringLiteral("oracle"));
    ws.sql(QStringLiteral("ALTER TABLE NM_DNCMO RENAME TO NM_DNCMO_FUERA"));

    const RunResult r = ws.run(comprobantes(ws.out()));

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), (QStringList{kOk, ledgerDemoSummary('.')}));
    sameFiles(ws.out(), expected);
}

// More than one file needs the bridge account; given, each file carries its bridge line.
TEST(BatchComprobantes, SeveralFilesNeedTheBridgeAccount) {
    Workspace ws;
    ledgerMovements(ws, 2000);

    RunResult r = ws.run(comprobantes(ws.out(), QStringLiteral("15/11/2020")));
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 2) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), QStringList{QStringLiteral("Por favor asigne la cuenta contable puente")});
    EXPECT_TRUE(entries(ws.out()).isEmpty());

    r = ws.run(comprobantes(ws.out(), QStringLiteral("15/11/2020")) << QStringLiteral("--puente") << QStringLiteral(" 2815 "));
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    // Amounts 1000 + i/4 for i = 1 to 2000, debits the odd ones: worked out by hand.
    EXPECT_EQ(r.outLines(), (QStringList{kOk, QStringLiteral("Resumen: 2000 movimientos escritos, 0 con errores; débitos "
                                                             "1,250,000.00; créditos 1,250,250.00; descuadre -250.00")}));
    const QString expected = oracle(ws, QStringLiteral("15/11/2020"), QLatin1Char('.'), QStringLiteral("2815"), QStringLiteral("oracle"));
    EXPECT_EQ(entries(expected).size(), 3);
    sameFiles(ws.out(), expected);
    // The bridge lines balance the files; they are no movements of the balance per account
    // (whose sums the run's check of every manifest holds to the summary).
    const auto m = nlohmann::json::parse(readBytes(ws.out() + QStringLiteral("Comprobantes.manifest.json")).toStdString());
    ASSERT_FALSE(m["cuentas"].empty());
    for (const auto& a : m["cuentas"]) EXPECT_NE(a["cuenta"], "2815");
}

// A batch run reads the movements a batch at a time: over several batches (the last of one
// movement, whose OBS_ERVA the last bridge line takes after the walk) the nine files are the
// oracle's, on each engine.
TEST_P(BatchComprobantesOnEachEngine, SeveralBatchesAreTheOraclesFiles) {
    Workspace ws(QLatin1Char('.'), *GetParam());
    ledgerMovements(ws, 8193);

    const RunResult r = ws.run(comprobantes(ws.out(), QStringLiteral("15/11/2020")) << QStringLiteral("--puente")
                                                                                       << QStringLiteral("2815"));

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    EXPECT_EQ(r.outLines().value(0), kOk) << r.describe().toStdString();
    EXPECT_TRUE(r.outLines().value(1).startsWith(QStringLiteral("Resumen: 8193 movimientos escritos, 0 con errores;")))
        << r.describe().toStdString();
    const QString expected = oracle(ws, QStringLiteral("15/11/2020"), QLatin1Char('.'), QStringLiteral("2815"), QStringLiteral("oracle"));
    EXPECT_EQ(entries(expected).size(), 9);
    sameFiles(ws.out(), expected);
}

QV_ENGINE_SUITE(Engines, BatchComprobantesOnEachEngine);

// A bridge account that would add a column, forge a line or carry a control character is
// refused like a missing one: exit 2, the message, and no file.
TEST(BatchComprobantes, AHostileBridgeAccountIsRefusedBeforeAnyFile) {
    Workspace ws;
    for (const char* puente : {"28\t15", "2815\r\n31.10.2020\tAC\tFORGED", "28\x01" "15"}) {
        SCOPED_TRACE(puente);
        const RunResult r = ws.run(comprobantes(ws.out()) << QStringLiteral("--puente") << QString::fromLatin1(puente));
        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 2) << r.describe().toStdString();
        EXPECT_EQ(r.outLines(), QStringList{QStringLiteral("La cuenta contable puente contiene un tabulador, un salto de "
                                                           "línea o un carácter de control")});
        EXPECT_TRUE(entries(ws.out()).isEmpty());
    }
}

// A stored value its column cannot hold fails that movement only: the others are written and
// numbered on, the totals leave it out, the run ends with errors, and the error list names
// the movement (and the value, where the column's type refused it). The oracle's file is
// that of the same date without the movement. SQLite keeps whatever a column is given;
// PostgreSQL keeps an amount that is no number.
TEST(BatchComprobantes, AStoredValueTheColumnCannotHoldFailsOnlyItsMovement) {
    const struct { const char* name; const char* engine; const char* set; const char* message; } cases[] = {
        {"text amount", "SQLite", "VAL_TRAN = 'doce'", "el valor 'doce' de VAL_TRAN no es un número"},
        {"text in the chart number", "SQLite", "COD_CONT = 'uno'", "el valor 'uno' de COD_CONT no es un número"},
        {"amount beyond exact sums", "SQLite", "VAL_TRAN = 1e308",
         "el valor de VAL_TRAN está fuera del rango de los importes (1E308)"},
        {"a NUL in the cost center", "SQLite", "CCO_RELA = '10' || char(0) || '01'",
         "el campo Cost center (CCO_RELA) contiene un carácter de control (U+0000)"},
        {"amount that is no number", "PG", "VAL_TRAN = 'NaN'", "el valor de VAL_TRAN no es un número finito (nan)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qvtest::Engine& engine = qvtest::engine(c.engine);
        QV_REQUIRE_ENGINE(engine);  // the last case
        Workspace ws(QLatin1Char('.'), engine);
        ws.sql(QStringLiteral("UPDATE NM_NCMOV SET %1 WHERE NRO_DOCU = 'M0005'").arg(QLatin1String(c.set)));
        const QString pdf = ws.path(QStringLiteral("errores.pdf"));

        const RunResult r = ws.run(comprobantes(ws.out()) << QStringLiteral("--errores") << pdf);

        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_EQ(r.outLines().value(0), kWithErrors);
        // One entry on standard error, naming the movement.
        const QStringList errors = QString::fromUtf8(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       .filter(QString::fromUtf8(c.message));
        ASSERT_EQ(errors.size(), 1) << r.describe().toStdString();
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Movimiento "))) << errors[0].toStdString();
        ws.sql(QStringLiteral("DELETE FROM NM_NCMOV WHERE NRO_DOCU = 'M0005'"));
        // The files hold every other movement; the manifest says one is missing.
        sameFiles(ws.out(), oracle(ws, kFecha, QLatin1Char('.'), QString(), QStringLiteral("oracle")),
                  QStringLiteral("incompleto: Comprobantes.manifest.json (1 con errores)"));
        ASSERT_TRUE(QFile::exists(pdf)) << r.describe().toStdString();
        const QString report = pdfText(pdf);
        EXPECT_TRUE(report.contains(QString::fromUtf8(c.message))) << report.toStdString();
    }
}

// The ledger reads only the columns it writes: a stored value another column cannot hold (a
// text in a date and in a number column) does not touch it, and the files are the oracle's.
TEST(BatchComprobantes, ColumnsTheLedgerDoesNotWriteCannotFailIt) {
    Workspace ws;
    ws.sql(QStringLiteral("UPDATE NM_NCMOV SET FEC_DOCU = 'el martes', COD_CCOS = 'doce' WHERE NRO_DOCU = 'M0005'"));

    const RunResult r = ws.run(comprobantes(ws.out()));

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), (QStringList{kOk, ledgerDemoSummary('.')}));
    sameFiles(ws.out(), oracle(ws, kFecha, QLatin1Char('.'), QString(), QStringLiteral("oracle")));
}

// A tab or line break inside a value would add a column or forge a line: that movement is
// left out like any failed one. A character the code page cannot hold is written as "?"
// and the error list says so.
TEST(BatchComprobantes, ValuesTheFileCannotHoldAreReported) {
    Workspace ws;
    ws.sql(QStringLiteral("UPDATE NM_NCMCO SET NOM_CUEN = 'SUEL' || char(13) || char(10) || 'DOS' WHERE COD_CUEN = '510';"
                          "UPDATE NM_NCMCO SET NOM_CUEN = 'SUELDOS Ω' WHERE COD_CUEN = '510506'"));
    const QString pdf = ws.path(QStringLiteral("errores.pdf"));

    const RunResult r = ws.run(comprobantes(ws.out()) << QStringLiteral("--errores") << pdf);

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    const QByteArray file = readBytes(ws.out() + QStringLiteral("01-Comprobantes"));
    EXPECT_FALSE(file.contains("SUEL\r\n")) << file.toStdString();
    for (const QByteArray& line : file.split('\n'))
        if (!line.isEmpty() && !line.startsWith("\t\t\t\tD\t") && !line.startsWith("Document date")) {
            EXPECT_EQ(line.count('\t'), 34) << line.toStdString();
        }
    const QString report = pdfText(pdf);
    EXPECT_TRUE(report.contains(QStringLiteral("contiene un tabulador o un salto de línea"))) << report.toStdString();
    EXPECT_TRUE(file.contains("510506 - SUELDOS ?")) << file.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("que la página de códigos 1252 no puede representar"))) << report.toStdString();
}

// A tmpfs, in a mount namespace of the run's own, with room for the first two files and half
// the third: those two are whole, the third is not there at all, nothing is left behind, and
// the error report tells why.
TEST(BatchComprobantes, ADiskFullInTheThirdFileKeepsTheFirstTwo) {
    Workspace ws;
    ledgerMovements(ws, 3000);
    const QString expected = oracle(ws, QStringLiteral("15/11/2020"), QLatin1Char('.'), QStringLiteral("2815"), QStringLiteral("oracle"));
    ASSERT_EQ(entries(expected).size(), 4);
    auto paginas = [&](const char* f) { return (QFileInfo(expected + QLatin1String(f)).size() + 4095) / 4096; };
    const qint64 kib = 4 * (paginas("01-Comprobantes") + paginas("02-Comprobantes") + paginas("03-Comprobantes") / 2);

    const QString folder = ws.path(QStringLiteral("lleno/")), inspect = ws.path(QStringLiteral("despues/"));
    for (const QString& d : {folder, inspect}) QDir().mkpath(d);
    const QString script = QStringLiteral(
        "m=$1 d=$2 k=$3; shift 3\n"
        "mount -t tmpfs -o size=${k}k,mode=0755 qv-e2e-lleno \"$m\" || exit 97\n"
        "\"$@\"; rc=$?\n"
        "cp -a \"$m\". \"$d\"\n"
        "exit $rc\n");
    const QStringList prefix = {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                                QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                QStringLiteral("sh"), folder, inspect, QString::number(kib)};
    const QString pdf = ws.path(QStringLiteral("errores.pdf"));

    const RunResult r = ws.run(comprobantes(folder, QStringLiteral("15/11/2020"))
                                   << QStringLiteral("--puente") << QStringLiteral("2815") << QStringLiteral("--errores") << pdf,
                               prefix);

    if (r.exitCode == 97 || r.err.startsWith("unshare:")) GTEST_SKIP() << "this machine cannot set up the fault: " << r.err.toStdString();
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    // The third file's movements are left out; the totals are those of the first two, by hand.
    EXPECT_EQ(r.outLines(), (QStringList{kWithErrors, QStringLiteral("Resumen: 1984 movimientos escritos, 1016 omitidos, 0 con "
                                                                     "errores; débitos 1,238,016.00; créditos 1,238,264.00; "
                                                                     "descuadre -248.00")}));
    EXPECT_EQ(files(inspect), (QStringList{QStringLiteral("01-Comprobantes"), QStringLiteral("02-Comprobantes")}));
    // The files are whole, but the set is not the whole date: a consumer must not take it.
    QByteArray checks;
    EXPECT_EQ(runCommand(QStringLiteral(QV_QUORVAT_RUN), {QStringLiteral("--verificar"), inspect + kManifest}, &checks), 1);
    EXPECT_EQ(checks, QByteArray("correcto: 01-Comprobantes\ncorrecto: 02-Comprobantes\n"
                                 "incompleto: Comprobantes.manifest.json (1016 movimientos omitidos)\n"));
    for (const char* f : {"01-Comprobantes", "02-Comprobantes"}) {
        if (QFile::exists(inspect + QLatin1String(f))) {
            EXPECT_TRUE(readBytes(inspect + QLatin1String(f)) == readBytes(expected + QLatin1String(f))) << f;
        }
    }
    ASSERT_TRUE(QFile::exists(pdf)) << r.describe().toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("no queda espacio en el disco"))) << pdfText(pdf).toStdString();
    QV_EXPECT_NO_SECRET(ws, r);
}

} // namespace
