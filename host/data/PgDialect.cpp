// The server engine: a libpq connection string, "$n" placeholders, advisory locks for
// writers of one key, REPEATABLE READ for consistent reads, sessions that a server can
// drop.
#include "Dialect.h"

#include "Driver.h"
#include "SDatabase.h"
#include "SQuery.h"

#include "runtime/Exceptions.h"

#include <QRegularExpression>

namespace data {

namespace {

class PgDialect final : public Dialect {
public:
    QString name() const override { return QStringLiteral("PG"); }
    Placeholder placeholders() const override { return Placeholder::DollarNumbered; }
    bool databaseIsFile() const override { return false; }

    bool takesSetting(const QString& setting) const override {
        for (const char* s : {"Database", "Server", "User_Name", "Password"})
            if (setting.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    std::unique_ptr<driver::Connection> open(const SDatabase& db) const override {
        return driver::openPg(db.ParamValue(QStringLiteral("Database")), db.ParamValue(QStringLiteral("Server")),
                              db.ParamValue(QStringLiteral("User_Name")), db.ParamValue(QStringLiteral("Password")));
    }

    QString beginWrite() const override { return QStringLiteral("BEGIN"); }

    // Row locks cannot cover a row that is not there yet (the first draw of a key): a
    // transaction-scoped advisory lock on the key does, and goes with the transaction.
    void lockKey(SDatabase& db, int32_t number, const QString& key) const override {
        SQuery q;
        q.Connection = &db;
        q.SQL = QStringList{QStringLiteral("SELECT pg_advisory_xact_lock(CAST(:P_NUMERO AS INTEGER), "
                                           "hashtext(CAST(:P_CLAVE AS TEXT)))")};
        q.ParamByName(QStringLiteral("P_NUMERO"))->AsInteger(number);
        q.ParamByName(QStringLiteral("P_CLAVE"))->AsString(key);
        q.Open();
        q.Close();
    }

    bool beginConsistentRead(SDatabase& db) const override {
        db.ExecSQL(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        return true;
    }

    bool sessionMayBreak() const override { return true; }

    // A second session imports the snapshot of the REPEATABLE READ transaction: it sees
    // exactly what the first one sees while that transaction lasts.
    bool readsBeside() const override { return true; }

    QString exportRead(SDatabase& db) const override {
        SQuery q;
        q.Connection = &db;
        q.SQL = QStringList{QStringLiteral("SELECT pg_export_snapshot()")};
        const DataPacket p = q.FetchPacket();
        return p.Rows.rowCount() > 0 && !p.Rows.isNull(0, 0) ? p.Rows.textAt(0, 0) : QString();
    }

    void joinRead(SDatabase& reader, const QString& id) const override {
        // The identifier is the server's own ("00000003-0000001B-1"); nothing else may
        // reach the statement text.
        static const QRegularExpression shape(QStringLiteral("^[0-9A-Fa-f-]+$"));
        if (!shape.match(id).hasMatch()) throw rt::EDatabaseError(QStringLiteral("Invalid snapshot identifier '%1'").arg(id));
        reader.ExecSQL(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        reader.ExecSQL(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(id));
    }
};

} // namespace

const Dialect& pgDialect() {
    static const PgDialect d;
    return d;
}

} // namespace data
