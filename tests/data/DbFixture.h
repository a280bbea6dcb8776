#pragma once

#include "testmain/TestSupport.h"

#include "data/SDatabase.h"
#include "runtime/Exceptions.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

enum class Driver { SQLite, PG };

/// A fresh database per test: an SQLite file in a temporary folder, or a private schema
/// in the PostgreSQL cluster of the test run (dropped afterwards). `db` is connected.
class DbTest : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Connection parameters for another session on the same database.
    void configure(data::SDatabase& other) const;
    bool isPg() const { return GetParam() == Driver::PG; }
    /// Column type text for the dialect: binary, date-time.
    QString blobType() const { return isPg() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"); }
    QString dateTimeType() const { return isPg() ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME"); }

    std::unique_ptr<data::SDatabase> db;
    QTemporaryDir dir;
    QString schema;
};

std::string driverName(const ::testing::TestParamInfo<Driver>& info);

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

#define QV_DB_TEST_SUITE(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::Values(qvtest::Driver::SQLite, qvtest::Driver::PG), \
                             qvtest::driverName)
