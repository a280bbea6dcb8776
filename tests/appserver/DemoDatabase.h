#pragma once

#include "testmain/Engines.h"

#include "data/SDatabase.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace qvtest {

/// The demo payroll database of db/create-demo (with the tests' cases), private to one
/// test, on one engine of the tests: a new SQLite file in a temporary folder, or a new
/// PostgreSQL database in the test cluster (dropped again, connections and all, when the
/// object goes). Throws std::runtime_error when it cannot be built.
class DemoDatabase {
public:
    /// `createOptions`: the server's options of the database's creation (PostgreSQL's
    /// CREATE DATABASE "ENCODING 'SQL_ASCII' ...").
    explicit DemoDatabase(const Engine& engine = referenceEngine(), const QString& createOptions = QString());
    DemoDatabase(const DemoDatabase&) = delete;
    DemoDatabase& operator=(const DemoDatabase&) = delete;

    const Engine& engine() const { return mEngine; }
    /// As Conexiones.ini spells the driver ("SQLite", "PG").
    const QString& driverName() const { return mEngine.driver; }
    /// The file, or the connection string.
    const QString& database() const { return mDb->database(); }
    /// A section of Conexiones.ini naming this database under `alias`.
    QByteArray conexiones(const QString& alias, const QByteArray& extra = {}) const;
    /// A connection of its own (for setting up and checking what the server did).
    std::unique_ptr<data::SDatabase> open() const;
    /// A folder private to the test.
    const QTemporaryDir& dir() const { return mDir; }
    /// Turns the PostgreSQL database (created with `createOptions` "LC_COLLATE 'C' LC_CTYPE
    /// 'C' TEMPLATE template0") into one in SQL_ASCII, its bytes as they are: one created so
    /// could not load the cases, whose VARCHAR lengths would count bytes. Connections opened
    /// afterwards see it as such a database.
    void toSqlAscii() const;
    /// The database's name on the server (empty for a file).
    const QString& pgName() const { return mDb->name(); }

private:
    const Engine& mEngine;
    QTemporaryDir mDir;
    std::unique_ptr<TestDatabase> mDb;
};

/// Runs a program and returns its exit status; its output goes to `output`.
int runProgram(const QString& program, const QStringList& args, QString* output = nullptr);

/// An administrative connection to the test cluster's default database.
std::unique_ptr<data::SDatabase> pgAdmin();

} // namespace qvtest
