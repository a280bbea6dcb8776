// The engines this build speaks, registered when the data layer loads, in the order
// messages name them ("use SQLite or PG"). A new engine adds its line here.
#include "Dialect.h"

namespace data {

const Dialect& sqliteDialect();   // SqliteDialect.cpp
const Dialect& pgDialect();       // PgDialect.cpp

namespace {

[[maybe_unused]] const bool kRegistradas = [] {
    Dialect::add(sqliteDialect());
    Dialect::add(pgDialect());
    return true;
}();

} // namespace

} // namespace data
