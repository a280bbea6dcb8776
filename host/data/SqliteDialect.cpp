// The embedded engine: one file per database, "?n" placeholders, write transactions that
// exclude each other, consistent reads only in WAL mode.
#include "Dialect.h"

#include "DataPacket.h"
#include "Driver.h"
#include "SDatabase.h"
#include "SQuery.h"

#include "runtime/Exceptions.h"

namespace data {

namespace {

class SqliteDialect final : public Dialect {
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    Placeholder placeholders() const override { return Placeholder::QuestionNumbered; }
    bool databaseIsFile() const override { return true; }

    bool takesSetting(const QString& setting) const override {
        for (const char* s : {"Database", "OpenMode", "BusyTimeout", "JournalMode"})
            if (setting.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    std::unique_ptr<driver::Connection> open(const SDatabase& db) const override {
        bool ok = false;
        int timeout = db.ParamValue(QStringLiteral("BusyTimeout")).toInt(&ok);
        if (!ok || timeout < 0) timeout = 5000;
        return driver::openSqlite(db.ParamValue(QStringLiteral("Database")), db.ParamValue(QStringLiteral("OpenMode")),
                                  timeout, db.ParamValue(QStringLiteral("JournalMode")));
    }

    // IMMEDIATE takes the file's write lock at the start: two sessions that each read
    // and then write would otherwise both hold a read lock and wait on each other.
    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    // The write lock of beginWrite() already keeps every other writer out.
    void lockKey(SDatabase&, int32_t, const QString&) const override {}

    // Only in WAL mode does a reader leave writers free; in any other journal mode a
    // long read would make every writer wait and fail after its busy time-out.
    bool beginConsistentRead(SDatabase& db) const override {
        SQuery q;
        q.Connection = &db;
        q.SQL = QStringList{QStringLiteral("PRAGMA journal_mode")};
        const DataPacket mode = q.FetchPacket();
        if (mode.Rows.rowCount() == 0 || mode.Rows.textAt(0, 0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return false;
        db.ExecSQL(QStringLiteral("BEGIN"));
        return true;
    }

    // The engine cannot name a state for another session to take up, but sessions whose
    // reads begin while nobody can commit see the same last commit, and keep seeing it
    // while writers go on afterwards (WAL), or keep writers from committing (rollback
    // journal). A session of its own takes the write lock for that moment, without
    // waiting: a writer at work means the caller reads on one session, as otherwise.
    std::unique_ptr<driver::Connection> holdCommits(SDatabase& db) const override {
        try {
            driver::Connection* reading = db.session();
            if (!reading || reading->readBegun() || reading->fileName().isEmpty()) return nullptr;
            std::unique_ptr<driver::Connection> gate = open(db);
            gate->execDirect(QStringLiteral("PRAGMA busy_timeout = 0"));
            gate->execDirect(QStringLiteral("BEGIN IMMEDIATE"));
            return gate;  // closing it gives the lock back
        } catch (const rt::EDatabaseError&) {
            return nullptr;  // read-only, locked, or not to be opened twice
        }
    }

    bool readAlike(SDatabase& db, SDatabase& beside) const override {
        driver::Connection* reading = db.session();
        driver::Connection* other = beside.session();
        if (!reading || !other || !reading->readBegun() || other->inTransaction()) return false;
        // The same file, not merely the same setting (a database in memory is one per
        // session).
        if (reading->fileName().isEmpty() || reading->fileName() != other->fileName()) return false;
        other->execDirect(QStringLiteral("BEGIN"));
        other->execDirect(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        return other->readBegun();
    }

    bool sessionMayBreak() const override { return false; }
};

} // namespace

const Dialect& sqliteDialect() {
    static const SqliteDialect d;
    return d;
}

} // namespace data
