#include "Driver.h"

#include "SDatabase.h"

#include <algorithm>

namespace data::driver {

Connection::~Connection() = default;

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
    for (const TMapRule& r : rules)
        if (r.SourceDataType == type) return r.TargetDataType;
    return type;
}

} // namespace data::driver
