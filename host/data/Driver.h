#pragma once

#include "DataPacket.h"
#include "FieldDef.h"
#include "Param.h"
#include "RowBatch.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace data {

struct TMapRule;

namespace driver {

class Statement;
class RowCursor;

/// One open database session of a driver. Closing it (destruction) finalizes every
/// statement still alive, which then reports !valid() and must be prepared again.
class Connection {
public:
    virtual ~Connection();
    /// `sql` holds placeholders numbered 1..paramCount in the driver's style.
    virtual std::unique_ptr<Statement> prepare(const QString& sql, int paramCount) = 0;
    /// Runs statement text without parameters (several statements allowed); returns the
    /// rows affected by the last one.
    virtual int64_t execDirect(const QString& sql) = 0;
    virtual bool inTransaction() const = 0;
    /// Whether the session reads the database now (a transaction that has read, or a
    /// statement under way), so that the state it sees is already fixed.
    virtual bool readBegun() const { return inTransaction(); }
    /// The file the session's database lives in; empty where it has none (a database in
    /// memory, a server).
    virtual QString fileName() const { return QString(); }

protected:
    void releaseStatements();

private:
    friend class Statement;
    std::vector<Statement*> mStatements;
};

/// A prepared statement, reused across executions.
class Statement {
public:
    explicit Statement(Connection* c);
    virtual ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return mConn != nullptr; }
    virtual bool returnsRows() const = 0;
    /// Binds `params` (element i to placeholder i+1; nullptr or a null parameter binds
    /// NULL), runs the statement and returns all its rows.
    virtual DataPacket query(const std::vector<const TParam*>& params, const std::vector<TMapRule>& rules) = 0;
    /// Same, for a statement without rows; returns the rows affected.
    virtual int64_t execute(const std::vector<const TParam*>& params) = 0;
    /// Binds `params` and starts a forward-only read of the rows (RowCursor). While the
    /// cursor lives the statement serves it only; unless `exclusive`, other statements of
    /// the connection may run between its fetches. On PostgreSQL the read is then a cursor
    /// of the transaction under way, or of a REPEATABLE READ READ ONLY transaction of its
    /// own when there is none (committed when the cursor ends); `exclusive` (the
    /// connection runs nothing else until the cursor ends) streams the rows as the server
    /// sends them instead.
    virtual std::unique_ptr<RowCursor> openCursor(const std::vector<const TParam*>& params,
                                                  const std::vector<TMapRule>& rules, bool exclusive) = 0;

protected:
    friend class Connection;
    /// Frees the driver handle while the connection still exists; idempotent.
    virtual void release() = 0;
    void detach();
    Connection* mConn;
};

/// A forward-only read of one execution of a statement, a batch of rows at a time. The
/// statement must outlive the cursor; `keep` lets the cursor own it. A stored value the
/// column's type cannot hold does not stop the read: its cell is left null and a RowFault
/// names it (the query() of the statement raises for it instead).
///
/// Errors (rt::EDatabaseError): the engine's message when a fetch fails; "The database
/// connection was closed; the statement must be prepared again" once the connection is
/// gone. Destroying the cursor ends the read and never raises.
class RowCursor {
public:
    virtual ~RowCursor();
    /// The columns of the result (rules applied), known from the start.
    const std::vector<TFieldDef>& fields() const { return mFields; }
    /// Appends up to `maxRows` rows to `out.rows` (a store of the fields' storages) and
    /// their faults (rows numbered within `out.rows`); returns false once the result is
    /// over (after the rows of this call, if any).
    virtual bool fetch(RowBatch& out, int maxRows) = 0;

    std::unique_ptr<Statement> keep;

protected:
    std::vector<TFieldDef> mFields;
};

/// The type a parameter is bound as: its declared type, or for an untyped one the kind of
/// its value (integers, floats, dates, booleans; anything else as text).
TFieldType bindType(const TParam& p);

/// The field type a rule list gives `type` (the first rule whose source matches).
TFieldType applyRules(TFieldType type, const std::vector<TMapRule>& rules);
/// A result column with the rules applied: its type mapped, its size dropped unless text
/// stays sized text.
void applyRules(TFieldDef& def, const std::vector<TMapRule>& rules);

/// Opens a session.
std::unique_ptr<Connection> openSqlite(const QString& database, const QString& openMode, int busyTimeoutMs,
                                       const QString& journalMode);
std::unique_ptr<Connection> openPg(const QString& conninfo, const QString& server, const QString& user,
                                   const QString& password);

} // namespace driver
} // namespace data
