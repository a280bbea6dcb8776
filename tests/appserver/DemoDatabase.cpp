/*
 * Builds a demo database for a test and hands out ways to reach it. The constructor has the engine
 * create the database, then runs the create-demo script on it as a child process; a failed script
 * throws with its output in the message. Later calls use the finished database.
 */
#include "DemoDatabase.h"

#include "testmain/TestSupport.h"

#include <QProcess>
#include <stdexcept>

namespace qvtest {

namespace {

QString createDemo() { return QStringLiteral(QV_SOURCE_DIR "/db/create-demo"); }

} // namespace

// Returns -1 when the program cannot start, crashes or runs past 120000 ms (two minutes); in the
// first and last cases output keeps its old value.
int runProgram(const QString& program, const QStringList& args, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Reaps the killed child before QProcess is destroyed.
        p.waitForFinished();
        return -1;
    }
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::unique_ptr<data::SDatabase> pgAdmin() {
    auto db = std::make_unique<data::SDatabase>();
    db->Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + pgConnInfo()};
    return db;
}

DemoDatabase::DemoDatabase(const Engine& engine, const QString& createOptions) : mEngine(engine) {
    if (!mDir.isValid()) throw std::runtime_error("no temporary folder");
    mDb = engine.create(mDir.path(), QStringLiteral("demo"), createOptions);
    QString out;
    if (runProgram(createDemo(), {engine.toolOption, mDb->database(), QStringLiteral("--casos")}, &out) != 0)
        throw std::runtime_error("create-demo " + engine.toolOption.toStdString() + " failed: " + out.toStdString());
}

void DemoDatabase::toSqlAscii() const {
    // Changes only the encoding recorded in the catalog; stored text is not converted.
    pgAdmin()->ExecSQL(
        QStringLiteral("UPDATE pg_database SET encoding = pg_char_to_encoding('SQL_ASCII') WHERE datname = '%1'").arg(pgName()));
}

QByteArray DemoDatabase::conexiones(const QString& alias, const QByteArray& extra) const {
    // Extra lands inside the alias's section, so it must be whole key=value lines.
    return "[" + alias.toUtf8() + "]\nDriver=" + driverName().toUtf8() + "\nDatabase=" + database().toUtf8() + "\n" + extra;
}

std::unique_ptr<data::SDatabase> DemoDatabase::open() const {
    auto db = std::make_unique<data::SDatabase>();
    db->Params = {QStringLiteral("DriverID=") + driverName(), QStringLiteral("Database=") + database()};
    db->Open();
    return db;
}

} // namespace qvtest
