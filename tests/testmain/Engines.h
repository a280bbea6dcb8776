#pragma once

// The database engines the tests run on, in one list. The data-layer, demo-database and
// end-to-end suites are instantiated from it, so an engine added here (beside its driver and
// dialect in host/data) runs in all of them; a case that expects something of one engine
// only says so with perEngine(), and an engine it does not name fails it, named.

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

/// A database made for one test (or one test process). What it holds on a server (a
/// database, a schema) goes with the object; a file goes with the folder it was made in.
class TestDatabase {
public:
    TestDatabase(QString database, QStringList params, QString name, std::function<void()> drop);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    /// As Conexiones.ini's `Database` names it: a file, a connection string.
    const QString& database() const { return mDatabase; }
    /// Further parameters a data-layer connection to it needs ("OpenMode=CreateUTF8").
    const QStringList& params() const { return mParams; }
    /// Its name on the server (empty for a file).
    const QString& name() const { return mName; }

private:
    QString mDatabase;
    QStringList mParams;
    QString mName;
    std::function<void()> mDrop;
};

/// One engine as the tests use it: its name, how to make and reach a database of it, and
/// how its SQL spells what the tests' own statements need.
struct Engine {
    /// Conexiones.ini's `Driver`, a connection's `DriverID`, and the last part of a test's name.
    QString driver;
    /// Why it cannot be used on this machine now (its server not started); empty when it can.
    std::function<QString()> unavailable;
    /// Whether the test run asked for it: then an unavailable engine fails its tests
    /// instead of skipping them, so a run never passes by skipping.
    std::function<bool()> required;
    /// The option of db/create-demo and tests/oracle/expected.py that names a database of it.
    QString toolOption;
    /// A database is one file, whose copy is a second database.
    bool fileDatabase;
    /// Column types of the tests' own tables: binary, date and time.
    QString blobType;
    QString dateTimeType;
    /// A date-time literal ("2021-01-31 00:00:00") as a value of an INSERT ... SELECT.
    std::function<QString(const QString& text)> dateTimeLiteral;
    /// An empty database private to one test, cheap to make: a file in `folder`, or a
    /// schema of its own on the server.
    std::function<std::unique_ptr<TestDatabase>(const QString& folder)> scratch;
    /// A new empty database, whole, for db/create-demo to fill: `label` names it (a file
    /// label.db in `folder`, or a database qv_label_PID_N), `options` are the server's
    /// options of its creation ("ENCODING 'SQL_ASCII' ..."), where it takes any.
    std::function<std::unique_ptr<TestDatabase>(const QString& folder, const QString& label, const QString& options)> create;
    /// The engine's own shell running `statement` on `database`: the program, then its
    /// arguments. With `rows`, each row comes on a line of its own, its columns parted by "|".
    std::function<QStringList(const QString& database, const QString& statement, bool rows)> shell;
    /// Statements run on a database once it is loaded, so that the server's plans (and the
    /// order of rows without ORDER BY) do not change under a test.
    QStringList settle;
};

/// Every engine, the reference first: SQLite, which needs no server and whose files the
/// committed expected outputs are.
const std::vector<const Engine*>& engines();
/// Every engine but the reference: those whose files are checked against the oracle on
/// their own database rather than against the committed ones.
const std::vector<const Engine*>& otherEngines();
const Engine& referenceEngine();
/// The engine of that driver name (case-insensitive). Throws std::invalid_argument when
/// none is registered.
const Engine& engine(const QString& driver);
inline const Engine& engine(const char* driver) { return engine(QString::fromLatin1(driver)); }

/// The name of a test instantiated for an engine: its driver name.
std::string engineTestName(const ::testing::TestParamInfo<const Engine*>& info);
inline void PrintTo(const Engine* e, std::ostream* os) { *os << e->driver.toStdString(); }

/// What a case expects of each engine, by driver name, where the behaviour is the engine's
/// own (its messages, plans or SQL). An engine the case does not name fails the test.
template <class T>
T perEngine(const Engine& e, std::initializer_list<std::pair<const char*, T>> byDriver) {
    for (const auto& [driver, value] : byDriver)
        if (e.driver.compare(QLatin1String(driver), Qt::CaseInsensitive) == 0) return value;
    ADD_FAILURE() << "this case says nothing of engine " << e.driver.toStdString()
                  << ": add what it expects of it";
    return T{};
}
inline QString perEngine(const Engine& e, std::initializer_list<std::pair<const char*, const char*>> byDriver) {
    const char* text = perEngine<const char*>(e, byDriver);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace qvtest

/// Skips a test of an engine that cannot be used here, or fails it when the test run asked
/// for the engine (QUORVAT_REQUIRE_PG=1 for PostgreSQL).
#define QV_REQUIRE_ENGINE(e)                                                                     \
    do {                                                                                         \
        const QString why_ = (e).unavailable();                                                  \
        if (!why_.isEmpty()) {                                                                   \
            if ((e).required()) FAIL() << why_.toStdString() << ", and the test run requires it"; \
            GTEST_SKIP() << why_.toStdString();                                                  \
        }                                                                                        \
    } while (0)

/// Instantiates a suite whose parameter is `const qvtest::Engine*` on every engine.
#define QV_ENGINE_SUITE(Prefix, Suite) \
    INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ::testing::ValuesIn(qvtest::engines()), qvtest::engineTestName)
/// The same on every engine but the reference (there may be none).
#define QV_OTHER_ENGINE_SUITE(Prefix, Suite)                                                           \
    GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Suite);                                              \
    INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ::testing::ValuesIn(qvtest::otherEngines()), qvtest::engineTestName)
