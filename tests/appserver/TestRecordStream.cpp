// The forward-only read of a provider's rows: the same rows as a whole load, batch after
// batch, with the count of the same read; stored values a column cannot hold are faults
// of their rows; a write of the session ends the read.

#include "appserver/ClientDeclarations.h"
#include "appserver/RowReader.h"
#include "appserver/ServerFixture.h"

#include "data/SClientDataSet.h"
#include "data/SDatabase.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

using namespace qvtest;
using data::SClientDataSet;
using rt::Variant;

namespace {

// More movements than three batches of the read hold, on a date of their own.
constexpr int kMovimientos = 13000;

class RecordStreamTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be asked for here before demo is used.
        if (HasFatalFailure() || IsSkipped()) return;
        writer = demo->open();
    }
    void TearDown() override {
        // The extra session is released first, while the fixture it was opened from still stands.
        writer.reset();
        ServerTest::TearDown();
    }

    /// Copies movement M0001 `n` times onto 2021-01-31, numbered in NRO_DOCU and amount.
    void copiarMovimientos(int n) {
        writer->ExecSQL(QStringLiteral(
                            "INSERT INTO NM_DNCMO (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, FEC_PROC, COD_EMPL, NRO_CONT, "
                            "COD_CONT, CAM_RELA, COD_CONC, TIP_CONT, VAL_TRAN, NAT_TRAN, CUE_PART, COD_CUEN, CUE_CONT, "
                            "OBS_ERVA, SUB_CUE1, SUB_CUE2, NRO_DOCU, FEC_DOCU, EST_MOVI, CCO_RELA, COD_TREL) "
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "SELECT D.ACT_USUA, D.ACT_HORA, D.ACT_ESTA, D.COD_EMPR, '2021-01-31 00:00:00', D.COD_EMPL, "
                            "D.NRO_CONT, D.COD_CONT, D.CAM_RELA, D.COD_CONC, D.TIP_CONT, n.i + 0.25, D.NAT_TRAN, "
                            "D.CUE_PART, D.COD_CUEN, D.CUE_CONT, D.OBS_ERVA, D.SUB_CUE1, D.SUB_CUE2, "
                            "'C' || CAST(n.i AS VARCHAR(10)), D.FEC_DOCU, D.EST_MOVI, D.CCO_RELA, D.COD_TREL "
                            "FROM NM_DNCMO D, n WHERE D.NRO_DOCU = 'M0001'")
                            .arg(n)
                            .replace(QStringLiteral("'2021-01-31 00:00:00'"),
                                     engine().dateTimeLiteral(QStringLiteral("2021-01-31 00:00:00"))));
    }

    // The declaration comes first, so that PDTFEC_PROC is there to be found by name. Direction and
    // date are set while the data set is still closed, and Open then runs with both.
    void abrir(SClientDataSet& cds, bool adelante, rt::TDateTime fecha) {
        declareCdsNmDncmo(cds, conn.get());
        cds.Unidirectional = adelante;
        cds.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(fecha);
        cds.Open();
    }

    std::unique_ptr<data::SDatabase> writer;
};

TEST_P(RecordStreamTest, ForwardOnlyGivesTheRowsOfAWholeLoadWithTheCountOfTheRead) {
    copiarMovimientos(kMovimientos);
    struct Case {
        const char* nombre;
        rt::TDateTime fecha;
        int filas;
    };
    const Case cases[] = {{"several batches", rt::EncodeDate(2021, 1, 31), kMovimientos},
                          {"one batch", rt::EncodeDate(2020, 10, 31), 329},
                          {"no rows", rt::EncodeDate(2020, 10, 1), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        SClientDataSet entero, adelante, conFallas;
        abrir(entero, false, c.fecha);
        // A whole load gathered from the batches of a forward read, as the window loads
        // (opened first: a read ends the one before).
        conFallas.KeepFaults = true;
        abrir(conFallas, false, c.fecha);
        EXPECT_EQ(conFallas.RecordCount(), c.filas);
        abrir(adelante, true, c.fecha);
        EXPECT_TRUE(adelante.IsUniDirectional());
        EXPECT_EQ(adelante.RecordCount(), c.filas);
        EXPECT_EQ(adelante.IsEmpty(), c.filas == 0);
        int vistos = 0;
        for (adelante.First(); !adelante.Eof(); adelante.Next(), entero.Next(), conFallas.Next()) {
            ++vistos;
            ASSERT_EQ(adelante.RecNo(), vistos);
            ASSERT_FALSE(entero.Eof());
            for (int f = 0; f < entero.FieldCount(); ++f) {
                if (entero.Fields(f)->FieldKind() != data::fkData) continue;
                const QString valor = rt::VarToStr(entero.Fields(f)->AsVariant());
                ASSERT_EQ(rt::VarToStr(adelante.Fields(f)->AsVariant()), valor)
                    << entero.Fields(f)->FieldName().toStdString() << " of record " << vistos;
                ASSERT_EQ(rt::VarToStr(conFallas.Fields(f)->AsVariant()), valor)
                    << entero.Fields(f)->FieldName().toStdString() << " of record " << vistos << " gathered";
            }
            EXPECT_EQ(adelante.RecordFault(), nullptr);
        }
        EXPECT_EQ(vistos, c.filas);
        EXPECT_TRUE(entero.Eof());
        EXPECT_EQ(adelante.RecordCount(), c.filas);
    }
}

// The walk stops at record 5000, several operations that need earlier rows or change the set are
// tried there, and then it goes on to the end, which shows that a refusal costs neither the
// position nor the rows still to come.
TEST_P(RecordStreamTest, ForwardOnlyRefusesToGoBackSearchOrChange) {
    copiarMovimientos(kMovimientos);
    SClientDataSet cds;
    abrir(cds, true, rt::EncodeDate(2021, 1, 31));
    cds.First();  // still on the first batch
    while (cds.RecNo() < 5000) cds.Next();
    const char* kNoPermitido = "Operation not allowed on a unidirectional dataset";
    // First was accepted above while record 1 was still in the batch held; from record 5000 the
    // same call is refused.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"First", [&] { cds.First(); }},
        {"Prior", [&] { cds.Prior(); }},
        {"Last", [&] { cds.Last(); }},
        {"RecNo", [&] { cds.RecNo(3); }},
        {"Locate", [&] { cds.Locate(QStringLiteral("NRO_DOCU"), Variant(QStringLiteral("C1"))); }},
        {"Edit", [&] { cds.Edit(); }},
        {"Filter", [&] {
             // The refusal may come from setting the expression or from switching it on; the case
             // passes with either, since both calls run inside one attempt.
             cds.Filter(QStringLiteral("COD_CONT = 1"));
             cds.Filtered(true);
         }},
    };
    for (const auto& [nombre, paso] : refused) {
        SCOPED_TRACE(nombre);
        try {
            paso();
            ADD_FAILURE() << "not refused";
        } catch (const rt::EDatabaseError& e) {
            // Only the end of the message is compared, which leaves room for a prefix such as the
            // name of the data set.
            EXPECT_TRUE(e.Message().endsWith(QLatin1String(kNoPermitido))) << e.Message().toStdString();
        }
    }
    // Still where it was, and the walk goes on.
    EXPECT_EQ(cds.RecNo(), 5000);
    // A grid reads the batch held and nothing before it.
    EXPECT_TRUE(cds.valueAt(1, 0).IsNull());
    EXPECT_FALSE(cds.valueAt(5000, cds.FieldByName(QStringLiteral("NRO_DOCU"))->Index()).IsNull());
    // Record 5000 itself is already behind, so the count starts with 5001 and must reach 13000 -
    // 5000 = 8000.
    int resto = 0;
    for (cds.Next(); !cds.Eof(); cds.Next()) ++resto;
    EXPECT_EQ(resto, kMovimientos - 5000);
}

TEST_P(RecordStreamTest, AStoredValueTheColumnCannotHoldIsAFaultOfItsRow) {
    struct Case {
        const char* nombre;
        const char* documento;
        const char* asignar;   // SET clause that spoils the movement
        bool anyType;          // needs columns that keep a value of any type (SQLite's)
        const char* columna;
        const char* valor;
        data::Storage tipo;
    };
    const Case cases[] = {
        {"text in a number column", "M0002", "COD_CONC = 'abc'", true, "COD_CONC", "abc", data::Storage::Int},
        {"a date that does not read", "M0003", "FEC_DOCU = '31/13/2020'", true, "FEC_DOCU", "31/13/2020", data::Storage::DateTime},
        {"a date beyond the calendar", "M0004", "FEC_DOCU = 'infinity'", false, "FEC_DOCU", "infinity", data::Storage::DateTime},
    };
    const bool keepsAnyType = qvtest::perEngine<bool>(engine(), {{"SQLite", true}, {"PG", false}});
    std::vector<const Case*> dados;
    for (const Case& c : cases) {
        if (c.anyType && !keepsAnyType) continue;
        writer->ExecSQL(QStringLiteral("UPDATE NM_DNCMO SET %1 WHERE NRO_DOCU = '%2'")
                            .arg(QLatin1String(c.asignar), QLatin1String(c.documento)));
        dados.push_back(&c);
    }
    const rt::TDateTime fecha = rt::EncodeDate(2020, 10, 31);
    // A whole load refuses the date.
    SClientDataSet entero;
    EXPECT_THROW(abrir(entero, false, fecha), rt::EDatabaseError);

    SClientDataSet cds;
    abrir(cds, true, fecha);
    EXPECT_EQ(cds.RecordCount(), 329);
    int filas = 0, sanas = 0;
    std::vector<std::string> vistos;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        ++filas;
        const data::RowFault* f = cds.RecordFault();
        if (!f) {
            ++sanas;
            continue;
        }
        const QString doc = cds.FieldByName(QStringLiteral("NRO_DOCU"))->AsString().trimmed();
        const Case* c = nullptr;
        for (const Case* d : dados)
            if (doc == QLatin1String(d->documento)) c = d;
        ASSERT_NE(c, nullptr) << doc.toStdString();
        vistos.push_back(c->nombre);
        EXPECT_EQ(f->columnName, QLatin1String(c->columna));
        EXPECT_EQ(f->value, QLatin1String(c->valor));
        EXPECT_EQ(f->kind, c->tipo);
        EXPECT_TRUE(cds.FieldByName(QLatin1String(c->columna))->IsNull());
    }
    EXPECT_EQ(filas, 329);
    EXPECT_EQ(vistos.size(), dados.size());
    EXPECT_EQ(sanas, 329 - int(dados.size()));
}

TEST_P(RecordStreamTest, LookupsRunBetweenTheBatchesAndAWriteEndsTheRead) {
    // More rows than the reader can have read ahead by the write (the walk's 6000, the
    // batch in hand, the batches waiting and the one being read): the write always finds
    // the read still under way, however fast the reader was.
    constexpr int kFilas = 6000 + int(appserver::RowReader::kBatchRows * (appserver::RowReader::kAhead + 3));
    copiarMovimientos(kFilas);
    SClientDataSet cds;
    abrir(cds, true, rt::EncodeDate(2021, 1, 31));
    SClientDataSet cuenta;
    declareCdsNmNcmco(cuenta, conn.get());
    for (cds.First(); cds.RecNo() < 6000; cds.Next()) {
        if (cds.RecNo() % 1000 != 0) continue;
        // The account lookup shares the session with the read.
        cuenta.Close();
        cuenta.ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(1);
        cuenta.ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(cds.FieldByName(QStringLiteral("COD_CUEN"))->AsString());
        cuenta.ParamByName(QStringLiteral("P_COD_CONT"))->AsSmallInt(int16_t(cds.FieldByName(QStringLiteral("COD_CONT"))->AsInteger()));
        cuenta.Open();
        ASSERT_EQ(cuenta.RecordCount(), 1);
    }
    std::vector<Variant> args{Variant::Array({Variant(QStringLiteral("UPDATE NM_NCMCO SET NOM_CUEN = NOM_CUEN WHERE COD_EMPR = :E")),
                                              Variant(int32_t(1))}),
                              Variant(), Variant()};
    ASSERT_EQ(conn->AppServer()->Call(QStringLiteral("EjecutarSQL"), args).AsInteger(), 0) << args[2].AsString().toStdString();
    // What was read before the write is still walked; past it the read is over, and says so.
    try {
        while (!cds.Eof()) cds.Next();
        ADD_FAILURE() << "the walk went on past the end of the read";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The read of the rows was ended before its last row"));
    }
    EXPECT_LT(cds.RecNo(), kFilas);
    cds.Close();
    // A new read sees everything again.
    cds.Open();
    int n = 0;
    for (cds.First(); !cds.Eof(); cds.Next()) ++n;
    EXPECT_EQ(n, kFilas);
}

QV_SERVER_TEST_SUITE(RecordStreamTest);

} // namespace
