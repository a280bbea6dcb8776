#pragma once

#include "FieldTypes.h"
#include "Param.h"

#include "runtime/Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace data {

class Dialect;

namespace driver {
class Connection;
}

/// A type-mapping rule: a result column the driver would type SourceDataType becomes a
/// field of TargetDataType (e.g. {ftFMTBcd, ftFloat}). The first matching rule applies.
struct TMapRule {
    TFieldType SourceDataType;
    TFieldType TargetDataType;
};

/// A database connection. The engine is the dialect registered under DriverID
/// (Dialect.h), resolved when the connection opens; these two come with the data layer,
/// each over its C API:
/// - "SQLite": Database = file path; the file must exist unless OpenMode=CreateUTF8
///   (or Create); OpenMode=ReadOnly opens it read-only; BusyTimeout = milliseconds a locked
///   file is waited for (default 5000) before the statement fails with "database is locked";
///   JournalMode (e.g. WAL), when given, is set at connect (it is a property of the file:
///   WAL lets readers run beside a writer and halves the cost of a small read).
/// - "PG": Database = a libpq connection string (without the password); Server and
///   User_Name, when given, are used unless the connection string names them; Password is
///   passed to libpq on its own and never appears in a message.
/// Params are name=value lines ("DriverID=SQLite"); names ignore letter case.
/// LoginPrompt, STransac and SIsolationLevel are kept for the callers and change nothing.
///
/// Errors: rt::EDatabaseError with the server's message for every failed connect and
/// statement; "Driver 'X' is not supported (use SQLite or PG)" (the registered names); an
/// AfterConnect handler's error closes the connection again and passes through.
class SDatabase : public QObject {
    Q_OBJECT
public:
    explicit SDatabase(QObject* parent = nullptr);
    ~SDatabase() override;

    QString Name() const { return objectName(); }
    void Name(const QString& name) { setObjectName(name); }

    QStringList Params;
    QString ParamValue(const QString& name) const;
    void SetParamValue(const QString& name, const QString& value);
    /// The DriverID parameter as written.
    QString DriverID() const;

    std::vector<TMapRule> MapRules;
    bool LoginPrompt = false;
    bool STransac = false;
    int SIsolationLevel = 0;
    std::function<void(SDatabase*)> AfterConnect;

    bool Connected() const { return mConn != nullptr; }
    void Connected(bool connected) { connected ? Open() : Close(); }
    void Open();
    /// Closes the session; prepared statements of queries on it are dropped (their next
    /// use prepares them again on the new session).
    void Close();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    /// Runs a statement text (connecting first). Without parameters several statements
    /// may follow each other; `{IF KIND}` blocks are applied; `:NAME` parameters take the
    /// values given (by position in order of first appearance, or by name). Returns the
    /// rows affected.
    int ExecSQL(const QString& sql);
    int ExecSQL(const QString& sql, const std::vector<rt::Variant>& params);
    int ExecSQL(const QString& sql, const TParams& params);

    /// The open session, connecting first (for queries).
    driver::Connection* session();
    /// Increases at every connect, so a query can tell its prepared statement is stale.
    uint64_t generation() const { return mGeneration; }
    /// The dialect of the engine, connecting first: what differs between engines is asked
    /// of it, never of the driver's name.
    const Dialect& dialect();

private:
    std::unique_ptr<driver::Connection> mConn;
    const Dialect* mDialect = nullptr;   // of the open session (kept after Close)
    uint64_t mGeneration = 0;
    // DriverID is asked at every execution: remembered until Params changes.
    mutable QStringList mParamsSeen;
    mutable QString mDriverId;
};

} // namespace data
