/*
 * Keeps the process-wide list of engine dialects and supplies the default answers for optional
 * read-sharing features. Registration and lookup share one mutex-guarded list, matched by driver
 * name without regard to letter case. The defaults for exporting and joining a read raise, while
 * those for holding commits and reading alike answer null or false.
 */
#include "Dialect.h"

#include "Driver.h"

#include "runtime/Exceptions.h"

#include <mutex>
#include <vector>

namespace data {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<const Dialect*> dialects;
};

// Built on first use, so dialects registered during another source file's static initialization
// find the list ready.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

Dialect::~Dialect() = default;

QString Dialect::exportRead(SDatabase&) const {
    throw rt::EDatabaseError(QStringLiteral("%1 cannot share the state of a read with another session").arg(name()));
}

void Dialect::joinRead(SDatabase&, const QString&) const {
    throw rt::EDatabaseError(QStringLiteral("%1 cannot share the state of a read with another session").arg(name()));
}

std::unique_ptr<driver::Connection> Dialect::holdCommits(SDatabase&) const { return nullptr; }

bool Dialect::readAlike(SDatabase&, SDatabase&) const { return false; }

void Dialect::add(const Dialect& dialect) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    // Replacing in place keeps the position in names(): with SQLite then PG registered, a second
    // "sqlite" still comes first.
    for (const Dialect*& d : r.dialects) {
        if (d->name().compare(dialect.name(), Qt::CaseInsensitive) == 0) {
            d = &dialect;
            return;
        }
    }
    r.dialects.push_back(&dialect);
}

const Dialect* Dialect::find(const QString& driverName) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    for (const Dialect* d : r.dialects)
        if (d->name().compare(driverName, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

QStringList Dialect::names() {
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    QStringList out;
    for (const Dialect* d : r.dialects) out << d->name();
    return out;
}

} // namespace data
