#pragma once

#include "DataSet.h"
#include "Param.h"
#include "SDatabase.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace data {

namespace driver {
class Statement;
class RowCursor;
}

/// A statement on an SDatabase. The text is the lines of SQL; `:NAME` marks a parameter
/// (the same name twice binds one value; "::" and quoted text are not parameters), and
/// `{IF MSSQL}`...`{FI}` / `{IF ORA}`...`{FI}` blocks (markers in any letter case) are kept
/// only when the connection's DriverID is that kind. Params follows the text: it lists
/// the names of the current SQL (after the blocks for the current connection), keeping the
/// value and type of a name that stays. Values are always bound, never put into the text.
///
/// The statement is prepared once and reused while SQL and Connection (and its session)
/// stay the same, so Close / set parameters / Open costs one execution.
/// Open fetches every row. The connection connects on demand. Company, DebugMode and
/// SLogSQL are kept for the callers and change nothing (no statement text is logged).
///
/// Editing: without CachedUpdates the rows are read-only. With CachedUpdates, Append /
/// Post add pending rows that ApplyUpdates inserts into UpdateTableName (or the first table
/// after FROM), leaving out fields that are read-only, arAutoInc or without pfInUpdate;
/// Insert, Edit and Delete are refused ("Cached updates hold appended records only").
///
/// Errors (rt::EDatabaseError): "<Name>: Connection is not defined"; the server's message
/// for a failed prepare or execution (an Open that fails leaves the query closed); Open
/// of a statement without rows: "<Name>: The statement returns no rows; use ExecSQL";
/// "<Name>: Cannot modify a read-only dataset".
class SQuery : public TDataSet {
    Q_OBJECT
public:
    explicit SQuery(QObject* parent = nullptr);
    ~SQuery() override;

    QPointer<SDatabase> Connection;
    QStringList SQL;
    int Company = 0;
    bool DebugMode = false;
    bool SLogSQL = false;

    TParams& Params();
    TParam* ParamByName(const QString& name);
    int ParamCount() { return Params().Count(); }

    /// Runs the statement without keeping rows; RowsAffected tells how many it changed.
    void ExecSQL();
    int RowsAffected() const { return mRowsAffected; }
    void Prepare();
    void Unprepare();
    bool Prepared() const;

    /// Runs the statement and returns its rows without opening the query (providers).
    DataPacket FetchPacket();
    /// Starts a forward-only read of the statement's rows with the current parameters
    /// (driver::RowCursor), on a statement of its own that the cursor owns, so the query
    /// stays free for other executions while the cursor lives. `exclusive`: the connection
    /// runs nothing else until the cursor ends (driver::Statement::openCursor). Raises as
    /// FetchPacket.
    std::unique_ptr<driver::RowCursor> OpenCursor(bool exclusive = false);

    // ---- cached updates ----
    bool CachedUpdates = false;
    QString UpdateTableName;
    /// Inserts the pending rows: outside a transaction of the caller all in one transaction
    /// (one commit); when a row fails there, each on its own instead, stopping after more
    /// than `maxErrors` failures (-1: never). Returns the number that failed; the failed
    /// rows stay pending, the others are no longer pending.
    int ApplyUpdates(int maxErrors = -1);
    /// Forgets the pending rows (after a successful ApplyUpdates nothing is pending).
    void CommitUpdates();
    void CancelUpdates();
    bool UpdatesPending() const { return !mPending.empty(); }
    int ChangeCount() const { return int(mPending.size()); }

protected:
    DataPacket openData() override;
    void checkCanModify(TModifyKind kind) const override;
    void recordPosted(qsizetype storeRow, bool inserted) override;
    void closeData() override;

private:
    void syncParams();
    void ensurePrepared();
    QString statementText();
    std::vector<const TParam*> bindings();

    TParams mParams;
    QStringList mParamsSql;       // SQL the parameter list was built from
    QString mParamsDriver;
    std::unique_ptr<driver::Statement> mStatement;
    QStringList mPreparedSql;
    SDatabase* mPreparedOn = nullptr;
    uint64_t mPreparedGeneration = 0;
    std::vector<QString> mBindNames;
    int mRowsAffected = 0;
    std::vector<qsizetype> mPending;   // stored rows appended and not yet inserted
};

} // namespace data
