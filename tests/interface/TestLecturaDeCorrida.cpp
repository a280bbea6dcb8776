// What one export run reads while payroll keeps writing: one state of the database where
// the engine allows it without making a writer wait, and no transaction left behind.
#include "ModuloPrueba.h"

#include "appserver/DemoDatabase.h"

#include "data/SQuery.h"
#include "runtime/Exceptions.h"
#include "ui/Application.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <map>
#include <memory>

namespace {

enum class Motor { SqliteWal, SqliteDiario, PG };

class LecturaDeCorrida : public ::testing::TestWithParam<Motor>, protected qvtest::ModuloInterfaz {
protected:
    void SetUp() override {
        if (GetParam() == Motor::PG) QV_REQUIRE_PG();
        demo = std::make_unique<qvtest::DemoDatabase>(qvtest::engine(GetParam() == Motor::PG ? "PG" : "SQLite"));
        escritor = demo->open();
        if (GetParam() == Motor::SqliteWal) escritor->ExecSQL(QStringLiteral("PRAGMA journal_mode=WAL"));
        // A writer that would have to wait fails at once instead.
        if (GetParam() != Motor::PG) escritor->ExecSQL(QStringLiteral("PRAGMA busy_timeout=0"));
        montar(QStringList{QStringLiteral("DriverID=") + demo->driverName(), QStringLiteral("Database=") + demo->database()},
               kTextos);
    }

    void TearDown() override {
        desmontar();
        escritor.reset();
    }

    void consultar() {
        gDtFechaProceso = rt::EncodeDate(2020, 10, 31);
        module->CdsNmDncmo->Close();
        module->CdsNmDncmo->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(gDtFechaProceso);
        module->CdsNmDncmo->Open();
    }

    /// Renames account `cuenta` (chart 1) and adds a movement of the run's date, as payroll
    /// would while the run goes on.
    void escribirAMitad(const QString& cuenta) {
        escritor->ExecSQL(QStringLiteral("UPDATE NM_NCMCO SET NOM_CUEN = 'CUENTA RENOMBRADA' "
                                         "WHERE COD_EMPR = 1 AND COD_CONT = 1 AND COD_CUEN = :C"),
                          std::vector<rt::Variant>{rt::Variant(cuenta)});
        escritor->ExecSQL(QStringLiteral("UPDATE NM_DNCMO SET NRO_DOCU = 'MOVIDO' WHERE NRO_DOCU = 'M0001'"));
    }

    /// Adds `copias` movements of 31 January 2021, copies of movement M0001 numbered C1,
    /// C2, ...: a date whose movements fill several batches of a forward-only read.
    void copiar(int copias) {
        const bool pg = GetParam() == Motor::PG;
        escritor->ExecSQL(QStringLiteral(
            "INSERT INTO NM_DNCMO (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, FEC_PROC, COD_EMPL, NRO_CONT, COD_CONT, CAM_RELA, "
            "COD_CONC, TIP_CONT, VAL_TRAN, NAT_TRAN, CUE_PART, COD_CUEN, CUE_CONT, OBS_ERVA, SUB_CUE1, SUB_CUE2, NRO_DOCU, "
            "FEC_DOCU, EST_MOVI, CCO_RELA, COD_TREL) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "SELECT D.ACT_USUA, D.ACT_HORA, D.ACT_ESTA, D.COD_EMPR, %2, D.COD_EMPL, D.NRO_CONT, D.COD_CONT, D.CAM_RELA, "
            "D.COD_CONC, D.TIP_CONT, n.i, D.NAT_TRAN, D.CUE_PART, D.COD_CUEN, D.CUE_CONT, D.OBS_ERVA, D.SUB_CUE1, D.SUB_CUE2, "
            "'C' || CAST(n.i AS VARCHAR(10)), D.FEC_DOCU, D.EST_MOVI, D.CCO_RELA, D.COD_TREL "
            "FROM NM_DNCMO D, n WHERE D.NRO_DOCU = 'M0001'")
                              .arg(copias)
                              .arg(pg ? QStringLiteral("TIMESTAMP '2021-01-31 00:00:00'") : QStringLiteral("'2021-01-31 00:00:00'")));
    }

    /// Open transactions of other sessions on the database (PostgreSQL), or whether a
    /// reader still holds the WAL (SQLite: a checkpoint that cannot finish).
    bool lecturaAbierta() {
        data::SQuery q;
        q.Connection = escritor.get();
        if (GetParam() == Motor::PG) {
            q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                               "AND pid <> pg_backend_pid() AND state LIKE 'idle in transaction%'")};
            q.Open();
            return q.Fields(0)->AsInteger() > 0;
        }
        if (GetParam() == Motor::SqliteWal) {
            q.SQL = QStringList{QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")};
            q.Open();
            return q.Fields(0)->AsInteger() != 0;  // busy
        }
        // Rollback journal: a writer gets its lock only when nobody reads.
        escritor->ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
        escritor->ExecSQL(QStringLiteral("COMMIT"));
        return false;
    }

    std::unique_ptr<qvtest::DemoDatabase> demo;
    std::unique_ptr<data::SDatabase> escritor;
};

TEST_P(LecturaDeCorrida, TheFileShowsOneStateWhilePayrollWrites) {
    consultar();
    data::SClientDataSet* mov = module->CdsNmDncmo;
    // An account first met at the end of the walk, so its name is looked up after the write.
    mov->Last();
    const QString leida = mov->FieldByName(QStringLiteral("COD_CUEN"))->AsString();
    const QString cuenta = leida.trimmed();
    const QString antes = mov->FieldByName(QStringLiteral("DtfNomCuen"))->AsString().trimmed();
    ASSERT_FALSE(antes.isEmpty());
    for (mov->First(); mov->RecNo() <= 3; mov->Next())
        ASSERT_NE(mov->FieldByName(QStringLiteral("COD_CUEN"))->AsString().trimmed(), cuenta);

    struct Caso { const char* nombre; int detenerTras; };
    for (const Caso& c : {Caso{"whole run", -1}, Caso{"stopped run", 5}}) {
        SCOPED_TRACE(c.nombre);
        consultar();
        bool escrito = false;
        // After the second finished movement: the moment another program writes.
        detenerTras = c.detenerTras;
        alTerminar = [&](int terminados) {
            if (terminados != 2) return;
            escribirAMitad(cuenta);
            escrito = true;
        };
        module->GenerarJson(0, out);
        ASSERT_TRUE(escrito);  // the writer never waited (it would have failed at once)
        // Both end with errors: the whole run for the cases' movements of no nature alone.
        EXPECT_EQ(dialogs->messages.last(), QStringLiteral("Proceso terminado con errores"));
        if (c.detenerTras < 0) {
            EXPECT_EQ(errores(), sinNaturaleza().values());
        }
        EXPECT_FALSE(lecturaAbierta());

        const QString archivo = QString::fromLatin1(qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31102020.txt")));
        if (c.detenerTras < 0) {
            // A long read would make the rollback journal's writers wait: there the names
            // are read as they are at each lookup.
            const QString nombreVisto = GetParam() == Motor::SqliteDiario ? QStringLiteral("CUENTA RENOMBRADA") : antes;
            EXPECT_TRUE(archivo.contains(QLatin1Char('\t') + cuenta + QStringLiteral(" - ") + nombreVisto + QLatin1Char('\t')));
            EXPECT_EQ(archivo.contains(QStringLiteral("CUENTA RENOMBRADA")), GetParam() == Motor::SqliteDiario);
        }

        // A new query sees what was written.
        // (The server may hand the rows in another order once one of them was rewritten.)
        consultar();
        ASSERT_TRUE(mov->Locate(QStringLiteral("COD_CUEN"), rt::Variant(leida)));
        EXPECT_EQ(mov->FieldByName(QStringLiteral("DtfNomCuen"))->AsString(), QStringLiteral("CUENTA RENOMBRADA"));
        EXPECT_TRUE(mov->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QStringLiteral("MOVIDO"))));

        // Back as it was for the next case.
        escritor->ExecSQL(QStringLiteral("UPDATE NM_NCMCO SET NOM_CUEN = :N WHERE COD_EMPR = 1 AND COD_CONT = 1 AND COD_CUEN = :C"),
                          std::vector<rt::Variant>{rt::Variant(antes), rt::Variant(cuenta)});
        escritor->ExecSQL(QStringLiteral("UPDATE NM_DNCMO SET NRO_DOCU = 'M0001' WHERE NRO_DOCU = 'MOVIDO'"));
    }
    alTerminar = nullptr;
    module->CdsNmDncmo->Close();
    EXPECT_FALSE(lecturaAbierta());
}

// A batch run reads the movements forward only, several batches of them, while it walks:
// the count, the rows and the names looked up between the batches are one state, whatever
// payroll writes meanwhile. (Under the rollback journal a long read would make the writer
// wait; that engine is left to the whole load above.)
TEST_P(LecturaDeCorrida, AStreamedRunReadsOneStateAcrossItsBatches) {
    if (GetParam() == Motor::SqliteDiario) GTEST_SKIP() << "a writer would wait for the read";
    constexpr int kCopias = 10000;
    copiar(kCopias);
    data::SClientDataSet* mov = module->CdsNmDncmo;
    gDtFechaProceso = rt::EncodeDate(2021, 1, 31);
    mov->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(gDtFechaProceso);
    mov->Open();
    const QString cuenta = mov->FieldByName(QStringLiteral("COD_CUEN"))->AsString().trimmed();
    const QString antes = mov->FieldByName(QStringLiteral("DtfNomCuen"))->AsString().trimmed();
    mov->Close();

    ui::Application()->setBatch(true);
    mov->Open();
    EXPECT_TRUE(mov->IsUniDirectional());
    bool escrito = false;
    alTerminar = [&](int terminados) {
        if (terminados != 2) return;
        // The account the walk has already looked up is renamed, a movement of the date
        // added and one taken away.
        escritor->ExecSQL(QStringLiteral("UPDATE NM_NCMCO SET NOM_CUEN = 'CUENTA RENOMBRADA' "
                                         "WHERE COD_EMPR = 1 AND COD_CONT = 1 AND COD_CUEN = :C"),
                          std::vector<rt::Variant>{rt::Variant(cuenta)});
        escritor->ExecSQL(QStringLiteral("INSERT INTO NM_DNCMO (COD_EMPR, FEC_PROC, COD_EMPL, NRO_DOCU, VAL_TRAN) "
                                         "SELECT COD_EMPR, FEC_PROC, COD_EMPL, 'NUEVO', 1 FROM NM_DNCMO WHERE NRO_DOCU = 'C1'"));
        escritor->ExecSQL(QStringLiteral("DELETE FROM NM_DNCMO WHERE NRO_DOCU = 'C9999'"));
        escrito = true;
    };
    module->GenerarJson(0, out);
    alTerminar = nullptr;
    ui::Application()->setBatch(false);
    ASSERT_TRUE(escrito);
    EXPECT_EQ(dialogs->messages.last(), QStringLiteral("Proceso terminado satisfactoriamente"));
    EXPECT_FALSE(lecturaAbierta());
    const QByteArray archivo = qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31012021.txt"));
    EXPECT_EQ(archivo.count("\r\n"), kCopias);
    EXPECT_EQ(archivo.count(QByteArray("\t") + cuenta.toUtf8() + " - " + antes.toUtf8() + "\t"), kCopias);
    EXPECT_FALSE(archivo.contains("CUENTA RENOMBRADA"));
    // The count the summary closes with is of the same state: nothing reads as left out.
    const QByteArray manifiesto = qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31012021.txt.manifest.json"));
    EXPECT_TRUE(manifiesto.contains("\"escritos\": 10000,")) << manifiesto.left(400).toStdString();
    EXPECT_TRUE(manifiesto.contains("\"omitidos\": 0,"));
    mov->Close();
}

TEST_P(LecturaDeCorrida, TheSumsOfAWalkOfManyBatchesAreThoseOfItsFile) {
    // Debits, credits and movements of no nature over four accounts, and one movement that
    // fails, across several batches of records: each account's sums in the manifest are
    // those of the lines the file holds, and the failed movement is in neither.
    constexpr int kCopias = 1500;
    copiar(kCopias);
    escritor->ExecSQL(QStringLiteral(
        "UPDATE NM_DNCMO SET NAT_TRAN = CASE CAST(VAL_TRAN AS INTEGER) % 3 WHEN 0 THEN 'D' WHEN 1 THEN 'C' ELSE 'X' END, "
        "SUB_CUE1 = CAST(1000 + CAST(VAL_TRAN AS INTEGER) % 4 AS VARCHAR(20)) WHERE NRO_DOCU LIKE 'C%'"));
    escritor->ExecSQL(QStringLiteral("UPDATE NM_DNCMO SET CCO_RELA = :T WHERE NRO_DOCU = 'C700'"),
                      std::vector<rt::Variant>{rt::Variant(QStringLiteral("D\t1"))});
    data::SClientDataSet* mov = module->CdsNmDncmo;
    gDtFechaProceso = rt::EncodeDate(2021, 1, 31);
    mov->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(gDtFechaProceso);
    ui::Application()->setBatch(true);
    mov->Open();
    module->GenerarJson(0, out);
    ui::Application()->setBatch(false);
    mov->Close();

    struct Sumas {
        int64_t movimientos = 0, debitos = 0, creditos = 0, sinNaturaleza = 0, importeSinNaturaleza = 0;
    };
    std::map<std::string, Sumas> delArchivo, delManifiesto;
    const QByteArray archivo = qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31012021.txt"));
    for (const QByteArray& linea : archivo.split('\n')) {
        if (linea.isEmpty()) continue;
        const QList<QByteArray> campos = linea.split('\t');
        ASSERT_GT(campos.size(), 16);
        Sumas& s = delArchivo[campos[13].toStdString()];
        const int64_t importe = campos[16].toLongLong();
        EXPECT_NE(importe, 700) << "the movement that failed is in the file";
        ++s.movimientos;
        if (campos[12] == "S") s.debitos += importe;
        else if (campos[12] == "H") s.creditos += importe;
        else ++s.sinNaturaleza, s.importeSinNaturaleza += importe;
    }
    EXPECT_EQ(archivo.count("\r\n"), kCopias - 1);
    const nlohmann::json m = nlohmann::json::parse(
        qvtest::readFile(out + QStringLiteral("ArchivoPlano_QNmPlimo_31012021.txt.manifest.json")).toStdString());
    const auto importe = [](const nlohmann::json& v) { return int64_t(std::stod(v.get<std::string>())); };
    for (const auto& a : m["cuentas"]) {
        Sumas& s = delManifiesto[a["cuenta"].get<std::string>()];
        s.movimientos = a["movimientos"].get<int64_t>();
        s.debitos = importe(a["debitos"]);
        s.creditos = importe(a["creditos"]);
        if (a.contains("sinNaturaleza")) {
            s.sinNaturaleza = a["sinNaturaleza"]["movimientos"].get<int64_t>();
            s.importeSinNaturaleza = importe(a["sinNaturaleza"]["importe"]);
        }
    }
    ASSERT_EQ(delArchivo.size(), 4u);
    for (const auto& [cuenta, s] : delArchivo) {
        SCOPED_TRACE(cuenta);
        const Sumas& t = delManifiesto[cuenta];
        EXPECT_EQ(t.movimientos, s.movimientos);
        EXPECT_EQ(t.debitos, s.debitos);
        EXPECT_EQ(t.creditos, s.creditos);
        EXPECT_EQ(t.sinNaturaleza, s.sinNaturaleza);
        EXPECT_EQ(t.importeSinNaturaleza, s.importeSinNaturaleza);
    }
    EXPECT_EQ(m["resumen"]["escritos"].get<int64_t>(), kCopias - 1);
}

// A read that is under way when its rows are opened forward only: what another program
// wrote before the rows open is in them when the read had not yet looked at the database,
// and is not when it had (an earlier request of the read fixed its state). Either way the
// count and the rows walked are one state.
TEST_P(LecturaDeCorrida, ARowStreamOpenedInsideAReadSeesTheReadsState) {
    consultar();
    data::SClientDataSet* mov = module->CdsNmDncmo;
    const int64_t antes = mov->RecordCount();
    ASSERT_GT(antes, 0);
    const QString proveedor = mov->ProviderName, texto = mov->CommandText;
    const data::TParams parametros = mov->Params();
    mov->Close();
    data::IAppServer* servidor = server->connection.AppServer();

    struct Caso { const char* nombre; bool leidoAntes; };
    for (const Caso& c : {Caso{"nothing read yet", false}, Caso{"read before the write", true}}) {
        SCOPED_TRACE(c.nombre);
        servidor->AS_BeginRead();
        if (c.leidoAntes) {
            EXPECT_EQ(servidor->AS_GetRecords(proveedor, texto, parametros).Rows.rowCount(), antes);
        }
        escritor->ExecSQL(QStringLiteral("INSERT INTO NM_DNCMO (COD_EMPR, FEC_PROC, COD_EMPL, NRO_DOCU, VAL_TRAN) "
                                         "SELECT COD_EMPR, FEC_PROC, COD_EMPL, 'NUEVO', 1 FROM NM_DNCMO "
                                         "WHERE NRO_DOCU = 'M0001'"));
        std::unique_ptr<data::RecordStream> filas = servidor->AS_OpenRecords(proveedor, texto, parametros);
        // Written once more while the rows are read: never in them. (Under the rollback
        // journal the writer would wait for the read.)
        const bool diario = GetParam() == Motor::SqliteDiario;
        if (!diario) escritor->ExecSQL(QStringLiteral("DELETE FROM NM_DNCMO WHERE NRO_DOCU = 'M0001'"));
        int64_t recorridas = 0;
        for (data::RowBatch lote; filas->Next(lote);) recorridas += lote.rows.rowCount();
        // Without a read transaction (rollback journal) a request sees what is there.
        const bool fijado = c.leidoAntes && !diario;
        EXPECT_EQ(filas->RecordCount(), recorridas);
        EXPECT_EQ(recorridas, fijado ? antes : antes + 1);
        filas.reset();
        servidor->AS_EndRead();
        EXPECT_FALSE(lecturaAbierta());
        // Back as it was for the next case.
        escritor->ExecSQL(diario ? QStringLiteral("DELETE FROM NM_DNCMO WHERE NRO_DOCU = 'NUEVO'")
                                 : QStringLiteral("UPDATE NM_DNCMO SET NRO_DOCU = 'M0001' WHERE NRO_DOCU = 'NUEVO'"));
    }
}

// A result of several batches is counted on a second session whose read begins with the
// rows' own while nobody can commit (SQLite), or inside the rows' snapshot (PostgreSQL):
// a movement payroll adds once the rows are open is in neither the count nor the rows.
TEST_P(LecturaDeCorrida, TheCountOfARowStreamIsOfTheRowsState) {
    constexpr int kCopias = 10000;
    copiar(kCopias);
    data::SClientDataSet* mov = module->CdsNmDncmo;
    mov->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(rt::EncodeDate(2021, 1, 31));
    mov->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(1);
    data::IAppServer* servidor = server->connection.AppServer();
    for (const bool enLectura : {true, false}) {
        SCOPED_TRACE(enLectura ? "inside a read" : "outside a read");
        if (enLectura) servidor->AS_BeginRead();
        std::unique_ptr<data::RecordStream> filas = servidor->AS_OpenRecords(mov->ProviderName, mov->CommandText, mov->Params());
        // The rollback journal keeps the writer out while the rows are still read (here
        // they may all be read ahead already).
        bool escrito = true;
        try {
            escritor->ExecSQL(QStringLiteral("INSERT INTO NM_DNCMO (COD_EMPR, FEC_PROC, COD_EMPL, NRO_DOCU, VAL_TRAN) "
                                             "SELECT COD_EMPR, FEC_PROC, COD_EMPL, 'NUEVO', 1 FROM NM_DNCMO "
                                             "WHERE NRO_DOCU = 'C1'"));
        } catch (const rt::EDatabaseError&) {
            escrito = false;
        }
        if (GetParam() != Motor::SqliteDiario) {
            EXPECT_TRUE(escrito);
        }
        int64_t recorridas = 0;
        for (data::RowBatch lote; filas->Next(lote);) recorridas += lote.rows.rowCount();
        EXPECT_EQ(recorridas, kCopias);
        EXPECT_EQ(filas->RecordCount(), kCopias);
        EXPECT_TRUE(filas->RecordCountKnown());
        filas.reset();
        servidor->AS_EndRead();  // on PostgreSQL the rows began a read of their own
        EXPECT_FALSE(lecturaAbierta());
        escritor->ExecSQL(QStringLiteral("DELETE FROM NM_DNCMO WHERE NRO_DOCU = 'NUEVO'"));
    }
}

// A write through the module's own server during a read (the error log, a counter) ends
// the read first: it is never refused as a write in a read-only transaction.
TEST_P(LecturaDeCorrida, AWriteOfTheSameSessionEndsTheRead) {
    consultar();
    std::vector<rt::Variant> args{
        rt::Variant::Array({rt::Variant(QStringLiteral("UPDATE NM_NCMCO SET NOM_CUEN = NOM_CUEN WHERE COD_EMPR = :E")),
                            rt::Variant(int32_t(1))}),
        rt::Variant(), rt::Variant()};
    EXPECT_EQ(server->connection.AppServer()->Call(QStringLiteral("EjecutarSQL"), args).AsInteger(), 0)
        << args[2].AsString().toStdString();
    EXPECT_FALSE(lecturaAbierta());
    // The walk goes on outside a transaction.
    module->CdsNmDncmo->Last();
    EXPECT_FALSE(module->CdsNmDncmo->FieldByName(QStringLiteral("DtfNomCuen"))->AsString().isEmpty());
}

// A query that fails leaves no read behind it.
TEST_P(LecturaDeCorrida, AFailedQueryLeavesNoReadOpen) {
    data::SClientDataSet* mov = module->CdsNmDncmo;
    const QString texto = mov->CommandText;
    mov->CommandText = QStringLiteral("SELECT * FROM NM_NO_EXISTE WHERE FEC_PROC = :PDTFEC_PROC");
    EXPECT_THROW(consultar(), rt::EDatabaseError);
    EXPECT_FALSE(mov->Active());
    EXPECT_FALSE(lecturaAbierta());
    mov->CommandText = texto;
    consultar();
    EXPECT_TRUE(mov->Active());
}

INSTANTIATE_TEST_SUITE_P(Motores, LecturaDeCorrida, ::testing::Values(Motor::SqliteWal, Motor::SqliteDiario, Motor::PG),
                         [](const ::testing::TestParamInfo<Motor>& p) {
                             switch (p.param) {
                             case Motor::SqliteWal: return "SQLiteWal";
                             case Motor::SqliteDiario: return "SQLiteRollbackJournal";
                             default: return "PG";
                             }
                         });

} // namespace
