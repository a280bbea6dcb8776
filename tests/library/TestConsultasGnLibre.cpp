// Query helpers: re-querying with parameter values, political-division names, a data set
// in a second instance of its owner, words of a phrase, WHERE and ORDER BY clauses.

#include "appserver/ServerFixture.h"

#include "library/ConsultasGnLibre.h"

#include "data/SClientDataSet.h"
#include "data/SQuery.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "ui/Application.h"

#include <memory>

using namespace qvtest;
using data::SClientDataSet;
using data::SQuery;
using rt::Variant;

namespace {

// Runs the query helpers against the demo database. ReConsultar may leave an open data set as it
// is or open it again, and the rows look the same either way, so the tests tell the two apart by
// the number of opens.
class ConsultasTest : public ServerTest {
protected:
    // A client data set on the general-purpose provider, counting its opens.
    std::unique_ptr<SClientDataSet> temporal(const QString& name, const QString& sql) {
        // The caller must still create the parameters, in the order in which ReConsultar will be
        // given their values. The hook captures the fixture, so the data set must not outlive the
        // test.
        auto cds = std::make_unique<SClientDataSet>();
        cds->Name(name);
        cds->RemoteServer = conn.get();
        cds->ProviderName = QStringLiteral("DtsPTemporal");
        cds->CommandText = sql;
        cds->AfterOpen = [this](data::TDataSet*) { ++opens; };
        return cds;
    }
    // Shared by all data sets of one test, so expected counts are running totals, not counts for
    // each data set.
    int opens = 0;
};

// The steps build on each other: each starts from the data set the one before left, and the count
// of opens accumulates, so their order matters. An empty list, a null or an empty value forces a
// new query but keeps the parameter, which is why the 20 rows of company 1 stay until the value 2
// brings the 3 rows of company 2.
TEST_P(ConsultasTest, ReConsultarRequeriesOnlyWhenTheValuesChange) {
    auto cds = temporal(QStringLiteral("CdsEmple"),
                        QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = :E ORDER BY COD_EMPL"));
    cds->Params().CreateParam(data::ftSmallint, QStringLiteral("E"));
    struct Step {
        const char* what;
        std::vector<Variant> values;
        bool force;
        int opens;   // after the step
        int rows;
    };
    const Step steps[] = {
        {"closed: opens", {Variant(1)}, false, 1, 20},
        {"same values: stays open", {Variant(1)}, false, 1, 20},
        {"same value as text: stays open", {Variant("1")}, false, 1, 20},
        {"forced", {Variant(1)}, true, 2, 20},
        {"empty list: requery, parameter kept", {}, false, 3, 20},
        {"null: requery, parameter kept", {Variant::Null()}, false, 4, 20},
        {"empty value: requery, parameter kept", {Variant()}, false, 5, 20},
        {"new value", {Variant(2)}, false, 6, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Leaves the cursor on the last row, so that finding it on row 1 afterwards proves
        // ReConsultar goes back to the start even when it does not query again.
        if (cds->Active()) cds->Last();
        GnLibre::ReConsultar(*cds, s.values, s.force);
        EXPECT_EQ(opens, s.opens);
        EXPECT_TRUE(cds->Active());
        EXPECT_EQ(cds->RecordCount(), s.rows);
        EXPECT_EQ(cds->RecNo(), 1);
    }
}

// A null or a missing value keeps what the parameter had; in a data set that was never given one
// there is nothing to keep, so the call must fail. The message counts parameters from 1 and names
// the data set, and the failure comes before anything is opened.
TEST_P(ConsultasTest, ReConsultarNamesAParameterLeftWithoutValue) {
    // Each case gets a new data set, because a value assigned in one case would otherwise stand in
    // for the one missing in the next.
    auto cuentas = [&]() {
        auto cds = temporal(QStringLiteral("CdsCuentas"),
                            QStringLiteral("SELECT COD_CUEN FROM NM_NCMCO WHERE COD_EMPR = :E AND COD_CONT = :C"));
        cds->Params().CreateParam(data::ftSmallint, QStringLiteral("E"));
        cds->Params().CreateParam(data::ftSmallint, QStringLiteral("C"));
        return cds;
    };
    struct Case {
        std::vector<Variant> values;
        const char* message;
    };
    const Case cases[] = {
        {{Variant::Null(), Variant(1)}, "No se ha asignado el parámetro 1 de la consulta CdsCuentas"},
        {{Variant(1)}, "No se ha asignado el parámetro 2 de la consulta CdsCuentas"},
    };
    for (const Case& c : cases) {
        auto cds = cuentas();
        try {
            GnLibre::ReConsultar(*cds, c.values);
            ADD_FAILURE() << "no error";
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(cds->Active());
        EXPECT_EQ(opens, 0);
    }
    auto cds = cuentas();
    // More values than parameters is a list error, not ignored. The next call, on the same data
    // set, shows that it can still be queried after that failure.
    EXPECT_THROW(GnLibre::ReConsultar(*cds, {Variant(1), Variant(1), Variant(1)}), rt::EListError);
    GnLibre::ReConsultar(*cds, {Variant(1), Variant(2)});
    EXPECT_EQ(cds->RecordCount(), 2);

    // Only input parameters must have a value; an in-out one may go without.
    auto inOut = temporal(QStringLiteral("CdsCuentas"),
                          QStringLiteral("SELECT COD_CUEN FROM NM_NCMCO WHERE COD_EMPR = :E AND COD_CONT = :C"));
    inOut->Params().CreateParam(data::ftSmallint, QStringLiteral("E"));
    inOut->Params().CreateParam(data::ftSmallint, QStringLiteral("C"), data::ptInputOutput);
    EXPECT_NO_THROW(GnLibre::ReConsultar(*inOut, {Variant(1)}));
    EXPECT_TRUE(inOut->Active());
    // The query opens without a value for C and finds nothing, in keeping with SQL, where a
    // comparison with null matches no row.
    EXPECT_EQ(inOut->RecordCount(), 0);
}

TEST_P(ConsultasTest, ReConsultarTreatsValuesThatDoNotCompareAsNew) {
    auto cds = temporal(QStringLiteral("CdsProgr"), QStringLiteral("SELECT COD_PROG FROM GN_PROGR WHERE COD_PROG = :P"));
    cds->Params().CreateParam(data::ftString, QStringLiteral("P"));
    GnLibre::ReConsultar(*cds, {Variant("NOMINA")});
    EXPECT_EQ(cds->RecordCount(), 1);
    // 5 against 'NOMINA' cannot be compared as numbers: a new value, not an error.
    GnLibre::ReConsultar(*cds, {Variant(5)});
    EXPECT_EQ(opens, 2);
    // The parameter is declared as a string, so the number 5 ends up in it as text.
    EXPECT_EQ(cds->ParamByName(QStringLiteral("P"))->AsString(), QStringLiteral("5"));
    EXPECT_EQ(cds->RecordCount(), 0);
}

// The same rules hold for a query straight on the connection. Here no parameter is created by
// hand: E and C come from the SQL text.
TEST_P(ConsultasTest, ReConsultarOnAQuery) {
    auto db = demo->open();
    SQuery q;
    q.Name(QStringLiteral("QryCuentas"));
    q.Connection = db.get();
    q.SQL = QStringList{QStringLiteral("SELECT COD_CUEN, NOM_CUEN FROM NM_NCMCO WHERE COD_EMPR = :E AND COD_CONT = :C")};
    q.AfterOpen = [this](data::TDataSet*) { ++opens; };
    try {
        GnLibre::ReConsultar(q, {Variant(int16_t(1))});
        ADD_FAILURE() << "no error";
    } catch (const rt::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryCuentas"));
    }
    GnLibre::ReConsultar(q, {Variant(int16_t(1)), Variant(int16_t(2))});
    EXPECT_EQ(q.RecordCount(), 2);
    q.Next();
    GnLibre::ReConsultar(q, {Variant(int16_t(1)), Variant(int16_t(2))});
    EXPECT_EQ(opens, 1);
    // The query was not opened again, yet the cursor that Next had moved is back on the first row.
    EXPECT_EQ(q.RecNo(), 1);
    GnLibre::ReConsultar(q, {Variant(int16_t(1)), Variant(int16_t(2))}, true);
    EXPECT_EQ(opens, 2);
    // The null keeps E at 1 while C goes from 2 to 1, so the result grows from 2 rows to 29.
    GnLibre::ReConsultar(q, {Variant::Null(), Variant(int16_t(1))});
    EXPECT_EQ(opens, 3);
    EXPECT_EQ(q.RecordCount(), 29);
}

// Each code is turned into a name using lookups the caller owns and passes by pointer. A code not
// found gives NO EXISTE, but a locality of 0 or null means that none was given and yields an empty
// name. So 57, 0, 0, 0 gives the country, two NO EXISTE and a blank.
TEST_P(ConsultasTest, LocalQuerysNamesTheCodesFromTheLoadedLookups) {
    SClientDataSet pais, dpto, mpio, loca;
    const GnLibre::TConsultasDivipol qrys{&pais, &dpto, &mpio, &loca};
    GnLibre::declararConsultasDivipol(qrys);
    // The hooks go on after the queries are declared and before the first LocalQuerys, so the
    // total at the end covers every load made in the loop: one for each table over nine cases.
    for (SClientDataSet* q : {&pais, &dpto, &mpio, &loca}) q->AfterOpen = [this](data::TDataSet*) { ++opens; };
    const QString no = QStringLiteral("NO EXISTE");
    struct Case {
        Variant pais, dpto, mpio, loca;
        QStringList names;
    };
    const Case cases[] = {
        {Variant(57), Variant(5), Variant(1), Variant(0), {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", ""}},
        {Variant(57), Variant(5), Variant(1), Variant::Null(), {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", ""}},
        {Variant(57), Variant(5), Variant(1), Variant(10), {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "LA CANDELARIA"}},
        {Variant(57), Variant(5), Variant(1), Variant(99), {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", no}},
        {Variant(57), Variant(5), Variant(266), Variant(0), {"COLOMBIA", "ANTIOQUIA", "ENVIGADO", ""}},
        {Variant(593), Variant(17), Variant(1), Variant(1), {"ECUADOR", "PICHINCHA", "QUITO", "IÑAQUITO"}},
        // Rows the lookups' filters hide: country 0, the country-level row of department 0.
        {Variant(0), Variant(0), Variant(0), Variant(0), {no, no, no, ""}},
        {Variant(57), Variant(0), Variant(0), Variant(0), {"COLOMBIA", no, no, ""}},
        {Variant(99), Variant(1), Variant(1), Variant(1), {no, no, no, no}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char('|')).toStdString());
        QString np, nd, nm, nl;
        GnLibre::LocalQuerys(qrys, conn.get(), c.pais, c.dpto, c.mpio, c.loca, np, nd, nm, nl);
        EXPECT_EQ(QStringList({np, nd, nm, nl}), c.names);
    }
    // The four tables were loaded once, by the first call.
    EXPECT_EQ(opens, 4);
}

// The search goes by names in two steps: the owner's name leads to a top-level component, and the
// data set's own name leads to a child of it. Both owners here are called DtmPrueba_1, but only
// one is a child of the application, so the data set of the other is exchanged for its namesake.
TEST(ConsultasGnLibre, BuscarDatasetLooksInTheOtherInstance) {
    QObject* app = ui::Application();
    auto segunda = std::make_unique<QObject>(app);   // registered: a child of the application
    segunda->setObjectName(QStringLiteral("DtmPrueba_1"));
    auto* suQry = new SClientDataSet(segunda.get());
    suQry->Name(QStringLiteral("QryPais"));
    (new QObject(segunda.get()))->setObjectName(QStringLiteral("LblPais"));

    // Has no parent, so the search through the application cannot reach it. It owns the data set
    // made below and destroys it at the end of the test.
    QObject primera;
    primera.setObjectName(QStringLiteral("DtmPrueba_1"));
    auto* qry = new SClientDataSet(&primera);
    qry->Name(QStringLiteral("QryPais"));
    EXPECT_EQ(GnLibre::BuscarDataset(qry), suQry);

    qry->Name(QStringLiteral("QryDpto"));   // the other instance has none
    EXPECT_EQ(GnLibre::BuscarDataset(qry), nullptr);
    qry->Name(QStringLiteral("LblPais"));   // not a data set
    try {
        GnLibre::BuscarDataset(qry);
        ADD_FAILURE() << "no error";
    } catch (const rt::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid class typecast"));
    }

    // The data set is still called LblPais, which raised just above; getting null now shows that
    // the search stops at the missing owner and never reaches the child.
    primera.setObjectName(QStringLiteral("DtmOtra_2"));   // no top-level component of that name
    EXPECT_EQ(GnLibre::BuscarDataset(qry), nullptr);
    // Without a number after an underscore the owner is taken as the first instance, and the data
    // set itself is the answer. A data set with no owner is also returned as it is.
    primera.setObjectName(QStringLiteral("DtmGnLibre"));  // a first instance
    EXPECT_EQ(GnLibre::BuscarDataset(qry), qry);
    SClientDataSet sinDueno;
    EXPECT_EQ(GnLibre::BuscarDataset(&sinDueno), &sinDueno);

    // A lookup of the caller's stands for the application's registry.
    primera.setObjectName(QStringLiteral("FrmX_3"));
    qry->Name(QStringLiteral("QryPais"));
    // No child of the application is called FrmX_3, so the match can come only from the function
    // passed in.
    EXPECT_EQ(GnLibre::BuscarDataset(qry, [&](const QString& n) { return n == QLatin1String("FrmX_3") ? segunda.get() : nullptr; }),
              suQry);
}

// Only the space character separates, and runs of spaces yield no empty words. Tabs and line
// breaks stay inside a word, as in "b\nc", yet a piece made of nothing else is dropped.
TEST(ConsultasGnLibre, SepararPalabrasSplitsAtBlanksOnly) {
    struct Case {
        QString frase;
        QStringList palabras;
    };
    const Case cases[] = {
        {QStringLiteral("  uno  dos "), {"uno", "dos"}},
        {QString(), {}},
        {QStringLiteral("    "), {}},
        {QStringLiteral("uno"), {"uno"}},
        {QStringLiteral("\tuno dos\t"), {"\tuno", "dos\t"}},   // kept untrimmed
        {QStringLiteral(" \t \n "), {}},                        // words of controls only are dropped
        {QStringLiteral("a  b\nc"), {"a", "b\nc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(GnLibre::SepararPalabras(c.frase), c.palabras) << c.frase.toStdString();
}

// The clause runs from the keyword to ORDER BY or, when there is none, to GROUP BY; with both
// present the GROUP BY part stays in the result. The keyword is matched in any case and also
// inside a longer word, as "nowhere" shows. The row with ß matters because its upper case can be
// the two letters SS: positions found in an upper-cased copy would then be shifted in the original
// text.
TEST(ConsultasGnLibre, SentenciaWhereCutsTheClause) {
    struct Case {
        QString sql;
        QString where;
    };
    const Case cases[] = {
        {QStringLiteral("select a from t where a = 1 order by a"), QStringLiteral("where a = 1")},
        {QStringLiteral("select a from t where a = 1"), QStringLiteral("where a = 1")},
        {QStringLiteral("select a from t where a = 1 group by a order by a"), QStringLiteral("where a = 1 group by a")},
        {QStringLiteral("select a from t where a = 1 group by a"), QStringLiteral("where a = 1")},
        {QStringLiteral("SELECT A FROM T WHERE A = 1 ORDER BY A"), QStringLiteral("WHERE A = 1")},
        {QStringLiteral("select a from t"), QString()},
        {QStringLiteral("select a from t order by a"), QString()},
        {QStringLiteral("select nowhere from t"), QStringLiteral("where from t")},
        {QStringLiteral("select ß from t where a = 'ß' order by a"), QStringLiteral("where a = 'ß'")},
    };
    // Never opened and has no server: only its command text is read.
    SClientDataSet cds;
    for (const Case& c : cases) {
        cds.CommandText = c.sql;
        EXPECT_EQ(GnLibre::SentenciaWhere(cds), c.where) << c.sql.toStdString();
    }
}

// VerOrden rewrites the SQL lines from the ORDER BY keyword on and leaves the query open on the
// new order. The three calls replace a clause, remove it, and add one where none is left.
TEST_P(ConsultasTest, VerOrdenReplacesTheOrderClause) {
    auto db = demo->open();
    SQuery q;
    q.Connection = db.get();
    q.SQL = QStringList{QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1"), QStringLiteral("order by NOM_EMPL")};
    q.Open();
    // Reads the query from its first row each time it is called, so it shows whatever order is
    // current, and leaves the cursor at the end.
    auto column = [&]() {
        std::vector<double> v;
        for (q.First(); !q.Eof(); q.Next()) v.push_back(q.Fields(0)->AsFloat());
        return v;
    };
    const std::vector<double> byName = column();
    GnLibre::VerOrden(q, QStringLiteral("COD_EMPL"));
    EXPECT_EQ(q.SQL, QStringList({QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1"),
                                  QStringLiteral(" ORDER BY COD_EMPL")}));
    ASSERT_TRUE(q.Active());
    std::vector<double> sorted = byName;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(column(), sorted);
    // If the names happened to sort like the codes, the check above would pass without any
    // reordering; this rules that out.
    EXPECT_NE(byName, sorted);

    GnLibre::VerOrden(q, QStringLiteral("  "));
    // What stood before the keyword stays, the blank that opened the order line included.
    EXPECT_EQ(q.SQL, QStringList({QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1"), QStringLiteral(" ")}));
    EXPECT_EQ(q.RecordCount(), 20);
    GnLibre::VerOrden(q, QStringLiteral("COD_EMPL DESC"));
    EXPECT_EQ(q.SQL.last(), QStringLiteral(" ORDER BY COD_EMPL DESC"));
    // Read without moving the cursor: after a descending order the query must stand on its first
    // row, which holds the largest code.
    EXPECT_EQ(q.Fields(0)->AsFloat(), sorted.back());
}

// GoogleTest runs TEST_P bodies only for the parameters of an instantiation; the plain TEST cases
// above do not depend on this line.
QV_SERVER_TEST_SUITE(ConsultasTest);

} // namespace
