#pragma once

#include "data/SDatabase.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace qvtest {

enum class DemoDriver { SQLite, PG };

/// The demo payroll database of db/create-demo, private to one test: a new SQLite file in
/// a temporary folder, or a new PostgreSQL database in the test cluster (dropped again,
/// connections and all, when the object goes). Throws std::runtime_error when it cannot
/// be built.
class DemoDatabase {
public:
    /// `pgCreate`: options of PostgreSQL's CREATE DATABASE ("ENCODING 'SQL_ASCII' ...").
    explicit DemoDatabase(DemoDriver driver, const QString& pgCreate = QString());
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase&) = delete;
    DemoDatabase& operator=(const DemoDatabase&) = delete;

    DemoDriver driver() const { return mDriver; }
    bool isPg() const { return mDriver == DemoDriver::PG; }
    /// "SQLite" or "PG", as Conexiones.ini spells the driver.
    QString driverName() const { return isPg() ? QStringLiteral("PG") : QStringLiteral("SQLite"); }
    /// The file, or the libpq connection string.
    const QString& database() const { return mDatabase; }
    /// A section of Conexiones.ini naming this database under `alias`.
    QByteArray conexiones(const QString& alias, const QByteArray& extra = {}) const;
    /// A connection of its own (for setting up and checking what the server did).
    std::unique_ptr<data::SDatabase> open() const;
    /// A folder private to the test.
    const QTemporaryDir& dir() const { return mDir; }
    /// Turns the PostgreSQL database (created with `pgCreate` "LC_COLLATE 'C' LC_CTYPE 'C'
    /// TEMPLATE template0") into one in SQL_ASCII, its bytes as they are: one created so
    /// could not load the cases, whose VARCHAR lengths would count bytes. Connections opened
    /// afterwards see it as such a database.
    void toSqlAscii() const;
    /// The PostgreSQL database's name (empty for SQLite).
    const QString& pgName() const { return mPgName; }

private:
    DemoDriver mDriver;
    QTemporaryDir mDir;
    QString mDatabase;
    QString mPgName;
};

/// Runs a program and returns its exit status; its output goes to `output`.
int runProgram(const QString& program, const QStringList& args, QString* output = nullptr);

/// An administrative connection to the test cluster's default database.
std::unique_ptr<data::SDatabase> pgAdmin();

std::string demoDriverName(DemoDriver d);

} // namespace qvtest
