// PostgreSQL driver over libpq. Values travel as text in both directions (bytea in its
// hex form); date-times as ISO text under DateStyle ISO; rows arrive one at a time
// (single-row mode) so a large result is never held twice.

#include "CellConvert.h"
#include "DataErrors.h"
#include "Driver.h"
#include "SDatabase.h"

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace data::driver {

namespace {

// The deleter lets each PGresult be freed on every way out of a scope, including the exceptions
// thrown by pgFail and databaseError. PQclear accepts a null pointer, so an empty Result is
// harmless.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Server and libpq messages end in a newline and may span lines, so they are trimmed, newlines
// become spaces and runs of spaces shrink to one. "ERROR:  x\n" becomes "ERROR: x".
QString oneLine(const char* text) {
    QString s = QString::fromUtf8(text).trimmed();
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (s.contains(QLatin1String("  "))) s.replace(QLatin1String("  "), QLatin1String(" "));
    return s;
}

// Looks for the text in order of usefulness: the server's primary message with its detail in
// brackets, the whole message of the result, the connection's last error, then a fixed text, so
// the answer is not empty. Either pointer may be null. The string is a copy, so callers may clear
// the result or finish the connection afterwards.
QString pgMessage(PGconn* conn, const PGresult* res) {
    QString msg;
    if (res) {
        if (const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) {
            msg = oneLine(primary);
            if (const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL))
                msg += QStringLiteral(" (") + oneLine(detail) + QLatin1Char(')');
        } else {
            msg = oneLine(PQresultErrorMessage(res));
        }
    }
    if (msg.isEmpty() && conn) msg = oneLine(PQerrorMessage(conn));
    if (msg.isEmpty()) msg = QStringLiteral("PostgreSQL request failed");
    return msg;
}

// The one funnel for libpq failures: the server's (or libpq's) own message.
[[noreturn]] void pgFail(PGconn* conn, const PGresult* res) { databaseError(pgMessage(conn, res)); }

// Maps a result column's type number and modifier to a field definition. A type not listed becomes
// ftMemo, which works because every value arrives as text. TMapRule changes come later, through
// applyRules, so the storage finally used can differ from the one chosen here.
TFieldDef defFromOid(const char* name, Oid oid, int mod) {
    TFieldDef d;
    d.Name = QString::fromUtf8(name);
    switch (oid) {
    case 16: d.DataType = ftBoolean; break;
    case 17: d.DataType = ftBlob; break;
    case 18: d.DataType = ftFixedChar; d.Size = 1; break;
    case 19: d.DataType = ftString; d.Size = 63; break;
    case 20: case 26: d.DataType = ftLargeint; break;
    case 21: d.DataType = ftSmallint; break;
    case 23: d.DataType = ftInteger; break;
    case 700: case 701: case 1700: d.DataType = ftFloat; break;
    case 1042:
        // The modifier of a length-limited type is the declared length plus 4, so 34 gives Size
        // 30. Without a declared length libpq reports -1, and the column becomes a memo, since
        // there is no size to give.
        if (mod > 4) { d.DataType = ftFixedChar; d.Size = mod - 4; }
        else d.DataType = ftMemo;
        break;
    case 1043:
        if (mod > 4) { d.DataType = ftString; d.Size = mod - 4; }
        else d.DataType = ftMemo;
        break;
    case 1082: case 1114: case 1184: d.DataType = ftDateTime; break;
    case 1083: d.DataType = ftTime; break;
    default: d.DataType = ftMemo; break;
    }
    return d;
}

// A time alone is put on 1899-12-30, day zero of TDateTime, so only the fraction of a day remains:
// "18:00:00" gives 0.75. Returns false when the completed text still does not parse.
bool parseTimeOfDay(const char* s, size_t n, rt::TDateTime& out) {
    QByteArray full("1899-12-30 ");
    full.append(s, qsizetype(n));
    return parseIsoDateTime(full.constData(), size_t(full.size()), out);
}

// A statement prepared on the server under mName. It borrows the connection's PGconn and allows
// one request at a time: after send, the results must be read to the end (drain or a cursor)
// before the connection accepts another command. mText is kept beside the name because PgCursor
// has to put the query itself into a DECLARE.
class PgStatement final : public Statement {
public:
    PgStatement(Connection* c, PGconn* conn, QByteArray name, QByteArray text, int paramCount,
                std::vector<TFieldDef> columns)
        : Statement(c), mPg(conn), mName(std::move(name)), mText(std::move(text)), mParamCount(paramCount),
          mColumns(std::move(columns)) {}
    ~PgStatement() override {
        if (valid()) release();
    }

    bool returnsRows() const override { return !mColumns.empty(); }
    DataPacket query(const std::vector<const TParam*>& params, const std::vector<TMapRule>& rules) override;
    int64_t execute(const std::vector<const TParam*>& params) override;
    std::unique_ptr<RowCursor> openCursor(const std::vector<const TParam*>& params,
                                          const std::vector<TMapRule>& rules, bool exclusive) override;

protected:
    void release() override {
        // Not in a failed transaction (the command would be refused) nor mid-request.
        const auto ts = mPg ? PQtransactionStatus(mPg) : PQTRANS_UNKNOWN;
        if (mPg && PQstatus(mPg) == CONNECTION_OK && (ts == PQTRANS_IDLE || ts == PQTRANS_INTRANS)) {
            const QByteArray sql = "DEALLOCATE " + mName;
            PQclear(PQexec(mPg, sql.constData()));
        }
        // A null mPg marks the statement as released. send and both cursors test it and raise an
        // error instead of using a connection that may be gone.
        mPg = nullptr;
    }

private:
    friend class PgCursor;
    friend class PgStreamCursor;
    /// The parameter values as libpq takes them (null pointers for NULL).
    void values(const std::vector<const TParam*>& params, std::vector<QByteArray>& bufs,
                std::vector<const char*>& out) const;
    void send(const std::vector<const TParam*>& params, bool singleRow);
    template <class OnRow> int64_t drain(OnRow onRow);

    PGconn* mPg;
    QByteArray mName;
    QByteArray mText;
    int mParamCount;
    std::vector<TFieldDef> mColumns;
};

// Owns the PGconn and closes it with PQfinish; statements and cursors hold only borrowed copies of
// the pointer.
class PgConnection final : public Connection {
public:
    explicit PgConnection(PGconn* conn) : mPg(conn) {}
    ~PgConnection() override {
        // This must come before PQfinish: releasing a statement may still send a DEALLOCATE over
        // the connection.
        releaseStatements();
        PQfinish(mPg);
    }

    std::unique_ptr<Statement> prepare(const QString& sql, int paramCount) override {
        // The counter gives each statement of this connection its own name (qv_1, qv_2 and so on),
        // so several can stay prepared side by side.
        const QByteArray name = "qv_" + QByteArray::number(++mCounter);
        const QByteArray text = sql.toUtf8();
        Result r(PQprepare(mPg, name.constData(), text.constData(), paramCount, nullptr));
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) pgFail(mPg, r.get());
        // Preparing returns no column information, so a second request describes the result. A
        // statement that gives no rows has zero columns, and that is what returnsRows tests.
        Result d(PQdescribePrepared(mPg, name.constData()));
        if (!d || PQresultStatus(d.get()) != PGRES_COMMAND_OK) {
            // The message is taken before the DEALLOCATE, because the next command on the
            // connection replaces the error text that pgMessage may fall back on.
            const QString msg = pgMessage(mPg, d.get());
            const QByteArray drop = "DEALLOCATE " + name;
            PQclear(PQexec(mPg, drop.constData()));
            databaseError(msg);
        }
        std::vector<TFieldDef> cols;
        for (int c = 0; c < PQnfields(d.get()); ++c)
            cols.push_back(defFromOid(PQfname(d.get(), c), PQftype(d.get(), c), PQfmod(d.get(), c)));
        return std::make_unique<PgStatement>(this, mPg, name, text, paramCount, std::move(cols));
    }

    // PQexec accepts several commands separated by semicolons and returns the result of the last
    // one run; openPg relies on this for its SET commands. Both a command and a query count as
    // success. PQcmdTuples gives an empty string for a command without a row count, which becomes
    // 0.
    int64_t execDirect(const QString& sql) override {
        const QByteArray text = sql.toUtf8();
        Result r(PQexec(mPg, text.constData()));
        const auto st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) pgFail(mPg, r.get());
        const char* n = PQcmdTuples(r.get());
        return n && *n ? std::atoll(n) : 0;
    }

    bool inTransaction() const override {
        const auto s = PQtransactionStatus(mPg);
        // A failed transaction (INERROR) counts as open too, because the server refuses further
        // work until it is rolled back.
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }

private:
    PGconn* mPg;
    uint64_t mCounter = 0;
};

// Writes a non-null parameter in the text form the server parses. The form follows the storage of
// the bind type, not the kind of the variant, so an integer-typed parameter is converted with
// AsInt64 whatever it was assigned from. Null parameters are left out earlier, in values.
QByteArray paramText(const TParam& p) {
    const rt::Variant v = p.Value();
    const TFieldType t = bindType(p);
    switch (storageOf(t)) {
    case Storage::Int: return QByteArray::number(qlonglong(v.AsInt64()));
    case Storage::Float: return exactFloatText(v.AsDouble()).toLatin1();
    case Storage::Bool: return v.AsBoolean() ? "1" : "0";
    case Storage::DateTime: {
        // This is where a date parameter loses its time of day: 45000.75 is bound as day 45000.
        // Other date-time types keep the fraction.
        const rt::TDateTime dt = t == ftDate ? rt::DateOf(v.AsDateTime()) : v.AsDateTime();
        return rt::DateTimeToIso(dt).toLatin1();
    }
    case Storage::Text: {
        // libpq takes each value up to its first NUL: the rest would be lost without a word.
        const QString text = v.AsString();
        if (text.contains(QChar(u'\0')))
            databaseError(QStringLiteral("The value of parameter '%1' holds a NUL character, which PostgreSQL cannot store")
                              .arg(p.Name()));
        return text.toUtf8();
    }
    // The bytes are read from the parameter and not from v, because a blob parameter's variant
    // holds only true. The hex form also carries zero bytes, which plain text could not: the bytes
    // 00 FF become \x00ff.
    case Storage::Bytes: return "\\x" + p.AsBlob().toHex();
    }
    return QByteArray();
}

void PgStatement::values(const std::vector<const TParam*>& params, std::vector<QByteArray>& bufs,
                         std::vector<const char*>& out) const {
    // bufs owns the bytes and out points into them, so both must live until the libpq call has
    // returned. Entries that stay null pointers are bound as NULL, which covers null parameters
    // and positions beyond the end of params. An empty text still gets a non-null pointer and is
    // bound as an empty string.
    bufs.assign(static_cast<size_t>(mParamCount), QByteArray());
    out.assign(static_cast<size_t>(mParamCount), nullptr);
    for (int i = 0; i < mParamCount; ++i) {
        const TParam* p = size_t(i) < params.size() ? params[size_t(i)] : nullptr;
        if (!p || p->IsNull()) continue;
        bufs[size_t(i)] = paramText(*p);
        out[size_t(i)] = bufs[size_t(i)].constData();
    }
}

void PgStatement::send(const std::vector<const TParam*>& params, bool singleRow) {
    if (!mPg) databaseError(QStringLiteral("The database connection was closed; the statement must be prepared again"));
    std::vector<QByteArray> bufs;
    std::vector<const char*> values;
    this->values(params, bufs, values);
    // libpq copies the values into its own send buffer, so the local buffers may go when send
    // returns. The final 0 asks for results as text, the form decodeCell expects.
    if (!PQsendQueryPrepared(mPg, mName.constData(), mParamCount, values.data(), nullptr, nullptr, 0))
        pgFail(mPg, nullptr);
    // Single-row mode can be chosen only here, right after sending and before the first
    // PQgetResult.
    if (singleRow) PQsetSingleRowMode(mPg);
}

// Reads every result of the request (so the connection is free again even after an
// error), handing each row to `onRow`; raises the first failure afterwards.
template <class OnRow> int64_t PgStatement::drain(OnRow onRow) {
    int64_t affected = 0;
    QString error;
    bool failed = false;
    // PQgetResult returns null only when the request is finished. Leaving the loop sooner would
    // make the next command on this connection fail, so an exception from onRow is kept as text
    // and the remaining rows are read and dropped.
    while (PGresult* raw = PQgetResult(mPg)) {
        Result r(raw);
        const auto st = PQresultStatus(raw);
        // In single-row mode each row is a result of its own, and an empty TUPLES_OK result closes
        // the sequence. Without that mode all rows sit in one TUPLES_OK result, so the inner loop
        // covers both.
        if (st == PGRES_SINGLE_TUPLE || (st == PGRES_TUPLES_OK && PQntuples(raw) > 0)) {
            if (!failed) {
                try {
                    for (int row = 0; row < PQntuples(raw); ++row) onRow(raw, row);
                } catch (const std::exception& e) {
                    failed = true;
                    error = QString::fromUtf8(e.what());
                }
            }
        } else if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
            const char* n = PQcmdTuples(raw);
            affected = n && *n ? std::atoll(n) : 0;
        } else if (!failed) {
            failed = true;
            error = pgMessage(mPg, raw);
        }
    }
    // A lost connection can end the loop without an error result. Without this check a cut-off
    // result would pass for a complete one.
    if (!failed && PQstatus(mPg) != CONNECTION_OK) {
        failed = true;
        error = pgMessage(mPg, nullptr);
    }
    if (failed) databaseError(error);
    return affected;
}

// One text cell of a result, decoded into the storage of its column. Raises
// EDatabaseError "Invalid value 'X' in column 'Y'" for a text the storage cannot hold.
void decodeCell(RowStore::Builder& b, Storage kind, int c, const char* s, size_t n, const QString& column) {
    // Does not return, since databaseError throws. The code after each bad() call relies on that
    // and uses the parsed value without a further test.
    auto bad = [&]() {
        databaseError(QStringLiteral("Invalid value '%1' in column '%2'").arg(QString::fromUtf8(s, qsizetype(n)), column));
    };
    switch (kind) {
    case Storage::Int: {
        int64_t v;
        // The fast path takes only a text that is an integer to its last character. Mapping rules
        // can give an integer field to a boolean or decimal column, hence the other branches: "t"
        // is stored as 1, and "12.5" stops at the point, is read again as a double and is rounded
        // half away from zero to 13.
        auto res = std::from_chars(s, s + n, v);
        if (res.ec == std::errc() && res.ptr == s + n) b.setInt(c, v);
        else if (n == 1 && (*s == 't' || *s == 'f')) b.setInt(c, *s == 't');
        else {
            double d;
            auto rd = std::from_chars(s, s + n, d);
            if (rd.ec != std::errc() || !std::isfinite(d)) bad();
            b.setInt(c, std::llround(d));
        }
        break;
    }
    case Storage::Float: {
        double d;
        auto res = std::from_chars(s, s + n, d);
        if (res.ec != std::errc()) bad();
        b.setFloat(c, d);
        break;
    }
    case Storage::DateTime: {
        rt::TDateTime dt;
        // The full date-time form is tried first, then the time alone. Both depend on the ISO
        // DateStyle that openPg sets for the session.
        if (!parseIsoDateTime(s, n, dt) && !parseTimeOfDay(s, n, dt)) bad();
        b.setFloat(c, dt);
        break;
    }
    case Storage::Bool:
        // Accepts the server's own t and f, and also 1 and 0, which a numeric column mapped to a
        // boolean field delivers. Other numbers, such as 2, are refused.
        if (n == 1 && (*s == 't' || *s == 'f')) b.setBool(c, *s == 't');
        else if (n == 1 && (*s == '1' || *s == '0')) b.setBool(c, *s == '1');
        else bad();
        break;
    case Storage::Text:
        // Only a database in SQL_ASCII hands over bytes it never checked (see connect).
        if (!b.setTextUtf8(c, s, n))
            databaseError(QStringLiteral("Invalid value '%1' in column '%2'").arg(escapeInvalidUtf8(s, n), column));
        break;
    case Storage::Bytes: {
        size_t len = 0;
        // PQunescapeBytea allocates the decoded bytes, which must be freed with PQfreemem. The
        // length comes from len, because the data may contain zero bytes.
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &len);
        if (!raw) bad();
        b.setBytes(c, reinterpret_cast<const char*>(raw), len);
        PQfreemem(raw);
        break;
    }
    }
}

// Reads the whole result into one packet. Unlike the cursors, it tolerates no faults: the first
// value that cannot be decoded raises an error once drain has emptied the connection, and the
// packet is discarded.
DataPacket PgStatement::query(const std::vector<const TParam*>& params, const std::vector<TMapRule>& rules) {
    std::vector<TFieldDef> defs = mColumns;
    for (TFieldDef& d : defs) applyRules(d, rules);
    DataPacket packet(std::move(defs));
    RowStore& rows = packet.Rows;
    RowStore::Builder b(rows);
    const int ncol = rows.columnCount();
    send(params, true);
    drain([&](PGresult* r, int row) {
        // The builder is reused for each row. The reset is needed because null cells are skipped,
        // and a skipped cell would otherwise keep the previous row's value.
        b.reset();
        for (int c = 0; c < ncol; ++c) {
            if (PQgetisnull(r, row, c)) continue;
            decodeCell(b, rows.kind(c), c, PQgetvalue(r, row, c), size_t(PQgetlength(r, row, c)), packet.Fields[size_t(c)].Name);
        }
        rows.append(b);
    });
    return packet;
}

// One row of a result into a batch; a value its column's storage cannot hold is left null
// and named in the batch's faults.
void appendRow(PGresult* res, int row, const std::vector<TFieldDef>& fields, RowStore::Builder& b, RowBatch& out) {
    // out.rows must already have the columns described by fields, since both are indexed by the
    // same c. Rows are added after those already there, and neither the rows nor the faults are
    // cleared.
    RowStore& rows = out.rows;
    b.reset();
    bool faulted = false;
    for (int c = 0; c < rows.columnCount(); ++c) {
        if (PQgetisnull(res, row, c)) continue;
        const char* s = PQgetvalue(res, row, c);
        const size_t len = size_t(PQgetlength(res, row, c));
        try {
            decodeCell(b, rows.kind(c), c, s, len, fields[size_t(c)].Name);
        } catch (const rt::EDatabaseError&) {
            if (faulted) continue;
            faulted = true;
            // Only the first bad value of a row is reported, though later ones are left null as
            // well. rowCount is read before the append, so it is the index this row will get: with
            // four rows in the batch, the fault names row 4.
            out.faults.push_back(RowFault{rows.rowCount(), c, fields[size_t(c)].Name, escapeInvalidUtf8(s, len), rows.kind(c)});
        }
    }
    rows.append(b);
}

// The forward-only read of a connection that runs nothing else meanwhile: the rows stream
// in single-row mode as the server sends them, so the server and the reader work at once.
class PgStreamCursor final : public RowCursor {
public:
    PgStreamCursor(PgStatement& st, const std::vector<const TParam*>& params, const std::vector<TMapRule>& rules)
        : mSt(st), mPg(st.mPg) {
        mFields = st.mColumns;
        for (TFieldDef& d : mFields) applyRules(d, rules);
        // The request is sent at once, so the connection is busy from construction until the last
        // result is read or the destructor has cancelled and emptied it.
        st.send(params, true);
    }
    ~PgStreamCursor() override {
        if (mDone || !mSt.valid() || !mSt.mPg || PQstatus(mPg) != CONNECTION_OK) return;
        // Left early: the server stops sending, and what it sent is read off the connection.
        if (PGcancel* cancel = PQgetCancel(mPg)) {
            char err[256];
            PQcancel(cancel, err, sizeof err);
            PQfreeCancel(cancel);
        }
        while (PGresult* r = PQgetResult(mPg)) PQclear(r);
    }

    bool fetch(RowBatch& out, int maxRows) override {
        if (mDone) return false;
        if (!mSt.valid() || !mSt.mPg)
            databaseError(QStringLiteral("The database connection was closed; the statement must be prepared again"));
        RowStore::Builder b(out.rows);
        // Only rows count towards maxRows. The empty closing result adds nothing, and the
        // following null ends the read. With maxRows 200 and 200 rows, the first call returns true
        // and the second returns false without rows; with 150 rows, the first call delivers them
        // all and already returns false.
        for (int n = 0; n < maxRows;) {
            PGresult* raw = PQgetResult(mPg);
            if (!raw) {
                mDone = true;
                if (PQstatus(mPg) != CONNECTION_OK) pgFail(mPg, nullptr);
                break;
            }
            Result r(raw);
            const auto status = PQresultStatus(raw);
            if (status == PGRES_SINGLE_TUPLE) {
                appendRow(raw, 0, mFields, b, out);
                ++n;
            } else if (status != PGRES_TUPLES_OK) {
                // The message is saved first, then the remaining results are read so that the
                // connection can take other commands before the error is raised.
                const QString msg = pgMessage(mPg, raw);
                while (PGresult* rest = PQgetResult(mPg)) PQclear(rest);
                mDone = true;
                databaseError(msg);
            }
        }
        return !mDone;
    }

private:
    // Borrowed, and the destructor uses it too, so the statement must outlive the cursor. The mPg
    // copy below is not cleared on release, which is why mSt is tested before mPg is used.
    PgStatement& mSt;
    PGconn* mPg;
    bool mDone = false;
};

// The forward-only read: a cursor of the transaction, fetched a batch at a time, so the
// connection runs other statements (the account lookups) between fetches and both see the
// transaction's one state.
class PgCursor final : public RowCursor {
public:
    PgCursor(PgStatement& st, const std::vector<const TParam*>& params, const std::vector<TMapRule>& rules)
        : mSt(st), mPg(st.mPg) {
        if (!mPg) databaseError(QStringLiteral("The database connection was closed; the statement must be prepared again"));
        static uint64_t counter = 0;
        mName = "qv_cursor_" + QByteArray::number(++counter);
        mFields = st.mColumns;
        for (TFieldDef& d : mFields) applyRules(d, rules);
        // A cursor without HOLD exists only inside a transaction. If one is already open the
        // cursor joins it and leaves it open at the end; only a transaction begun here is ended
        // here.
        if (PQtransactionStatus(mPg) == PQTRANS_IDLE) {
            exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", PGRES_COMMAND_OK);
            mOwnTransaction = true;
        }
        std::vector<QByteArray> bufs;
        std::vector<const char*> values;
        st.values(params, bufs, values);
        const QByteArray sql = "DECLARE " + mName + " NO SCROLL CURSOR FOR " + st.mText;
        // The values go with the DECLARE, because mText still holds its $n placeholders. Later
        // fetches need only the cursor's name.
        Result r(PQexecParams(mPg, sql.constData(), st.mParamCount, nullptr, values.data(), nullptr, nullptr, 0));
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            const QString msg = pgMessage(mPg, r.get());
            // The destructor does not run when a constructor throws, so the transaction begun
            // above has to be ended here. The message is taken first, because these commands
            // replace the connection's error text.
            end();
            databaseError(msg);
        }
        mOpen = true;
    }
    ~PgCursor() override { end(); }

    bool fetch(RowBatch& out, int maxRows) override {
        if (mDone) return false;
        if (!mSt.valid() || !mSt.mPg)
            databaseError(QStringLiteral("The database connection was closed; the statement must be prepared again"));
        const QByteArray sql = "FETCH FORWARD " + QByteArray::number(maxRows) + " FROM " + mName;
        Result r(PQexec(mPg, sql.constData()));
        if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
            mDone = true;
            pgFail(mPg, r.get());
        }
        PGresult* res = r.get();
        RowStore::Builder b(out.rows);
        const int n = PQntuples(res);
        for (int row = 0; row < n; ++row) appendRow(res, row, mFields, b, out);
        // A short batch means the cursor is exhausted. With maxRows 200, 450 rows arrive as 200,
        // 200 and 50, and the third call returns false together with its rows. After exactly 400
        // rows a third, empty fetch is needed to find the end.
        if (n < maxRows) {
            mDone = true;
            // Ending now, not in the destructor, keeps the transaction from staying open while the
            // caller still holds a finished cursor.
            end();
        }
        return !mDone;
    }

private:
    void exec(const char* sql, ExecStatusType want) {
        Result r(PQexec(mPg, sql));
        if (!r || PQresultStatus(r.get()) != want) pgFail(mPg, r.get());
    }
    // Closes the cursor, and the transaction it opened; never raises.
    void end() noexcept {
        if (!mSt.valid() || !mSt.mPg || PQstatus(mPg) != CONNECTION_OK) return;
        const auto ts = PQtransactionStatus(mPg);
        // In a failed transaction a CLOSE would be refused; the ROLLBACK below removes the cursor
        // in that case.
        if (mOpen && ts == PQTRANS_INTRANS) {
            const QByteArray sql = "CLOSE " + mName;
            PQclear(PQexec(mPg, sql.constData()));
        }
        mOpen = false;
        if (mOwnTransaction) {
            PQclear(PQexec(mPg, PQtransactionStatus(mPg) == PQTRANS_INTRANS ? "COMMIT" : "ROLLBACK"));
            // Clearing the flags makes a second call harmless: the destructor calls end again
            // after fetch has already done so.
            mOwnTransaction = false;
        }
    }

    PgStatement& mSt;
    PGconn* mPg;
    QByteArray mName;
    bool mOwnTransaction = false;
    bool mOpen = false;
    bool mDone = false;
};

std::unique_ptr<RowCursor> PgStatement::openCursor(const std::vector<const TParam*>& params,
                                                   const std::vector<TMapRule>& rules, bool exclusive) {
    // The streaming cursor keeps the connection busy until it ends, so it is chosen only when the
    // caller asks for exclusive use. The declared cursor leaves the connection free between
    // fetches.
    if (exclusive) return std::make_unique<PgStreamCursor>(*this, params, rules);
    return std::make_unique<PgCursor>(*this, params, rules);
}

int64_t PgStatement::execute(const std::vector<const TParam*>& params) {
    send(params, false);
    return drain([](PGresult*, int) {});
}

// Replaces libpq's default processor, which prints server notices to stderr.
void ignoreNotice(void*, const char*) {}

} // namespace

std::unique_ptr<Connection> openPg(const QString& conninfo, const QString& server, const QString& user,
                                   const QString& password) {
    // Keyword order decides precedence: the connection string overrides server and user,
    // the password parameter comes last (it is never part of the connection string).
    std::vector<QByteArray> keys, vals;
    // Empty settings are left out, so libpq's own defaults apply to them. Keys and values are
    // added in pairs and share an index.
    auto add = [&](const char* k, const QString& v) {
        if (v.isEmpty()) return;
        keys.emplace_back(k);
        vals.push_back(v.toUtf8());
    };
    add("connect_timeout", QStringLiteral("10"));
    add("host", server);
    add("user", user);
    add("dbname", conninfo);
    add("password", password);
    add("fallback_application_name", QStringLiteral("quorvat"));
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(vals[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // The final 1 lets dbname hold a complete connection string, whose settings replace those
    // listed before it. Both arrays must end in a null pointer.
    PGconn* conn = PQconnectdbParams(k.data(), v.data(), 1);
    if (!conn) databaseError(QStringLiteral("Out of memory connecting to PostgreSQL"));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString msg = pgMessage(conn, nullptr);
        PQfinish(conn);
        databaseError(msg);
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    // From here the PgConnection owns conn, so an error in the remaining setup closes it without a
    // PQfinish.
    auto c = std::make_unique<PgConnection>(conn);
    // A database in SQL_ASCII holds whatever bytes it was given, and the server refuses to
    // convert a text that is no UTF-8, failing the whole result for one value: such bytes
    // come unconverted, and each cell is checked here, so one bad value fails only its row.
    const char* encoding = PQparameterStatus(conn, "server_encoding");
    const bool unchecked = encoding && std::strcmp(encoding, "SQL_ASCII") == 0;
    if (PQsetClientEncoding(conn, unchecked ? "SQL_ASCII" : "UTF8") != 0) pgFail(conn, nullptr);
    // A forward-only read is planned as the whole result is (not for its first rows), so
    // it gives the rows in the same order.
    c->execDirect(QStringLiteral("SET DateStyle TO ISO, YMD; SET extra_float_digits TO 3; SET cursor_tuple_fraction TO 1"));
    return c;
}

} // namespace data::driver
