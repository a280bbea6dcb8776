/*
 * Describes SQLite and PostgreSQL as two records of strings and lambdas, so tests can make, reach
 * and drop databases without knowing which engine they run on. An engine's scratch or create hands
 * back a TestDatabase: for PostgreSQL, psql has by then run the DDL through pgAdmin and mustRun,
 * while for SQLite only a file path is put together. The object's destructor runs the stored drop
 * action, so it must live as long as its database is needed. The order of engines() matters,
 * because referenceEngine() and otherEngines() split the list at its first entry.
 */
#include "Engines.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <atomic>
#include <stdexcept>

namespace qvtest {

namespace {

std::atomic<int> gCounter{0};

/// Runs a program to its end; throws with what it said when it fails.
void mustRun(const QString& program, const QStringList& args) {
    QProcess p;
    // Error output is merged in, so the exception text holds what the program wrote to stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ended = p.waitForFinished(120000);
    // A program that cannot start also lands here, as does one still running after two minutes.
    // The second wait reaps the killed process before its output is read.
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    // An exit code means something only after a normal exit, so a crash is tested for first.
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 %2 failed: %3")
                                     .arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()))
                                     .toStdString());
}

// Names on the server are the test process's own: tests of several processes share the cluster.
QString uniqueName(const QString& prefix) {
    return QStringLiteral("%1_%2_%3").arg(prefix, QString::number(QCoreApplication::applicationPid())).arg(++gCounter);
}

// --- SQLite: a database is a file, and its shell is sqlite3 ---------------------------------

const Engine kSqlite{
    .driver = QStringLiteral("SQLite"),
    .unavailable = [] { return QString(); },
    .required = [] { return true; },
    .toolOption = QStringLiteral("--sqlite"),
    .fileDatabase = true,
    .blobType = QStringLiteral("BLOB"),
    .dateTimeType = QStringLiteral("DATETIME"),
    .dateTimeLiteral = [](const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); },
    .scratch =
        [](const QString& folder) {
            return std::make_unique<TestDatabase>(QDir(folder).filePath(QStringLiteral("test.db")),
                                                  QStringList{QStringLiteral("OpenMode=CreateUTF8")}, QString(), nullptr);
        },
    .create =
        [](const QString& folder, const QString& label, const QString&) {
            // The same folder and label give the same path, since no counter is added as for a
            // server name.
            return std::make_unique<TestDatabase>(QDir(folder).filePath(label + QStringLiteral(".db")), QStringList(), QString(),
                                                  nullptr);
        },
    .shell =
        [](const QString& database, const QString& statement, bool) {
            // The rows flag is not needed: in batch mode sqlite3 already prints bare rows with "|"
            // between columns.
            return QStringList{QStringLiteral("sqlite3"), QStringLiteral("-batch"), QStringLiteral("-bail"), database, statement};
        },
    .settle = {},
};

// --- PostgreSQL: the test run's cluster (scripts/pg-cluster), and psql --------------------

QStringList psql(const QString& conninfo, const QStringList& statements, bool rows = false) {
    // -X ignores the user's psqlrc. ON_ERROR_STOP makes a failed statement end psql with a
    // non-zero status, which mustRun turns into an exception.
    QStringList args{QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1")};
    // Unaligned and tuples only: a row of 1 and a prints as 1|a, without header or row count.
    if (rows) args << QStringLiteral("-A") << QStringLiteral("-t");
    args << QStringLiteral("-d") << conninfo;
    // One -c each: CREATE DATABASE runs outside a transaction only as a command of its own.
    for (const QString& s : statements) args << QStringLiteral("-c") << s;
    return args;
}

void pgAdmin(const QStringList& statements) {
    QStringList args = psql(pgConnInfo(), statements);
    const QString program = args.takeFirst();
    mustRun(program, args);
}

const Engine kPg{
    .driver = QStringLiteral("PG"),
    .unavailable =
        [] {
            return pgConnInfo().isEmpty() ? QStringLiteral("no PostgreSQL server: QUORVAT_TEST_PG is not set (run through scripts/test)")
                                          : QString();
        },
    .required = [] { return qgetenv("QUORVAT_REQUIRE_PG") == "1"; },
    .toolOption = QStringLiteral("--pg"),
    .fileDatabase = false,
    .blobType = QStringLiteral("BYTEA"),
    .dateTimeType = QStringLiteral("TIMESTAMP"),
    .dateTimeLiteral = [](const QString& text) { return QStringLiteral("TIMESTAMP '") + text + QLatin1Char('\''); },
    .scratch =
        [](const QString&) {
            // A schema of its own in the cluster's default database: much cheaper than a database.
            const QString schema = uniqueName(QStringLiteral("qvt"));
            // The counter restarts with each process and PIDs recur, so a killed run may have left
            // a schema of this name; hence the DROP first.
            pgAdmin({QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(schema)});
            // arg() binds to the literal alone, before the +, so a percent sign in the connection
            // string stays untouched.
            return std::make_unique<TestDatabase>(pgConnInfo() + QStringLiteral(" options='-c search_path=%1'").arg(schema),
                                                  QStringList(), schema, [schema] {
                                                      pgAdmin({QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema)});
                                                  });
        },
    .create =
        [](const QString&, const QString& label, const QString& options) {
            // Label demo in process 4242, as the third name made, gives qv_demo_4242_3. The name
            // goes unquoted into SQL, which folds case, but dbname= is taken literally, so labels
            // need lower-case letters, digits or underscores.
            const QString name = uniqueName(QStringLiteral("qv_") + label);
            pgAdmin({QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name),
                     QStringLiteral("CREATE DATABASE %1 %2").arg(name, options)});
            // A later keyword of a connection string wins over an earlier one.
            return std::make_unique<TestDatabase>(pgConnInfo() + QStringLiteral(" dbname=") + name, QStringList(), name, [name] {
                // Connections and all: a test may leave a session behind it.
                pgAdmin({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)});
            });
        },
    .shell = [](const QString& database, const QString& statement, bool rows) { return psql(database, {statement}, rows); },
    .settle = {QStringLiteral("ANALYZE")},
};

} // namespace

TestDatabase::TestDatabase(QString database, QStringList params, QString name, std::function<void()> drop)
    : mDatabase(std::move(database)), mParams(std::move(params)), mName(std::move(name)), mDrop(std::move(drop)) {}

TestDatabase::~TestDatabase() {
    // Empty for SQLite, whose entries pass nullptr.
    if (!mDrop) return;
    // An exception leaving a destructor would end the whole test process, and mustRun throws when
    // psql fails.
    try {
        mDrop();
    } catch (...) {
        // The cluster goes away with the test run anyway.
    }
}

const std::vector<const Engine*>& engines() {
    // Only addresses are stored, so the list may be built before the two constants are
    // initialised; reading their fields may not come that early.
    static const std::vector<const Engine*> all{&kSqlite, &kPg};
    return all;
}

const std::vector<const Engine*>& otherEngines() {
    static const std::vector<const Engine*> others(engines().begin() + 1, engines().end());
    return others;
}

const Engine& referenceEngine() { return *engines().front(); }

const Engine& engine(const QString& driver) {
    for (const Engine* e : engines())
        if (e->driver.compare(driver, Qt::CaseInsensitive) == 0) return *e;
    throw std::invalid_argument("no engine " + driver.toStdString() + " among the tests' engines");
}

// GoogleTest accepts only letters, digits and underscores here and wants each name unique within a
// suite, so a driver name must meet both rules.
std::string engineTestName(const ::testing::TestParamInfo<const Engine*>& info) { return info.param->driver.toStdString(); }

} // namespace qvtest
