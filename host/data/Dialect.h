#pragma once

#include "SqlText.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace data {

class SDatabase;

namespace driver {
class Connection;
}

/// What one database engine does its own way, as one object per engine registered under
/// its driver name (the DriverID of a connection, letter case ignored), the way Poco's
/// SessionFactory keys its connectors. SDatabase resolves the dialect once, when it
/// opens; code that treats engines apart asks the connection's dialect and never
/// compares driver names. Statement texts that differ keep both forms in `{IF KIND}`
/// blocks (SqlText.h), KIND being the dialect's name.
///
/// A new engine is a driver (driver::Connection and driver::Statement over its C API,
/// Driver.h), a dialect of it (SqliteDialect.cpp and PgDialect.cpp show the shape) and
/// one line in Dialects.cpp; the `{IF KIND}` blocks that need a form of its own (the
/// application server's account lookup, Providers.cpp) say where.
///
/// Dialects are stateless and live as long as the process; every member may be called
/// from any thread.
class Dialect {
public:
    virtual ~Dialect();

    /// The driver name as settings spell it ("SQLite", "PG"), and the KIND of its
    /// `{IF KIND}` blocks.
    virtual QString name() const = 0;
    /// How parameters are written in the text handed to the driver.
    virtual Placeholder placeholders() const = 0;
    /// Whether the Database setting names a file (a relative one is then taken from the
    /// folder of the settings that name it).
    virtual bool databaseIsFile() const = 0;
    /// Whether a connection setting (name compared without regard to letter case) means
    /// something to this engine; settings handed from a connection alias are given only
    /// to engines that take them.
    virtual bool takesSetting(const QString& setting) const = 0;
    /// Opens a session with the settings of `db` (its Params). Raises rt::EDatabaseError
    /// with the engine's message.
    virtual std::unique_ptr<driver::Connection> open(const SDatabase& db) const = 0;

    /// The statement that starts a transaction about to write: one that takes what it
    /// needs to write at once, so that two sessions that read and then write never wait
    /// on each other (WriteTransaction.h).
    virtual QString beginWrite() const = 0;
    /// Within a write transaction of `db`, holds other sessions' writers of the same key
    /// apart until it ends, where beginWrite() does not already do so (on an engine whose
    /// write transactions exclude each other it does nothing).
    virtual void lockKey(SDatabase& db, int32_t number, const QString& key) const = 0;
    /// Starts a read that sees one state of the database until it is committed, where
    /// the engine can give one without holding writers back; answers whether a
    /// transaction was started.
    virtual bool beginConsistentRead(SDatabase& db) const = 0;
    /// Whether a forward-only read of a consistent read goes on a session of its own that
    /// shares the read's state (exportRead on the session of the read, then joinRead on the
    /// new one), so the first session stays free for other requests and the rows stream
    /// without waiting for them. Otherwise the read steps a cursor of the first session.
    virtual bool readsBeside() const { return false; }
    /// Within a consistent read of `db`: an identifier of its state for joinRead.
    virtual QString exportRead(SDatabase& db) const;
    /// Starts on `reader` a read that sees the state `id` names (from exportRead). Raises
    /// rt::EDatabaseError with the engine's message.
    virtual void joinRead(SDatabase& reader, const QString& id) const;
    /// Keeps every other session from committing while the answer lives, so that reads
    /// begun meanwhile, on `db` and on other sessions of the same database, all see one
    /// state. Null where the engine has no such hold, where `db` already reads (what it
    /// sees is fixed, and may be older), or where the hold cannot be had at once (a writer
    /// is at work). Raises nothing.
    virtual std::unique_ptr<driver::Connection> holdCommits(SDatabase& db) const;
    /// Under holdCommits, once `db` reads: starts on `beside` (a new session with the
    /// settings of `db`) a read of the same state; answers false, `beside` then unused,
    /// where the two cannot be shown to read one database from one moment. Raises
    /// rt::EDatabaseError with the engine's message.
    virtual bool readAlike(SDatabase& db, SDatabase& beside) const;
    /// Whether a failed request can leave the session unusable (a server that went
    /// away), so that it is worth a probe before the next request.
    virtual bool sessionMayBreak() const = 0;

    /// Registers `dialect` (which must outlive every connection) under its name; a later
    /// registration of the same name replaces the earlier one.
    static void add(const Dialect& dialect);
    /// The dialect of a driver name (letter case ignored), or nullptr.
    static const Dialect* find(const QString& driverName);
    /// The registered names, in the order they were registered ("SQLite or PG" in
    /// messages).
    static QStringList names();
};

} // namespace data
