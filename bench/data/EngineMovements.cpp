// The engine alone on the movement query of one process date: the statement the export
// and the window run (the interface's CdsNmDncmo, parameters bound as the SQLite driver
// binds them), stepped through SQLite's C API with every column read as text, and
// nothing else: no row store, no data set, no file. What the product's read costs beyond
// this is ours.
//   engine_movements --sqlite FILE [COMPANY]   steps it; prints rows and bytes read
//   engine_movements --pg-text [COMPANY]       the same statement with its values written
//                                              in, for psql's COPY to /dev/null

#include "data/SqlText.h"
#include "runtime/DateTime.h"

#include <sqlite3.h>

#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// As the interface composes the statement (its lines joined by new lines).
QString movementStatement() {
    QStringList select{QStringLiteral("D.COD_EMPR"), QStringLiteral("D.COD_EMPL"), QStringLiteral("D.NRO_CONT"),
                       QStringLiteral("B.COD_INTE")};
    for (const char* c : {"COD_CONT", "CAM_RELA", "COD_CONC", "TIP_CONT", "VAL_TRAN", "NAT_TRAN", "CUE_PART", "COD_CUEN",
                          "CUE_CONT", "OBS_ERVA", "SUB_CUE1", "SUB_CUE2", "SUB_CUE3", "SUB_CUE4", "SUB_CUE5", "SUB_CTR1",
                          "SUB_CTR2", "SUB_CTR3", "SUB_CTR4", "SUB_CTR5", "NRO_DOCU", "FEC_DOCU", "EST_MOVI", "CCO_RELA",
                          "COD_TREL", "ACT_USUA", "ACT_ESTA", "ACT_HORA"})
        select << QStringLiteral("D.") + QString::fromLatin1(c);
    return QStringList{QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")),
                       QStringLiteral("FROM NM_DNCMO D, BI_EMPLE B"), QStringLiteral("WHERE B.COD_EMPR = D.COD_EMPR"),
                       QStringLiteral("AND B.COD_EMPL = D.COD_EMPL"), QStringLiteral("AND FEC_PROC = :PDTFEC_PROC"),
                       QStringLiteral("AND D.COD_EMPR = :PSM_COD_EMPR")}
        .join(QLatin1Char('\n'));
}

// The process date of the generated movements, as the driver binds a date-time.
QByteArray processDate() { return rt::DateTimeToIso(rt::EncodeDate(2020, 10, 31)).toLatin1(); }

int stepSqlite(const char* file, int company) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "engine_movements: %s: %s\n", file, sqlite3_errmsg(db));
        return 1;
    }
    const data::ParsedStatement parsed = data::parseParameters(movementStatement(), data::Placeholder::QuestionNumbered);
    const QByteArray sql = parsed.text.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "engine_movements: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    const QByteArray date = processDate();
    sqlite3_bind_text(st, 1, date.constData(), int(date.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, company);
    const int ncol = sqlite3_column_count(st);
    long long rows = 0, bytes = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < ncol; ++c) {
            if (sqlite3_column_text(st, c)) bytes += sqlite3_column_bytes(st, c);
        }
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "engine_movements: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    std::printf("sqlite rows %lld bytes %lld\n", rows, bytes);
    return rows > 0 ? 0 : 1;
}

int pgText(int company) {
    QString sql = movementStatement();
    sql.replace(QStringLiteral(":PDTFEC_PROC"), QStringLiteral("CAST('%1' AS TIMESTAMP)").arg(QString::fromLatin1(processDate())));
    sql.replace(QStringLiteral(":PSM_COD_EMPR"), QString::number(company));
    std::printf("%s\n", sql.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--sqlite") == 0) return stepSqlite(argv[2], argc > 3 ? std::atoi(argv[3]) : 1);
    if (argc >= 2 && std::strcmp(argv[1], "--pg-text") == 0) return pgText(argc > 2 ? std::atoi(argv[2]) : 1);
    std::fprintf(stderr, "usage: engine_movements --sqlite FILE [COMPANY] | --pg-text [COMPANY]\n");
    return 2;
}
