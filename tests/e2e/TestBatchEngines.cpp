// The same batch runs on every engine but the reference, and what only PostgreSQL does. The
// movement query has no ORDER BY, so the server chooses the order of the walk; the oracle
// reads the movements with the same query on the same database and so expects the server's
// order (and the counter of field 10 that follows from it).
#include "E2eServers.h"
#include "E2eSupport.h"
#include "testmain/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <future>
#include <iostream>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

class BatchOnOtherEngines : public ::testing::TestWithParam<const qvtest::Engine*> {
protected:
    void SetUp() override { QV_REQUIRE_ENGINE(*GetParam()); }
};

TEST_P(BatchOnOtherEngines, FilesMatchTheOracleInTheServersOrder) {
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        SCOPED_TRACE(std::string(1, char(sep.unicode())));
        Workspace ws(sep, *GetParam());
        const QString oracle = runOracle(ws, kFecha, sep, QStringLiteral("oracle"));
        ASSERT_FALSE(oracle.isEmpty());
        const QString variant = sep == QLatin1Char(',') ? QStringLiteral("comma") : QStringLiteral("point");
        for (int tipo : {0, 1}) {
            SCOPED_TRACE(tipo);
            const QString file = tipo == 0 ? QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt")
                                           : QStringLiteral("Json_QNmPlimo_31102020.json");
            const RunResult r = ws.run({QStringLiteral("--fecha"), kFecha, QStringLiteral("--ruta"), ws.out(),
                                        QStringLiteral("--tipo"), QString::number(tipo)});
            ASSERT_TRUE(r.finished) << r.describe().toStdString();
            EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
            // The server's order of the movements changes no total.
            EXPECT_EQ(r.outLines(), (QStringList{kWithErrors, demoSummary(char(sep.unicode()))}));
            // The errors are the movements of no nature, numbered in the server's order.
            const auto unnumbered = [](const QString& text) {
                QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                lines.replaceInStrings(QRegularExpression(QStringLiteral("^Movimiento [0-9]+:")), QStringLiteral("Movimiento N:"));
                lines.sort();
                return lines;
            };
            EXPECT_EQ(unnumbered(QString::fromUtf8(r.err)), unnumbered(demoNoNatureErrors(char(sep.unicode()))));
            ASSERT_TRUE(QFile::exists(ws.out() + file)) << r.describe().toStdString();
            const QByteArray got = readBytes(ws.out() + file);
            EXPECT_TRUE(got == readBytes(oracle + QLatin1Char('/') + file)) << "differs from the oracle's " << file.toStdString();
            const bool sameAsSqlite = readBytes(oracle + QLatin1Char('/') + file) == readBytes(expectedPath(variant, file));
            RecordProperty("same_order_as_sqlite", sameAsSqlite ? "yes" : "no");
            if (!sameAsSqlite)
                std::cout << "note: " << GetParam()->driver.toStdString()
                          << " walks the movements in another order than SQLite; compared with the oracle's file for that order\n";
            QV_EXPECT_NO_SECRET(ws, r);
        }
    }
}

// The web-service row is read from each engine too.
TEST_P(BatchOnOtherEngines, PostsTheNamedFile) {
    Workspace ws(QLatin1Char('.'), *GetParam());
    WebService service;
    ws.setWebService(QString::fromStdString(service.base()));
    const QString named = ws.out() + QStringLiteral("enviar.json");
    const QByteArray bytes = readBytes(expectedPath(QStringLiteral("point"), QStringLiteral("Json_QNmPlimo_31102020.json")));
    writeBytes(named, bytes);

    const RunResult r = ws.run({QStringLiteral("--fecha"), kFecha, QStringLiteral("--ruta"), named, QStringLiteral("--tipo"),
                                QStringLiteral("2")});

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    EXPECT_EQ(r.outLines().value(0), kOk);
    // Then what went: the records, where to, the service's status line.
    EXPECT_TRUE(r.outLines().value(1).startsWith(QStringLiteral("Enviado: 323 registros a ") + q(service.base()) +
                                                 QStringLiteral("/employees (HTTP/1.1 200 OK); débitos ")))
        << r.describe().toStdString();
    const auto got = service.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "/employees");
    EXPECT_TRUE(got[0].body == bytes.toStdString());
    QV_EXPECT_NO_SECRET(ws, r);
}

QV_OTHER_ENGINE_SUITE(Engines, BatchOnOtherEngines);

// The server lost while the movements load: the run's query waits on the table another
// session holds, and its backend is ended there, so the loss comes at that step every time.
// The run tells the reason, then ends as every run with errors does.
TEST(BatchPg, LosingTheServerWhileLoadingEndsWithTheFinalMessage) {
    QV_REQUIRE_PG();
    Workspace ws(QLatin1Char('.'), qvtest::engine("PG"));
    QProcess holder;
    holder.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"), QStringLiteral("-d"), ws.database()});
    ASSERT_TRUE(holder.waitForStarted(10000));
    holder.write("BEGIN; LOCK TABLE NM_DNCMO IN ACCESS EXCLUSIVE MODE; SELECT 'held';\n");
    while (!holder.readAllStandardOutput().contains("held")) ASSERT_TRUE(holder.waitForReadyRead(10000)) << "no lock taken";

    auto run = std::async(std::launch::async, [&] { return ws.run(batch(0, ws.out())); });
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        QByteArray out;
        runCommand(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-d"), ws.database(), QStringLiteral("-c"),
                    QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()")},
                   &out);
        ended = out.contains('t');
        if (!ended) QThread::msleep(50);
    }
    const RunResult r = run.get();
    holder.write("ROLLBACK;\n\\q\n");
    holder.closeWriteChannel();
    holder.waitForFinished(10000);

    ASSERT_TRUE(ended) << "the run never waited on the table: " << r.describe().toStdString();
    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    ASSERT_GE(r.outLines().size(), 2) << r.describe().toStdString();
    EXPECT_EQ(r.outLines().last(), kWithErrors) << r.describe().toStdString();
    EXPECT_TRUE(entries(ws.out()).isEmpty());
    QV_EXPECT_NO_SECRET(ws, r);
}

} // namespace
