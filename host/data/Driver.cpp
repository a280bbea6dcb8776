/*
 * Ties prepared statements to their connection and chooses field types for result columns and
 * bound parameters. A statement joins its connection's list when constructed. It leaves when
 * destroyed or released by the connection, and its null pointer then marks it invalid.
 */
#include "Driver.h"

#include "SDatabase.h"

#include <algorithm>

namespace data::driver {

Connection::~Connection() = default;

RowCursor::~RowCursor() = default;

// A derived connection must call this before its session closes: the base destructor detaches
// nothing.
void Connection::releaseStatements() {
    // Copy: release() detaches each statement from the list.
    const std::vector<Statement*> live = mStatements;
    for (Statement* s : live) {
        s->release();
        s->detach();
    }
    mStatements.clear();
}

Statement::Statement(Connection* c) : mConn(c) { c->mStatements.push_back(this); }

Statement::~Statement() { detach(); }

void Statement::detach() {
    if (!mConn) return;
    auto& v = mConn->mStatements;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    mConn = nullptr;
}

TFieldType applyRules(TFieldType type, const std::vector<TMapRule>& rules) {
    // Rules do not chain: with A to B and B to C, type A gives B.
    for (const TMapRule& r : rules)
        if (r.SourceDataType == type) return r.TargetDataType;
    return type;
}

void applyRules(TFieldDef& d, const std::vector<TMapRule>& rules) {
    const TFieldType mapped = applyRules(d.DataType, rules);
    if (mapped == d.DataType) return;
    // A text column of size 40 keeps 40 only when mapped to a sized text type.
    if (!isSizedTextType(mapped) || !isTextType(d.DataType)) d.Size = 0;
    d.DataType = mapped;
}

TFieldType bindType(const TParam& p) {
    const TFieldType declared = p.DataType();
    if (declared != ftUnknown) return declared;
    switch (p.Value().Type()) {
    case rt::VarType::SmallInt: case rt::VarType::Integer: case rt::VarType::Int64: return ftLargeint;
    case rt::VarType::Double: case rt::VarType::Currency: return ftFloat;
    case rt::VarType::Date: return ftDateTime;
    case rt::VarType::Boolean: return ftBoolean;
    default: return ftString;
    }
}

} // namespace data::driver
