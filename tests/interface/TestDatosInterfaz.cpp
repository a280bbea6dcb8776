/*
 * Checks the payroll interface's data module and record builder against a demo database, once per
 * database engine. The fixture starts a demo server, creates the module and binds it to a test
 * form, whose connection the data sets then use. Tests open data sets by date and compare record
 * counts, form captions, looked-up account names and built record fields with fixed expectations
 * or with a direct query. A last test, outside the fixture, runs an external Python script and
 * compares its column list with the movement table.
 */
#include "FormaPrueba.h"

#include "interface/CamposMovimiento.h"
#include "interface/DNmPlimo.h"
#include "interface/RegistroInterfaz.h"
#include "interface/RenderizadorRegistro.h"
#include "library/DemoServer.h"

#include "testmain/TestSupport.h"

#include "data/SQuery.h"
#include "runtime/Exceptions.h"
#include "ui/Application.h"

#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <span>

namespace {

// Every test gets a fresh server, module and form, so captions and provider call counts start anew
// and the tests can state absolute totals.
class DatosInterfaz : public ::testing::TestWithParam<const qvtest::Engine*> {
protected:
    // The order matters: the form takes the address of the server's connection, and the module can
    // be bound only once the form exists. The engine check comes first because the parameters and
    // the server depend on that engine.
    void SetUp() override {
        QV_REQUIRE_ENGINE(*GetParam());
        params = qvtest::demoDatabaseParams(*GetParam());
        server = std::make_unique<qvtest::DemoServerScope>(params);
        ui::Application()->setTag(1);
        module = std::make_unique<TDtmNmPlimo>(nullptr);
        form = std::make_unique<qvtest::FormaPrueba>(&server->connection);
        module->bindForm(form.get());
    }

    // The module goes first, while the form it was bound to and the server's connection still
    // exist; those two are released later with the fixture's members. The application tag is
    // global, so it is put back for the next test.
    void TearDown() override {
        module.reset();
        ui::Application()->setTag(0);
    }

    // Closing first lets a data set that is already open be opened again with the new date, so a
    // repeated call really fetches again instead of keeping the old records.
    void abrir(data::SClientDataSet* ds, rt::TDateTime fecha) {
        ds->Close();
        ds->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(fecha);
        ds->Open();
    }

    /// The name the chart gives an account of company 1, chart 1, straight from the database.
    QString nombreCuenta(const QString& cuenta) {
        // A connection of its own keeps this query away from the demo server, so the expected name
        // does not come through the code under test and adds nothing to its call counts.
        data::SDatabase db;
        db.Params = params;
        data::SQuery q;
        q.Connection = &db;
        q.SQL = QStringList{QStringLiteral("SELECT NOM_CUEN FROM NM_NCMCO WHERE COD_EMPR = 1 AND COD_CONT = 1 AND COD_CUEN = :C")};
        q.ParamByName(QStringLiteral("C"))->AsString(cuenta);
        q.Open();
        return q.Fields(0)->AsString();
    }

    // The count is cumulative over the test; callers compare running totals, not differences.
    int lookups() const { return server->calls->value(QStringLiteral("DtsPNmNcmco")); }

    QStringList params;
    // Declared before the form so that it is destroyed after it: the form holds a pointer to this
    // server's connection.
    std::unique_ptr<qvtest::DemoServerScope> server;
    std::unique_ptr<TDtmNmPlimo> module;
    std::unique_ptr<qvtest::FormaPrueba> form;
};

const rt::TDateTime k31Oct2020 = rt::EncodeDate(2020, 10, 31);

// Names come out in field order, so comparing two such lists checks the order as well as the set.
QStringList nombresDeCampos(const data::TDataSet& ds) {
    QStringList n;
    for (int i = 0; i < ds.FieldCount(); ++i) n << ds.Fields(i)->FieldName();
    return n;
}

// Entries marked kSinCampo are left out because the data set has no field for them; the rest keep
// the table's order.
QStringList nombresDeTabla(std::span<const nmplimo::DefCampo> tabla) {
    QStringList n;
    for (const nmplimo::DefCampo& c : tabla)
        if (!(c.marcas & nmplimo::kSinCampo)) n << QLatin1String(c.nombre);
    return n;
}

// The form's connection serves the five data sets once the form binds itself.
TEST_P(DatosInterfaz, BindingTheFormGivesEveryDataSetItsServer) {
    for (data::SClientDataSet* ds : {module->CdsNmPlimo2, module->CdsNmNcmov, module->CdsNmNcmco, module->CdsGnWebse, module->CdsNmDncmo}) {
        SCOPED_TRACE(ds->Name().toStdString());
        EXPECT_EQ(ds->RemoteServer.data(), &server->connection);
        EXPECT_FALSE(ds->Active());
        EXPECT_EQ(ds->Company, 0);
        EXPECT_FALSE(ds->SAuditFields);
    }
    EXPECT_EQ(module->HTTP.Request().Accept, QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    EXPECT_EQ(module->HTTP.Request().UserAgent, QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    // Binding to null detaches the data sets again, and opening one without a server must raise an
    // error rather than return nothing.
    module->bindForm(nullptr);
    EXPECT_EQ(module->CdsNmDncmo->RemoteServer.data(), nullptr);
    EXPECT_THROW(abrir(module->CdsNmDncmo, k31Oct2020), rt::EDatabaseError);
}

// The movements of a date, their count on the form, and one account lookup for every record
// that becomes current.
TEST_P(DatosInterfaz, MovementsOfADateWithTheirCountAndAccountNames) {
    data::SClientDataSet* ds = module->CdsNmDncmo;
    abrir(ds, k31Oct2020);
    EXPECT_EQ(ds->RecordCount(), 323);
    EXPECT_EQ(form->grpbxJSON, QStringLiteral("Nro.Registros(323)"));
    // This caption still has its initial wording, "Nro. Reg", not "Nro.Registros", which shows
    // that opening this data set did not write to it.
    EXPECT_EQ(form->grbDatos, QStringLiteral("Nro. Reg(0)"));
    // Opened, the data set has the table's fields only, in order: the audit columns the
    // query selects have none.
    EXPECT_EQ(nombresDeCampos(*ds), nombresDeTabla(nmplimo::kCamposMovimiento));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("COD_INTE"))->DisplayLabel(), QStringLiteral("Código Interno"));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("DtfNomCuen"))->IsCalculated());

    // Opening computed the first record; the walk asks the chart once per account, and
    // whoever opens the movements again asks afresh.
    EXPECT_EQ(lookups(), 1);
    int walked = 0;
    QSet<QString> cuentas;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ++walked;
        // The separator keeps pairs apart: chart 1 with account 12 and chart 11 with account 2
        // would both give "112" without it.
        cuentas << ds->FieldByName(QStringLiteral("COD_CONT"))->AsString() + QLatin1Char('|') +
                       ds->FieldByName(QStringLiteral("COD_CUEN"))->AsString();
    }
    EXPECT_EQ(walked, 323);
    EXPECT_EQ(lookups(), cuentas.size());
    // Guards the check above: if each record had its own account, one lookup per record would give
    // the same total and prove no reuse of names.
    ASSERT_LT(cuentas.size(), 323);
    abrir(ds, k31Oct2020);
    // The extra call is the first record's account, asked for again although the walk had already
    // found it.
    EXPECT_EQ(lookups(), cuentas.size() + 1);

    // Closing leaves the count; a date without movements shows zero.
    ds->Close();
    EXPECT_EQ(form->grpbxJSON, QStringLiteral("Nro.Registros(323)"));
    abrir(ds, rt::EncodeDate(2020, 10, 1));
    EXPECT_EQ(form->grpbxJSON, QStringLiteral("Nro.Registros(0)"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DtfNomCuen"))->AsString(), QString());
}

// A 35-character name is whole in CdsNmDncmo (60) and cut to 20 in CdsNmNcmov; a missing
// account has no name.
TEST_P(DatosInterfaz, AccountNamesAreCutToTheFieldWidth) {
    const QString largo = nombreCuenta(QStringLiteral("510570"));
    // The length is a precondition of this test: 35 is over the 20 characters of one field and
    // under the 60 of the other, so only one of them cuts the name.
    ASSERT_EQ(largo.size(), 35) << largo.toStdString();

    abrir(module->CdsNmDncmo, k31Oct2020);
    ASSERT_TRUE(module->CdsNmDncmo->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QStringLiteral("M0070"))));
    EXPECT_EQ(module->CdsNmDncmo->FieldByName(QStringLiteral("DtfNomCuen"))->AsString(), largo);
    ASSERT_TRUE(module->CdsNmDncmo->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QStringLiteral("M0066"))));
    EXPECT_EQ(module->CdsNmDncmo->FieldByName(QStringLiteral("DtfNomCuen"))->AsString(), QString());

    abrir(module->CdsNmNcmov, k31Oct2020);
    EXPECT_EQ(module->CdsNmNcmov->RecordCount(), 319);
    EXPECT_EQ(form->grbDatos, QStringLiteral("Nro.Registros(319)"));
    // The ledger's movements carry the columns the ledger writes, and the account name.
    EXPECT_EQ(nombresDeCampos(*module->CdsNmNcmov), nombresDeTabla(nmplimo::kCamposComprobante));
    EXPECT_EQ(module->CdsNmNcmov->FieldCount(), 11);
    ASSERT_TRUE(module->CdsNmNcmov->Locate(QStringLiteral("COD_CUEN"), rt::Variant(QStringLiteral("510570"))));
    // Of the 35 characters the first 20 remain; the end is dropped.
    EXPECT_EQ(module->CdsNmNcmov->FieldByName(QStringLiteral("DtfNomCuen"))->AsString(), largo.left(20));
    // The name found through the 20-character data set is kept whole for the other one.
    ASSERT_TRUE(module->CdsNmDncmo->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QStringLiteral("M0070"))));
    EXPECT_EQ(module->CdsNmDncmo->FieldByName(QStringLiteral("DtfNomCuen"))->AsString(), largo);
    module->CdsNmNcmov->Close();
    // Closing this data set resets its caption to zero, unlike CdsNmDncmo, whose count stays on
    // the form after closing.
    EXPECT_EQ(form->grbDatos, QStringLiteral("Nro.Registros(0)"));
}

TEST_P(DatosInterfaz, OtherDataSetsOpenOnTheirProviders) {
    abrir(module->CdsNmPlimo2, k31Oct2020);
    EXPECT_EQ(module->CdsNmPlimo2->RecordCount(), 239);
    // The additional fields are one series of ten, though declared in two places.
    for (int i = 1; i <= 10; ++i) {
        const data::TField* f =
            module->CdsNmPlimo2->FieldByName(i < 10 ? QStringLiteral("CAM_ADI%1").arg(i) : QStringLiteral("CAM_AD10"));
        SCOPED_TRACE(f->FieldName().toStdString());
        EXPECT_EQ(f->DisplayLabel(), QStringLiteral("Adicional %1").arg(i));
        EXPECT_EQ(f->Size(), 30);
        EXPECT_TRUE(f->FixedChar());
    }
    EXPECT_EQ(form->grbDatos, QStringLiteral("Nro.Registros(239)"));
    module->CdsNmPlimo2->Close();
    EXPECT_EQ(form->grbDatos, QStringLiteral("Nro.Registros(0)"));

    data::SClientDataSet* webse = module->CdsGnWebse;
    // This provider is selected by company and service type, not by date, so abrir cannot be used
    // here.
    webse->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(1);
    webse->ParamByName(QStringLiteral("PST_TIP_SERV"))->AsString(QStringLiteral("C"));
    webse->Open();
    ASSERT_EQ(webse->RecordCount(), 1);
    EXPECT_EQ(webse->FieldByName(QStringLiteral("WES_URLU"))->AsString(), QStringLiteral("http://127.0.0.1:8089"));
    webse->Close();
    webse->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(2);
    webse->Open();
    EXPECT_EQ(webse->RecordCount(), 0);
}

// Records of demo movements against the fields the demo's rule table gives for them.
TEST_P(DatosInterfaz, RecordsOfDemoMovements) {
    qvtest::SettingsDir settings;
    settings.writeTextos("[Regional]\nSeparadorDecimal=.\n");
    data::SClientDataSet* ds = module->CdsNmDncmo;
    abrir(ds, k31Oct2020);
    // The builder works on the data set's current record, so each construir call below must follow
    // a successful Locate.
    nmplimo::ConstructorRegistro builder(*ds);
    struct Caso {
        const char* documento;
        // Keyed by field number counted from 1. Only the fields listed are compared; a field left
        // out of a case is not checked.
        QMap<int, QString> campos;
    };
    // The cases cover edges as well as plain values: M0075 has no account name yet keeps the
    // separator, "510506 - "; M0088 keeps its surrounding spaces; M0078 leaves field 17 empty.
    const Caso casos[] = {
        {"M0001",
         {{1, QStringLiteral("31.10.2020")}, {4, QStringLiteral("31.10.2020")}, {8, QStringLiteral("NOMINA OCTUBRE 2020")},
          {9, QStringLiteral("NOMINA OCTUBRE 2020")}, {12, QStringLiteral("S")}, {13, QStringLiteral("S")}, {14, QStringLiteral("510")},
          {17, QStringLiteral("150")}, {19, QStringLiteral("E01")}, {25, QStringLiteral("510 - SUELDOS")}, {27, QStringLiteral("Z2")},
          {28, QString()}, {29, QStringLiteral("101")}, {33, QStringLiteral("800")}, {34, QStringLiteral("500122")}}},
        {"M0011", {{12, QStringLiteral("S")}, {27, QStringLiteral("Z2")}, {33, QStringLiteral("1020304050")}}},
        {"M0017", {{14, QStringLiteral("900")}}},
        {"M0023", {{12, QStringLiteral("K")}, {14, QStringLiteral("250505")}}},
        {"M0027", {{13, QString()}}},
        {"M0029", {{28, QStringLiteral("D-01")}, {29, QStringLiteral("D-01")}}},
        {"M0038", {{29, QString()}, {34, QString()}}},
        {"M0069", {{25, QStringLiteral("510548 - BONIFICACIÓN \"MERA LIBERALIDAD\"")}}},
        {"M0072", {{25, QStringLiteral("510595 - OTROS \\ DOTACIÓN")}}},
        {"M0075", {{25, QStringLiteral("510506 - ")}}},
        {"M0076", {{25, QStringLiteral(" - ")}}},
        {"M0077", {{17, QStringLiteral("12.5")}}},
        {"M0078", {{17, QString()}}},
        {"M0088", {{19, QStringLiteral(" E03 ")}}},
        {"M0091", {{19, QStringLiteral("MEDELLÍN-Ñ04")}}},
    };
    // One record is reused for all cases, so construir must also clear what the previous movement
    // left: M0029 puts "D-01" in field 29, and M0038 right after it expects that field empty.
    nmplimo::TRegistroInterfaz r;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.documento);
        ASSERT_TRUE(ds->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QString::fromLatin1(c.documento))));
        builder.construir(k31Oct2020, builder.periodo(k31Oct2020), 0, QLatin1Char('.'), r);
        for (auto it = c.campos.begin(); it != c.campos.end(); ++it) {
            SCOPED_TRACE(it.key());
            // Field numbers start at 1 and the array at 0, so field 25 is read from Campos[24].
            EXPECT_EQ(r.Campos[size_t(it.key() - 1)], it.value());
        }
    }
    // The quotation mark is escaped in the JSON pair text only.
    ASSERT_TRUE(ds->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QStringLiteral("M0069"))));
    builder.construir(k31Oct2020, builder.periodo(k31Oct2020), 0, QLatin1Char('.'), r);
    EXPECT_TRUE(nmplimo::TextoParesJson(r).contains(QStringLiteral("\"CAMPO25\":\"510548 - BONIFICACIÓN \\\"MERA LIBERALIDAD\\\"\",")));
    // The tabs on both sides make the match cover the whole field, with its quotation marks
    // unescaped.
    EXPECT_TRUE(nmplimo::LineaPlana(r).contains(QStringLiteral("\t510548 - BONIFICACIÓN \"MERA LIBERALIDAD\"\t")));
}

// The oracle that works the expected files out on its own reads the movements with its own
// query: the same columns as the product's table, in the same order.
TEST(CamposMovimiento, TheOracleSelectsTheColumnsOfTheTable) {
    // Entries without an origin are skipped, since they have no column for the oracle to select.
    QStringList tabla;
    for (const nmplimo::DefCampo& c : nmplimo::kCamposMovimiento)
        if (c.origen) tabla << QLatin1String(c.origen);
    QProcess oraculo;
    oraculo.start(QStringLiteral("python3"),
                  {QStringLiteral(QV_SOURCE_DIR) + QStringLiteral("/tests/oracle/expected.py"), QStringLiteral("--columnas")});
    // A false result means either that python3 could not be started or that it ran past 60
    // seconds; the error string tells which.
    ASSERT_TRUE(oraculo.waitForFinished(60000)) << oraculo.errorString().toStdString();
    ASSERT_EQ(oraculo.exitCode(), 0) << oraculo.readAllStandardError().toStdString();
    // The script prints one name per line; skipping empty parts drops the piece after the final
    // line break. Comparing lists makes a changed order fail too.
    EXPECT_EQ(QString::fromUtf8(oraculo.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), tabla);
}

// GoogleTest runs TEST_P bodies only through an instantiation, so the fixture's tests depend on
// this line; the plain TEST above does not.
QV_ENGINE_SUITE(Demo, DatosInterfaz);

} // namespace
