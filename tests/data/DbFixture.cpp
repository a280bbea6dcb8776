/*
 * Gives each database test its own empty place to work in and removes it afterwards. On PostgreSQL
 * an administrative session creates a schema before db connects to it; on SQLite the file is
 * created by the opening itself.
 */
#include "DbFixture.h"

#include <QCoreApplication>
#include <atomic>

namespace qvtest {

namespace {

// With the schema on the search path, tests use plain table names on both drivers.
QString pgOptions(const QString& schema) {
    return qvtest::pgConnInfo() + QStringLiteral(" options='-c search_path=%1'").arg(schema);
}

std::atomic<int> gSchemaCounter{0};

} // namespace

std::string driverName(const ::testing::TestParamInfo<Driver>& info) {
    return info.param == Driver::PG ? "PG" : "SQLite";
}

void DbTest::configure(data::SDatabase& other) const {
    if (GetParam() == Driver::PG) {
        other.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + pgOptions(schema)};
    } else {
        other.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + dir.filePath(QStringLiteral("test.db")),
                        QStringLiteral("OpenMode=CreateUTF8")};
    }
}

void DbTest::SetUp() {
    if (GetParam() == Driver::PG) {
        QV_REQUIRE_PG();
        // The process id keeps parallel runs apart and the counter separates tests within one run,
        // as in qvt_4321_1 and qvt_4321_2.
        schema = QStringLiteral("qvt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++gSchemaCounter);
        data::SDatabase admin;
        admin.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + qvtest::pgConnInfo()};
        admin.ExecSQL(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(schema));
    }
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<data::SDatabase>();
    db->Name(QStringLiteral("DBTest"));
    configure(*db);
    db->Open();
}

void DbTest::TearDown() {
    // The test's session closes first, because dropping the schema would wait for any locks it
    // still held.
    db.reset();
    if (!schema.isEmpty()) {
        data::SDatabase admin;
        admin.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + qvtest::pgConnInfo()};
        admin.ExecSQL(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    }
}

} // namespace qvtest
