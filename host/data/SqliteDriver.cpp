// SQLite driver over the C API. Date-times are stored as text "YYYY-MM-DD HH:MM:SS[.zzz]";
// field types come from the declared column type, or from the first row's storage class
// for expressions.

#include "CellConvert.h"
#include "DataErrors.h"
#include "Driver.h"
#include "SDatabase.h"

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace data::driver {

namespace {

// The one funnel for SQLite failures: the connection's own message.
[[noreturn]] void sqliteFail(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    databaseError(QString::fromUtf8(msg && *msg ? msg : sqlite3_errstr(rc)));
}

bool blankTail(const char* p) {
    // Only whitespace, semicolons and comments may follow the one statement.
    while (*p) {
        if (*p == ';' || std::isspace(static_cast<unsigned char>(*p))) { ++p; continue; }
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
            continue;
        }
        if (p[0] == '/' && p[1] == '*') {
            const char* e = std::strstr(p + 2, "*/");
            if (!e) return true;
            p = e + 2;
            continue;
        }
        return false;
    }
    return true;
}

TFieldDef defFromDecl(const char* name, const char* decl) {
    TFieldDef d;
    d.Name = QString::fromUtf8(name);
    if (!decl || !*decl) return d;   // ftUnknown: typed from the first row
    const QString t = QString::fromUtf8(decl).trimmed().toUpper();
    static const QRegularExpression sized(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))"));
    int size = 0;
    const auto m = sized.match(t);
    if (m.hasMatch()) size = m.captured(1).toInt();
    auto is = [&](const char* w) { return t.startsWith(QLatin1String(w)); };
    if (is("SMALLINT") || is("INT2") || is("TINYINT")) d.DataType = ftSmallint;
    else if (is("BIGINT") || is("INT8")) d.DataType = ftLargeint;
    else if (is("INTEGER") || is("INT") || is("MEDIUMINT")) d.DataType = ftInteger;
    else if (is("BOOL")) d.DataType = ftBoolean;
    else if (is("REAL") || is("FLOAT") || is("DOUBLE") || is("NUMERIC") || is("DECIMAL") || is("MONEY"))
        d.DataType = ftFloat;
    else if (is("DATETIME") || is("TIMESTAMP") || is("DATE")) d.DataType = ftDateTime;
    else if (is("TIME")) d.DataType = ftTime;
    else if (is("BLOB") || is("BYTEA") || is("BINARY") || is("VARBINARY")) d.DataType = ftBlob;
    else if ((is("CHAR") || is("NCHAR") || is("CHARACTER")) && !t.contains(QLatin1String("VARYING"))) {
        d.DataType = size > 0 ? ftFixedChar : ftMemo;
        d.Size = size;
    } else if (is("VARCHAR") || is("NVARCHAR") || is("VARYING") || t.contains(QLatin1String("VARYING")) ||
               is("VARCHAR2")) {
        d.DataType = size > 0 ? ftString : ftMemo;
        d.Size = size;
    } else if (t.contains(QLatin1String("INT"))) d.DataType = ftLargeint;
    else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        d.DataType = ftMemo;
    else if (t.contains(QLatin1String("BLOB"))) d.DataType = ftBlob;
    else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        d.DataType = ftFloat;
    else d.DataType = ftFloat;   // NUMERIC affinity
    return d;
}

TFieldType typeFromValue(sqlite3_stmt* st, int col, bool haveRow) {
    if (!haveRow) return ftMemo;
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return ftLargeint;
    case SQLITE_FLOAT: return ftFloat;
    case SQLITE_BLOB: return ftBlob;
    default: return ftMemo;
    }
}

bool textBool(const unsigned char* s, int n, bool& out) {
    const QByteArray t = QByteArray(reinterpret_cast<const char*>(s), n).trimmed().toLower();
    if (t == "1" || t == "t" || t == "true" || t == "y") { out = true; return true; }
    if (t == "0" || t == "f" || t == "false" || t == "n" || t.isEmpty()) { out = false; return true; }
    return false;
}

// Date-times repeat down a result (the process date, the time of a batch's change): each
// column keeps the text it parsed last with its value.
struct LastDateTime {
    char text[32];
    size_t size = sizeof text + 1;
    rt::TDateTime value = 0;
};

// A cell of the current row. A connection is used by one thread at a time (the server's
// session lock), so the row's values are read as they are, without a statement call, its
// checks and its error bookkeeping, for each property of each cell.
inline sqlite3_value* cellOf(sqlite3_stmt* st, int c) { return sqlite3_column_value(st, c); }

// A cell of a text column: a null stays null; a value that cannot be had as text (memory
// ran out converting it) fails the read rather than reading as null. False for stored bytes
// that are no UTF-8 (SQLite keeps whatever it was given).
inline bool textCell(sqlite3_value* v, int c, RowStore::Builder& b) {
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!s) {
        if (sqlite3_value_type(v) == SQLITE_NULL) return true;
        databaseError(QStringLiteral("out of memory"));
    }
    return b.setTextUtf8(c, s, size_t(sqlite3_value_bytes(v)));
}

// One non-text cell of the current row, decoded into the storage of its column (text cells
// take the short path in the row loop). Raises EDatabaseError "Invalid … value 'X' in
// column 'Y'" for a value the storage cannot hold; with `markUnreadable` (a whole query,
// which has no faults to tell) text in a float column is kept as the unreadable-number
// mark instead, so it fails only where it is read. A forward read makes it a fault of its
// row, which names the value.
inline void decodeCell(sqlite3_value* cell, int c, Storage kind, RowStore::Builder& b, LastDateTime& last,
                       const QString& column, bool markUnreadable) {
    const int type = sqlite3_value_type(cell);
    if (type == SQLITE_NULL) return;
    // A number column can hold any text in SQLite; text that is no number must not
    // read as 0 and end up as an amount.
    if ((kind == Storage::Int || kind == Storage::Float) &&
        (type == SQLITE_TEXT || type == SQLITE_BLOB)) {
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        const size_t n = size_t(sqlite3_value_bytes(cell));
        double v = 0;
        const char* begin = s;
        const char* end = s + n;
        while (begin < end && *begin == ' ') ++begin;
        while (end > begin && end[-1] == ' ') --end;
        if (begin < end && *begin == '+') ++begin;
        const auto r = std::from_chars(begin, end, v);
        const bool unreadable = type == SQLITE_BLOB || begin == end || r.ec != std::errc() || r.ptr != end;
        // In a float column the row is still delivered and the value fails where it
        // is read as a number, so one bad amount does not refuse the whole query.
        if (unreadable && kind == Storage::Float && markUnreadable) {
            b.setFloat(c, unreadableNumber());
            return;
        }
        if (unreadable)
            databaseError(QStringLiteral("Invalid numeric value '%1' in column '%2'")
                              .arg(QString::fromUtf8(s, qsizetype(n)), column));
        if (kind == Storage::Int) b.setInt(c, int64_t(std::llround(v)));
        else b.setFloat(c, v);
        return;
    }
    switch (kind) {
    case Storage::Int:
        if (type == SQLITE_FLOAT) b.setInt(c, int64_t(std::llround(sqlite3_value_double(cell))));
        else b.setInt(c, sqlite3_value_int64(cell));
        break;
    case Storage::Float: b.setFloat(c, sqlite3_value_double(cell)); break;
    case Storage::DateTime:
        if (type == SQLITE_TEXT) {
            const char* s = reinterpret_cast<const char*>(sqlite3_value_text(cell));
            const size_t n = size_t(sqlite3_value_bytes(cell));
            if (n == last.size && std::memcmp(s, last.text, n) == 0) {
                b.setFloat(c, last.value);
                break;
            }
            rt::TDateTime dt;
            if (!parseIsoDateTime(s, n, dt))
                databaseError(QStringLiteral("Invalid date-time value '%1' in column '%2'")
                                  .arg(QString::fromUtf8(s, qsizetype(n)), column));
            b.setFloat(c, dt);
            if (n <= sizeof last.text) {
                std::memcpy(last.text, s, n);
                last.size = n;
                last.value = dt;
            }
        } else {
            b.setFloat(c, sqlite3_value_double(cell));
        }
        break;
    case Storage::Bool:
        if (type == SQLITE_TEXT) {
            bool v;
            const unsigned char* s = sqlite3_value_text(cell);
            if (!textBool(s, sqlite3_value_bytes(cell), v))
                databaseError(QStringLiteral("Invalid boolean value '%1' in column '%2'")
                                  .arg(QString::fromUtf8(reinterpret_cast<const char*>(s)), column));
            b.setBool(c, v);
        } else {
            b.setBool(c, sqlite3_value_double(cell) != 0);
        }
        break;
    case Storage::Text: break;
    case Storage::Bytes: {
        const void* p = sqlite3_value_blob(cell);
        b.setBytes(c, static_cast<const char*>(p), size_t(sqlite3_value_bytes(cell)));
        break;
    }
    }
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(Connection* c, sqlite3* db, sqlite3_stmt* st) : Statement(c), mDb(db), mSt(st) {}
    ~SqliteStatement() override {
        if (valid()) release();
    }

    bool returnsRows() const override { return sqlite3_column_count(mSt) > 0; }

    DataPacket query(const std::vector<const TParam*>& params, const std::vector<TMapRule>& rules) override;
    int64_t execute(const std::vector<const TParam*>& params) override;
    std::unique_ptr<RowCursor> openCursor(const std::vector<const TParam*>& params,
                                          const std::vector<TMapRule>& rules, bool exclusive) override;

protected:
    void release() override {
        if (mSt) sqlite3_finalize(mSt);
        mSt = nullptr;
    }

private:
    friend class SqliteCursor;
    /// The result's columns, typed from the declared types (or the current row).
    std::vector<TFieldDef> columns(bool haveRow, const std::vector<TMapRule>& rules);
    void bind(const std::vector<const TParam*>& params);
    int step() {
        const int rc = sqlite3_step(mSt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            sqlite3_reset(mSt);
            sqliteFail(mDb, rc);
        }
        return rc;
    }
    void check() const {
        if (!mSt) databaseError(QStringLiteral("The database connection was closed; the statement must be prepared again"));
    }

    sqlite3* mDb;
    sqlite3_stmt* mSt;
    // Column definitions from the declared types, read once: they do not change between
    // executions (columns without one are typed from each result's first row).
    std::vector<TFieldDef> mDecl;
    bool mHaveDecl = false;
};

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(sqlite3* db) : mDb(db) {}
    ~SqliteConnection() override {
        releaseStatements();
        sqlite3_close_v2(mDb);
    }

    std::unique_ptr<Statement> prepare(const QString& sql, int paramCount) override {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(mDb, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
        if (rc != SQLITE_OK) sqliteFail(mDb, rc);
        if (!st) databaseError(QStringLiteral("The statement text is empty"));
        if (tail && !blankTail(tail)) {
            sqlite3_finalize(st);
            databaseError(QStringLiteral("A statement text with parameters may hold only one statement"));
        }
        if (sqlite3_bind_parameter_count(st) > paramCount) {
            sqlite3_finalize(st);
            databaseError(QStringLiteral("The statement holds parameters the data layer did not name (use :NAME)"));
        }
        return std::make_unique<SqliteStatement>(this, mDb, st);
    }

    int64_t execDirect(const QString& sql) override {
        const QByteArray utf8 = sql.toUtf8();
        char* err = nullptr;
        const int rc = sqlite3_exec(mDb, utf8.constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
            sqlite3_free(err);
            databaseError(msg);
        }
        return sqlite3_changes64(mDb);
    }

    bool inTransaction() const override { return sqlite3_get_autocommit(mDb) == 0; }
    bool readBegun() const override { return sqlite3_txn_state(mDb, nullptr) >= SQLITE_TXN_READ; }
    QString fileName() const override {
        const char* f = sqlite3_db_filename(mDb, "main");
        return f ? QString::fromUtf8(f) : QString();
    }

private:
    sqlite3* mDb;
};

void SqliteStatement::bind(const std::vector<const TParam*>& params) {
    check();
    sqlite3_reset(mSt);
    sqlite3_clear_bindings(mSt);
    const int n = sqlite3_bind_parameter_count(mSt);
    for (int i = 0; i < n && size_t(i) < params.size(); ++i) {
        const TParam* p = params[size_t(i)];
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (!p || p->IsNull()) {
            rc = sqlite3_bind_null(mSt, at);
        } else {
            const rt::Variant v = p->Value();
            const TFieldType t = bindType(*p);
            switch (storageOf(t)) {
            case Storage::Int: rc = sqlite3_bind_int64(mSt, at, v.AsInt64()); break;
            case Storage::Float: rc = sqlite3_bind_double(mSt, at, v.AsDouble()); break;
            case Storage::Bool: rc = sqlite3_bind_int(mSt, at, v.AsBoolean() ? 1 : 0); break;
            case Storage::DateTime: {
                const rt::TDateTime dt = t == ftDate ? rt::DateOf(v.AsDateTime()) : v.AsDateTime();
                const QByteArray s = rt::DateTimeToIso(dt).toLatin1();
                rc = sqlite3_bind_text(mSt, at, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
            case Storage::Text: {
                const QByteArray s = v.AsString().toUtf8();
                rc = sqlite3_bind_text(mSt, at, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
            case Storage::Bytes: {
                const QByteArray b = p->AsBlob();
                rc = b.isEmpty() ? sqlite3_bind_zeroblob(mSt, at, 0)
                                 : sqlite3_bind_blob(mSt, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) sqliteFail(mDb, rc);
    }
}

std::vector<TFieldDef> SqliteStatement::columns(bool haveRow, const std::vector<TMapRule>& rules) {
    const int ncol = sqlite3_column_count(mSt);
    if (!mHaveDecl) {
        mDecl.clear();
        for (int c = 0; c < ncol; ++c) mDecl.push_back(defFromDecl(sqlite3_column_name(mSt, c), sqlite3_column_decltype(mSt, c)));
        mHaveDecl = true;
    }
    std::vector<TFieldDef> defs;
    defs.reserve(size_t(ncol));
    for (int c = 0; c < ncol; ++c) {
        TFieldDef d = mDecl[size_t(c)];
        if (d.DataType == ftUnknown) d.DataType = typeFromValue(mSt, c, haveRow);
        applyRules(d, rules);
        defs.push_back(std::move(d));
    }
    return defs;
}

// The forward-only read: the statement is stepped as rows are asked for, so the one
// connection can run other statements (the account lookups) between fetches.
class SqliteCursor final : public RowCursor {
public:
    SqliteCursor(SqliteStatement& st, const std::vector<const TParam*>& params, const std::vector<TMapRule>& rules)
        : mSt(st) {
        st.bind(params);
        mRc = st.step();
        mFields = st.columns(mRc == SQLITE_ROW, rules);
        mLast.resize(mFields.size());
    }
    ~SqliteCursor() override {
        if (mSt.valid() && mSt.mSt) sqlite3_reset(mSt.mSt);
    }

    bool fetch(RowBatch& out, int maxRows) override {
        if (mRc != SQLITE_ROW) return false;
        if (!mSt.valid() || !mSt.mSt) mSt.check();
        sqlite3_stmt* st = mSt.mSt;
        RowStore& rows = out.rows;
        RowStore::Builder b(rows);
        const int ncol = rows.columnCount();
        try {
            for (int n = 0; n < maxRows && mRc == SQLITE_ROW; ++n) {
                b.reset();
                bool faulted = false;
                for (int c = 0; c < ncol; ++c) {
                    const Storage kind = rows.kind(c);
                    sqlite3_value* v = cellOf(st, c);
                    if (kind == Storage::Text) {
                        // Replaced characters would reach the files unnoticed: the row's
                        // reader is told, with the bytes as stored.
                        if (!textCell(v, c, b) && !faulted) {
                            faulted = true;
                            const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                            out.faults.push_back(RowFault{rows.rowCount(), c, mFields[size_t(c)].Name,
                                                          escapeInvalidUtf8(s, size_t(sqlite3_column_bytes(st, c))), kind});
                        }
                        continue;
                    }
                    try {
                        decodeCell(v, c, kind, b, mLast[size_t(c)], mFields[size_t(c)].Name, false);
                    } catch (const rt::EDatabaseError&) {
                        if (faulted) continue;
                        faulted = true;
                        const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        out.faults.push_back(RowFault{rows.rowCount(), c, mFields[size_t(c)].Name,
                                                      QString::fromUtf8(s ? s : "", sqlite3_column_bytes(st, c)), kind});
                    }
                }
                rows.append(b);
                mRc = mSt.step();
            }
        } catch (...) {
            mRc = SQLITE_DONE;
            sqlite3_reset(st);
            throw;
        }
        if (mRc != SQLITE_ROW) {
            // Done: the statement lets go of its read now, not when the cursor is dropped.
            sqlite3_reset(st);
            return false;
        }
        return true;
    }

private:
    SqliteStatement& mSt;
    int mRc = SQLITE_DONE;
    std::vector<LastDateTime> mLast;
};

std::unique_ptr<RowCursor> SqliteStatement::openCursor(const std::vector<const TParam*>& params,
                                                       const std::vector<TMapRule>& rules, bool) {
    return std::make_unique<SqliteCursor>(*this, params, rules);
}

DataPacket SqliteStatement::query(const std::vector<const TParam*>& params, const std::vector<TMapRule>& rules) {
    bind(params);
    int rc = step();
    const int ncol = sqlite3_column_count(mSt);
    DataPacket packet(columns(rc == SQLITE_ROW, rules));
    RowStore& rows = packet.Rows;
    RowStore::Builder b(rows);
    std::vector<LastDateTime> lastDateTimes(static_cast<size_t>(ncol));
    try {
        while (rc == SQLITE_ROW) {
            b.reset();
            for (int c = 0; c < ncol; ++c) {
                sqlite3_value* v = cellOf(mSt, c);
                if (rows.kind(c) == Storage::Text) {
                    textCell(v, c, b);
                    continue;
                }
                decodeCell(v, c, rows.kind(c), b, lastDateTimes[size_t(c)], packet.Fields[size_t(c)].Name, true);
            }
            rows.append(b);
            rc = step();
        }
    } catch (...) {
        sqlite3_reset(mSt);
        throw;
    }
    sqlite3_reset(mSt);
    return packet;
}

int64_t SqliteStatement::execute(const std::vector<const TParam*>& params) {
    bind(params);
    while (step() == SQLITE_ROW) {
    }
    const int64_t changes = sqlite3_changes64(mDb);
    sqlite3_reset(mSt);
    return changes;
}

// CHR(n): the character of code n, as the other engines spell it (the error log joins its
// messages with CHR(13)||CHR(10)). A null or out-of-range code gives null.
void sqliteChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const sqlite3_int64 code = sqlite3_value_int64(argv[0]);
    const char32_t c = char32_t(code);
    if (code < 0 || code > 0x10FFFF) return sqlite3_result_null(ctx);
    const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

std::unique_ptr<Connection> openSqlite(const QString& database, const QString& openMode, int busyTimeoutMs,
                                       const QString& journalMode) {
    if (database.isEmpty()) databaseError(QStringLiteral("No database file given (connection parameter Database)"));
    int flags = SQLITE_OPEN_NOMUTEX;
    if (openMode.compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0) flags |= SQLITE_OPEN_READONLY;
    else if (openMode.startsWith(QLatin1String("Create"), Qt::CaseInsensitive)) flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    else flags |= SQLITE_OPEN_READWRITE;
    sqlite3* db = nullptr;
    const QByteArray path = database.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        databaseError(QStringLiteral("%1: %2").arg(msg, database));
    }
    auto conn = std::make_unique<SqliteConnection>(db);
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_create_function_v2(db, "CHR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqliteChr, nullptr, nullptr,
                               nullptr);
    // Reading the schema now tells a file that is not a database at connect time.
    conn->execDirect(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    if (!journalMode.isEmpty()) {
        static const QRegularExpression word(QStringLiteral("^[A-Za-z]+$"));
        if (!word.match(journalMode).hasMatch())
            databaseError(QStringLiteral("Invalid JournalMode '%1'").arg(journalMode));
        conn->execDirect(QStringLiteral("PRAGMA journal_mode=") + journalMode);
    }
    return conn;
}

} // namespace data::driver
