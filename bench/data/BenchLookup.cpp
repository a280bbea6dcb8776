// The account lookup pattern (close, three parameters, open on a one-row result), on a
// query and on a client data set served by a provider; and the fetch rate of a result.

#include "data/IAppServer.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SProvider.h"
#include "data/SQuery.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <map>
#include <memory>

using namespace data;

namespace {

struct Fixture {
    // Loads 5000 accounts with codes 110500 to 115499, the range the lookups cycle through. One
    // transaction spans the inserts, because SQLite would otherwise commit each of them to disk
    // separately.
    explicit Fixture(const char* journal = "") {
        db.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + dir.filePath(QStringLiteral("b.db")),
                     QStringLiteral("OpenMode=CreateUTF8"), QStringLiteral("JournalMode=") + QLatin1String(journal)};
        db.ExecSQL(QStringLiteral("CREATE TABLE NM_NCMCO (COD_EMPR SMALLINT, COD_CONT SMALLINT, COD_CUEN VARCHAR(30), "
                                  "NOM_CUEN VARCHAR(60), PRIMARY KEY (COD_EMPR, COD_CONT, COD_CUEN))"));
        db.StartTransaction();
        for (int i = 0; i < 5000; ++i)
            db.ExecSQL(QStringLiteral("INSERT INTO NM_NCMCO VALUES (1, 1, :C, :N)"),
                       {rt::Variant(QStringLiteral("%1").arg(110500 + i)), rt::Variant(QStringLiteral("Cuenta número %1").arg(i))});
        db.Commit();
    }
    // Declared before db, so db is destroyed first and the folder is removed after the database
    // object is gone.
    QTemporaryDir dir;
    SDatabase db;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// A separate static with its own folder: journal mode WAL is stored in the database file, so
// sharing one file would change the mode for the rollback runs too.
Fixture& walFixture() {
    static Fixture f("WAL");
    return f;
}

// The three conditions cover the whole primary key, so a lookup is an index search that yields at
// most one row.
const QString kLookup = QStringLiteral(
    "SELECT COD_CUEN, NOM_CUEN FROM NM_NCMCO WHERE COD_EMPR = :P_COD_EMPR AND COD_CUEN = :P_COD_CUEN AND COD_CONT = :P_COD_CONT");

// state.range(0): 1 for a file in WAL mode, 0 for the default rollback journal.
void BM_QueryLookup(benchmark::State& state) {
    SQuery q;
    q.Connection = state.range(0) ? &walFixture().db : &fixture().db;
    q.SQL = QStringList{kLookup};
    int i = 0;
    for (auto _ : state) {
        q.Close();
        q.ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(1);
        // The remainder keeps the code inside the loaded range: i = 4999 asks for 115499 and i =
        // 5000 starts again at 110500.
        q.ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(QString::number(110500 + (i++ % 5000)));
        q.ParamByName(QStringLiteral("P_COD_CONT"))->AsSmallInt(1);
        q.Open();
        benchmark::DoNotOptimize(q.FieldByName(QStringLiteral("NOM_CUEN"))->AsString());
    }
}
BENCHMARK(BM_QueryLookup)->Arg(0)->Arg(1);

// The same lookup on the SQLite C API alone: the floor our layer adds to.
void BM_RawSqliteLookup(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture().dir.filePath(QStringLiteral("b.db")).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    // The numbers differ in order from the other raw statement: here ?2 is the account code and ?3
    // is COD_CONT, and the bindings below follow that.
    sqlite3_prepare_v3(db, "SELECT COD_CUEN, NOM_CUEN FROM NM_NCMCO WHERE COD_EMPR = ?1 AND COD_CUEN = ?2 AND COD_CONT = ?3",
                       -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    int i = 0;
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, 1);
        const QByteArray code = QByteArray::number(110500 + (i++ % 5000));
        // The code lives for one iteration only, so SQLITE_TRANSIENT has SQLite take its own copy
        // and the binding never depends on the buffer.
        sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, 1);
        // Stepping goes on until the statement reports no more rows. The conversion to QString is
        // included because the measured layer also delivers its text as QString.
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteLookup);

// An application server inside the process: one provider over one query with a fixed statement.
// The first argument of each call is ignored, so any provider name reaches the same query.
class Server : public IAppServer {
public:
    Server() {
        mQuery.Connection = &fixture().db;
        mQuery.SQL = QStringList{kLookup};
        mProvider.DataSet = &mQuery;
    }
    DataPacket AS_GetRecords(const QString&, const QString& commandText, const TParams& params) override {
        return mProvider.GetRecords(commandText, params);
    }
    int AS_Execute(const QString&, const QString& c, const TParams& p) override { return mProvider.Execute(c, p); }
    rt::Variant Call(const QString&, std::vector<rt::Variant>&) override { return {}; }

private:
    // The provider points to the query, so the query is declared first and destroyed last.
    SQuery mQuery;
    SProvider mProvider;
};

void BM_ClientDataSetLookup(benchmark::State& state) {
    // The factory is a process-wide setting. It is installed before the connection is used and
    // cleared at the end, so later benchmarks do not inherit this server.
    setAppServerFactory([](const SDCOMConnection&) { return std::make_unique<Server>(); });
    SDCOMConnection conn;
    SClientDataSet cds;
    cds.RemoteServer = &conn;
    cds.ProviderName = QStringLiteral("DtsPNmNcmco");
    // The names must equal the placeholders of kLookup: the statement sits in Server and the
    // client supplies only the values.
    cds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    cds.Params().CreateParam(ftString, QStringLiteral("P_COD_CUEN"));
    cds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_CONT"));
    // Both fields are declared by hand with the widths of the table's columns, 30 and 60.
    cds.AddField(QStringLiteral("COD_CUEN"), ftFixedChar, 30);
    cds.AddField(QStringLiteral("NOM_CUEN"), ftFixedChar, 60);
    int i = 0;
    for (auto _ : state) {
        cds.Close();
        cds.ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(1);
        cds.ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(QString::number(110500 + (i++ % 5000)));
        cds.ParamByName(QStringLiteral("P_COD_CONT"))->AsSmallInt(1);
        cds.Open();
        benchmark::DoNotOptimize(cds.FieldByName(QStringLiteral("NOM_CUEN"))->AsString());
    }
    setAppServerFactory(nullptr);
}
BENCHMARK(BM_ClientDataSetLookup);

void BM_FetchAndWalk(benchmark::State& state) {
    SQuery q;
    q.Connection = &fixture().db;
    q.SQL = QStringList{QStringLiteral("SELECT * FROM NM_NCMCO")};
    for (auto _ : state) {
        q.Close();
        q.Open();
        qint64 n = 0;
        // Each iteration reads 5000 records of four columns, 20,000 texts, and the summed lengths
        // keep that work from being optimized away.
        for (q.First(); !q.Eof(); q.Next())
            for (int f = 0; f < q.FieldCount(); ++f) n += q.Fields(f)->AsString().size();
        benchmark::DoNotOptimize(n);
    }
    // The 5000 repeats the fixture's row count; if one changes, the rate is wrong until the other
    // follows.
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_FetchAndWalk);

} // namespace

// Supplies a main that parses the library's flags and runs what the BENCHMARK lines registered
// during static initialization.
BENCHMARK_MAIN();
