#pragma once

namespace data {

class SDatabase;

/// A transaction about to write, for the length of a scope, as SQLiteCpp's Transaction:
/// begun with the connection's dialect (Dialect::beginWrite, connecting first), rolled
/// back when the scope is left without Commit(). When the connection already holds a
/// transaction (the caller's own), the guard joins it and leaves its end to the caller:
/// Commit() and the roll-back then do nothing.
///
/// Errors: beginning and Commit() raise rt::EDatabaseError with the server's message (a
/// failed commit leaves the roll-back to the destructor). The destructor never raises: a
/// roll-back that fails is dropped, since the error that left the scope is the one the
/// caller needs. Not to be shared between threads.
class WriteTransaction {
public:
    explicit WriteTransaction(SDatabase& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    /// Whether the guard began the transaction (false: it joined the caller's).
    bool Own() const { return mOwn; }
    void Commit();

private:
    SDatabase& mDb;
    bool mOwn = false;
    bool mDone = false;
};

} // namespace data
