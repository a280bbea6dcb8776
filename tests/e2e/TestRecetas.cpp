// The accountant's recipes of docs/importar, each run with its real tool on the files of a
// batch run (the demo's balanced payroll and the edge-case date): hledger, ledger-cli,
// Beancount, GnuCash, LibreOffice Calc and jq. Each tool's totals, per account and per
// indicator, must be the manifest's: debits, credits and the movements of neither nature;
// and each tool's trial balance of one import, kept apart from a book's others by its
// filter, reconciles with the manifest (quorvat-run --conciliar).
#include "E2eSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include <nlohmann/json.hpp>

using namespace e2e;

namespace {

const QString kRecipes = QStringLiteral(QV_SOURCE_DIR "/docs/importar/");
const QString kSuspense = QStringLiteral("interfaz:sin-naturaleza:");

// --- exact amounts --------------------------------------------------------------------------

// A number as tools print it ("1E+016", "-2.5e-3", "1,234.50", " 12 ") as a plain decimal.
QString plainDecimal(QString text) {
    text = text.trimmed();
    text.remove(QLatin1Char(','));
    static const QRegularExpression re(QStringLiteral("^([-+]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([-+]?\\d+))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        ADD_FAILURE() << "not a number: " << text.toStdString();
        return QStringLiteral("0");
    }
    QString digits = m.captured(2) + m.captured(3);
    qsizetype point = m.captured(2).size() + m.captured(4).toInt();
    while (point <= 0) {
        digits.prepend(QLatin1Char('0'));
        ++point;
    }
    while (digits.size() < point) digits.append(QLatin1Char('0'));
    QString r = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    return decimalSum({(m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString()) + r.remove(QRegularExpression(QStringLiteral("\\.$")))});
}

QString negated(const QString& d) { return d.startsWith(QLatin1Char('-')) ? d.mid(1) : QStringLiteral("-") + d; }

// What a tool holds of one account: the amounts of its debits, of its credits (as
// positive amounts) and of its movements of neither nature, each summed exactly.
struct Saldo {
    QStringList debits, credits, others;
};
using Balanza = std::map<QString, Saldo>;

// The manifest's trial balance. Until manifests told the movements of neither nature apart
// ("sinNaturaleza"), they counted them as credits.
struct Manifest {
    struct Account {
        QString debits, credits, others = QStringLiteral("0");
        bool hasOthers = false;  // its own "sinNaturaleza"
    };
    std::map<QString, Account> accounts;
    Account summary;
    bool separatesOthers = false;
};

Manifest readManifest(const QString& path) {
    const nlohmann::json j = nlohmann::json::parse(readBytes(path).toStdString());
    Manifest m;
    auto read = [&](const nlohmann::json& e) {
        Manifest::Account a{q(e["debitos"].get<std::string>()), q(e["creditos"].get<std::string>())};
        if (e.contains("sinNaturaleza")) {
            a.others = q(e["sinNaturaleza"]["importe"].get<std::string>());
            a.hasOthers = true;
        }
        return a;
    };
    m.summary = read(j["resumen"]);
    m.separatesOthers = j["resumen"].contains("sinNaturaleza");
    for (const auto& c : j["cuentas"]) m.accounts[q(c["cuenta"].get<std::string>())] = read(c);
    return m;
}

// The tool's balance per account and in all equals the manifest's, digit for digit.
void expectManifestTotals(const Balanza& tool, const QString& manifestPath) {
    SCOPED_TRACE(manifestPath.toStdString());
    const Manifest m = readManifest(manifestPath);
    ASSERT_FALSE(m.accounts.empty());
    auto compare = [&](const QString& what, const Saldo& s, const Manifest::Account& a) {
        SCOPED_TRACE(what.toStdString());
        EXPECT_EQ(decimalSum(s.debits), decimalSum({a.debits})) << "debits";
        if (m.separatesOthers) {
            EXPECT_EQ(decimalSum(s.credits), decimalSum({a.credits})) << "credits";
            // An account entry without "sinNaturaleza" only leaves them out of its debits and credits.
            if (a.hasOthers) {
                EXPECT_EQ(decimalSum(s.others), decimalSum({a.others})) << "neither debit nor credit";
            }
        } else {
            EXPECT_EQ(decimalSum(s.credits + s.others), decimalSum({a.credits})) << "credits and the movements of neither nature";
        }
    };
    Saldo all;
    for (const auto& [account, s] : tool) {
        all.debits += s.debits;
        all.credits += s.credits;
        all.others += s.others;
        if (!m.accounts.count(account)) {
            // Tools list an account whose amounts are all 0 only in some reports.
            EXPECT_EQ(decimalSum(s.debits + s.credits + s.others), QStringLiteral("0")) << account.toStdString() << " is not exported";
            continue;
        }
        compare(account, s, m.accounts.at(account));
    }
    for (const auto& [account, a] : m.accounts)
        if (!tool.count(account)) compare(account + QStringLiteral(" (not in the tool)"), Saldo{}, a);
    compare(QStringLiteral("summary"), all, m.summary);
}

// --- the runs -------------------------------------------------------------------------------

struct DataCase {
    const char* name;
    Workspace::Data data;
};
void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }
const DataCase kData[] = {{"Demo", Workspace::Data::Demo}, {"Casos", Workspace::Data::Cases}};

bool installed(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

#define QV_REQUIRE_TOOL(program, package)                                                           \
    if (!installed(QStringLiteral(program)))                                                        \
    GTEST_SKIP() << program " is not installed (scripts/bootstrap installs Debian's " package ")"

class RecipeBase : public ::testing::Test {
protected:
    // The files of one run, written in UTF-8: 0 the flat file, 1 the JSON file, 2 the ledger
    // posting files (bridge account 2815). Returns the manifest.
    QString write(int kind) {
        if (!mWs) {
            mWs = std::make_unique<Workspace>(QLatin1Char('.'), qvtest::referenceEngine(), QByteArray(), data());
            mWs->setCodePage(65001);
            prepare(*mWs);
        }
        const RunResult r = kind == 2 ? mWs->run({QStringLiteral("--fecha"), kFecha, QStringLiteral("--ruta"), mWs->out(),
                                                  QStringLiteral("--puente"), QStringLiteral("2815"), QStringLiteral("--comprobantes")})
                                      : mWs->run(batch(kind, mWs->out()));
        // The edge-case date's flat and JSON files hold movements of no nature: written, and
        // the run ends with errors for them.
        const bool sinNaturaleza = kind != 2 && data() == Workspace::Data::Cases;
        EXPECT_EQ(r.exitCode, sinNaturaleza ? 1 : 0) << r.describe().toStdString();
        return mWs->out() + (kind == 0 ? kFlat : kind == 1 ? kJson : QStringLiteral("Comprobantes")) + QStringLiteral(".manifest.json");
    }
    QStringList ledgerFiles() const {
        QStringList files;
        for (const QString& f : QDir(mWs->out()).entryList({QStringLiteral("[0-9][0-9]-Comprobantes")}, QDir::Files, QDir::Name))
            files << mWs->out() + f;
        return files;
    }
    virtual void prepare(const Workspace&) {}
    const Workspace& ws() const { return *mWs; }
    bool cases() const { return data() == Workspace::Data::Cases; }
    // The database of the run: the demo or the test cases.
    virtual Workspace::Data data() const = 0;

    // `command` run by sh with `args` as $1, $2, ...: the recipes are pipelines.
    QByteArray shell(const QString& command, const QStringList& args, QByteArray* err = nullptr) const {
        QByteArray out, e;
        const int rc = runCommand(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), command, QStringLiteral("sh")} + args, &out, &e);
        EXPECT_EQ(rc, 0) << command.toStdString() << "\n" << e.toStdString();
        if (err) *err = e;
        return out;
    }

    // quorvat-run --conciliar of the manifest and the trial balance `saldos`, written to the
    // file `nombre` of the workspace: its status, standard output and standard error.
    int conciliar(const QString& manifest, const QByteArray& saldos, QByteArray& out, QByteArray& err,
                  const QString& nombre = QStringLiteral("saldos.csv")) const {
        const QString path = ws().path(nombre);
        writeBytes(path, saldos);
        return runCommand(QStringLiteral("env"), {QStringLiteral("QUORVAT_DIR=") + ws().root(), QStringLiteral(QV_QUORVAT_RUN),
                                                  QStringLiteral("--conciliar"), manifest, path},
                          &out, &err);
    }

private:
    std::unique_ptr<Workspace> mWs;
};

// A recipe test whose parameter names the data it runs on.
template <class Param>
class RecipeOf : public RecipeBase, public ::testing::WithParamInterface<Param> {
protected:
    Workspace::Data data() const override { return this->GetParam().data; }
};
using Recipe = RecipeOf<DataCase>;

// Rows of CSV without quotes inside fields (what the tools print for these accounts).
QList<QStringList> csvRows(const QByteArray& csv) {
    QList<QStringList> rows;
    for (const QString& line : QString::fromUtf8(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList cells = line.split(QLatin1Char(','));
        for (QString& c : cells) {
            c = c.trimmed();
            if (c.size() >= 2 && c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"'))) c = c.mid(1, c.size() - 2);
        }
        rows << cells;
    }
    return rows;
}

// One amount of a tool's report into the balance: an account of the suspense tree is its
// own account's movement of neither nature.
void add(Balanza& b, QString account, char nature, const QString& amount) {
    if (account.startsWith(kSuspense)) {
        b[account.mid(kSuspense.size())].others << plainDecimal(amount);
        return;
    }
    Saldo& s = b[account];
    if (nature == 'D') s.debits << plainDecimal(amount);
    else if (nature == 'C') s.credits << plainDecimal(amount);
    else s.others << plainDecimal(amount);
}

// --- hledger --------------------------------------------------------------------------------

class Hledger : public Recipe {};

// Quoted through entrecomillar.awk, the edge-case account name with quotation marks reads
// as it is, and the transaction codes (the indicators) split debits from credits, a debit
// of a negative amount included.
TEST_P(Hledger, QuotedFilesGiveTheManifestsTotals) {
    QV_REQUIRE_TOOL("hledger", "hledger");
    const struct {
        int kind;
        const char* rules;
        const char* debit;
        const char* credit;
    } files[] = {{0, "plano.rules", "S", "H"}, {2, "comprobantes.rules", "D", "C"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.rules);
        const QString manifest = write(f.kind);
        const QStringList input = f.kind == 0 ? QStringList{ws().out() + kFlat} : ledgerFiles();
        auto balance = [&](const QString& query) {
            return csvRows(shell(QStringLiteral("f=$1 r=$2 q=$3; shift 3; cat \"$@\" | awk -f \"$f\" | hledger -f csv:- --rules-file \"$r\" "
                                                "balance -O csv \"$q\" not:contrapartida not:^2815$"),
                                 QStringList{kRecipes + QStringLiteral("entrecomillar.awk"), kRecipes + QLatin1String(f.rules), query} + input));
        };
        Balanza b;
        const struct {
            QString query;
            char nature;
            bool negate;
        } queries[] = {{QStringLiteral("code:^%1$").arg(QLatin1String(f.debit)), 'D', false},
                       {QStringLiteral("code:^%1$").arg(QLatin1String(f.credit)), 'C', true},
                       {QStringLiteral("^interfaz:sin-naturaleza"), 'X', false}};
        for (const auto& query : queries)
            for (const QStringList& row : balance(query.query))
                if (row.size() == 2 && row[0] != QLatin1String("account") && row[0] != QLatin1String("total"))
                    add(b, row[0], query.nature, query.negate ? negated(plainDecimal(row[1])) : row[1]);
        if (cases()) {
            ASSERT_TRUE(b.count(QStringLiteral("510548"))) << "the account whose name holds quotation marks";
        }
        expectManifestTotals(b, manifest);
    }
}

INSTANTIATE_TEST_SUITE_P(Datos, Hledger, ::testing::ValuesIn(kData), caseName<DataCase>);

// --- ledger-cli and Beancount, through asientos.py -------------------------------------------

// The journal asientos.py writes of the files, saved at `path`.
QString journal(const QString& format, const QStringList& files, const QString& path) {
    QByteArray text, err;
    EXPECT_EQ(runCommand(QStringLiteral("python3"), QStringList{kRecipes + QStringLiteral("asientos.py"), QStringLiteral("--formato"), format} + files,
                         &text, &err),
              0)
        << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    writeBytes(path, text);
    return path;
}

class LedgerCli : public Recipe {};

// One entry per employee (per file for the ledger files); the demo's entries balance on
// their own, the edge date's need the clearing posting. ledger-cli sums in exact rationals.
TEST_P(LedgerCli, JournalGivesTheManifestsTotals) {
    QV_REQUIRE_TOOL("ledger", "ledger");
    for (const int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        const QString manifest = write(kind);
        const QString j = journal(QStringLiteral("ledger"), kind == 0 ? QStringList{ws().out() + kFlat} : ledgerFiles(),
                                  ws().path(QStringLiteral("diario.ledger")));
        EXPECT_EQ(readBytes(j).contains("interfaz:contrapartida"), cases()) << "the demo balances per employee and per file";
        Balanza b;
        const struct {
            QString query;
            char nature;
            bool negate;
        } queries[] = {{kind == 0 ? QStringLiteral("%naturaleza=S") : QStringLiteral("%naturaleza=D"), 'D', false},
                       {kind == 0 ? QStringLiteral("%naturaleza=H") : QStringLiteral("%naturaleza=C"), 'C', true},
                       {QStringLiteral("^interfaz:sin-naturaleza"), 'X', false}};
        for (const auto& query : queries) {
            QByteArray out, err;
            ASSERT_EQ(runCommand(QStringLiteral("ledger"),
                                 {QStringLiteral("-f"), j, QStringLiteral("balance"), QStringLiteral("--flat"), QStringLiteral("--no-total"),
                                  QStringLiteral("--balance-format"), QStringLiteral("%(account)\\t%(quantity(display_total))\\n"),
                                  query.query, QStringLiteral("and"), QStringLiteral("not"), QStringLiteral("^2815$")},
                                 &out, &err),
                      0)
                << err.toStdString();
            for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList cells = line.split(QLatin1Char('\t'));
                ASSERT_EQ(cells.size(), 2) << line.toStdString();
                add(b, cells[0], query.nature, query.negate ? negated(plainDecimal(cells[1])) : cells[1]);
            }
        }
        expectManifestTotals(b, manifest);
    }
}

INSTANTIATE_TEST_SUITE_P(Datos, LedgerCli, ::testing::ValuesIn(kData), caseName<DataCase>);

class Beancount : public Recipe {};

// bean-check accepts the journal (every entry balances exactly, every account opened), and
// bean-query's sums per account and indicator are the manifest's.
TEST_P(Beancount, JournalChecksAndGivesTheManifestsTotals) {
    QV_REQUIRE_TOOL("bean-check", "beancount");
    for (const int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        const QString manifest = write(kind);
        const QString j = journal(QStringLiteral("beancount"), kind == 0 ? QStringList{ws().out() + kFlat} : ledgerFiles(),
                                  ws().path(QStringLiteral("diario.beancount")));
        QByteArray out, err;
        ASSERT_EQ(runCommand(QStringLiteral("bean-check"), {j}, &out, &err), 0) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.isEmpty() && err.isEmpty()) << out.toStdString() << err.toStdString();
        ASSERT_EQ(runCommand(QStringLiteral("bean-query"),
                             {QStringLiteral("-f"), QStringLiteral("csv"), j,
                              QStringLiteral("SELECT account, meta('naturaleza') AS nat, sum(number) AS importe GROUP BY account, nat")},
                             &out, &err),
                  0)
            << err.toStdString();
        Balanza b;
        for (const QStringList& row : csvRows(out)) {
            if (row.size() != 3 || row[0] == QLatin1String("account")) continue;
            // Beancount files each account under its class: the file's account is the rest.
            QString account = row[0].section(QLatin1Char(':'), 1);
            if (account.startsWith(QLatin1String("Interfaz:Contrapartida")) || account == QLatin1String("2815")) continue;
            if (account.startsWith(QLatin1String("Interfaz:SinNaturaleza:"))) account = kSuspense + account.section(QLatin1Char(':'), 2);
            const char nature = row[1] == QLatin1String("S") || row[1] == QLatin1String("D")   ? 'D'
                                : row[1] == QLatin1String("H") || row[1] == QLatin1String("C") ? 'C'
                                                                                               : 'X';
            add(b, account, nature, nature == 'C' ? negated(plainDecimal(row[2])) : row[2]);
        }
        expectManifestTotals(b, manifest);

        // Its trial balance, each account by the file's name for it (the leaf under its
        // class), is one --conciliar reads.
        if (!cases() && kind == 0) {
            ASSERT_EQ(runCommand(QStringLiteral("bean-query"),
                                 {QStringLiteral("-f"), QStringLiteral("csv"), j,
                                  QStringLiteral("SELECT leaf(account) AS cuenta, sum(number) AS saldo GROUP BY cuenta")},
                                 &out, &err),
                      0)
                << err.toStdString();
            QByteArray lines;
            EXPECT_EQ(conciliar(manifest, out, lines, err, QStringLiteral("saldos-beancount.csv")), 0)
                << lines.toStdString() << err.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Datos, Beancount, ::testing::ValuesIn(kData), caseName<DataCase>);

// --- GnuCash --------------------------------------------------------------------------------

class GnuCash : public Recipe {};

// The book's trial balance is the manifest's, but for the roundings to the cent that the
// import names, one by one: the demo has none, the edge date's 1E-6 is one of them.
TEST_P(GnuCash, BookGivesTheManifestsTotalsButForTheNamedRoundings) {
    if (runCommand(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import gnucash")}) != 0)
        GTEST_SKIP() << "Debian's python3-gnucash is not installed (scripts/bootstrap installs it with gnucash and libdbd-sqlite3)";
    const QString manifest = write(0);
    const QString book = ws().path(QStringLiteral("libro.gnucash"));
    const QString home = QStringLiteral("HOME=") + ws().root();
    QByteArray out, err;
    ASSERT_EQ(runCommand(QStringLiteral("env"),
                         {home, QStringLiteral("/usr/bin/python3"), kRecipes + QStringLiteral("libro_gnucash.py"), QStringLiteral("importar"), book,
                          ws().out() + kFlat},
                         &out, &err),
              0)
        << err.toStdString();
    Balanza b;
    static const QRegularExpression rounded(
        QStringLiteral("^redondeado: .*:\\d+: (\\S+) -> (\\S+) \\(cuenta (\\S+)(?:, indicador (\\S+)|, sin indicador)\\)$"));
    int roundings = 0;
    for (const QString& line : QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto m = rounded.match(line);
        ASSERT_TRUE(m.hasMatch()) << "standard error says more than the roundings: " << line.toStdString();
        ++roundings;
        // What the book lacks of the file's amount, put back on the side it was taken from.
        const QString lost = decimalSum({m.captured(1), negated(plainDecimal(m.captured(2)))});
        const QString nature = m.captured(4);
        const char n = nature == QLatin1String("S") || nature == QLatin1String("D") ? 'D' : nature.isEmpty() ? 'X' : 'C';
        add(b, m.captured(3), n, n == 'C' ? negated(lost) : lost);
    }
    EXPECT_EQ(roundings > 0, cases()) << err.toStdString();
    ASSERT_EQ(runCommand(QStringLiteral("env"),
                         {home, QStringLiteral("/usr/bin/python3"), kRecipes + QStringLiteral("libro_gnucash.py"), QStringLiteral("saldos"), book},
                         &out, &err),
              0)
        << err.toStdString();
    const QList<QStringList> rows = csvRows(out);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("cuenta"), QStringLiteral("saldo"), QStringLiteral("debitos"), QStringLiteral("creditos")}));
    for (const QStringList& row : rows.mid(1)) {
        ASSERT_EQ(row.size(), 4) << row.join(QLatin1Char(',')).toStdString();
        if (row[0].startsWith(QLatin1String("interfaz:contrapartida"))) continue;
        if (row[0].startsWith(kSuspense)) {
            add(b, row[0], 'X', row[1]);
            continue;
        }
        add(b, row[0], 'D', row[2]);
        add(b, row[0], 'C', row[3]);
        EXPECT_EQ(decimalSum({row[2], negated(row[3])}), decimalSum({row[1]})) << "balance of " << row[0].toStdString();
    }
    expectManifestTotals(b, manifest);

    // Its trial balance is one --conciliar reads (the suspense and clearing accounts aside).
    if (!cases()) {
        QByteArray lines;
        EXPECT_EQ(conciliar(manifest, out, lines, err), 0) << lines.toStdString() << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Datos, GnuCash, ::testing::ValuesIn(kData), caseName<DataCase>);

// A line of the flat file: the date, the indicator, the account and the amount; the
// employee E1.
QByteArray flatLine(const char* indicator, const char* account, const char* amount) {
    QByteArrayList f(34);
    f[0] = f[3] = "31.10.2020";
    f[12] = indicator;
    f[13] = account;
    f[16] = amount;
    f[18] = "E1";
    return f.join('\t') + "\t\r\n";
}

// A file that does not read is named with its line, and the book is as it was: no book
// at all when there was none, the same balances in one that holds an earlier import.
TEST(GnuCashLibro, AFileThatDoesNotReadLeavesTheBookAsItWas) {
    if (runCommand(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import gnucash")}) != 0)
        GTEST_SKIP() << "Debian's python3-gnucash is not installed (scripts/bootstrap installs it with gnucash and libdbd-sqlite3)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("bueno.txt")), bad = dir.filePath(QStringLiteral("malo.txt"));
    writeBytes(good, flatLine("S", "510506", "100") + flatLine("H", "237005", "100"));
    writeBytes(bad, flatLine("S", "510506", "7") + flatLine("H", "237005", "1,2,3"));
    const QString book = dir.filePath(QStringLiteral("libro.gnucash"));
    auto libro = [&](const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
        return runCommand(QStringLiteral("env"), QStringList{QStringLiteral("HOME=") + dir.path(), QStringLiteral("/usr/bin/python3"),
                                                             kRecipes + QStringLiteral("libro_gnucash.py")} +
                                                     args,
                          out, err);
    };
    QByteArray out, err;
    EXPECT_NE(libro({QStringLiteral("importar"), book, bad}, &out, &err), 0);
    EXPECT_EQ(err, QStringLiteral("%1:2: el importe '1,2,3' no es un número\n").arg(bad).toUtf8());
    EXPECT_FALSE(QFile::exists(book)) << "a new book is written only when the import is whole";

    ASSERT_EQ(libro({QStringLiteral("importar"), book, good}, &out, &err), 0) << err.toStdString();
    QByteArray before;
    ASSERT_EQ(libro({QStringLiteral("saldos"), book}, &before, &err), 0) << err.toStdString();
    EXPECT_EQ(before, "cuenta,saldo,debitos,creditos\n237005,-100,0,100\n510506,100,100,0\n");
    EXPECT_NE(libro({QStringLiteral("importar"), book, bad}, &out, &err), 0);
    ASSERT_EQ(libro({QStringLiteral("saldos"), book}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(out, before);
}

// --- LibreOffice Calc -----------------------------------------------------------------------

// The column types of the documented import: every column text but the amount (17),
// read as an English number whatever the locale.
QString calcColumns() {
    QStringList c;
    for (int i = 1; i <= 35; ++i) c << QStringLiteral("%1/%2").arg(i).arg(i == 17 ? 10 : 2);
    return c.join(QLatin1Char('/'));
}

class Calc : public Recipe {
protected:
    // An account with a leading zero beside the same digits without it: read as numbers,
    // the two would be one account.
    void prepare(const Workspace& w) override {
        w.sql(QStringLiteral("UPDATE NM_DNCMO SET SUB_CUE1 = '0' || SUB_CUE1 WHERE rowid = (SELECT min(rowid) FROM NM_DNCMO "
                             "WHERE FEC_PROC LIKE '2020-10-31%' AND COD_EMPR = 1 AND SUB_CUE2 = 'S' AND NAT_TRAN = 'D')"));
    }
};

// The headless conversion keeps every field but the amount as the text it is (leading
// zeros, blanks, dates, quotation marks), reads every amount as the number the file writes,
// an empty one as an empty cell, and the per-account sums of what it read are the manifest's.
TEST_P(Calc, ConversionKeepsTheTextsAndReadsEveryAmount) {
    QV_REQUIRE_TOOL("soffice", "libreoffice-calc-nogui");
    const QString manifest = write(0);
    const QString flat = ws().out() + kFlat;
    QByteArray out, err;
    ASSERT_EQ(runCommand(QStringLiteral("env"),
                         {QStringLiteral("HOME=") + ws().root(), QStringLiteral("soffice"),
                          QStringLiteral("-env:UserInstallation=file://") + ws().path(QStringLiteral("perfil")), QStringLiteral("--headless"),
                          QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,0,76,1,") + calcColumns(), QStringLiteral("--convert-to"),
                          QStringLiteral("fods"), QStringLiteral("--outdir"), ws().path(QStringLiteral("calc")), flat},
                         &out, &err, 180000),
              0)
        << out.toStdString() << err.toStdString();
    QFile doc(ws().path(QStringLiteral("calc/ArchivoPlano_QNmPlimo_31102020.fods")));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly)) << out.toStdString() << err.toStdString();

    // The cells of each row, as (type, value or text).
    QList<QList<std::pair<QString, QString>>> rows;
    QXmlStreamReader x(&doc);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (x.name() == QLatin1String("table-row")) rows.append(QList<std::pair<QString, QString>>());
        if (x.name() != QLatin1String("table-cell") || rows.isEmpty()) continue;
        const auto a = x.attributes();
        const int repeated = a.hasAttribute(QStringLiteral("table:number-columns-repeated"))
                                 ? a.value(QStringLiteral("table:number-columns-repeated")).toInt()
                                 : 1;
        const QString type = a.value(QStringLiteral("office:value-type")).toString();
        QString value = a.value(QStringLiteral("office:value")).toString();
        if (type != QLatin1String("float")) {
            // The cell's text is in its paragraphs (between them the document's indentation);
            // a run of blanks is <text:s text:c="N"/>.
            int paragraphs = 0;
            for (int depth = 1; depth > 0 && !x.atEnd();) {
                x.readNext();
                if (x.isStartElement()) {
                    ++depth;
                    if (x.name() == QLatin1String("p") && paragraphs++ > 0) value += QLatin1Char('\n');
                    if (x.name() == QLatin1String("s"))
                        value += QString(x.attributes().hasAttribute(QStringLiteral("text:c")) ? x.attributes().value(QStringLiteral("text:c")).toInt() : 1,
                                         QLatin1Char(' '));
                } else if (x.isEndElement()) {
                    --depth;
                } else if (x.isCharacters() && depth > 1) {
                    value += x.text();
                }
            }
        }
        for (int i = 0; i < repeated && rows.last().size() < 34; ++i) rows.last().append({type, value});
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();

    QStringList lines = QString::fromUtf8(readBytes(flat)).split(QStringLiteral("\r\n"));
    lines.removeLast();
    ASSERT_EQ(rows.size(), lines.size());
    Balanza b;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        auto cell = [&](int n) { return n < rows[i].size() ? rows[i][n] : std::pair<QString, QString>(); };
        for (int n = 0; n < 34; ++n) {
            if (n == 16) continue;
            // An empty field is an empty cell, whatever type an empty cell carries.
            if (fields[n].isEmpty()) EXPECT_TRUE(cell(n).second.isEmpty()) << "column " << n + 1;
            else EXPECT_EQ(cell(n), std::make_pair(QStringLiteral("string"), fields[n])) << "column " << n + 1;
        }
        if (fields[16].isEmpty()) {
            EXPECT_TRUE(cell(16).first.isEmpty()) << "an empty amount is an empty cell";
            continue;
        }
        ASSERT_EQ(cell(16).first, QStringLiteral("float")) << fields[16].toStdString();
        // Calc holds a double: the file's 15 significant digits come back as they are.
        EXPECT_EQ(plainDecimal(cell(16).second), plainDecimal(fields[16]));
        const char nature = fields[12] == QLatin1String("S") ? 'D' : fields[12] == QLatin1String("H") ? 'C' : 'X';
        add(b, cell(13).second, nature, cell(16).second);
    }
    if (cases()) {
        EXPECT_TRUE(std::any_of(b.begin(), b.end(), [](const auto& e) { return e.first.startsWith(QLatin1Char('0')); }))
            << "the account with a leading zero";
    }
    expectManifestTotals(b, manifest);
}

INSTANTIATE_TEST_SUITE_P(Datos, Calc, ::testing::ValuesIn(kData), caseName<DataCase>);

// --- jq -------------------------------------------------------------------------------------

class Jq : public Recipe {};

// The guide's jq sums of the JSON file per account and indicator, an empty amount as 0. jq
// 1.6 adds in IEEE doubles: the demo's cents add up exactly, the edge date's 17-digit sums
// agree with the manifest to the double's precision, relative to the amounts added.
TEST_P(Jq, SumsPerAccountAndIndicatorAgreeToDoublePrecision) {
    QV_REQUIRE_TOOL("jq", "jq");
    const QString manifestPath = write(1);
    QByteArray out, err;
    ASSERT_EQ(runCommand(QStringLiteral("jq"), {QStringLiteral("-r"), QStringLiteral("-f"), kRecipes + QStringLiteral("cuentas.jq"), ws().out() + kJson},
                         &out, &err),
              0)
        << err.toStdString();
    // Per account: debits, credits, neither; the movements added; as jq printed them.
    struct Sums {
        long double d = 0, c = 0, x = 0;
        long long movements = 0;
    };
    std::map<QString, Sums> sums;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 4) << line.toStdString();
        Sums& s = sums[cells[0]];
        const long double v = std::strtold(cells[3].toLatin1().constData(), nullptr);
        (cells[1] == QLatin1String("S") ? s.d : cells[1] == QLatin1String("H") ? s.c : s.x) += v;
        s.movements += cells[2].toLongLong();
    }
    const Manifest m = readManifest(manifestPath);
    EXPECT_EQ(sums.size(), m.accounts.size());
    for (const auto& [account, a] : m.accounts) {
        SCOPED_TRACE(account.toStdString());
        const Sums& s = sums[account];
        auto expectNear = [&](long double got, const QString& want, const char* what) {
            const long double w = std::strtold(want.toLatin1().constData(), nullptr);
            // Each addition rounds by at most half a unit in the last place of its sum.
            const long double tolerance = s.movements * std::ldexp(std::fabs(w) + std::fabs(got), -53);
            EXPECT_LE(std::fabs(got - w), tolerance) << what << ": jq " << double(got) << ", manifest " << want.toStdString();
        };
        expectNear(s.d, a.debits, "debits");
        if (m.separatesOthers) {
            expectNear(s.c, a.credits, "credits");
            if (a.hasOthers) {
                expectNear(s.x, a.others, "neither debit nor credit");
            }
        } else {
            expectNear(s.c + s.x, a.credits, "credits and the movements of neither nature");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Datos, Jq, ::testing::ValuesIn(kData), caseName<DataCase>);

// --- reconciling the books: each tool's trial balance of one import ---------------------

// One tool's route from the files to a trial balance --conciliar reads. The shell commands
// get the files as $1, $2, ..., the recipes' folder as $R, the book as $LIBRO and the
// query that keeps this import's entries (empty: the whole book) as $FILTRO.
struct Libro {
    const char* name;
    const char* program;  ///< on the PATH
    const char* module;   ///< of Debian's /usr/bin/python3, or nullptr
    const char* package;
    int kind;             ///< 0 the flat file, 2 the ledger posting files
    const char* book;     ///< builds $LIBRO of the files; nullptr: the files are the book
    const char* saldos;   ///< prints the trial balance
    const char* filtro;   ///< this import's entries; nullptr: the book holds nothing else
    /// The accounts whose balance the tool cannot give on the edge-case date (see
    /// docs/importar), each a "difiere" line, with the difference where the tool's own
    /// rule fixes it ("510506 0.004458"); the others agree.
    QStringList casosDiffer;
};

const Libro kLibros[] = {
    {"Hledger", "hledger", nullptr, "hledger", 0,
     R"(for f; do awk -f "$R/entrecomillar.awk" "$f" | hledger -f csv:- --rules-file "$R/plano.rules" print || exit 1; done > "$LIBRO")",
     R"(hledger -f "$LIBRO" balance -O csv not:^interfaz: $FILTRO)", "tag:nomina=31.10.2020", {}},
    // The ledger files count a movement of any other nature as a credit, as their totals
    // line does; the books keep it in suspense.
    {"HledgerComprobantes", "hledger", nullptr, "hledger", 2,
     R"(cat "$@" | awk -f "$R/entrecomillar.awk" | hledger -f csv:- --rules-file "$R/comprobantes.rules" print > "$LIBRO")",
     R"(hledger -f "$LIBRO" balance -O csv not:^interfaz: $FILTRO)", "tag:nomina=31.10.2020", {QStringLiteral("510506 -300000.00")}},
    {"LedgerCli", "ledger", nullptr, "ledger", 0, R"(python3 "$R/asientos.py" --formato ledger "$@" > "$LIBRO")",
     R"(echo cuenta,saldo; ledger -f "$LIBRO" balance --flat --no-total )"
     R"(--balance-format '%(quoted(account)),%(quantity(scrub(display_total)))\n' not ^interfaz: $FILTRO)",
     "and %nomina=31.10.2020", {}},
    {"Beancount", "bean-query", nullptr, "beancount", 0, R"(python3 "$R/asientos.py" --formato beancount "$@" > "$LIBRO")",
     R"(bean-query -f csv "$LIBRO" "SELECT leaf(account) AS cuenta, sum(number) AS saldo WHERE NOT account ~ ':Interfaz:' $FILTRO GROUP BY cuenta")",
     "AND entry_meta('nomina') = '31.10.2020'", {}},
    // GnuCash keeps cents: the edge date's amounts with more decimals are rounded to them.
    {"GnuCash", "gnucash", "gnucash", "python3-gnucash, gnucash and libdbd-sqlite3", 0,
     // One import at a time: September's makes the book, October's is added to it.
     R"(for f; do /usr/bin/python3 "$R/libro_gnucash.py" importar "$LIBRO" "$f" || exit 1; done)",
     R"(/usr/bin/python3 "$R/libro_gnucash.py" saldos "$LIBRO" $FILTRO | grep -v '^interfaz:')", "--nomina 31.10.2020",
     {QStringLiteral("510506 0.004458")}},
    // Calc sums in doubles: the edge date's 17-digit sum is not exact.
    {"Calc", "soffice", "uno", "libreoffice-calc-nogui", 0, nullptr, R"(/usr/bin/python3 "$R/balanza_calc.py" "$1")", nullptr,
     {QStringLiteral("510506")}},
};

struct ConciliacionCase {
    std::string name;
    const Libro* libro;
    Workspace::Data data;
};
void PrintTo(const ConciliacionCase& c, std::ostream* os) { *os << c.name; }

std::vector<ConciliacionCase> conciliacionCases() {
    std::vector<ConciliacionCase> v;
    for (const Libro& l : kLibros)
        for (const DataCase& d : kData) v.push_back({std::string(l.name) + d.name, &l, d.data});
    return v;
}

class Conciliacion : public RecipeOf<ConciliacionCase> {
protected:
    // `command` under sh with the recipe's variables; its standard output.
    QByteArray run(const char* command, const QStringList& files, const QString& filtro) const {
        QByteArray out, err;
        const int rc = runCommand(QStringLiteral("env"),
                                  QStringList{QStringLiteral("HOME=") + ws().root(), QStringLiteral("R=") + kRecipes,
                                              QStringLiteral("LIBRO=") + ws().path(QStringLiteral("libro")), QStringLiteral("FILTRO=") + filtro,
                                              QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(command), QStringLiteral("sh")} +
                                      files,
                                  &out, &err, 180000);
        EXPECT_EQ(rc, 0) << command << "\n" << err.toStdString();
        return out;
    }
    // quorvat-run --conciliar of the manifest and a trial balance: its status and lines.
    int conciliar(const QString& manifest, const QByteArray& saldos, QStringList& lines) const {
        QByteArray out, err;
        const int rc = RecipeOf::conciliar(manifest, saldos, out, err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return rc;
    }
};

// The trial balance each tool exports of one import reconciles with the manifest, in a book
// that also holds another period's import (the same payroll a month earlier) through the
// import's own filter; the whole book does not. On the edge-case date every account agrees
// but those whose amounts the tool cannot hold (a documented limit, or the ledger files'
// way of counting a movement of no nature).
TEST_P(Conciliacion, TrialBalanceOfTheImportReconciles) {
    const Libro& l = *GetParam().libro;
    if (!installed(QString::fromUtf8(l.program)) ||
        (l.module && runCommand(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ") + QLatin1String(l.module)}) != 0))
        GTEST_SKIP() << l.name << " is not installed (scripts/bootstrap installs Debian's " << l.package << ")";
    const QString manifest = write(l.kind);
    const QStringList files = l.kind == 0 ? QStringList{ws().out() + kFlat} : ledgerFiles();

    // September's import: the files a month earlier, every other movement of them, so that
    // no account holds October's balance in September too.
    QStringList book;
    if (l.filtro) {
        QDir(ws().root()).mkdir(QStringLiteral("septiembre"));
        int movement = 0;
        for (const QString& f : files) {
            QByteArrayList kept;
            for (const QByteArray& line : readBytes(f).split('\n'))
                if (!line.startsWith("31.10.2020\t") || movement++ % 2 == 0) kept << line;
            const QString copy = ws().path(QStringLiteral("septiembre/") + QFileInfo(f).fileName());
            writeBytes(copy, kept.join('\n').replace("31.10.2020", "30.09.2020").replace("OCTUBRE 2020", "SEPTIEMBRE 2020"));
            book << copy;
        }
    }
    book << files;
    if (l.book) run(l.book, book, QString());

    QStringList lines;
    const int rc = conciliar(manifest, run(l.saldos, files, l.filtro ? QString::fromUtf8(l.filtro) : QString()), lines);
    const QStringList differ = cases() ? l.casosDiffer : QStringList();
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(rc, differ.isEmpty() ? 0 : 1) << all.toStdString();
    QStringList notAgreeing;
    for (const QString& line : lines)
        if (!line.startsWith(QLatin1String("correcto: "))) notAgreeing << line;
    ASSERT_EQ(notAgreeing.size(), differ.size()) << all.toStdString();
    for (qsizetype i = 0; i < differ.size(); ++i) {
        const QString account = differ[i].section(QLatin1Char(' '), 0, 0), difference = differ[i].section(QLatin1Char(' '), 1);
        EXPECT_TRUE(notAgreeing[i].startsWith(QStringLiteral("difiere: %1 (").arg(account))) << all.toStdString();
        if (!difference.isEmpty()) {
            EXPECT_TRUE(notAgreeing[i].endsWith(QStringLiteral("; diferencia %1)").arg(difference))) << all.toStdString();
        }
    }

    // Without the filter the trial balance is the whole book's, September's included.
    if (l.filtro) {
        EXPECT_EQ(conciliar(manifest, run(l.saldos, files, QString()), lines), 1);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& x) { return x.startsWith(QLatin1String("difiere: ")); }))
            << lines.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Herramientas, Conciliacion, ::testing::ValuesIn(conciliacionCases()), caseName<ConciliacionCase>);

} // namespace
