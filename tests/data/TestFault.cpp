// Database faults: a locked or broken SQLite file, a PostgreSQL session killed by the
// server, a bad connection; each is a database error, never a hang or a crash, and the
// password never shows in a message.

#include "DbFixture.h"

#include "data/SQuery.h"

#include "runtime/Exceptions.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace data;

namespace {

class SqliteFault : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("f.db"));
        holder.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + path,
                         QStringLiteral("OpenMode=CreateUTF8")};
        holder.ExecSQL(QStringLiteral("CREATE TABLE T (A INTEGER)"));
        other.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + path,
                        QStringLiteral("BusyTimeout=300")};
    }
    QTemporaryDir dir;
    QString path;
    SDatabase holder, other;
};

TEST_F(SqliteFault, LockedFileGivesADatabaseErrorAfterTheTimeout) {
    holder.StartTransaction();
    holder.ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));   // holds the write lock
    SQuery q;
    q.Connection = &other;
    q.SQL = QStringList{QStringLiteral("INSERT INTO T VALUES (:A)")};
    q.ParamByName(QStringLiteral("A"))->AsInteger(2);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(qvtest::databaseError([&] { q.ExecSQL(); }), QStringLiteral("database is locked"));
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 3000);
    holder.Commit();
    q.ExecSQL();   // free again
    EXPECT_EQ(q.RowsAffected(), 1);
}

// SQLite keeps a text that is no number in a number column. In a float column the rows are
// still delivered and only reading that value as a number fails; it never reads as 0.
TEST_F(SqliteFault, TextInAFloatColumnFailsOnlyWhereItIsRead) {
    holder.ExecSQL(QStringLiteral("CREATE TABLE M (K INTEGER, V DOUBLE PRECISION)"));
    holder.ExecSQL(QStringLiteral("INSERT INTO M VALUES (1, 150.5), (2, 'abc'), (3, '12,5'), (4, ' 7 ')"));
    SQuery q;
    q.Connection = &holder;
    q.SQL = QStringList{QStringLiteral("SELECT K, V FROM M ORDER BY K")};
    q.Open();
    ASSERT_EQ(q.RecordCount(), 4);
    const struct { double value; bool fails; } rows[] = {{150.5, false}, {0, true}, {0, true}, {7, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(q.FieldByName(QStringLiteral("K"))->AsInteger());
        TField* v = q.FieldByName(QStringLiteral("V"));
        EXPECT_FALSE(v->IsNull());
        if (r.fails) {
            try {
                v->AsFloat();
                ADD_FAILURE() << "read as a number";
            } catch (const rt::EConvertError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Field 'V' holds a text that is not a number"));
            }
        } else {
            EXPECT_EQ(v->AsFloat(), r.value);
        }
        q.Next();
    }
    // An integer column still refuses the query: its storage has no room for the mark.
    holder.ExecSQL(QStringLiteral("INSERT INTO T VALUES ('doce')"));
    SQuery t;
    t.Connection = &holder;
    t.SQL = QStringList{QStringLiteral("SELECT A FROM T")};
    EXPECT_EQ(qvtest::databaseError([&] { t.Open(); }), QStringLiteral("Invalid numeric value 'doce' in column 'A'"));
}

TEST_F(SqliteFault, MissingOrBrokenFilesFailAtConnect) {
    SDatabase missing;
    missing.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + dir.filePath(QStringLiteral("nada.db"))};
    EXPECT_TRUE(qvtest::databaseError([&] { missing.Open(); }).startsWith(QStringLiteral("unable to open database file")));
    EXPECT_FALSE(missing.Connected());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nada.db"))));   // not created by accident

    const QString text = dir.filePath(QStringLiteral("texto.db"));
    qvtest::writeFile(text, QByteArray("this is not a database, just some text long enough to look like a header\n").repeated(20));
    SDatabase broken;
    broken.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + text};
    EXPECT_EQ(qvtest::databaseError([&] { broken.Open(); }), QStringLiteral("file is not a database"));
    EXPECT_FALSE(broken.Connected());

    SDatabase unknown;
    unknown.Params = {QStringLiteral("DriverID=MSSQL")};
    EXPECT_EQ(qvtest::databaseError([&] { unknown.Open(); }), QStringLiteral("Driver 'MSSQL' is not supported (use SQLite or PG)"));
}

TEST_F(SqliteFault, AfterConnectErrorClosesAgain) {
    int calls = 0;
    other.AfterConnect = [&](SDatabase* d) {
        ++calls;
        d->ExecSQL(QStringLiteral("SET DATEFORMAT dmy"));   // SQL Server only: fails here
    };
    EXPECT_FALSE(qvtest::databaseError([&] { other.Open(); }).isEmpty());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(other.Connected());
}

TEST(PgFault, TerminatedBackendGivesADatabaseError) {
    QV_REQUIRE_PG();
    SDatabase victim, killer;
    victim.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + qvtest::pgConnInfo()};
    killer.Params = victim.Params;
    SQuery pid;
    pid.Connection = &victim;
    pid.SQL = QStringList{QStringLiteral("SELECT pg_backend_pid() AS PID")};
    pid.Open();
    const int backend = pid.FieldByName(QStringLiteral("pid"))->AsInteger();
    pid.Close();

    SQuery kill;
    kill.Connection = &killer;
    kill.SQL = QStringList{QStringLiteral("SELECT pg_terminate_backend(:PID, 5000) AS OK")};
    kill.ParamByName(QStringLiteral("PID"))->AsInteger(backend);
    kill.Open();
    EXPECT_TRUE(kill.FieldByName(QStringLiteral("ok"))->AsBoolean());

    const QString msg = qvtest::databaseError([&] { pid.Open(); });
    EXPECT_TRUE(msg.contains(QStringLiteral("terminat")) || msg.contains(QStringLiteral("closed the connection")))
        << msg.toStdString();
    EXPECT_FALSE(pid.Active());
    // The next use fails the same way instead of hanging; reconnecting recovers.
    EXPECT_NE(qvtest::databaseError([&] { pid.Open(); }), QStringLiteral("<no error>"));
    victim.Close();
    pid.Open();
    EXPECT_GT(pid.FieldByName(QStringLiteral("pid"))->AsInteger(), 0);
}

TEST(PgFault, BadPasswordMessageHoldsNoSecret) {
    QV_REQUIRE_PG();
    SDatabase a;
    a.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + qvtest::pgConnInfo()};
    a.Open();
    a.ExecSQL(QStringLiteral("DROP ROLE IF EXISTS qv_secreto; CREATE ROLE qv_secreto LOGIN PASSWORD 'correcta'"));
    // The throwaway cluster trusts local users, so also try a database that does not exist.
    SDatabase b;
    b.Params = {QStringLiteral("DriverID=PG"),
                QStringLiteral("Database=") + qvtest::pgConnInfo() + QStringLiteral(" dbname=no_existe_db user=qv_secreto"),
                QStringLiteral("Password=Centinela#2024")};
    const QString msg = qvtest::databaseError([&] { b.Open(); });
    EXPECT_TRUE(msg.contains(QStringLiteral("no_existe_db"))) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QStringLiteral("Centinela")));
    a.ExecSQL(QStringLiteral("DROP ROLE qv_secreto"));
}

} // namespace
