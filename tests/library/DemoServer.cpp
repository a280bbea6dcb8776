/*
 * Gives tests a client connection to an application server that works on a demo database and
 * counts the requests made to each provider. The databases are built once per engine and shared by
 * the tests of the process, while demoSqliteCopy makes a separate file to change freely. A
 * DemoServerScope takes such parameters, records them under a new alias, points the session
 * globals at it, installs a factory that wraps the server in a counter, and then opens its
 * connection. Session globals and factory are process-wide, so keep one scope alive at a time.
 */
#include "DemoServer.h"

#include "appserver/DemoDatabase.h"
#include "testmain/TestSupport.h"

#include "appserver/Install.h"
#include "proce/SessionGlobals.h"
#include "runner/AppServerSession.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace qvtest {

namespace {

// The demo databases of this process, built on first use and dropped when the tests end.
class DemoEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        demos.clear();
    }
    // Keyed by the engine's address, so an equal copy of an Engine would get a second database. If
    // building throws, the slot stays null and the next call tries again.
    DemoDatabase& demo(const Engine& engine) {
        std::unique_ptr<DemoDatabase>& d = demos[&engine];
        if (!d) d = std::make_unique<DemoDatabase>(engine);
        return *d;
    }
    std::map<const Engine*, std::unique_ptr<DemoDatabase>> demos;
};

// GoogleTest takes ownership of the registered environment, so it is not deleted here.
DemoEnvironment& environment() {
    static DemoEnvironment* env = static_cast<DemoEnvironment*>(::testing::AddGlobalTestEnvironment(new DemoEnvironment));
    return *env;
}

// Counts the requests of one connection per provider, then hands them to the real server.
class CountingServer final : public data::IAppServer {
public:
    CountingServer(std::unique_ptr<data::IAppServer> server, std::shared_ptr<QMap<QString, int>> calls)
        : mServer(std::move(server)), mCalls(std::move(calls)) {}
    data::DataPacket AS_GetRecords(const QString& provider, const QString& commandText,
                                   const data::TParams& params) override {
        // Counted before forwarding, so a request that throws counts too; a provider's first
        // request takes its entry from 0 to 1.
        ++(*mCalls)[provider];
        return mServer->AS_GetRecords(provider, commandText, params);
    }
    // Forward-only reads go to the real server's own, not to a whole load made into one batch.
    std::unique_ptr<data::RecordStream> AS_OpenRecords(const QString& provider, const QString& commandText,
                                                       const data::TParams& params) override {
        // A stream counts once, when opened, however many batches are then read from it.
        ++(*mCalls)[provider];
        return mServer->AS_OpenRecords(provider, commandText, params);
    }
    int AS_Execute(const QString& provider, const QString& commandText, const data::TParams& params) override {
        ++(*mCalls)[provider];
        return mServer->AS_Execute(provider, commandText, params);
    }
    rt::Variant Call(const QString& method, std::vector<rt::Variant>& args) override { return mServer->Call(method, args); }
    void AS_BeginRead() override { mServer->AS_BeginRead(); }
    void AS_EndRead() noexcept override { mServer->AS_EndRead(); }

private:
    std::unique_ptr<data::IAppServer> mServer;
    std::shared_ptr<QMap<QString, int>> mCalls;
};

// The '=' is part of the match, so a longer key with the same start is not taken. For DriverID,
// "DriverID=SQLite" yields what follows position 9, "SQLite"; a missing key yields an empty
// string.
QString paramValue(const QStringList& params, const QString& name) {
    for (const QString& p : params)
        if (p.startsWith(name + QLatin1Char('='), Qt::CaseInsensitive)) return p.mid(name.size() + 1);
    return QString();
}

int gAliasCounter = 0;

} // namespace

// Names the shared database, so what one test changes in it is there for the next.
QStringList demoDatabaseParams(const Engine& engine) {
    const DemoDatabase& d = environment().demo(engine);
    return {QStringLiteral("DriverID=") + d.driverName(), QStringLiteral("Database=") + d.database()};
}

QStringList demoSqliteCopy(const QString& folder) {
    const QString copy = folder + QStringLiteral("/demo-copy.db");
    // QFile::copy does not overwrite, so a copy left by an earlier call has to go first.
    QFile::remove(copy);
    if (!QFile::copy(environment().demo(qvtest::engine("SQLite")).database(), copy))
        throw std::runtime_error("cannot copy the demo database");
    return {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + copy};
}

DemoServerScope::DemoServerScope(const QStringList& dbParams) {
    // Each scope gets an alias of its own in the current settings folder's Conexiones.ini.
    const QString alias = QStringLiteral("DEMO%1").arg(++gAliasCounter);
    QFile ini(rt::conexionesIniPath());
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error("cannot write " + ini.fileName().toStdString());
    // One arg() call with all three values replaces them in a single pass, so a "%1" inside a path
    // is left alone.
    ini.write(QStringLiteral("[%1]\nDriver=%2\nDatabase=%3\n")
                  .arg(alias, paramValue(dbParams, QStringLiteral("DriverID")), paramValue(dbParams, QStringLiteral("Database")))
                  .toUtf8());
    ini.close();
    gStAliasCnx = alias;
    gStProtocolo = QStringLiteral("local");
    gStParUsu = QStringLiteral("ADMIN");
    gStParPas.clear();
    // The factory holds the shared counts, not this scope, so a server it made can still count
    // safely whatever the scope's lifetime.
    auto counts = calls;
    data::setAppServerFactory([counts](const data::SDCOMConnection&) -> std::unique_ptr<data::IAppServer> {
        return std::make_unique<CountingServer>(appserver::connect(runner::currentSession()), counts);
    });
    connection.Name(QStringLiteral("DCOMCnction"));
    connection.ServerName = QStringLiteral("QuorvatDemo");
    connection.Open();
}

DemoServerScope::~DemoServerScope() {
    // Closed while the factory is still installed; the empty factory then keeps later connections
    // from using this scope's counts.
    connection.Close();
    data::setAppServerFactory({});
}

} // namespace qvtest
