// The balance per account of batch runs: the manifest's accounts against sums taken
// straight from the database, the lines that name what changed since the earlier export of
// the same file, and the printed balance, on SQLite and PostgreSQL.
#include "E2eSupport.h"
#include "testmain/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace e2e;

namespace {

// Not the date of the demo's own movements (kFecha), so that the test knows each amount its
// balance is made of.
const QString kDate = QStringLiteral("20/11/2020");
const QString kFile = QStringLiteral("ArchivoPlano_QNmPlimo_20112020.txt");

// Movements of a date of their own: copies of the demo's first movement (whose account is
// its SUB_CUE1) with the given account, amount and nature ('\0' for none, NULL).
void addMovements(const Workspace& ws, const std::vector<std::tuple<const char*, const char*, char>>& movements) {
    QString sql = QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM NM_DNCMO WHERE NRO_DOCU = 'M0001';");
    int n = 0;
    for (const auto& [account, amount, nature] : movements)
        sql += QStringLiteral("UPDATE t SET FEC_PROC = '2020-11-20 00:00:00', SUB_CUE1 = '%1', VAL_TRAN = %2, NAT_TRAN = %3, "
                              "NRO_DOCU = 'B%4'; INSERT INTO NM_DNCMO SELECT * FROM t;")
                   .arg(QLatin1String(account), QLatin1String(amount),
                        nature ? QStringLiteral("'%1'").arg(QLatin1Char(nature)) : QStringLiteral("NULL"))
                   .arg(++n);
    ws.sql(sql);
}

struct Totals {
    int64_t movements = 0;
    QStringList debits, credits;
    int64_t unsignedMovements = 0;  // neither D nor C
    QStringList unsignedAmounts;
};

// The accounts of the date as the record rule names them, summed here from the stored
// amounts, apart from anything the run computes.
QMap<QString, Totals> databaseBalance(const Workspace& ws) {
    QMap<QString, Totals> balance;
    const QStringList rows = ws.query(QStringLiteral(
        "SELECT CASE WHEN SUB_CUE2 = 'K' AND TRIM(COD_TREL) NOT IN ('', '0') THEN TRIM(COD_TREL) ELSE TRIM(SUB_CUE1) END, "
        "NAT_TRAN, VAL_TRAN FROM NM_DNCMO WHERE COD_EMPR = 1 AND FEC_PROC = '2020-11-20 00:00:00'"));
    for (const QString& row : rows) {
        const QStringList c = row.split(QLatin1Char('|'));
        Totals& t = balance[c[0]];
        ++t.movements;
        if (c[1] == QLatin1String("D")) t.debits << c[2];
        else if (c[1] == QLatin1String("C")) t.credits << c[2];
        else {
            ++t.unsignedMovements;
            t.unsignedAmounts << c[2];
        }
    }
    return balance;
}

// A manifest's end as the operator reads it: the workspace's dd/mm/yyyy and his clock.
QString leido(const nlohmann::json& manifest) {
    return QDateTime::fromString(q(manifest["fin"].get<std::string>()), Qt::ISODateWithMs)
        .toLocalTime()
        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Holds the latest export only, as a new export of the same file replaces it. Throws when the file
// is missing or is no JSON.
nlohmann::json manifestOf(const Workspace& ws) {
    return nlohmann::json::parse(readBytes(ws.out() + kFile + QStringLiteral(".manifest.json")).toStdString());
}

struct Step {
    const char* name;
    const char* change;  // SQL run before the export; null for none
    QStringList changes;  // the lines after the summary; "@END@" is the earlier export's end
    QStringList report;   // texts of the printed balance
};

class BatchBalance : public ::testing::TestWithParam<const qvtest::Engine*> {};

TEST_P(BatchBalance, ReExportsNameWhatChangedPerAccount) {
    QV_REQUIRE_ENGINE(*GetParam());
    Workspace ws(QLatin1Char(','), *GetParam());
    addMovements(ws, {{"1105", "100.1", 'D'}, {"1105", "0.2", 'D'}, {"2370", "100.3", 'C'}, {"2505", "0.05", 'X'}, {"5105", "0.05", 'D'}});

    const Step steps[] = {
        {"first export", nullptr, {},
         {QStringLiteral("Balance de la Exportación"), QStringLiteral("Fecha de proceso: 20/11/2020 - Generar Archivo Plano"),
          QStringLiteral("Cuenta"), QStringLiteral("Movimientos"), QStringLiteral("Débitos"), QStringLiteral("Créditos"),
          QStringLiteral("1105 2 100,30 0,00"),
          QStringLiteral("2370 1 0,00 100,30"), QStringLiteral("2505 1 0,00 0,00"), QStringLiteral("5105 1 0,05 0,00"),
          QStringLiteral("Totales 5 100,35 100,30")}},
        {"one amount changed", "UPDATE NM_DNCMO SET VAL_TRAN = 1234.5 WHERE NRO_DOCU = 'B3'",
         {QStringLiteral("Cambios frente a la exportación anterior (@END@): 1 cuenta"),
          QStringLiteral("  2370: débitos 0,00 → 0,00; créditos 100,30 → 1.234,50")},
         {QStringLiteral("2370 1 0,00 1.234,50"), QStringLiteral("Totales 5 100,35 1.234,50"),
          QStringLiteral("Cambios frente a la exportación anterior (@END@): 1 cuenta"),
          QStringLiteral("2370: débitos 0,00 → 0,00; créditos 100,30 → 1.234,50")}},
        {"an account added and one removed", "UPDATE NM_DNCMO SET SUB_CUE1 = '2510' WHERE NRO_DOCU = 'B4'",
         {QStringLiteral("Cambios frente a la exportación anterior (@END@): 2 cuentas"),
          QStringLiteral("  2505: débitos 0,00 → 0,00; créditos 0,00 → 0,00; sin naturaleza 0,05 → 0,00"),
          QStringLiteral("  2510: débitos 0,00 → 0,00; créditos 0,00 → 0,00; sin naturaleza 0,00 → 0,05")},
         {QStringLiteral("2510 1 0,00 0,00"), QStringLiteral("2 cuentas")}},
        {"nothing changed", nullptr, {QStringLiteral("Sin cambios frente a la exportación anterior (@END@)")},
         {QStringLiteral("Totales 5 100,35 1.234,50"), QStringLiteral("Sin cambios frente a la exportación anterior (@END@)")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.change) ws.sql(QString::fromLatin1(step.change));
        const bool first = !QFile::exists(ws.out() + kFile + QStringLiteral(".manifest.json"));
        const nlohmann::json before = first ? nlohmann::json() : manifestOf(ws);
        const QString end = first ? QString() : leido(before);
        const QString pdf = ws.path(QStringLiteral("balance.pdf"));
        QFile::remove(pdf);

        const RunResult r = ws.run(batch(0, ws.out(), kDate) << QStringLiteral("--balance") << pdf);
        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        // The movement of nature 'X' is an error, in neither total: the run still completes and compares.
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        const QStringList lines = r.outLines();
        ASSERT_GE(lines.size(), 2) << r.describe().toStdString();
        EXPECT_EQ(lines.mid(2), QStringList(step.changes).replaceInStrings(QStringLiteral("@END@"), end));

        // The manifest's accounts are the database's, exactly, in account order.
        const nlohmann::json m = manifestOf(ws);
        const QMap<QString, Totals> expected = databaseBalance(ws);
        ASSERT_EQ(m["cuentas"].size(), size_t(expected.size()));
        int i = 0;
        for (auto e = expected.cbegin(); e != expected.cend(); ++e, ++i) {
            const auto& a = m["cuentas"][i];
            SCOPED_TRACE(e.key().toStdString());
            EXPECT_EQ(q(a["cuenta"].get<std::string>()), e.key());
            EXPECT_EQ(a["movimientos"].get<int64_t>(), e->movements);
            EXPECT_EQ(decimalSum({q(a["debitos"].get<std::string>())}), decimalSum(e->debits));
            EXPECT_EQ(decimalSum({q(a["creditos"].get<std::string>())}), decimalSum(e->credits));
            ASSERT_EQ(a.contains("sinNaturaleza"), e->unsignedMovements > 0);
            if (e->unsignedMovements > 0) {
                EXPECT_EQ(a["sinNaturaleza"]["movimientos"].get<int64_t>(), e->unsignedMovements);
                EXPECT_EQ(decimalSum({q(a["sinNaturaleza"]["importe"].get<std::string>())}), decimalSum(e->unsignedAmounts));
            }
        }
        // The export it replaced: its end and its file's digest.
        if (first) {
            EXPECT_FALSE(m.contains("anterior"));
        } else {
            EXPECT_EQ(m["anterior"]["fin"], before["fin"]);
            EXPECT_EQ(m["anterior"]["sha256"], nlohmann::json::array({before["archivos"][0]["sha256"]}));
        }

        const QString text = pdfText(pdf);
        QStringList report = step.report;
        report.replaceInStrings(QStringLiteral("@END@"), end);
        for (const QString& t : report)
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << " not in: " << text.toStdString();
        QV_EXPECT_NO_SECRET(ws, r);
    }
}

QV_ENGINE_SUITE(Engines, BatchBalance);

// One page holds 50 accounts: 51 need a second page, which carries the 51st, the totals and
// the column titles again.
TEST(BatchBalancePrint, FiftyAccountsToAPage) {
    Workspace ws;
    std::vector<std::string> accounts;
    // 100001 to 100051: all of the same width, so that their order as text is also their order as
    // numbers and the 51st is surely the last.
    for (int i = 1; i <= 51; ++i) accounts.push_back(std::to_string(100000 + i));
    std::vector<std::tuple<const char*, const char*, char>> movements;
    // Only pointers into `accounts` are kept, so that vector must be complete by now and outlive
    // the call: growing it could move the strings.
    for (const std::string& a : accounts) movements.emplace_back(a.c_str(), "1.5", 'D');
    addMovements(ws, movements);
    const QString pdf = ws.path(QStringLiteral("balance.pdf"));
    const RunResult r = ws.run(batch(0, ws.out(), kDate) << QStringLiteral("--balance") << pdf);
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();

    QByteArray out;
    // Not through pdfText, which turns the form feeds between pages into blanks and would leave
    // nothing to split on.
    ASSERT_EQ(runCommand(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout"), pdf,
                                                       QStringLiteral("-")}, &out),
              0);
    // pdftotext ends each page with a form feed, so the empty part after the last one is skipped.
    const QStringList pages = QString::fromUtf8(out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // Fatal, as the checks below read the second page.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("100050"))) << pages[0].toStdString();
    EXPECT_FALSE(pages[0].contains(QStringLiteral("100051")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("100051")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Movimientos")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Totales")));
    // The total of all 51 accounts, not of this page alone: 51 × 1.5 = 76.5, with the default
    // decimal point.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("76.50")));
}

// No balance without a walk: a run that stopped at a check, or a dry run, writes none.
TEST(BatchBalancePrint, OnlyARunThatWalkedMovementsWritesIt) {
    Workspace ws;
    const QString pdf = ws.path(QStringLiteral("balance.pdf"));
    RunResult r = ws.run(batch(0, ws.out(), QStringLiteral("01/01/1990")) << QStringLiteral("--balance") << pdf);
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    EXPECT_TRUE(r.err.contains("no balance written")) << r.describe().toStdString();
    EXPECT_FALSE(QFile::exists(pdf));

    r = ws.run(batch(0, ws.out()) << QStringLiteral("--ensayo") << QStringLiteral("--balance") << pdf);
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();  // the cases' movements of no nature
    EXPECT_EQ(QString::fromUtf8(r.err), demoNoNatureErrors());
    EXPECT_EQ(r.outLines().last(), QStringLiteral("Ensayo: se escribiría ") + pdf);
    EXPECT_FALSE(QFile::exists(pdf));
}

// A balance asked for that cannot be written fails the run (1), with the reason, whatever
// stands at its name; a FIFO is left as it was.
TEST(BatchBalancePrint, ABalanceThatCannotBeWrittenFailsTheRun) {
    Workspace ws;
    addMovements(ws, {{"1105", "100.1", 'D'}, {"2370", "100.1", 'C'}});  // a run with no other error
    const QString fifo = ws.path(QStringLiteral("balance.fifo"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const struct { const char* nombre; QString ruta; } casos[] = {
        {"a missing folder", ws.path(QStringLiteral("no-such-folder/balance.pdf"))},
        {"a folder", ws.root()},
        {"a full device", QStringLiteral("/dev/full")},
        {"a FIFO", fifo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const RunResult r = ws.run(batch(0, ws.out(), kDate) << QStringLiteral("--balance") << c.ruta);
        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_EQ(r.outLines().value(0), kOk);
        EXPECT_TRUE(r.err.contains("the balance could not be written")) << r.describe().toStdString();
    }
    QFileInfo quedo(fifo);
    EXPECT_FALSE(quedo.isFile());
    EXPECT_TRUE(quedo.exists());
}

// The earlier export is the last complete one: a run that fails a movement, or cannot save
// a ledger file, neither prints a comparison of its partial totals nor becomes the
// baseline; its manifest carries the last complete export on, so the next complete run of
// the same data finds nothing changed since it.
TEST(BatchBalanceBaseline, ARunThatDidNotCompleteIsNeverTheBaseline) {
    struct Caso {
        const char* nombre;
        Workspace::Data datos;
        QString fecha;
        QStringList opciones;   // the run's options besides the date and the destination
        const char* manifiesto;
        const char* romper;     // SQL that makes the second run fail, or null
        std::function<void(const Workspace&)> estorbar;  // or what stands in the way of a file
        const char* reparar;
        std::function<void(const Workspace&)> despejar;
    };
    const Caso casos[] = {
        {"flat file, a failed movement", Workspace::Data::Cases, kDate, {QStringLiteral("--tipo"), QStringLiteral("0")},
         "ArchivoPlano_QNmPlimo_20112020.txt.manifest.json", "UPDATE NM_DNCMO SET VAL_TRAN = 'doce' WHERE NRO_DOCU = 'B2'",
         nullptr, "UPDATE NM_DNCMO SET VAL_TRAN = 0.2 WHERE NRO_DOCU = 'B2'", nullptr},
        // The demo's ledger date fills two files: the second cannot take its name.
        {"ledger files, a file that cannot be saved", Workspace::Data::Demo, kFecha,
         {QStringLiteral("--puente"), QStringLiteral("2815"), QStringLiteral("--comprobantes")}, "Comprobantes.manifest.json",
         nullptr,
         [](const Workspace& ws) {
             QFile::remove(ws.out() + QStringLiteral("02-Comprobantes"));
             QDir().mkdir(ws.out() + QStringLiteral("02-Comprobantes"));
         },
         nullptr, [](const Workspace& ws) { QDir().rmdir(ws.out() + QStringLiteral("02-Comprobantes")); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Workspace ws(QLatin1Char('.'), qvtest::referenceEngine(), {}, c.datos);
        if (c.datos == Workspace::Data::Cases)
            addMovements(ws, {{"1105", "100.1", 'D'}, {"1105", "0.2", 'D'}, {"2370", "100.3", 'C'}});
        const QStringList opciones = QStringList{QStringLiteral("--fecha"), c.fecha, QStringLiteral("--ruta"), ws.out()} + c.opciones;
        const QString manifiesto = ws.out() + QString::fromLatin1(c.manifiesto);
        const auto leer = [&] { return nlohmann::json::parse(readBytes(manifiesto).toStdString()); };

        RunResult r = ws.run(opciones);
        ASSERT_EQ(r.exitCode, 0) << r.describe().toStdString();
        const nlohmann::json primero = leer();
        ASSERT_TRUE(primero["completo"].get<bool>());

        if (c.romper) ws.sql(QString::fromLatin1(c.romper));
        if (c.estorbar) c.estorbar(ws);
        r = ws.run(opciones);
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_FALSE(r.out.contains("frente a la exportación anterior")) << r.describe().toStdString();
        const nlohmann::json segundo = leer();
        EXPECT_FALSE(segundo["completo"].get<bool>());
        EXPECT_EQ(segundo["anterior"]["fin"], primero["fin"]);
        EXPECT_EQ(segundo["anterior"]["cuentas"], primero["cuentas"]);

        if (c.reparar) ws.sql(QString::fromLatin1(c.reparar));
        if (c.despejar) c.despejar(ws);
        r = ws.run(opciones);
        EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Sin cambios frente a la exportación anterior (%1)").arg(leido(primero)).toUtf8()))
            << r.describe().toStdString();
    }
}

// Movements of no nature ('X', a blank, none, a tab) beside debits and credits, in the flat
// and JSON files: written without an indicator (as the oracle writes them), counted apart in
// the summary line and in the manifest's summary and accounts, in neither total, and each
// an entry of the error list, one line each. The run ends with errors, yet wrote every
// movement: its manifest is complete and checks out.
TEST(BatchNoNature, FlatAndJsonFilesCountThemApartAsErrors) {
    Workspace ws;
    addMovements(ws, {{"1105", "100.1", 'D'}, {"2505", "0.05", 'X'}, {"2370", "100.1", 'C'}, {"2505", "0.2", ' '}, {"5105", "1.5", '\0'},
                      {"2505", "0.01", '\t'}});
    const QString oracle = runOracle(ws, kDate, QLatin1Char('.'), QStringLiteral("oracle"));
    ASSERT_FALSE(oracle.isEmpty());
    const auto entry = [](int movement, const char* nature) {
        return QStringLiteral("Movimiento %1: la naturaleza '%2' no es débito (D) ni crédito (C): se escribió sin indicador de "
                              "débito o crédito\n")
            .arg(movement)
            .arg(QLatin1String(nature));
    };
    const nlohmann::json summary = {{"escritos", 6},          {"omitidos", 0},          {"conErrores", 0},
                                    {"debitos", "100.10"},    {"creditos", "100.10"},   {"diferencia", "0.00"},
                                    {"sinNaturaleza", {{"movimientos", 4}, {"importe", "1.76"}}}};
    const nlohmann::json accounts = nlohmann::json::array(
        {{{"cuenta", "1105"}, {"movimientos", 1}, {"debitos", "100.10"}, {"creditos", "0.00"}},
         {{"cuenta", "2370"}, {"movimientos", 1}, {"debitos", "0.00"}, {"creditos", "100.10"}},
         {{"cuenta", "2505"}, {"movimientos", 3}, {"debitos", "0.00"}, {"creditos", "0.00"},
          {"sinNaturaleza", {{"movimientos", 3}, {"importe", "0.26"}}}},
         {{"cuenta", "5105"}, {"movimientos", 1}, {"debitos", "0.00"}, {"creditos", "0.00"},
          {"sinNaturaleza", {{"movimientos", 1}, {"importe", "1.50"}}}}});
    for (const auto& [tipo, file] : {std::pair{0, kFile}, std::pair{1, QStringLiteral("Json_QNmPlimo_20112020.json")}}) {
        SCOPED_TRACE(file.toStdString());
        const RunResult r = ws.run(batch(tipo, ws.out(), kDate));
        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_EQ(r.outLines(), (QStringList{kWithErrors, QStringLiteral("Resumen: 6 movimientos escritos, 0 con errores; débitos 100.10; "
                                                                         "créditos 100.10; diferencia 0.00; 4 sin naturaleza por 1.76")}));
        EXPECT_EQ(QString::fromUtf8(r.err), entry(2, "X") + entry(4, " ") + entry(5, "") + entry(6, "\\t"));
        EXPECT_TRUE(readBytes(ws.out() + file) == readBytes(oracle + QLatin1Char('/') + file)) << "differs from the oracle's";

        const nlohmann::json m = nlohmann::json::parse(readBytes(ws.out() + file + QStringLiteral(".manifest.json")).toStdString());
        EXPECT_EQ(m["resumen"], summary);
        EXPECT_EQ(m["cuentas"], accounts);
        EXPECT_EQ(m["completo"], true);
        QByteArray out;
        EXPECT_EQ(runCommand(QStringLiteral(QV_QUORVAT_RUN), {QStringLiteral("--verificar"), ws.out() + file + QStringLiteral(".manifest.json")},
                             &out),
                  0)
            << out.toStdString();
        EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("correcto: ") + file + QLatin1Char('\n'));
    }
}

} // namespace

// A direction control in an account (a right-to-left override would print "510506" as
// "605015") is printed as its code; the file and the manifest keep the account as stored.
TEST(BatchBalancePrint, DirectionControlsInAnAccountPrintInert) {
    Workspace ws;
    ws.setCodePage(65001);
    ws.sql(QStringLiteral("CREATE TEMP TABLE t AS SELECT * FROM NM_DNCMO WHERE NRO_DOCU = 'M0001';"
                          "UPDATE t SET FEC_PROC = '2020-11-20 00:00:00', SUB_CUE1 = '510' || char(8238) || '506', VAL_TRAN = 7, "
                          "NAT_TRAN = 'D', NRO_DOCU = 'B1'; INSERT INTO NM_DNCMO SELECT * FROM t;"));
    const QString pdf = ws.path(QStringLiteral("balance.pdf"));
    const RunResult r = ws.run(batch(0, ws.out(), kDate) << QStringLiteral("--balance") << pdf);
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("510<U+202E>506"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QChar(0x202E)));
    const QString file = ws.out() + QStringLiteral("ArchivoPlano_QNmPlimo_20112020.txt");
    EXPECT_TRUE(readBytes(file).contains("\t510\xE2\x80\xAE" "506\t"));
    EXPECT_TRUE(readBytes(file + QStringLiteral(".manifest.json")).contains("510\\u202e506") ||
                readBytes(file + QStringLiteral(".manifest.json")).contains("510\xE2\x80\xAE" "506"));
}
