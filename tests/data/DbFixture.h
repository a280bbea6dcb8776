#pragma once

#include "testmain/Engines.h"
#include "testmain/TestSupport.h"

#include "data/SDatabase.h"
#include "runtime/Exceptions.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

/// A fresh database per test on each engine of the tests (an SQLite file in a temporary
/// folder, a private schema in the PostgreSQL cluster of the test run, dropped afterwards).
/// `db` is connected.
class DbTest : public ::testing::TestWithParam<const Engine*> {
protected:
    void SetUp() override;
    void TearDown() override;

    const Engine& engine() const { return *GetParam(); }
    /// Connection parameters for another session on the same database.
    void configure(data::SDatabase& other) const;
    /// Column type text for the engine: binary, date-time.
    QString blobType() const { return engine().blobType; }
    QString dateTimeType() const { return engine().dateTimeType; }

    std::unique_ptr<data::SDatabase> db;
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> scratch;
};

/// The message of the error of type E that `f` raises, or "<no error>" when it raises none.
template <class E>
QString raisedMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
/// The same for any of the system's errors, or for a database error only.
inline QString errorMessage(const std::function<void()>& f) { return raisedMessage<rt::Exception>(f); }
inline QString databaseError(const std::function<void()>& f) { return raisedMessage<rt::EDatabaseError>(f); }

} // namespace qvtest

#define QV_DB_TEST_SUITE(Suite) QV_ENGINE_SUITE(Drivers, Suite)
