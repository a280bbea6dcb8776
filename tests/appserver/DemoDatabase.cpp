#include "DemoDatabase.h"

#include "testmain/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <stdexcept>

namespace qvtest {

namespace {

std::atomic<int> gCounter{0};

QString createDemo() { return QStringLiteral(QV_SOURCE_DIR "/db/create-demo"); }

} // namespace

std::string demoDriverName(DemoDriver d) { return d == DemoDriver::PG ? "PG" : "SQLite"; }

int runProgram(const QString& program, const QStringList& args, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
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

DemoDatabase::DemoDatabase(DemoDriver driver, const QString& pgCreate) : mDriver(driver) {
    if (!mDir.isValid()) throw std::runtime_error("no temporary folder");
    QString out;
    if (driver == DemoDriver::SQLite) {
        mDatabase = mDir.filePath(QStringLiteral("demo.db"));
        if (runProgram(createDemo(), {QStringLiteral("--sqlite"), mDatabase, QStringLiteral("--casos")}, &out) != 0)
            throw std::runtime_error("create-demo --sqlite failed: " + out.toStdString());
        return;
    }
    mPgName = QStringLiteral("qv_demo_%1_%2").arg(QCoreApplication::applicationPid()).arg(++gCounter);
    {
        auto admin = pgAdmin();
        admin->ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(mPgName));
        admin->ExecSQL(QStringLiteral("CREATE DATABASE %1 %2").arg(mPgName, pgCreate));
    }
    // A later keyword of a connection string wins over an earlier one.
    mDatabase = pgConnInfo() + QStringLiteral(" dbname=") + mPgName;
    if (runProgram(createDemo(), {QStringLiteral("--pg"), mDatabase, QStringLiteral("--casos")}, &out) != 0) {
        pgAdmin()->ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(mPgName));
        throw std::runtime_error("create-demo --pg failed: " + out.toStdString());
    }
}

void DemoDatabase::toSqlAscii() const {
    pgAdmin()->ExecSQL(
        QStringLiteral("UPDATE pg_database SET encoding = pg_char_to_encoding('SQL_ASCII') WHERE datname = '%1'").arg(mPgName));
}

DemoDatabase::~DemoDatabase() {
    if (mPgName.isEmpty()) return;
    try {
        pgAdmin()->ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(mPgName));
    } catch (...) {
        // The cluster goes away with the test run anyway.
    }
}

QByteArray DemoDatabase::conexiones(const QString& alias, const QByteArray& extra) const {
    return "[" + alias.toUtf8() + "]\nDriver=" + driverName().toUtf8() + "\nDatabase=" + mDatabase.toUtf8() + "\n" + extra;
}

std::unique_ptr<data::SDatabase> DemoDatabase::open() const {
    auto db = std::make_unique<data::SDatabase>();
    db->Params = {QStringLiteral("DriverID=") + driverName(), QStringLiteral("Database=") + mDatabase};
    db->Open();
    return db;
}

} // namespace qvtest
