// Reaching the database: alias resolution, databases that are not there, a locked SQLite
// file, a PostgreSQL server that is down or goes away, and one session per alias.

#include "appserver/DemoDatabase.h"
#include "appserver/ServerFixture.h"
#include "testmain/TestSupport.h"

#include "appserver/Install.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SQuery.h"
#include "proce/SessionGlobals.h"
#include "runner/AppServerSession.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using namespace qvtest;

namespace {

// A recognisable password, so that a message that leaks it can be caught by a plain text search.
constexpr const char* kSentinel = "Centinela-7f3a";

// The session of every test here: alias DEMO, protocol local, a sentinel password.
class ConnectTest : public ::testing::Test {
protected:
    // Sets the session globals before installing the server but writes no Conexiones.ini: each
    // test supplies its own, and the alias test relies on finding none at first.
    void SetUp() override {
        gStAliasCnx = QStringLiteral("DEMO");
        gStProtocolo = QStringLiteral("local");
        gStParUsu = QStringLiteral("ADMIN");
        gStParPas = QString::fromLatin1(kSentinel);
        runner::installAppServer();
    }
    void TearDown() override { appserver::uninstall(); }

    /// The message of connecting a new remote connection (empty when it connects).
    QString connectError() {
        // A local connection, destroyed on return, so each call tries to connect anew with the
        // globals and alias file of that moment.
        data::SDCOMConnection c;
        try {
            c.Open();
        } catch (const rt::EDatabaseError& e) {
            // Checked on each failure, so tests that go through this helper also cover the
            // password without asking for it.
            EXPECT_FALSE(e.Message().contains(QLatin1String(kSentinel))) << e.Message().toStdString();
            return e.Message();
        }
        return QString();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the folder outlasts
    // the installed server.
    SettingsDir settings;
};

// Returns the message of a failed open and an empty string on success; an exception of another
// type passes through and fails the test.
QString openError(data::SClientDataSet& cds) {
    try {
        cds.Open();
    } catch (const rt::EDatabaseError& e) {
        return e.Message();
    }
    return QString();
}

// The data set belongs to `owner`. Tests declare the owner after the connection, so the data sets
// are destroyed while the connection they point to still exists.
data::SClientDataSet* progr(data::SDCOMConnection* c, QObject* owner) {
    auto* cds = new data::SClientDataSet(owner);
    cds->RemoteServer = c;
    cds->ProviderName = QStringLiteral("DtsPTemporal");
    cds->CommandText = QStringLiteral("SELECT COD_PROG FROM GN_PROGR");
    return cds;
}

TEST_F(ConnectTest, AliasErrorsNameTheAliasAndTheFile) {
    const QString ini = rt::conexionesIniPath();
    // Nothing has been written to the settings folder yet, hence the extra words about the file,
    // which the first case below, with a file that lacks the alias, must not show.
    EXPECT_EQ(connectError(), QStringLiteral("Connection alias 'DEMO' is not defined in %1 (the file does not exist)").arg(ini));

    struct Case {
        QByteArray content;
        QString alias;
        QString message;
    };
    // The last case has a usable [DEMO] section but an empty session alias, so the message can
    // come only from the alias itself.
    const Case cases[] = {
        {"[OTRO]\nDriver=SQLite\nDatabase=/x.db\n", "DEMO", QStringLiteral("Connection alias 'DEMO' is not defined in %1").arg(ini)},
        {"[DEMO]\nDriver=MSSQL\nDatabase=x\n", "DEMO",
         QStringLiteral("Connection alias 'DEMO' in %1: driver 'MSSQL' is not supported (use SQLite or PG)").arg(ini)},
        {"[DEMO]\nDatabase=x\n", "DEMO", QStringLiteral("Connection alias 'DEMO' in %1: driver '' is not supported (use SQLite or PG)").arg(ini)},
        {"[DEMO]\nDriver=SQLite\n", "DEMO", QStringLiteral("Connection alias 'DEMO' in %1 names no Database").arg(ini)},
        {"[DEMO]\nDriver=SQLite\nDatabase=/x.db\n", "", QStringLiteral("No connection alias given (the session names none)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        settings.writeConexiones(c.content);
        gStAliasCnx = c.alias;
        EXPECT_EQ(connectError(), c.message);
    }
}

TEST_F(ConnectTest, OnlyTheLocalProtocolIsServed) {
    DemoDatabase demo(engine("SQLite"));
    settings.writeConexiones(demo.conexiones(QStringLiteral("Demo")));   // sections ignore case
    gStProtocolo = QStringLiteral("DCOM");
    EXPECT_EQ(connectError(), QStringLiteral("Protocol 'DCOM' is not supported: the application server runs in process (protocol local)"));
    // An empty protocol counts as local: with the same alias file the connection now opens.
    gStProtocolo = QString();
    EXPECT_EQ(connectError(), QString());
}

TEST_F(ConnectTest, MissingSqliteFileIsAnErrorAndIsNotCreated) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("no-existe.db"));
    settings.writeConexiones("[DEMO]\nDriver=SQLite\nDatabase=" + file.toUtf8() + "\n");
    const QString msg = connectError();
    EXPECT_TRUE(msg.contains(QLatin1String("unable to open database file"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(file)) << msg.toStdString();
    // SQLite creates a missing file by default, so a mistyped path would otherwise leave an empty
    // database behind.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ConnectTest, RelativeSqliteFileIsTakenFromTheSettingsFolder) {
    DemoDatabase demo(engine("SQLite"));
    // The copy lies in the settings folder under a bare name, so the four rows below show that the
    // name was not resolved against the working directory.
    ASSERT_TRUE(QFile::copy(demo.database(), QDir(settings.path()).filePath(QStringLiteral("demo.db"))));
    settings.writeConexiones("[DEMO]\nDriver=sqlite\nDatabase=demo.db\n");
    data::SDCOMConnection c;
    QObject owner;
    data::SClientDataSet* cds = progr(&c, &owner);
    cds->Open();
    EXPECT_EQ(cds->RecordCount(), 4);
}

TEST_F(ConnectTest, LockedSqliteFileGivesTheServerMessage) {
    DemoDatabase demo(engine("SQLite"));
    // The lock is held by this same thread, so it cannot be released while the server waits; the
    // short timeout only keeps that wait brief.
    settings.writeConexiones(demo.conexiones(QStringLiteral("DEMO"), "BusyTimeout=100\n"));
    auto holder = demo.open();

    // Locked before the server connects: the connect fails.
    holder->ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
    EXPECT_TRUE(connectError().contains(QLatin1String("database is locked")));

    // Locked while connected: the request fails, nothing is left open, and the next one runs.
    holder->ExecSQL(QStringLiteral("ROLLBACK"));
    data::SDCOMConnection c;
    QObject owner;
    data::SClientDataSet* cds = progr(&c, &owner);
    cds->Open();
    // Only the data set is closed. The connection stays, so the next failure comes from the
    // request and not from connecting.
    cds->Close();
    holder->ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
    EXPECT_EQ(openError(*cds), QStringLiteral("database is locked"));
    EXPECT_FALSE(cds->Active());
    // The three arguments are an array led by the statement, a slot for the result and a slot for
    // the message.
    std::vector<rt::Variant> args{rt::Variant::Array({rt::Variant("DELETE FROM GN_PROGR")}), rt::Variant(), rt::Variant(QString())};
    // Unlike opening a data set, EjecutarSQL does not raise on a database error: it returns 1 and
    // puts the text in the third argument.
    EXPECT_EQ(c.AppServer()->Call(QStringLiteral("EjecutarSQL"), args).AsInteger(), 1);
    EXPECT_EQ(rt::VarToStr(args[2]), QStringLiteral("database is locked"));
    holder->ExecSQL(QStringLiteral("ROLLBACK"));
    cds->Open();
    // Still four rows, so the refused DELETE was not carried out later, once the lock was gone.
    EXPECT_EQ(cds->RecordCount(), 4);
}

TEST_F(ConnectTest, AliasSettingsReachTheSqliteSession) {
    DemoDatabase demo(engine("SQLite"));
    settings.writeConexiones(demo.conexiones(QStringLiteral("DEMO"), "JournalMode=WAL\n"));
    data::SDCOMConnection c;
    c.Open();
    // SQLite records WAL mode in the database file, so a separate connection can see what the
    // server's session set.
    auto check = demo.open();
    data::SQuery q;
    q.Connection = check.get();
    q.SQL = QStringList{QStringLiteral("PRAGMA journal_mode")};
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("wal"));
}

TEST_F(ConnectTest, PostgresServerDownGivesLibpqMessage) {
    // A socket folder where no server listens: libpq's own reason, and no password.
    QTemporaryDir nothing;
    // libpq takes a host that begins with a slash as a socket folder, so this test needs no
    // running cluster.
    settings.writeConexiones("[DEMO]\nDriver=PG\nDatabase=host=" + nothing.path().toUtf8() + " dbname=demo\n");
    const QString msg = connectError();
    EXPECT_TRUE(msg.contains(nothing.path())) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QLatin1String("No such file or directory"))) << msg.toStdString();
}

TEST_F(ConnectTest, PostgresSessionThatGoesAwayIsReplaced) {
    QV_REQUIRE_PG();
    DemoDatabase demo(engine("PG"));
    settings.writeConexiones(demo.conexiones(QStringLiteral("DEMO")));
    data::SDCOMConnection c;
    QObject owner;
    data::SClientDataSet* cds = progr(&c, &owner);
    cds->Open();
    cds->Close();

    auto admin = pgAdmin();
    // Ends every session on the demo database. The administrative connection is on another
    // database, so it survives its own statement.
    admin->ExecSQL(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'").arg(demo.pgName()));
    const QString msg = openError(*cds);
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_FALSE(msg.contains(QLatin1String(kSentinel)));
    EXPECT_FALSE(cds->Active());
    // The broken session was dropped: the next request connects again.
    cds->Open();
    EXPECT_EQ(cds->RecordCount(), 4);
}

TEST_F(ConnectTest, ConnectionsOfASessionShareOneDatabaseSession) {
    QV_REQUIRE_PG();
    DemoDatabase demo(engine("PG"));
    settings.writeConexiones(demo.conexiones(QStringLiteral("DEMO")));
    // Two remote connections under the same alias, which must end up on a single database session.
    data::SDCOMConnection a, b;
    QObject owner;
    // Ten requests through ten data sets, five for each connection; none is closed, so sharing has
    // to hold while they are all open.
    for (int i = 0; i < 5; ++i) {
        for (data::SDCOMConnection* c : {&a, &b}) {
            data::SClientDataSet* cds = progr(c, &owner);
            cds->Open();
            EXPECT_EQ(cds->RecordCount(), 4);
        }
    }
    auto admin = pgAdmin();
    data::SQuery q;
    q.Connection = admin.get();
    q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = :D")};
    q.ParamByName(QStringLiteral("D"))->AsString(demo.pgName());
    q.Open();
    // The administrative connection is on another database and is not counted.
    EXPECT_EQ(q.Fields(0)->AsInteger(), 1);
    q.Close();
    // The last connection to close frees the server and its session.
    a.Close();
    b.Close();
    // Starts at -1 so that the loop runs at least once. The first pass does not sleep, so the wait
    // is at most 99 pauses of 20 ms, about two seconds.
    int left = -1;
    for (int i = 0; i < 100 && left != 0; ++i) {   // a backend ends shortly after its client
        if (i) QThread::msleep(20);
        // Closing and opening again runs the count afresh; an open query would keep showing the
        // old number.
        q.Close();
        q.Open();
        left = q.Fields(0)->AsInteger();
    }
    EXPECT_EQ(left, 0);
}

} // namespace
