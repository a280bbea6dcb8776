// The application server's request costs: the account lookup of the interface (close,
// three parameters, open through "DtsPNmNcmco") and opening the movements of a date
// through "DtsPNmDncmo" with a walk over every field, on SQLite and, when QUORVAT_TEST_PG
// names a cluster, on PostgreSQL.

#include "Movements.h"

#include "appserver/ClientDeclarations.h"
#include "data/SDatabase.h"
#include "proce/SessionGlobals.h"
#include "runner/AppServerSession.h"
#include "runtime/DateTime.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <memory>

namespace {

// Of these rows one in fifty is dated 30 October, so 400 fall outside the process date and 19,600
// on it; they share 20000 / 20 = 1000 employees. The benchmark name "OpenDncmoAndWalk/.../20000"
// spells the number out and has to be changed together with it.
constexpr long kRows = 20000;

// A generated database, an alias for it and a connected remote connection.
class Fixture {
public:
    // The order is fixed by what each step needs: the database is filled first, then the alias
    // file that points to it is written, then the settings that lead to that file are set, and
    // conn is opened last.
    explicit Fixture(bool pg) {
        QString database;
        if (pg) {
            const QString cluster = QString::fromLocal8Bit(qgetenv("QUORVAT_TEST_PG"));
            // The process id keeps two benchmark processes on one cluster apart: process 4321
            // works in qv_bench_4321. The name stays empty on SQLite.
            mPgName = QStringLiteral("qv_bench_%1").arg(QCoreApplication::applicationPid());
            // A database left under the same name would make CREATE DATABASE fail. PostgreSQL
            // refuses both statements inside a transaction block, so they go one by one with no
            // transaction started.
            admin(cluster).ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(mPgName));
            admin(cluster).ExecSQL(QStringLiteral("CREATE DATABASE %1").arg(mPgName));
            database = bench::pgDatabase(cluster, mPgName);
        } else {
            database = mDir.filePath(QStringLiteral("bench.db"));
        }
        bench::generateMovements(pg, database, kRows);
        QFile ini(mDir.filePath(QStringLiteral("Conexiones.ini")));
        if (!ini.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write Conexiones.ini");
        // QV_BENCH_EXTRA carries several ini lines in one variable: each backslash followed by n
        // in its text becomes a line break. When it is unset only a blank line is added.
        ini.write("[BENCH]\nDriver=" + QByteArray(pg ? "PG" : "SQLite") + "\nDatabase=" + database.toUtf8() + "\n" +
                  qgetenv("QV_BENCH_EXTRA").replace("\\n", "\n") + "\n");
        // Closing flushes the buffered text, so the file is complete before anything reads the
        // alias.
        ini.close();
        // The variable and the two globals belong to the whole process and both fixtures use the
        // alias BENCH, so building the second fixture replaces the values of the first.
        qputenv("QUORVAT_DIR", mDir.path().toLocal8Bit());
        gStAliasCnx = QStringLiteral("BENCH");
        gStProtocolo = QStringLiteral("local");
        runner::installAppServer();
        conn.Open();
    }
    ~Fixture() {
        // Members are destroyed in reverse order, which would remove the folder of mDir before
        // conn goes; closing here ends the connection while its files still exist.
        conn.Close();
        if (!mPgName.isEmpty()) {
            try {
                admin(QString::fromLocal8Bit(qgetenv("QUORVAT_TEST_PG")))
                    .ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(mPgName));
            } catch (...) {
            }
        }
    }
    data::SDCOMConnection conn;

private:
    static data::SDatabase& admin(const QString& cluster) {
        static data::SDatabase db;
        db.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + cluster};
        return db;
    }
    QTemporaryDir mDir;
    QString mPgName;

public:
    QString sqliteFile() const { return mDir.filePath(QStringLiteral("bench.db")); }
};

// The bool is the index, SQLite in slot 0 and PostgreSQL in slot 1. A slot is filled on first use,
// so a filtered run builds only the databases it needs, and the repeated calls the library makes
// to settle the iteration count share one. Callers fetch it before their timed loop.
Fixture& fixture(bool pg) {
    static std::unique_ptr<Fixture> f[2];
    if (!f[pg]) f[pg] = std::make_unique<Fixture>(pg);
    return *f[pg];
}

void accountLookup(benchmark::State& state, bool pg, bool padded) {
    Fixture& fx = fixture(pg);
    data::SClientDataSet cds;
    qvtest::declareCdsNmNcmco(cds, &fx.conn);
    // Codes are made ahead so that their formatting is not timed. A padded one is 30 characters
    // wide: "510007" and 24 blanks.
    std::vector<QString> codes;
    for (int i = 0; i < bench::kAccounts; ++i)
        codes.push_back(padded ? bench::accountCode(i).leftJustified(30, QLatin1Char(' ')) : bench::accountCode(i));
    size_t i = 0;
    qint64 found = 0;
    for (auto _ : state) {
        cds.Close();
        cds.ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(1);
        cds.ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(codes[i++ % codes.size()]);
        cds.ParamByName(QStringLiteral("P_COD_CONT"))->AsSmallInt(1);
        cds.Open();
        found += cds.FieldByName(QStringLiteral("NOM_CUEN"))->AsString().size();
    }
    // The sum is zero only if every lookup gave an empty name; the run then reports an error
    // instead of a time for lookups that found nothing.
    if (found == 0) state.SkipWithError("no account found");
}

// The floor: the provider's statement on the SQLite C API alone, on a session of its own.
void rawSqliteLookup(benchmark::State& state) {
    // Asking for the fixture first makes sure the file exists: the open flags below lack
    // SQLITE_OPEN_CREATE, so a missing file would not be created.
    Fixture& fx = fixture(false);
    sqlite3* db = nullptr;
    sqlite3_open_v2(fx.sqliteFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (const QByteArray mode = qgetenv("QV_BENCH_EXTRA"); mode.contains("JournalMode=WAL"))
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Prepared once outside the loop, so parsing is not part of the floor. RTRIM decides the match
    // but cannot use a plain index on COD_CUEN; the range before it can, and narrows the rows to
    // test.
    sqlite3_prepare_v3(db,
                       "SELECT COD_CUEN, NOM_CUEN FROM NM_NCMCO WHERE COD_EMPR = ?1 AND COD_CONT = ?2 "
                       "AND COD_CUEN >= ?3 AND COD_CUEN <= ?4 AND RTRIM(COD_CUEN) = ?3",
                       -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    std::vector<QByteArray> codes, ends;
    for (int i = 0; i < bench::kAccounts; ++i) {
        codes.push_back(bench::accountCode(i).toUtf8());
        // The upper bound is the code, a blank and U+10FFFF, the highest code point. In byte order
        // "510007" followed by blanks falls inside the range, while "5100071" lies above it
        // because "1" sorts after the blank.
        ends.push_back(codes.back() + " \xF4\x8F\xBF\xBF");
    }
    size_t i = 0;
    qint64 found = 0;
    for (auto _ : state) {
        const size_t k = i++ % codes.size();
        // SQLite rejects new bindings on a statement that has been stepped and not reset, so the
        // reset comes first.
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_int(st, 2, 1);
        // SQLITE_STATIC makes SQLite keep the pointer without copying. That holds because codes
        // and ends are complete before the loop and stay unchanged until the statement is
        // finalized.
        sqlite3_bind_text(st, 3, codes[k].constData(), int(codes[k].size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 4, ends[k].constData(), int(ends[k].size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) found += sqlite3_column_bytes(st, 1);
    }
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (found == 0) state.SkipWithError("no account found");
}

void openMovements(benchmark::State& state, bool pg) {
    Fixture& fx = fixture(pg);
    data::SClientDataSet cds;
    qvtest::declareCdsNmDncmo(cds, &fx.conn);
    cds.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(rt::EncodeDate(bench::kYear, bench::kMonth, bench::kDay));
    qint64 records = 0;
    for (auto _ : state) {
        cds.Close();
        cds.Open();
        for (cds.First(); !cds.Eof(); cds.Next()) {
            // Calculated fields are left out, so the walk times the text of the data fields only.
            for (int f = 0; f < cds.FieldCount(); ++f)
                if (!cds.Fields(f)->IsCalculated()) benchmark::DoNotOptimize(cds.Fields(f)->AsString());
            ++records;
        }
    }
    // Counting records turns the reported rate into movements per second instead of opens per
    // second.
    state.SetItemsProcessed(records);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<bool> drivers{false};
    // SQLite is always measured; PostgreSQL joins only when the variable names a cluster.
    if (!qgetenv("QUORVAT_TEST_PG").isEmpty()) drivers.push_back(true);
    for (bool pg : drivers) {
        const std::string d = pg ? "pg" : "sqlite";
        benchmark::RegisterBenchmark(("AccountLookup/" + d).c_str(), accountLookup, pg, false);
        benchmark::RegisterBenchmark(("AccountLookup/" + d + "/blank_padded").c_str(), accountLookup, pg, true);
        if (!pg) benchmark::RegisterBenchmark("AccountLookup/sqlite/c_api_floor", rawSqliteLookup);
        benchmark::RegisterBenchmark(("OpenDncmoAndWalk/" + d + "/20000").c_str(), openMovements, pg)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
