/*
 * Builds a scratch database and an open session on it around each test.
 */
#include "DbFixture.h"

namespace qvtest {

void DbTest::configure(data::SDatabase& other) const {
    other.Params = QStringList{QStringLiteral("DriverID=") + engine().driver, QStringLiteral("Database=") + scratch->database()} +
                   scratch->params();
}

void DbTest::SetUp() {
    QV_REQUIRE_ENGINE(engine());
    ASSERT_TRUE(dir.isValid());
    // Has to come before configure(), which dereferences scratch.
    scratch = engine().scratch(dir.path());
    db = std::make_unique<data::SDatabase>();
    db->Name(QStringLiteral("DBTest"));
    configure(*db);
    db->Open();
}

void DbTest::TearDown() {
    // Ends the session before the database under it goes away.
    db.reset();
    scratch.reset();
}

} // namespace qvtest
