/*
 * Builds a payroll database by running the schema script of the chosen dialect and filling three
 * tables with INSERT ... SELECT over a generated number series, so no row passes through the
 * program. The varying columns are computed from the row number, which makes equal row counts give
 * equal contents. The account codes written in the SQL must agree with accountCode(), from which
 * the benchmarks take their lookup keys.
 */
#include "Movements.h"

#include "data/SDatabase.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

// QV_SOURCE_DIR is fixed at compile time, so the source tree must still be there at run time. An
// unreadable script raises std::runtime_error, not a database exception.
QString readSchema(bool pg) {
    QFile f(QStringLiteral(QV_SOURCE_DIR) + (pg ? QStringLiteral("/db/postgresql/schema.sql") : QStringLiteral("/db/sqlite/schema.sql")));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + f.fileName().toStdString());
    return QString::fromUtf8(f.readAll());
}

} // namespace

QString accountCode(int index) { return QString::number(510000 + index); }

QString pgDatabase(const QString& conninfo, const QString& name) { return conninfo + QStringLiteral(" dbname=") + name; }

void generateMovements(bool pg, const QString& target, long rows) {
    data::SDatabase db;
    if (pg) {
        db.Params = {QStringLiteral("DriverID=PG"), QStringLiteral("Database=") + target};
    } else {
        // An old file would still hold its tables when the schema runs. Removing a file that does
        // not exist does no harm.
        QFile::remove(target);
        db.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + target, QStringLiteral("OpenMode=CreateUTF8")};
    }
    db.ExecSQL(readSchema(pg));
    // 20,000 rows give 1000 employees and 2,000,000 stop at 50,000. Ten rows would give 0, which
    // the lower limit lifts to 1 so that i % employees never divides by zero.
    const long employees = std::clamp(rows / 20, 1L, 50000L);
    // Numbers 0..n-1 as a row source, and date-time literals, in each dialect.
    auto series = [&](const QString& n) {
        return pg ? QStringLiteral("FROM generate_series(0, %1 - 1) AS s(i)").arg(n)
                  : QStringLiteral("FROM (WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i + 1 < %1) SELECT i FROM s)").arg(n);
    };
    auto ts = [&](const char* text) {
        return pg ? QStringLiteral("CAST('%1' AS TIMESTAMP)").arg(QLatin1String(text)) : QStringLiteral("'%1'").arg(QLatin1String(text));
    };
    db.StartTransaction();
    db.ExecSQL(QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, SUB_CUE1, SUB_CUE2, SUB_CUE3, SUB_CUE4, SUB_CUE5, NOM_CUEN) "
                              "SELECT 1, 1, CAST(510000 + i AS VARCHAR(30)), CAST(510000 + i AS VARCHAR(20)), 'S', '', '', '', "
                              "'CUENTA DE NOMINA ' || CAST(510000 + i AS VARCHAR(30)) %1")
                   .arg(series(QString::number(kAccounts))));
    db.ExecSQL(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, COD_INTE, NOM_EMPL) "
                              "SELECT 1, 1000000 + i, 'E' || CAST(i AS VARCHAR(20)), 'EMPLEADO NUMERO ' || CAST(i AS VARCHAR(20)) %1")
                   .arg(series(QString::number(employees))));
    const QString e = QStringLiteral("(i % %1)").arg(employees);
    const QString cuenta = QStringLiteral("CAST(510000 + i % %1 AS VARCHAR(30))").arg(kAccounts);
    // Row i = 49 gets 30 October, employee 1000049, account 510049, concept 1109, type O, value
    // 612.75 and nature C. Keep the blank after each SQL remainder sign: QString::arg would read
    // "%50" as a place marker.
    db.ExecSQL(QStringLiteral(
        "INSERT INTO NM_DNCMO (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, FEC_PROC, COD_IPRO, COD_EMPL, NRO_CONT, COD_CONT, "
        "CAM_RELA, COD_CONC, TIP_CONT, VAL_TRAN, NAT_TRAN, CUE_PART, COD_CUEN, CUE_CONT, OBS_ERVA, SUB_CUE1, SUB_CUE2, "
        "SUB_CUE3, SUB_CUE4, SUB_CUE5, SUB_CTR1, SUB_CTR2, SUB_CTR3, SUB_CTR4, SUB_CTR5, NRO_DOCU, FEC_DOCU, EST_MOVI, "
        "CCO_RELA, COD_TREL) "
        "SELECT 'ADMIN', %1, 'A', 1, CASE WHEN i % 50 = 49 THEN %2 ELSE %3 END, 1, 1000000 + %4, "
        "'C' || CAST(100000 + %4 AS VARCHAR(12)), 1, 'SUELDO', 1100 + i % 40, SUBSTR('NASPO', 1 + i % 5, 1), "
        "(i % 100000) * 12.5 + 0.25, CASE WHEN i % 2 = 0 THEN 'D' ELSE 'C' END, %5, %5, '250505', "
        "'NOMINA OCTUBRE 2020 EMPLEADO ' || CAST(%4 AS VARCHAR(20)), %5, 'S', '', '', '', '250505', 'K', '', '', '', "
        "'M' || CAST(i AS VARCHAR(19)), %3, 'A', 'D-' || CAST(i % 61 AS VARCHAR(3)), CAST(900000000 + %4 AS VARCHAR(30)) %6")
                   .arg(ts("2020-10-31 18:30:00"), ts("2020-10-30 00:00:00"), ts("2020-10-31 00:00:00"), e, cuenta,
                        series(QString::number(rows))));
    db.Commit();
    // Run after the commit so that the planner's statistics describe the loaded rows.
    db.ExecSQL(QStringLiteral("ANALYZE"));
}

} // namespace bench
