/*
 * Runs an SQL text on a connection, delivers its rows and can insert appended records into a
 * table. Before a run, ensurePrepared brings the statement in line with text, connection and
 * session, and bindings lines up the parameter values with it. With CachedUpdates, posted appends
 * leave their store row numbers in mPending, which ApplyUpdates works off and CommitUpdates or
 * CancelUpdates discards.
 */
#include "SQuery.h"

#include "DataErrors.h"
#include "Dialect.h"
#include "Driver.h"
#include "SqlText.h"

#include "runtime/Exceptions.h"

#include <QRegularExpression>
#include <algorithm>

namespace data {

SQuery::SQuery(QObject* parent) : TDataSet(parent) {}
SQuery::~SQuery() = default;

QString SQuery::statementText() {
    return applyDialectBlocks(SQL.join(QLatin1Char('\n')), Connection ? Connection->DriverID() : QString());
}

void SQuery::syncParams() {
    const QString driverId = Connection ? Connection->DriverID() : QString();
    // The driver is part of the check because dialect blocks can add or hide parameters while SQL
    // stays the same.
    if (SQL == mParamsSql && driverId == mParamsDriver) return;
    const QStringList names = parameterNames(statementText());
    TParams fresh;
    for (const QString& n : names) {
        TParam& p = fresh.CreateParam(ftUnknown, n);
        // Values survive a change of text by name: going from :A and :B to :B and :C keeps B,
        // drops A and starts C as ftUnknown.
        if (const TParam* old = mParams.FindParam(n)) {
            p.AssignValue(*old);
            p.ParamType(old->ParamType());
        }
    }
    mParams = std::move(fresh);
    mParamsSql = SQL;
    mParamsDriver = driverId;
}

TParams& SQuery::Params() {
    syncParams();
    return mParams;
}

TParam* SQuery::ParamByName(const QString& name) { return Params().ParamByName(name); }

bool SQuery::Prepared() const {
    // The generation catches a connection that was closed and opened again, which the pointer
    // comparison alone would take for the same session.
    return mStatement && mStatement->valid() && mPreparedSql == SQL && mPreparedOn == Connection.data() &&
           Connection && Connection->Connected() && mPreparedGeneration == Connection->generation();
}

void SQuery::ensurePrepared() {
    if (!Connection) fail(QStringLiteral("Connection is not defined"));
    driver::Connection* session = Connection->session();
    if (Prepared()) return;
    // Dropped before preparing, so that after a failed prepare the query counts as unprepared and
    // the next use tries again.
    mStatement.reset();
    const ParsedStatement p = parseParameters(statementText(), Connection->dialect().placeholders());
    mStatement = session->prepare(p.text, int(p.names.size()));
    mBindNames = p.names;
    mPreparedSql = SQL;
    mPreparedOn = Connection.data();
    mPreparedGeneration = Connection->generation();
}

void SQuery::Prepare() { ensurePrepared(); }

void SQuery::Unprepare() {
    mStatement.reset();
    mPreparedSql.clear();
    mPreparedOn = nullptr;
}

std::vector<const TParam*> SQuery::bindings() {
    syncParams();
    std::vector<const TParam*> out;
    out.reserve(mBindNames.size());
    // Follows the order of the prepared statement's names, not that of mParams, so ensurePrepared
    // has to run before this.
    for (const QString& n : mBindNames) out.push_back(mParams.FindParam(n));
    return out;
}

DataPacket SQuery::FetchPacket() {
    ensurePrepared();
    if (!mStatement->returnsRows()) fail(QStringLiteral("The statement returns no rows; use ExecSQL"));
    return mStatement->query(bindings(), Connection->MapRules);
}

std::unique_ptr<driver::RowCursor> SQuery::OpenCursor(bool exclusive) {
    ensurePrepared();
    if (!mStatement->returnsRows()) fail(QStringLiteral("The statement returns no rows; use ExecSQL"));
    // The cursor gets a statement of its own, so running the query again does not disturb a read
    // in progress. The shared one above serves to check for rows and to fill mBindNames.
    const ParsedStatement p = parseParameters(statementText(), Connection->dialect().placeholders());
    std::unique_ptr<driver::Statement> own = Connection->session()->prepare(p.text, int(p.names.size()));
    std::unique_ptr<driver::RowCursor> cursor = own->openCursor(bindings(), Connection->MapRules, exclusive);
    // The statement must live as long as the cursor that reads from it; without this it would be
    // freed on return.
    cursor->keep = std::move(own);
    return cursor;
}

DataPacket SQuery::openData() {
    // Pending entries are row numbers in the old store and mean nothing once new rows are loaded.
    mPending.clear();
    return FetchPacket();
}

void SQuery::closeData() { mPending.clear(); }

void SQuery::ExecSQL() {
    ensurePrepared();
    mRowsAffected = int(mStatement->execute(bindings()));
}

void SQuery::checkCanModify(TModifyKind kind) const {
    if (!CachedUpdates) fail(QStringLiteral("Cannot modify a read-only dataset"));
    if (kind != TModifyKind::mkAppend) fail(QStringLiteral("Cached updates hold appended records only"));
}

void SQuery::recordPosted(qsizetype storeRow, bool inserted) {
    // Keeps the row number alone; ApplyUpdates reads the cells from the store when it sends them.
    if (inserted) mPending.push_back(storeRow);
}

int SQuery::ApplyUpdates(int maxErrors) {
    // Tested before checkActive, so a closed query with nothing pending is no error.
    if (mPending.empty()) return 0;
    checkActive();
    if (!Connection) fail(QStringLiteral("Connection is not defined"));
    QString table = UpdateTableName;
    if (table.isEmpty()) {
        // Takes the first plain identifier that directly follows a FROM: "select A from dbo.Items
        // i" gives "dbo.Items". A quoted name or an opening parenthesis does not match, and the
        // search moves on to the next FROM.
        static const QRegularExpression from(QStringLiteral(R"(\bFROM\s+([A-Za-z_][A-Za-z0-9_.$#]*))"),
                                             QRegularExpression::CaseInsensitiveOption);
        const auto m = from.match(statementText());
        if (!m.hasMatch()) fail(QStringLiteral("No table to apply the updates to (set UpdateTableName)"));
        table = m.captured(1);
    }
    std::vector<const TField*> fields;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        // Leaves out fields with no column in the store and those the insert must not supply, such
        // as auto-increment ones.
        if (f->FieldKind() != fkData || f->column() < 0 || f->ReadOnly() || f->AutoGenerateValue() == arAutoInc ||
            !(f->ProviderFlags() & pfInUpdate))
            continue;
        fields.push_back(f);
    }
    if (fields.empty()) fail(QStringLiteral("No fields to apply the updates with"));
    const Placeholder style = Connection->dialect().placeholders();
    QStringList cols, marks;
    for (size_t i = 0; i < fields.size(); ++i) {
        cols << fields[i]->FieldName();
        marks << placeholderText(style, int(i) + 1);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    std::unique_ptr<driver::Statement> st = Connection->session()->prepare(sql, int(fields.size()));
    TParams values;
    // Created in the order of fields, because bind uses one index for both lists.
    for (const TField* f : fields) values.CreateParam(f->DataType(), f->FieldName());
    std::vector<const TParam*> binds;
    // These pointers are set up once; bind changes the values behind them for each row.
    for (int i = 0; i < values.Count(); ++i) binds.push_back(&values[i]);
    auto bind = [&](qsizetype row) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const Cell c = rowCell(row, fields[i]->column());
            // Blob bytes go in through AsBlob; a null blob takes the other branch like any other
            // null.
            if (fields[i]->DataType() == ftBlob && !cellIsNull(c)) values[int(i)].AsBlob(std::get<QByteArray>(c));
            else {
                values[int(i)].Clear();
                values[int(i)].Value(fields[i]->variantOf(c));
            }
        }
    };
    // Outside a transaction of the caller the rows first go in one transaction of their
    // own: one commit for the lot instead of one per row. When any row (or the commit)
    // fails, that transaction is rolled back and the rows are sent again one by one, so
    // that exactly the failing rows stay pending.
    if (!Connection->InTransaction()) {
        bool sent = false;
        try {
            Connection->StartTransaction();
            for (const qsizetype row : mPending) {
                bind(row);
                st->execute(binds);
            }
            Connection->Commit();
            // Set after the commit, so a failed commit also leads to the row-by-row pass.
            sent = true;
        } catch (const rt::Exception&) {
            try {
                // The failure may have ended the transaction or the session already, so both are
                // checked before rolling back.
                if (Connection->Connected() && Connection->InTransaction()) Connection->Rollback();
            } catch (const rt::Exception&) {
                // The row-by-row pass below reports what is wrong.
            }
        }
        if (sent) {
            mPending.clear();
            return 0;
        }
    }
    // Reached directly when the caller has a transaction open; that transaction is neither
    // committed nor rolled back here.
    int errors = 0;
    std::vector<qsizetype> failed;
    size_t k = 0;
    for (; k < mPending.size(); ++k) {
        const qsizetype row = mPending[k];
        bind(row);
        try {
            st->execute(binds);
        } catch (const rt::Exception&) {
            failed.push_back(row);
            ++errors;
            // A negative maxErrors never stops the pass, 0 stops at the first failure and 2 at the
            // third.
            if (maxErrors >= 0 && errors > maxErrors) {
                // Steps past the failed row, which is already in the list, so that the insert
                // below does not add it twice.
                ++k;
                break;
            }
        }
    }
    // Rows not tried stay pending behind the failed ones. With five rows, maxErrors 0 and a
    // failure at index 1, k ends at 2: rows 1 to 4 stay pending, row 0 is sent and the result is
    // 1.
    failed.insert(failed.end(), mPending.begin() + qsizetype(k), mPending.end());
    mPending = std::move(failed);
    return errors;
}

// Sends nothing: the appended records stay in the data set but are no longer pending.
void SQuery::CommitUpdates() { mPending.clear(); }

void SQuery::CancelUpdates() {
    // The pending records leave the data set as well.
    std::vector<qsizetype> rows = std::move(mPending);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before removeRows
    // runs.
    mPending.clear();
    if (!rows.empty() && Active()) removeRows(std::move(rows));
}

} // namespace data
