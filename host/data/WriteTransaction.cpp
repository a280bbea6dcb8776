#include "WriteTransaction.h"

#include "Dialect.h"
#include "SDatabase.h"

namespace data {

WriteTransaction::WriteTransaction(SDatabase& db) : mDb(db) {
    const Dialect& dialect = db.dialect();
    if (db.InTransaction()) return;
    db.ExecSQL(dialect.beginWrite());
    mOwn = true;
}

WriteTransaction::~WriteTransaction() {
    if (!mOwn || mDone) return;
    try {
        if (mDb.Connected() && mDb.InTransaction()) mDb.Rollback();
    } catch (...) {
        // The error that left the scope is the one the caller needs.
    }
}

void WriteTransaction::Commit() {
    if (!mOwn || mDone) return;
    mDb.Commit();
    mDone = true;
}

} // namespace data
