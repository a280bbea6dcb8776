// Whole-process timing of the movement query through the application server.
//   data_movements gen (--sqlite FILE | --pg CONNINFO) ROWS
//       writes the schema and ROWS movements (Movements.h)
//   data_movements walk (--sqlite FILE | --pg CONNINFO)
//       opens CdsNmDncmo (the interface's 30-field declaration) on the movements of
//       31 October 2020 through provider "DtsPNmDncmo", reads every data field of every
//       record as text, and prints the times and the peak memory of the process.
//   data_movements load (--sqlite FILE | --pg CONNINFO)
//       loads the company's movements of that date whole, as the window does for its grid
//       (KeepFaults), and prints the time and the peak memory; nothing more.
//   data_movements lookup (--sqlite FILE | --pg CONNINFO) COUNT
//       COUNT account lookups as the interface makes them (close, three parameters, open
//       through "DtsPNmNcmco"), and the time per lookup.
//   The alias gets the extra Conexiones.ini lines of QV_BENCH_EXTRA ("JournalMode=WAL").

#include "Movements.h"

#include "appserver/ClientDeclarations.h"
#include "proce/SessionGlobals.h"
#include "runner/AppServerSession.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

double peakMb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

// The session and an alias BENCH for the database, in a settings folder of its own.
bool session(QTemporaryDir& settings, bool pg, const QString& database) {
    QFile ini(settings.filePath(QStringLiteral("Conexiones.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return false;
    ini.write("[BENCH]\nDriver=" + QByteArray(pg ? "PG" : "SQLite") + "\nDatabase=" + database.toUtf8() + "\n" +
              qgetenv("QV_BENCH_EXTRA").replace("\\n", "\n") + "\n");
    ini.close();
    qputenv("QUORVAT_DIR", settings.path().toLocal8Bit());
    gStAliasCnx = QStringLiteral("BENCH");
    gStProtocolo = QStringLiteral("local");
    gStParPas = QString::fromLocal8Bit(qgetenv("QUORVAT_CLAVE"));
    runner::installAppServer();
    return true;
}

int lookup(bool pg, const QString& database, long count) {
    QTemporaryDir settings;
    if (!session(settings, pg, database)) return 1;
    data::SDCOMConnection conn;
    conn.Open();
    data::SClientDataSet cds;
    qvtest::declareCdsNmNcmco(cds, &conn);
    std::vector<QString> codes;
    for (int i = 0; i < bench::kAccounts; ++i) codes.push_back(bench::accountCode(i));
    QElapsedTimer t;
    t.start();
    long found = 0;
    for (long i = 0; i < count; ++i) {
        cds.Close();
        cds.ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(1);
        cds.ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(codes[size_t(i) % codes.size()]);
        cds.ParamByName(QStringLiteral("P_COD_CONT"))->AsSmallInt(1);
        cds.Open();
        found += cds.RecordCount();
    }
    const qint64 ns = t.nsecsElapsed();
    std::printf("%s lookups %ld found %ld us_per_lookup %.2f\n", pg ? "pg" : "sqlite", count, found,
                double(ns) / 1000.0 / double(count));
    return found == count ? 0 : 1;
}

int load(bool pg, const QString& database) {
    QTemporaryDir settings;
    if (!session(settings, pg, database)) return 1;
    QElapsedTimer t;
    t.start();
    data::SDCOMConnection conn;
    conn.Open();
    data::SClientDataSet cds;
    qvtest::declareCdsNmDncmo(cds, &conn);
    // As the window opens it: the session's company only, and a stored value a column
    // cannot hold a fault of its movement rather than a failure of the load.
    const QString sql = cds.CommandText + QStringLiteral("\nAND D.COD_EMPR = :PSM_COD_EMPR");
    cds.CommandText = sql;
    cds.SQL = QStringList{sql};
    cds.Params().CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"));
    cds.ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(1);
    cds.KeepFaults = true;
    cds.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(rt::EncodeDate(bench::kYear, bench::kMonth, bench::kDay));
    cds.Open();
    std::printf("%s records %d load_ms %lld peak_rss_mb %.0f\n", pg ? "pg" : "sqlite", cds.RecordCount(),
                static_cast<long long>(t.elapsed()), peakMb());
    return cds.RecordCount() > 0 ? 0 : 1;
}

int walk(bool pg, const QString& database) {
    QTemporaryDir settings;
    if (!session(settings, pg, database)) return 1;

    QElapsedTimer t;
    t.start();
    data::SDCOMConnection conn;
    conn.Open();
    const qint64 connected = t.elapsed();
    data::SClientDataSet cds;
    qvtest::declareCdsNmDncmo(cds, &conn);
    cds.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(rt::EncodeDate(bench::kYear, bench::kMonth, bench::kDay));
    cds.Open();
    const qint64 opened = t.elapsed();
    std::vector<data::TField*> fields;
    for (int i = 0; i < cds.FieldCount(); ++i)
        if (!cds.Fields(i)->IsCalculated()) fields.push_back(cds.Fields(i));
    qint64 chars = 0, records = 0;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        for (const data::TField* f : fields) chars += f->AsString().size();
        ++records;
    }
    const qint64 total = t.elapsed();
    std::printf("%s records %lld fields %zu chars %lld connect_ms %lld open_ms %lld walk_ms %lld total_ms %lld peak_rss_mb %.0f\n",
                pg ? "pg" : "sqlite", records, fields.size(), chars, connected, opened - connected, total - opened, total,
                peakMb());
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: data_movements gen (--sqlite FILE | --pg CONNINFO) ROWS\n"
                         "       data_movements load (--sqlite FILE | --pg CONNINFO)\n"
                         "       data_movements walk (--sqlite FILE | --pg CONNINFO)\n"
                         "       data_movements lookup (--sqlite FILE | --pg CONNINFO) COUNT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return usage();
    const bool pg = std::strcmp(argv[2], "--pg") == 0;
    if (!pg && std::strcmp(argv[2], "--sqlite") != 0) return usage();
    const QString target = QString::fromLocal8Bit(argv[3]);
    try {
        if (std::strcmp(argv[1], "gen") == 0 && argc == 5) {
            bench::generateMovements(pg, target, std::atol(argv[4]));
            return 0;
        }
        if (std::strcmp(argv[1], "walk") == 0 && argc == 4) return walk(pg, target);
        if (std::strcmp(argv[1], "load") == 0 && argc == 4) return load(pg, target);
        if (std::strcmp(argv[1], "lookup") == 0 && argc == 5) return lookup(pg, target, std::atol(argv[4]));
    } catch (const rt::Exception& e) {
        std::fprintf(stderr, "data_movements: %s\n", e.what());
        return 1;
    }
    return usage();
}
