// Whole-process benchmark of the client data set on a large result.
//   data_walk gen FILE ROWS   writes a movement-like table MOV of ROWS rows into FILE
//   data_walk walk FILE       opens SELECT * FROM MOV through a provider and a client data
//                             set, reads every field of every record as text, and prints
//                             the time taken and the peak memory of the process.

#include "data/IAppServer.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SProvider.h"
#include "data/SQuery.h"

#include "runtime/DateTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <cstring>

using namespace data;

namespace {

// The insert in generate() names no columns, so its 28 values must stay in the order of this list.
const char* const kCreate =
    "CREATE TABLE MOV (COD_EMPR SMALLINT, COD_EMPL DOUBLE PRECISION, NRO_CONT VARCHAR(12), COD_CONT SMALLINT, "
    "CAM_RELA VARCHAR(20), COD_CONC SMALLINT, TIP_CONT VARCHAR(1), VAL_TRAN DOUBLE PRECISION, NAT_TRAN VARCHAR(1), "
    "CUE_PART VARCHAR(30), COD_CUEN VARCHAR(30), CUE_CONT VARCHAR(30), OBS_ERVA VARCHAR(250), "
    "SUB_CUE1 VARCHAR(20), SUB_CUE2 VARCHAR(20), SUB_CUE3 VARCHAR(20), SUB_CUE4 VARCHAR(20), SUB_CUE5 VARCHAR(20), "
    "SUB_CTR1 VARCHAR(20), SUB_CTR2 VARCHAR(20), NRO_DOCU VARCHAR(20), FEC_DOCU DATETIME, EST_MOVI VARCHAR(1), "
    "CCO_RELA VARCHAR(100), COD_TREL VARCHAR(30), FEC_PROC DATETIME, CAS_CONT INTEGER, ACT_USUA VARCHAR(8))";

int generate(const QString& file, int rows) {
    // CREATE TABLE would fail on a file that already holds MOV, so generation starts from a new
    // one.
    QFile::remove(file);
    SDatabase db;
    db.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + file, QStringLiteral("OpenMode=CreateUTF8")};
    db.ExecSQL(QString::fromLatin1(kCreate));
    SQuery ins;
    ins.Connection = &db;
    // Seven columns or more get constants or empty text; :S1 appears twice and feeds both SUB_CUE1
    // and SUB_CTR1.
    ins.SQL = QStringList{QStringLiteral(
        "INSERT INTO MOV VALUES (:E, :EMPL, :NC, :CC, :CR, :CO, 'D', :VAL, 'C', :CP, :CU, :CT, :OBS, "
        ":S1, '', '', '', '', :S1, '', :DOC, :FD, 'A', :CCO, :TER, :FP, :CAS, 'ADMIN')")};
    const rt::TDateTime day = rt::EncodeDate(2024, 3, 15);
    // One transaction around all rows spares SQLite a commit to disk for each insert.
    db.StartTransaction();
    // Each value comes from i by a remainder with its own period, so texts repeat as in real data
    // and a second run writes the same table. Only :DOC and :CAS differ in every row.
    for (int i = 0; i < rows; ++i) {
        ins.ParamByName(QStringLiteral("E"))->AsSmallInt(1 + i % 3);
        ins.ParamByName(QStringLiteral("EMPL"))->AsFloat(10000000.0 + i % 5000);
        // Padded to six digits: i = 42 gives C000042, and i = 7000 starts again at C000000.
        ins.ParamByName(QStringLiteral("NC"))->AsString(QStringLiteral("C%1").arg(i % 7000, 6, 10, QLatin1Char('0')));
        ins.ParamByName(QStringLiteral("CC"))->AsSmallInt(i % 40);
        ins.ParamByName(QStringLiteral("CR"))->AsString(QStringLiteral("REL%1").arg(i % 13));
        ins.ParamByName(QStringLiteral("CO"))->AsSmallInt(i % 900);
        // Row 42 gets 42 * 1.25 + 0.01 = 52.51; the largest value is 124998.76, at i = 99999.
        ins.ParamByName(QStringLiteral("VAL"))->AsFloat((i % 100000) * 1.25 + 0.01);
        ins.ParamByName(QStringLiteral("CP"))->AsString(QStringLiteral("5105%1").arg(i % 97));
        ins.ParamByName(QStringLiteral("CU"))->AsString(QStringLiteral("2505%1").arg(i % 89));
        ins.ParamByName(QStringLiteral("CT"))->AsString(QStringLiteral("1110%1").arg(i % 83));
        ins.ParamByName(QStringLiteral("OBS"))->AsString(QStringLiteral("Nómina quincena %1 empleado %2").arg(i % 24).arg(i % 5000));
        ins.ParamByName(QStringLiteral("S1"))->AsString(QStringLiteral("%1").arg(i % 50));
        ins.ParamByName(QStringLiteral("DOC"))->AsString(QStringLiteral("DOC-%1").arg(i));
        ins.ParamByName(QStringLiteral("FD"))->AsDateTime(day - i % 30);
        ins.ParamByName(QStringLiteral("CCO"))->AsString(QStringLiteral("Centro de costo %1").arg(i % 61));
        ins.ParamByName(QStringLiteral("TER"))->AsString(QStringLiteral("%1").arg(800000000 + i % 1000));
        ins.ParamByName(QStringLiteral("FP"))->AsDateTime(day);
        ins.ParamByName(QStringLiteral("CAS"))->AsInteger(i);
        ins.ExecSQL();
    }
    db.Commit();
    return 0;
}

// Serves any provider name from one provider and one query. The query gets no statement here, so
// the text has to come with each request. The database is only borrowed and must outlive the
// server.
class OneProviderServer : public IAppServer {
public:
    explicit OneProviderServer(SDatabase* db) {
        mQuery.Connection = db;
        mProvider.DataSet = &mQuery;
    }
    DataPacket AS_GetRecords(const QString&, const QString& commandText, const TParams& params) override {
        return mProvider.GetRecords(commandText, params);
    }
    int AS_Execute(const QString&, const QString& commandText, const TParams& params) override {
        return mProvider.Execute(commandText, params);
    }
    rt::Variant Call(const QString&, std::vector<rt::Variant>&) override { return {}; }

private:
    // Declared before the provider that points to it, so it is destroyed after it.
    SQuery mQuery;
    SProvider mProvider;
};

// Peak resident memory in kilobytes, read from the process status that Linux publishes. Returns -1
// when the file cannot be opened or has no such line.
long peakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int walk(const QString& file) {
    // Declared ahead of the connection and the data set, so it is destroyed after both; the server
    // made by the factory works on this object.
    SDatabase db;
    db.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + file};
    setAppServerFactory([&db](const SDCOMConnection&) { return std::make_unique<OneProviderServer>(&db); });
    SDCOMConnection conn;
    SClientDataSet cds;
    cds.RemoteServer = &conn;
    // The server above ignores this name; what selects the data is the command text set next.
    cds.ProviderName = QStringLiteral("DtsPMov");
    cds.CommandText = QStringLiteral("SELECT * FROM MOV");

    // The connection is not opened explicitly, so any work Open does to reach the server counts in
    // open_ms.
    QElapsedTimer t;
    t.start();
    cds.Open();
    const qint64 opened = t.elapsed();
    qint64 chars = 0, records = 0;
    // Taken after Open because no fields are declared here: they come with the result.
    const int n = cds.FieldCount();
    for (cds.First(); !cds.Eof(); cds.Next()) {
        // Adding the lengths makes the program use every text, and the printed total lets two runs
        // on one file be compared for equal data.
        for (int i = 0; i < n; ++i) chars += cds.Fields(i)->AsString().size();
        ++records;
    }
    const qint64 total = t.elapsed();
    // The walk time is the total less the opening. A failed memory reading of -1 prints as -0.0.
    std::printf("records %lld fields %d chars %lld open_ms %lld walk_ms %lld total_ms %lld peak_rss_mb %.1f\n",
                records, n, chars, opened, total - opened, total, peakKb() / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The argument count must match exactly, otherwise the usage text and exit code 2 follow. A
    // ROWS that is not a number becomes 0 and leaves an empty table.
    if (argc == 4 && std::strcmp(argv[1], "gen") == 0) return generate(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "walk") == 0) return walk(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: data_walk gen FILE ROWS | data_walk walk FILE\n");
    return 2;
}
