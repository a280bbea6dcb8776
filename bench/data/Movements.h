#pragma once

#include <QString>

namespace bench {

/// A payroll database for timing: the schema of db/, then `rows` movements of company 1
/// (all but one in fifty on 31 October 2020, the others on 30 October), their employees
/// (one per twenty movements, at most 50,000) and a chart of 400 accounts. `pg`: `target`
/// is a libpq connection string of an empty database, else a new SQLite file (replaced).
/// Raises rt::EDatabaseError when a statement fails.
void generateMovements(bool pg, const QString& target, long rows);

/// The process date the movements are on, and the account codes of the chart.
constexpr int kYear = 2020, kMonth = 10, kDay = 31;
constexpr int kAccounts = 400;
QString accountCode(int index);

/// The libpq connection string of database `name` in the cluster `conninfo` names.
QString pgDatabase(const QString& conninfo, const QString& name);

} // namespace bench
