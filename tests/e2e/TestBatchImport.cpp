// What the firm's tools make of what a run leaves: hledger with the recipes of
// docs/importar, Python's json module, and a standard JSON service (express's strict body
// parser) receiving the post. None of them was written here, so they judge the bytes.
#include "E2eSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace e2e;

namespace {

const QString kRecipes = QStringLiteral(QV_SOURCE_DIR "/docs/importar/");

// An amount as a plain number text without grouping and without trailing zeros, so the
// summary's "274,836,679.00" and hledger's "274836679" compare equal.
QString plain(QString amount) {
    amount.remove(QLatin1Char(','));
    if (amount.startsWith(QLatin1Char('-'))) amount.remove(0, 1);
    if (amount.contains(QLatin1Char('.'))) {
        while (amount.endsWith(QLatin1Char('0'))) amount.chop(1);
        if (amount.endsWith(QLatin1Char('.'))) amount.chop(1);
    }
    return amount.isEmpty() ? QStringLiteral("0") : amount;
}

struct Totals {
    QString debits, credits;
};

// The debits and credits of a summary line in the point-decimal form.
Totals summaryTotals(const QString& line) {
    static const QRegularExpression re(QStringLiteral("débitos ([0-9.,]+); créditos ([0-9.,]+); diferencia 0\\.00$"));
    const auto m = re.match(line);
    EXPECT_TRUE(m.hasMatch()) << line.toStdString();
    return {plain(m.captured(1)), plain(m.captured(2))};
}

// The total of `hledger balance QUERY` over the files read with one rules file.
QString hledgerTotal(const QStringList& files, const QString& rules, const QStringList& query) {
    QStringList args;
    for (const QString& f : files) args << QStringLiteral("-f") << QStringLiteral("csv:") + f;
    args << QStringLiteral("--rules-file") << rules << QStringLiteral("balance") << query << QStringLiteral("-O")
         << QStringLiteral("csv");
    QByteArray out, err;
    const int rc = runCommand(QStringLiteral("hledger"), args, &out, &err);
    EXPECT_EQ(rc, 0) << "hledger " << args.join(QLatin1Char(' ')).toStdString() << ": " << err.toStdString();
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || !lines.last().startsWith(QLatin1String("\"total\",\""))) return QStringLiteral("<no total>");
    QString total = lines.last().mid(9);
    total.chop(1);
    return total;
}

// The demo's payroll written in UTF-8: hledger reads every file with the recipes as it is,
// Python reads the JSON file, and their totals are the summary's; the bridge account that
// joins the ledger files nets to exactly 0.
TEST(ImportRecipes, ToolsReadTheUtf8FilesAndAgreeWithTheSummary) {
    Workspace ws(QLatin1Char('.'), qvtest::referenceEngine(), {}, Workspace::Data::Demo);
    ws.setCodePage(65001);

    const RunResult plano = ws.run(batch(0, ws.out()));
    ASSERT_EQ(plano.exitCode, 0) << plano.describe().toStdString();
    ASSERT_EQ(plano.outLines().size(), 2) << plano.describe().toStdString();
    const Totals summary = summaryTotals(plano.outLines()[1]);
    EXPECT_TRUE(plano.err.isEmpty()) << "an error list: " << plano.err.toStdString();
    const QString flat = ws.out() + kFlat;
    EXPECT_FALSE(readBytes(flat).startsWith("\xEF\xBB\xBF")) << "a byte-order mark";
    EXPECT_TRUE(readBytes(flat).contains("CESANT\xC3\x8D" "AS")) << "not UTF-8";
    const QString planoRules = kRecipes + QStringLiteral("plano.rules");
    EXPECT_EQ(plain(hledgerTotal({flat}, planoRules, {QStringLiteral("amt:>0"), QStringLiteral("not:contrapartida")})),
              summary.debits);
    EXPECT_EQ(plain(hledgerTotal({flat}, planoRules, {QStringLiteral("amt:<0"), QStringLiteral("not:contrapartida")})),
              summary.credits);
    EXPECT_EQ(hledgerTotal({flat}, planoRules, {QStringLiteral("contrapartida")}), QStringLiteral("0"));

    const RunResult json = ws.run(batch(1, ws.out()));
    ASSERT_EQ(json.exitCode, 0) << json.describe().toStdString();
    QByteArray out, err;
    const int rc = runCommand(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json, sys\n"
                        "from decimal import Decimal\n"
                        "records = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                        "total = {'S': Decimal(0), 'H': Decimal(0)}\n"
                        "for r in records: total[r['CAMPO13']] += Decimal(r['CAMPO17'])\n"
                        "print(len(records), total['S'].normalize(), total['H'].normalize())\n"),
         ws.out() + kJson},
        &out, &err);
    ASSERT_EQ(rc, 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), QStringLiteral("1001 %1 %2").arg(summary.debits, summary.credits));
    // A named JSON file is copied in the same code page: nothing replaced, byte for byte.
    const QString named = ws.path(QStringLiteral("anterior/enviar.json"));
    ASSERT_TRUE(QDir().mkpath(ws.path(QStringLiteral("anterior"))));
    ASSERT_TRUE(QFile::copy(ws.out() + kJson, named));
    const RunResult copy = ws.run(batch(1, named));
    EXPECT_EQ(copy.exitCode, 0) << copy.describe().toStdString();
    EXPECT_EQ(readBytes(ws.path(QStringLiteral("anterior/")) + kJson), readBytes(named));

    const RunResult ledger = ws.run({QStringLiteral("--fecha"), kFecha, QStringLiteral("--ruta"), ws.out(),
                                     QStringLiteral("--puente"), QStringLiteral("2815"), QStringLiteral("--comprobantes")});
    ASSERT_EQ(ledger.exitCode, 0) << ledger.describe().toStdString();
    const QStringList files{ws.out() + QStringLiteral("01-Comprobantes"), ws.out() + QStringLiteral("02-Comprobantes")};
    ASSERT_TRUE(QFile::exists(files[1])) << "the demo fills two ledger files";
    const QString ledgerRules = kRecipes + QStringLiteral("comprobantes.rules");
    const QStringList movements{QStringLiteral("not:contrapartida"), QStringLiteral("not:2815")};
    EXPECT_EQ(plain(hledgerTotal(files, ledgerRules, QStringList{QStringLiteral("amt:>0")} + movements)), summary.debits);
    EXPECT_EQ(plain(hledgerTotal(files, ledgerRules, QStringList{QStringLiteral("amt:<0")} + movements)), summary.credits);
    EXPECT_EQ(hledgerTotal(files, ledgerRules, {QStringLiteral("2815")}), QStringLiteral("0")) << "the bridge does not net to 0";
    QV_EXPECT_NO_SECRET(ws, ledger);
}

// The accountant's closing check: the books that took the files through the recipes
// export their trial balance (`hledger balance -O csv`), and --conciliar finds every account
// of the manifest there with the exported balance, for the flat file and the ledger files.
TEST(ImportRecipes, HledgersTrialBalanceReconcilesWithTheManifest) {
    if (QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty())
        GTEST_SKIP() << "hledger is not installed (scripts/bootstrap installs it)";
    Workspace ws(QLatin1Char('.'), qvtest::referenceEngine(), {}, Workspace::Data::Demo);
    ws.setCodePage(65001);
    const RunResult plano = ws.run(batch(0, ws.out()));
    ASSERT_EQ(plano.exitCode, 0) << plano.describe().toStdString();
    const RunResult ledger = ws.run({QStringLiteral("--fecha"), kFecha, QStringLiteral("--ruta"), ws.out(),
                                     QStringLiteral("--puente"), QStringLiteral("2815"), QStringLiteral("--comprobantes")});
    ASSERT_EQ(ledger.exitCode, 0) << ledger.describe().toStdString();

    const struct {
        QStringList files;
        const char* rules;
        QString manifest;
    } cases[] = {
        {{kFlat}, "plano.rules", kFlat + QStringLiteral(".manifest.json")},
        {{QStringLiteral("01-Comprobantes"), QStringLiteral("02-Comprobantes")}, "comprobantes.rules",
         QStringLiteral("Comprobantes.manifest.json")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        QStringList args;
        for (const QString& f : c.files) args << QStringLiteral("-f") << QStringLiteral("csv:") + ws.out() + f;
        args << QStringLiteral("--rules-file") << kRecipes + QLatin1String(c.rules) << QStringLiteral("balance")
             << QStringLiteral("-O") << QStringLiteral("csv");
        QByteArray csv, err;
        ASSERT_EQ(runCommand(QStringLiteral("hledger"), args, &csv, &err), 0) << err.toStdString();
        const QString saldos = ws.path(QStringLiteral("saldos.csv"));
        writeBytes(saldos, csv);

        QByteArray out;
        const int status = runCommand(QStringLiteral("env"),
                                      {QStringLiteral("QUORVAT_DIR=") + ws.root(), QStringLiteral(QV_QUORVAT_RUN),
                                       QStringLiteral("--conciliar"), ws.out() + c.manifest, saldos},
                                      &out, &err);
        EXPECT_EQ(status, 0) << out.toStdString() << err.toStdString() << csv.toStdString();
        const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 13) << out.toStdString();  // the demo's accounts
        for (const QString& l : lines) EXPECT_TRUE(l.startsWith(QLatin1String("correcto: "))) << l.toStdString();
    }
}

// A character code page 1252 lacks: UTF-8 writes it and the run's only errors are the
// cases' movements of no nature; 1252 writes "?", and the run says how many, in the summary
// (after the movements of no nature) and in the error list on standard error.
TEST(ImportRecipes, OnlyASingleByteCodePageReplacesCharacters) {
    struct Case {
        int codePage;
        int exitCode;
        QByteArray written;
    };
    const Case cases[] = {{65001, 1, "510 - SUELDOS \xC4\x80 \xE4\xB8\xAD"}, {1252, 1, "510 - SUELDOS ? ?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        Workspace ws;
        ws.setCodePage(c.codePage);
        ws.sql(QStringLiteral("UPDATE NM_NCMCO SET NOM_CUEN = 'SUELDOS \u0100 \u4E2D' WHERE COD_EMPR = 1 AND COD_CUEN = '510'"));
        const RunResult r = ws.run(batch(0, ws.out()));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.describe().toStdString();
        EXPECT_TRUE(readBytes(ws.out() + kFlat).contains(c.written));
        const QStringList lines = r.outLines();
        ASSERT_EQ(lines.size(), 2) << r.describe().toStdString();
        static const QRegularExpression replaced(QStringLiteral("; ([0-9]+) caracteres escritos como \\?(;|$)"));
        const auto m = replaced.match(lines[1]);
        if (c.codePage == 65001) {
            EXPECT_FALSE(m.hasMatch()) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].endsWith(QStringLiteral("; 2 sin naturaleza por 300,000.00; 3 importes no exactos"))) << lines[1].toStdString();
            EXPECT_EQ(QString::fromUtf8(r.err), demoNoNatureErrors());
            continue;
        }
        ASSERT_TRUE(m.hasMatch()) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("; 2 sin naturaleza por 300,000.00; "))) << lines[1].toStdString();
        const QString err = QString::fromUtf8(r.err);
        // The error list names the same count, one entry per line after the final message.
        ASSERT_TRUE(err.startsWith(demoNoNatureErrors())) << err.toStdString();
        const QString rest = err.mid(demoNoNatureErrors().size());
        EXPECT_EQ(rest.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(rest.contains(m.captured(1) + QLatin1Char(' '))) << err.toStdString();
    }
}

// --- a standard JSON service ------------------------------------------------------------------

// express with express.json() on 127.0.0.1, from tests/e2e/express; what it accepted is read
// back from a file outside the workspace (it holds the token the service was sent).
class ExpressService {
public:
    ExpressService() {
        const QString express = QStringLiteral(QV_EXPRESS_DIR "/node_modules/express");
        if (!QFile::exists(express + QStringLiteral("/package.json"))) {
            ADD_FAILURE() << "express is not installed in " QV_EXPRESS_DIR " (the build runs tests/e2e/express/install.sh; "
                             "it needs npm and the registry)";
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_EXPRESS"), express);
        mNode.setProcessEnvironment(env);
        mNode.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mNode.start(QStringLiteral("node"), {QStringLiteral(QV_SOURCE_DIR "/tests/e2e/express/servicio.js"), capturePath()});
        QByteArray line;
        while (!line.contains('\n') && mNode.waitForReadyRead(20000)) line += mNode.readAll();
        if (line.startsWith("PORT ")) mPort = line.mid(5).trimmed().toInt();
        if (mPort <= 0) ADD_FAILURE() << "the express service did not start: " << line.toStdString();
    }
    ~ExpressService() {
        mNode.terminate();
        if (!mNode.waitForFinished(5000)) mNode.kill();
        mNode.waitForFinished(5000);
    }
    bool running() const { return mPort > 0; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(mPort); }
    /// Every post the service accepted, as it parsed it.
    std::vector<nlohmann::json> accepted() const {
        std::vector<nlohmann::json> r;
        QFile f(capturePath());
        if (!f.open(QIODevice::ReadOnly)) return r;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) r.push_back(nlohmann::json::parse(line.toStdString()));
        return r;
    }

private:
    QString capturePath() const { return mDir.path() + QStringLiteral("/recibido.jsonl"); }
    QTemporaryDir mDir;
    QProcess mNode;
    int mPort = 0;
};

struct StandardCase {
    const char* name;
    int codePage;
    bool standard;  // [ServicioWeb] Cabeceras=estandar
};
void PrintTo(const StandardCase& c, std::ostream* os) { *os << c.name; }

class StandardService : public ::testing::TestWithParam<StandardCase> {};

// With standard headers the service parses every record as the file holds it, at either code
// page, and the token reaches it; with the headers of the firm's existing service the strict
// parser skips the body, and the service's own reply reaches the operator.
TEST_P(StandardService, ReceivesEveryRecordIntactOnlyWithStandardHeaders) {
    const StandardCase& c = GetParam();
    Workspace ws(QLatin1Char('.'), qvtest::referenceEngine(), c.standard ? "[ServicioWeb]\r\nCabeceras=estandar\r\n" : "",
                 Workspace::Data::Demo);
    ws.setCodePage(c.codePage);
    ExpressService service;
    ASSERT_TRUE(service.running());
    ws.setWebService(service.base());
    const RunResult written = ws.run(batch(1, ws.out()));
    ASSERT_EQ(written.exitCode, 0) << written.describe().toStdString();
    const QString named = ws.path(QStringLiteral("enviar.json"));
    ASSERT_TRUE(QFile::rename(ws.out() + kJson, named));

    const RunResult r = ws.run({QStringLiteral("--fecha"), kFecha, QStringLiteral("--tipo"), QStringLiteral("2"), QStringLiteral("--ruta"), named});

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    QV_EXPECT_NO_SECRET(ws, r);
    const auto got = service.accepted();
    if (!c.standard) {
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(r.err.contains("HTTP/1.1 422 Unprocessable Entity; respuesta del servicio: "
                                   "{\"error\":\"se esperaba una lista de registros\"}"))
            << r.err.toStdString();
        return;
    }
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    ASSERT_EQ(got.size(), 1u) << r.describe().toStdString();
    // The file as the firm's tools read it: in its code page, converted by a tool of the system.
    QByteArray utf8;
    if (c.codePage == 1252) {
        QByteArray err;
        ASSERT_EQ(runCommand(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("WINDOWS-1252"), QStringLiteral("-t"),
                                                        QStringLiteral("UTF-8"), named},
                             &utf8, &err),
                  0)
            << err.toStdString();
    } else {
        utf8 = readBytes(named);
    }
    const nlohmann::json expected = nlohmann::json::parse(utf8.toStdString());
    ASSERT_EQ(expected.size(), 1001u);
    EXPECT_TRUE(got[0]["body"] == expected) << "the records arrived changed";
    EXPECT_EQ(got[0]["headers"]["content-type"], "application/json; charset=utf-8");
    EXPECT_FALSE(got[0]["headers"].contains("content-encoding"));
    EXPECT_EQ(got[0]["headers"]["authorization"], "Bearer " + kTokenSentinel.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Express, StandardService,
                         ::testing::Values(StandardCase{"Standard1252", 1252, true}, StandardCase{"Standard65001", 65001, true},
                                           StandardCase{"FirmHeaders", 1252, false}),
                         caseName<StandardCase>);

} // namespace
