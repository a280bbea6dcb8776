// kit-consumer DRIVER SCHEMA WORKDIR: builds a database of the payroll schema (an SQLite
// file in WORKDIR, or a new database in the cluster of QUORVAT_TEST_PG), then starts an
// error log, writes messages directly and cached, draws record numbers, writes a flag and
// chooses output file names, checking every row and file. Exit status 0 when all is right.
#include "library/UGnLibre.h"

#include "data/SDatabase.h"
#include "data/SQuery.h"
#include "proce/SessionGlobals.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

// Counts failed checks plus an exception that ends the run early; main turns any value above zero
// into exit status 1.
int gFallos = 0;

// Reports a failed check and lets the run go on, so one run can show several failures. The text in
// `que` is built even when the check passes.
void comprobar(bool ok, const QString& que) {
    if (!ok) {
        ++gFallos;
        std::fprintf(stderr, "FAILED: %s\n", qPrintable(que));
    }
}

// Returns the first field of each row as text, in the order the query gives them. A caller that
// compares several rows therefore needs an ORDER BY.
QStringList columna(data::SDatabase& db, const QString& sql) {
    data::SQuery q;
    q.Connection = &db;
    q.SQL = {sql};
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.Fields(0)->AsString();
    return out;
}

// An unreadable file gives "<missing>", so a comparison can tell it from an empty file and the
// check fails instead of throwing.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the content of an existing file. A failure throws, which ends the run through main's
// handler, because the later checks build on these files.
void escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("cannot write a file");
}

// The steps build on each other: the log rows are read after both modes have written, and the
// flag's number follows from the two draws before it.
void usarKit(data::SDatabase& db, const QString& trabajo) {
    const rt::TDateTime fecha = rt::EncodeDate(2020, 10, 31);
    TDtmGnLibre lib(nullptr);

    // Error log, direct mode: one row for two messages of one key.
    lib.InicLog(QStringLiteral("qkitdemo"), 3, 500, &db, QStringLiteral("KIT"), fecha, QString(), 0);
    // The log was started with "qkitdemo", while main inserted "QKitDemo"; getting the second
    // spelling back shows that the name came from the table.
    comprobar(lib.gStCodProg == QLatin1String("QKitDemo"), QStringLiteral("program looked up: ") + lib.gStCodProg);
    // The expected row shows the format: number 5 becomes "<b>5:</b>  uno" with the "[ODBC]"
    // prefix gone, and the second message joins the same row after a line break.
    lib.GrabarLog(rt::Variant(int32_t(5)), QStringLiteral("[ODBC]uno"));
    lib.GrabarLogQ2(QStringLiteral("dos"));
    // Cached mode: one row per message, sent on request.
    lib.InicLogCache(QStringLiteral("QKitDemo"), 3, 500, &db, QStringLiteral("KIT"), fecha, QString(), 1);
    // Unlike the two direct messages, these three stay separate, so the table ends with four rows:
    // one direct and three cached.
    for (int i = 1; i <= 3; ++i) lib.GrabarLogQ2(QStringLiteral("cache %1").arg(i));
    comprobar(lib.PendientesLogCache() == 3, QStringLiteral("three rows pending"));
    lib.AplicarLogCache();
    const QStringList log = columna(db, QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = 3 ORDER BY RMT_ERRO"));
    comprobar(log == QStringList({QStringLiteral("<b>5:</b>  uno\r\ndos"), QStringLiteral("cache 1"),
                                  QStringLiteral("cache 2"), QStringLiteral("cache 3")}),
              QStringLiteral("log rows: ") + log.join(QLatin1Char('|')));

    // Numbering, then a flag numbered after it, on the module's connection (the alias).
    const rt::Variant datos = rt::Variant::Array(
        {rt::Variant(int32_t(3)), rt::Variant(QStringLiteral("GN_DLOGF")), rt::Variant(QStringLiteral("RMT_FLAG"))});
    // The && fixes the order of the draws: the first must give 1 and the second 2. If the first is
    // wrong, the second is not drawn, and the flag's number checked below shifts too.
    comprobar(lib.GenerarRMT(datos) == 1 && lib.GenerarRMT(datos) == 2, QStringLiteral("numbers 1 and 2"));
    const QString banderas = trabajo + QStringLiteral("/banderas/Nomina.txt");
    lib.InicBanderas(banderas, &db, QStringLiteral("KIT"), fecha);
    lib.GenerarBandera(QStringLiteral("bandera del kit"));
    lib.CerrarBanderas(0, 0);
    comprobar(leer(banderas) == "bandera del kit\r\n", QStringLiteral("flags file"));
    // Joins number and text into one column because columna reads just the first field. The number
    // is 3 because GN_DLOGF.RMT_FLAG of company 3 has already given out 1 and 2.
    const QStringList flags = columna(
        db, QStringLiteral("SELECT CAST(RMT_FLAG AS TEXT) || ':' || TXT_FLAG FROM GN_DLOGF WHERE COD_EMPR = 3"));
    comprobar(flags == QStringList{QStringLiteral("3:bandera del kit")}, QStringLiteral("flag rows: ") + flags.join(QLatin1Char('|')));

    // File naming.
    const QString salida = trabajo + QStringLiteral("/salida");
    QDir().mkpath(salida);
    const QString primero = lib.GenerarSecuenciaArchivo(salida + QStringLiteral("/Planilla.txt"), false);
    comprobar(primero == salida + QStringLiteral("/Planilla_001.txt"), QStringLiteral("first name: ") + primero);
    // Creating this file is what makes the next call move on from _001 to _002; asking for a name
    // twice without it would not test the sequence.
    escribir(primero, "x");
    comprobar(lib.GenerarSecuenciaArchivo(salida + QStringLiteral("/Planilla.txt"), false) ==
                  salida + QStringLiteral("/Planilla_002.txt"),
              QStringLiteral("second name"));
    comprobar(!lib.ArchivoenUso(primero), QStringLiteral("closed file not in use"));
    QString azar;
    lib.GenerarSecuenciaArchivo(salida + QStringLiteral("/Log"), QStringLiteral("txt"), azar);
    // The name is random, so only its shape is checked: "/Log0" is 5 characters and ".txt" is 4,
    // which leaves 2 characters in between to reach the 11 added to the folder's length.
    comprobar(azar.startsWith(salida + QStringLiteral("/Log0")) && azar.endsWith(QStringLiteral(".txt")) &&
                  azar.size() == salida.size() + 11,
              QStringLiteral("random name: ") + azar);
}

} // namespace

// Exit status 2 means wrong usage, 1 a failed check or an exception, and 0 success.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: kit-consumer SQLite|PG SCHEMA WORKDIR\n");
        return 2;
    }
    const QString driver = QString::fromLocal8Bit(argv[1]);
    const QString trabajo = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(trabajo);
    const bool pg = driver == QLatin1String("PG");
    const QString admin = QString::fromLocal8Bit(qgetenv("QUORVAT_TEST_PG"));
    // The process id keeps runs that share a cluster at the same time from colliding on one
    // database name.
    const QString nombrePg = QStringLiteral("kit_%1").arg(getpid());
    try {
        QString database = trabajo + QStringLiteral("/kit.db");
        if (pg) {
            data::SDatabase servidor;
            servidor.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + admin};
            servidor.ExecSQL(QStringLiteral("CREATE DATABASE ") + nombrePg);
            // The database name is appended as one more setting, so QUORVAT_TEST_PG has to hold a
            // list of key=value settings.
            database = admin + QStringLiteral(" dbname=") + nombrePg;
        }
        {
            // The inner block destroys this connection before the database is dropped below, also
            // when an exception leaves it.
            data::SDatabase db;
            db.Params = {QStringLiteral("DriverID=") + driver, QStringLiteral("Database=") + database,
                         QStringLiteral("OpenMode=CreateUTF8")};
            QFile esquema(QString::fromLocal8Bit(argv[2]));
            if (!esquema.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the schema");
            db.ExecSQL(QString::fromUtf8(esquema.readAll()));
            // This row has to exist before usarKit starts the log, which looks the program up by
            // name.
            db.ExecSQL(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('QKitDemo')"));
            // The module's own connection reaches the database through the session's alias.
            escribir(QDir(QString::fromLocal8Bit(qgetenv("QUORVAT_DIR"))).filePath(QStringLiteral("Conexiones.ini")),
                     ("[KIT]\nDriver=" + driver + "\nDatabase=" + database + "\n").toUtf8());
            // Must match the section name just written to Conexiones.ini, and be set before
            // usarKit creates the module that connects through it.
            gStAliasCnx = QStringLiteral("KIT");
            usarKit(db, trabajo);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FAILED: %s\n", e.what());
        ++gFallos;
    }
    // Runs after success and failure alike, so a failed run leaves no database behind. An error
    // here is printed but does not change the exit status.
    if (pg) {
        try {
            data::SDatabase servidor;
            servidor.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + admin};
            // IF EXISTS covers a run that failed before creating the database, and FORCE ends
            // sessions still connected to it, which would otherwise block the drop.
            servidor.ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nombrePg));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot drop %s: %s\n", qPrintable(nombrePg), e.what());
        }
    }
    std::printf("kit-consumer %s: %s\n", argv[1], gFallos ? "FAILED" : "ok");
    // The count itself is not returned: the system keeps just the low 8 bits of an exit status, so
    // 256 failures would read as 0.
    return gFallos ? 1 : 0;
}
