// A database may hold several companies' movements of one date (the edge-case date holds
// movements of companies 1 and 2): each company's export and ledger files carry its own
// movements only, on SQLite and PostgreSQL.
#include "E2eSupport.h"
#include "testmain/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace e2e;

namespace {

class BatchEmpresa : public ::testing::TestWithParam<const qvtest::Engine*> {};

TEST_P(BatchEmpresa, EachCompanysFilesHoldOnlyItsMovements) {
    QV_REQUIRE_ENGINE(*GetParam());
    Workspace ws(QLatin1Char('.'), *GetParam());
    struct Caso {
        const char* nombre;
        bool comprobantes;
        const char* cuenta;   // the movements of a company as the database holds them
        const char* archivo;  // the manifest the run writes
    };
    const Caso casos[] = {
        {"flat file", false,
         "SELECT COUNT(*) FROM NM_DNCMO D, BI_EMPLE B WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL "
         "AND D.COD_EMPR = %1 AND D.FEC_PROC = '2020-10-31 00:00:00'",
         "ArchivoPlano_QNmPlimo_31102020.txt.manifest.json"},
        {"ledger files", true, "SELECT COUNT(*) FROM NM_NCMOV WHERE COD_EMPR = %1 AND FEC_PROC = '2020-10-31 00:00:00'",
         "Comprobantes.manifest.json"},
    };
    for (const Caso& c : casos) {
        for (const int empresa : {1, 2}) {
            SCOPED_TRACE(std::string(c.nombre) + ", company " + std::to_string(empresa));
            const int esperados = ws.query(QString::fromLatin1(c.cuenta).arg(empresa)).value(0).toInt();
            ASSERT_GT(esperados, 0);
            const QString carpeta = ws.out() + QStringLiteral("e%1-%2/").arg(empresa).arg(c.comprobantes);
            ASSERT_TRUE(QDir().mkpath(carpeta));
            QStringList args = c.comprobantes ? QStringList{QStringLiteral("--fecha"), kFecha, QStringLiteral("--ruta"), carpeta,
                                                            QStringLiteral("--puente"), QStringLiteral("2815"),
                                                            QStringLiteral("--comprobantes")}
                                              : batch(0, carpeta);
            args << QStringLiteral("--empresa") << QString::number(empresa);
            const RunResult r = ws.run(args);
            ASSERT_TRUE(r.finished) << r.describe().toStdString();
            // Company 1's movements of no nature are errors of its flat file; the ledger takes them as credits.
            EXPECT_EQ(r.exitCode, !c.comprobantes && empresa == 1 ? 1 : 0) << r.describe().toStdString();
            const nlohmann::json m = nlohmann::json::parse(readBytes(carpeta + QString::fromLatin1(c.archivo)).toStdString());
            EXPECT_EQ(m["empresa"], empresa);
            EXPECT_EQ(m["resumen"]["escritos"], esperados);
            EXPECT_EQ(m["resumen"]["omitidos"], 0);
            EXPECT_TRUE(m["completo"].get<bool>());
        }
    }
}

QV_ENGINE_SUITE(Engines, BatchEmpresa);

} // namespace
