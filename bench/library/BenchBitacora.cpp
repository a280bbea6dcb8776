// library_bitacora SQLite|PG SCHEMA WORKDIR: figures of the database error log and of the
// record numbering on a fresh database of the payroll schema (an SQLite file in WORKDIR,
// or a new database in the cluster of QUORVAT_TEST_PG). library_bitacora --draw DRIVER
// DATABASE N is the worker of the eight-process figure: it prints the N numbers it drew.
#include "library/UGnLibre.h"

#include "data/SDatabase.h"
#include "data/SQuery.h"
#include "runtime/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const rt::Variant kTabla = rt::Variant::Array(
    {rt::Variant(int32_t(1)), rt::Variant(QStringLiteral("GN_DLOGF")), rt::Variant(QStringLiteral("RMT_FLAG"))});

// The worker's half of the eight-process figure. It writes one number per line and nothing else to
// standard output, because medir splits that output on line feeds and counts the pieces.
int dibujar(const QString& driver, const QString& database, int n) {
    TDtmGnLibre lib(nullptr);
    lib.DBGnLibre->SetParamValue(QStringLiteral("DriverID"), driver);
    lib.DBGnLibre->SetParamValue(QStringLiteral("Database"), database);
    // Eight workers write to the same database at once, so each one is given a long wait for a
    // busy database instead of failing at the first collision.
    lib.DBGnLibre->SetParamValue(QStringLiteral("BusyTimeout"), QStringLiteral("60000"));
    for (int i = 0; i < n; ++i) std::printf("%d\n", lib.GenerarRMT(kTabla));
    return 0;
}

// The elapsed time is in nanoseconds, hence the 1e9: 2000 calls in 500000000 ns give 4000 per
// second. The floor of 1 ns keeps a zero reading from dividing by zero.
double porSegundo(int n, const QElapsedTimer& t) { return n * 1e9 / double(std::max<qint64>(t.nsecsElapsed(), 1)); }

// Takes the four figures one after another on the same database and prints them together at the
// end, since the cached line is also shown as a ratio to the direct one.
void medir(const QString& driver, const QString& database, data::SDatabase& db) {
    TDtmGnLibre lib(nullptr);
    lib.DBGnLibre->SetParamValue(QStringLiteral("DriverID"), driver);
    lib.DBGnLibre->SetParamValue(QStringLiteral("Database"), database);
    const QString mensaje = QStringLiteral("Error de prueba en el movimiento del empleado 1234567: cuenta sin definir");

    // Each rate is divided by its own count, so the cached run can take ten times as many messages
    // and still compare with the direct one.
    constexpr int kDirectos = 2000, kCache = 20000;
    lib.InicLog(QStringLiteral("QNmPlimo"), 1, 1, &db, QStringLiteral("ADMIN"), 0, QString(), 0);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kDirectos; ++i) lib.GrabarLog(rt::Variant(int32_t(i)), mensaje);
    const double directo = porSegundo(kDirectos, t);

    lib.InicLogCache(QStringLiteral("QNmPlimo"), 1, 2, &db, QStringLiteral("ADMIN"), 0, QString(), 0);
    t.restart();
    for (int i = 0; i < kCache; ++i) lib.GrabarLog(rt::Variant(int32_t(i)), mensaje);
    // This call stays inside the timed stretch: without it the cached figure would leave out the
    // cost of applying the messages held back.
    lib.AplicarLogCache();
    const double cache = porSegundo(kCache, t);

    constexpr int kNumeros = 2000;
    t.restart();
    for (int i = 0; i < kNumeros; ++i) lib.GenerarRMT(kTabla);
    const double numeros = porSegundo(kNumeros, t);

    // The single-process draws above left their rows here; the workers start from an empty table.
    db.ExecSQL(QStringLiteral("DELETE FROM GN_CORMT"));
    constexpr int kProcesos = 8, kCada = 500;
    // The clock starts before the workers do, so the parallel figure includes their start-up and
    // their connections.
    t.restart();
    std::vector<std::unique_ptr<QProcess>> hijos;
    for (int i = 0; i < kProcesos; ++i) {
        hijos.push_back(std::make_unique<QProcess>());
        // The same executable is run again in its --draw mode. All the workers are started before
        // the first wait, so their draws overlap.
        hijos.back()->start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--draw"), driver, database, QString::number(kCada)});
    }
    QSet<int> vistos;
    int total = 0;
    for (auto& p : hijos) {
        p->waitForFinished(-1);
        if (p->exitCode() != 0) std::fprintf(stderr, "worker failed: %s\n", p->readAllStandardError().constData());
        for (const QByteArray& l : p->readAllStandardOutput().split('\n'))
            if (!l.isEmpty()) {
                // The set drops repeats while total counts every line, so a number drawn twice
                // leaves the set smaller than total.
                vistos.insert(l.toInt());
                ++total;
            }
    }
    const double paralelo = porSegundo(total, t);

    std::printf("%-6s direct log      %10.0f messages/s\n", qPrintable(driver), directo);
    std::printf("%-6s cached log      %10.0f messages/s  (%.1fx direct)\n", qPrintable(driver), cache, cache / directo);
    std::printf("%-6s GenerarRMT x1   %10.0f draws/s\n", qPrintable(driver), numeros);
    // The good verdict needs both no repeat and the full 8 x 500 = 4000 numbers, so a worker that
    // falls short also prevents it.
    std::printf("%-6s GenerarRMT x8   %10.0f draws/s  (%d drawn, %d distinct, %s)\n", qPrintable(driver), paralelo, total,
                int(vistos.size()), vistos.size() == total && total == kProcesos * kCada ? "no duplicate" : "DUPLICATES");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as an argument, so the worker form has five and the normal one four.
    // Exit codes are 2 for wrong usage, 1 for an exception caught below and 0 otherwise.
    if (args.size() == 5 && args[1] == QLatin1String("--draw")) return dibujar(args[2], args[3], args[4].toInt());
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: library_bitacora SQLite|PG SCHEMA WORKDIR\n");
        return 2;
    }
    const QString driver = args[1];
    const bool pg = driver == QLatin1String("PG");
    const QString admin = QString::fromLocal8Bit(qgetenv("QUORVAT_TEST_PG"));
    // The process id keeps the databases of simultaneous runs on one cluster apart.
    const QString nombrePg = QStringLiteral("bench_bitacora_%1").arg(getpid());
    QDir().mkpath(args[3]);
    int estado = 0;
    try {
        QString database = args[3] + QStringLiteral("/bitacora.db");
        // An earlier run's file would already hold the tables the schema script creates.
        QFile::remove(database);
        if (pg) {
            data::SDatabase servidor;
            servidor.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + admin};
            servidor.ExecSQL(QStringLiteral("CREATE DATABASE ") + nombrePg);
            database = admin + QStringLiteral(" dbname=") + nombrePg;
        }
        data::SDatabase db;
        db.Params = {QStringLiteral("DriverID=") + driver, QStringLiteral("Database=") + database,
                     QStringLiteral("OpenMode=CreateUTF8")};
        QFile esquema(args[2]);
        if (!esquema.open(QIODevice::ReadOnly)) throw rt::Exception(QStringLiteral("cannot read ") + args[2]);
        db.ExecSQL(QString::fromUtf8(esquema.readAll()));
        // The same program code that medir passes to InicLog and InicLogCache.
        db.ExecSQL(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('QNmPlimo')"));
        medir(driver, database, db);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "library_bitacora: %s\n", e.what());
        estado = 1;
    }
    // Reached after success and after a caught failure alike, once db has gone out of scope. IF
    // EXISTS covers a run that failed before creating the database, and FORCE ends sessions still
    // connected to it.
    if (pg) {
        data::SDatabase servidor;
        servidor.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + admin};
        servidor.ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nombrePg));
    }
    return estado;
}
