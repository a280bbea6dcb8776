// Every provider of the application server by name, on the demo database, through the
// client data sets the interface declares.

#include "appserver/ClientDeclarations.h"
#include "appserver/ServerFixture.h"

#include "appserver/Providers.h"
#include "data/SClientDataSet.h"
#include "data/SQuery.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <QRegularExpression>
#include <optional>

using namespace qvtest;
using data::SClientDataSet;
using rt::Variant;

namespace {

// Most tests open client data sets against named providers; the helper below puts extra rows in
// place through the server itself.
class ProviderTest : public ServerTest {
protected:
    // Runs a statement and returns the whole argument vector, with the result in the second place
    // and the message in the third. Without `status` a failed statement is recorded as a test
    // failure; with it, the caller judges the outcome.
    std::vector<Variant> ejecutar(const QString& sql, std::vector<Variant> values, int* status = nullptr) {
        values.insert(values.begin(), Variant(sql));
        std::vector<Variant> args{Variant::Array(std::move(values)), Variant(), Variant(QString())};
        const int st = conn->AppServer()->Call(QStringLiteral("EjecutarSQL"), args).AsInteger();
        if (status) *status = st;
        else EXPECT_EQ(st, 0) << args[2].AsString().toStdString();
        return args;
    }
};

TEST_P(ProviderTest, MovementProvidersReturnTheRowsOfTheDate) {
    struct Case {
        const char* provider;
        QString text;   // empty: the provider's default statement
        int year, month, day;
        int rows;
    };
    const QString ncmov = QStringLiteral("SELECT * FROM NM_NCMOV WHERE FEC_PROC = :PDTFEC_PROC");
    // DtsPNmNcmov has a default statement, so an empty text gives the same 326 rows as the
    // explicit one. DtsPNmDncmo has none and always gets its text here. The last case spells the
    // provider in lower case and must still find its 329 rows.
    const Case cases[] = {
        {"DtsPNmDncmo", kDncmoStatement, 2020, 10, 31, 329}, {"DtsPNmDncmo", kDncmoStatement, 2020, 10, 30, 6},
        {"DtsPNmDncmo", kDncmoStatement, 2020, 11, 30, 5},   {"DtsPNmDncmo", kDncmoStatement, 2020, 10, 1, 0},
        {"DtsPNmNcmov", ncmov, 2020, 10, 31, 326},           {"DtsPNmNcmov", ncmov, 2020, 10, 30, 6},
        {"DtsPNmNcmov", QString(), 2020, 10, 31, 326},       {"dtspnmdncmo", kDncmoStatement, 2020, 10, 31, 329},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + (c.text.isEmpty() ? " default" : " text") + " " + std::to_string(c.day));
        // A new data set for each case, so that neither parameters nor rows carry over from the
        // one before.
        SClientDataSet cds;
        cds.RemoteServer = conn.get();
        cds.ProviderName = QLatin1String(c.provider);
        cds.CommandText = c.text;
        // The name must match the statement's :PDTFEC_PROC, since values reach the statement by
        // parameter name.
        cds.Params().CreateParam(data::ftDateTime, QStringLiteral("PDTFEC_PROC")).AsDateTime(rt::EncodeDate(c.year, c.month, c.day));
        cds.Open();
        EXPECT_EQ(cds.RecordCount(), c.rows);
    }
}

TEST_P(ProviderTest, MovementsFillTheInterfaceDeclaration) {
    SClientDataSet cds;
    // The test adds only the date; everything else the request needs has to come from the
    // declaration.
    declareCdsNmDncmo(cds, conn.get());
    cds.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(rt::EncodeDate(2020, 10, 31));
    cds.Open();
    // Stops the test on a mismatch, because the checks below read fields by name.
    ASSERT_EQ(cds.FieldCount(), 30);
    EXPECT_EQ(cds.RecordCount(), 329);
    // Texts come back as stored, blanks included; the joined internal code comes along.
    ASSERT_TRUE(cds.Locate(QStringLiteral("NRO_DOCU"), Variant(QStringLiteral("M0088"))));
    // The blanks on both sides are part of the expected value: trimming anywhere between the table
    // and the field would fail here.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("COD_INTE"))->AsString(), QStringLiteral(" E03 "));
    ASSERT_TRUE(cds.Locate(QStringLiteral("NRO_DOCU"), Variant(QStringLiteral("M0029"))));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CCO_RELA"))->AsString(), QStringLiteral("  D-01"));
    ASSERT_TRUE(cds.Locate(QStringLiteral("NRO_DOCU"), Variant(QStringLiteral("M0077"))));
    // A value with a fraction, which would come back as 12 or 13 if the amount were carried as a
    // whole number.
    EXPECT_DOUBLE_EQ(cds.FieldByName(QStringLiteral("VAL_TRAN"))->AsFloat(), 12.5);
    EXPECT_FALSE(cds.Locate(QStringLiteral("NRO_DOCU"), Variant(QStringLiteral("M0094"))));   // no employee
}

TEST_P(ProviderTest, TemporalRunsTheClientStatement) {
    SClientDataSet cds;
    cds.RemoteServer = conn.get();
    cds.ProviderName = QStringLiteral("DtsPTemporal");
    // The statement is in lower case and the field is later asked for in upper case, so the field
    // lookup must ignore case on both engines.
    cds.CommandText = QStringLiteral("select cod_pais, nom_pais from gn_paise where cod_pais > :P order by cod_pais");
    cds.Params().CreateParam(data::ftSmallint, QStringLiteral("P")).AsSmallInt(0);
    cds.Open();
    ASSERT_EQ(cds.RecordCount(), 3);
    // The cursor stands on the first row after opening, and ORDER BY makes that the lowest country
    // code.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOM_PAIS"))->AsString(), QStringLiteral("COLOMBIA"));

    // A parameter the client does not send is NULL, never the value of an earlier request.
    cds.Close();
    cds.Params().Clear();
    cds.Open();
    // With P null, `cod_pais > NULL` holds for no row. Had the earlier 0 been kept, the three
    // countries would come back.
    EXPECT_EQ(cds.RecordCount(), 0);
}

TEST_P(ProviderTest, AccountLookupComparesCodesWithoutTrailingBlanks) {
    // A stored code with trailing blanks is found by the bare code, and the other way round.
    ejecutar(QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN) VALUES (:E, :C, :CU, :N)"),
             {Variant(int16_t(1)), Variant(int16_t(1)), Variant(QStringLiteral("777777  ")), Variant(QStringLiteral("CON BLANCOS"))});
    // Quotes, backslashes, commas and braces are text like any other in a code.
    const QString raro = QStringLiteral("7\"7\\7,{}");
    // Stored with one trailing blank, then looked up below both bare and padded to 30 characters.
    ejecutar(QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN) VALUES (:E, :C, :CU, :N)"),
             {Variant(int16_t(1)), Variant(int16_t(1)), Variant(raro + QStringLiteral(" ")), Variant(QStringLiteral("RARA"))});
    struct Case {
        int empr;
        std::optional<QString> cuenta;
        int cont;
        std::optional<QString> nombre;   // nullopt: no row
    };
    // Six characters and 24 blanks, the code as a fixed-width field of 30 would send it.
    const QString padded = QStringLiteral("510506").leftJustified(30, QLatin1Char(' '));
    // The same code 510506 gives three names depending on P_COD_EMPR and P_COD_CONT, so both must
    // take part in the search. Only the code is compared without its trailing blanks: the name
    // "APORTES SENA   " keeps its own. The codes 51050 and 7"7 are beginnings of stored codes and
    // must not match, and a null code finds nothing.
    const Case cases[] = {
        {1, QStringLiteral("510506"), 1, QStringLiteral("SUELDOS")},
        {1, padded, 1, QStringLiteral("SUELDOS")},
        {1, QStringLiteral("510").leftJustified(30, QLatin1Char(' ')), 1, QStringLiteral("SUELDOS")},
        {1, QStringLiteral("510506"), 2, QStringLiteral("SUELDOS NIIF")},
        {2, padded, 1, QStringLiteral("SUELDOS PLANTA DOS")},
        {1, QStringLiteral("510578"), 1, QStringLiteral("APORTES SENA   ")},
        {1, QStringLiteral("777777"), 1, QStringLiteral("CON BLANCOS")},
        {1, QStringLiteral("777777").leftJustified(30, QLatin1Char(' ')), 1, QStringLiteral("CON BLANCOS")},
        {1, raro, 1, QStringLiteral("RARA")},
        {1, raro.leftJustified(30, QLatin1Char(' ')), 1, QStringLiteral("RARA")},
        {1, QStringLiteral("7\"7"), 1, std::nullopt},
        {1, QStringLiteral("  510506"), 1, std::nullopt},   // leading blanks count
        {1, QStringLiteral("51050"), 1, std::nullopt},
        {1, QStringLiteral("510506"), 3, std::nullopt},
        {1, QStringLiteral("999999"), 1, std::nullopt},
        {1, std::nullopt, 1, std::nullopt},
    };
    SClientDataSet cds;
    declareCdsNmNcmco(cds, conn.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cuenta ? ("'" + c.cuenta->toStdString() + "'") : std::string("NULL"));
        // One data set serves all the cases, so it is closed before its parameters change; opening
        // it again then sends a new request.
        cds.Close();
        cds.ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(c.empr);
        // A missing code is sent as null. Without the Clear in the other branch, the parameter
        // would keep the code of the previous case.
        if (c.cuenta) cds.ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(*c.cuenta);
        else cds.ParamByName(QStringLiteral("P_COD_CUEN"))->Clear();
        cds.ParamByName(QStringLiteral("P_COD_CONT"))->AsSmallInt(c.cont);
        cds.Open();
        // Stops here on a wrong count, because the name is read from the current row next.
        ASSERT_EQ(cds.RecordCount(), c.nombre ? 1 : 0);
        if (c.nombre) {
            EXPECT_EQ(cds.FieldByName(QStringLiteral("NOM_CUEN"))->AsString(), *c.nombre);
        }
    }
}

// The lookup runs once per account of a run: it must reach its row through the chart's key,
// not by reading the chart.
TEST_P(ProviderTest, AccountLookupIsServedByTheKey) {
    // Takes the statement from the server's own provider table, so the plan examined is that of
    // the statement in use and not of a copy that could drift from it.
    const appserver::ProviderSpec* spec = nullptr;
    for (const appserver::ProviderSpec& s : appserver::providerSpecs())
        if (QLatin1String(s.Name) == QLatin1String("DtsPNmNcmco")) spec = &s;
    ASSERT_NE(spec, nullptr);
    // The parameters as a client sends them, with the trailing blanks that the lookup has to cope
    // with.
    data::TParams client;
    client.CreateParam(data::ftSmallint, QStringLiteral("P_COD_EMPR")).AsSmallInt(1);
    client.CreateParam(data::ftString, QStringLiteral("P_COD_CUEN")).AsString(QStringLiteral("510506    "));
    client.CreateParam(data::ftSmallint, QStringLiteral("P_COD_CONT")).AsSmallInt(1);

    // EXPLAIN is run on a direct connection, since the provider accepts no statement text from a
    // client.
    std::unique_ptr<data::SDatabase> db = demo->open();
    // A chart of the size payroll has (the demo's is too small for a planner to bother
    // with a key), how the engine shows a plan, and what its plan says of a lookup by key.
    struct Plan {
        // Statements run beforehand to enlarge the table; none for SQLite.
        QStringList grow;
        // The engine's prefix that turns a statement into a request for its plan.
        QString explain;
        QString uses;           // a pattern the plan matches
        QString never;          // a text it has not
    };
    // The SQLite pattern ends in COD_CUEN> so that the key must narrow the search by account code,
    // not just by the columns before it. For PostgreSQL, 600 accounts X1 to X600 are added, none
    // of them the one sought, and ANALYZE gives the planner up-to-date statistics; the plan must
    // then have an index condition on cod_cuen and no sequential scan.
    const Plan plan = qvtest::perEngine<Plan>(
        engine(), {{"SQLite", {{}, QStringLiteral("EXPLAIN QUERY PLAN "), QStringLiteral("USING (PRIMARY KEY|INDEX).*COD_CUEN>"), {}}},
                   {"PG",
                    {{QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN) "
                                     "SELECT 1, 1, 'X' || g, 'N' FROM generate_series(1, 600) g"),
                      QStringLiteral("ANALYZE NM_NCMCO")},
                     QStringLiteral("EXPLAIN "),
                     QStringLiteral("Index Cond: .*cod_cuen"),
                     QStringLiteral("Seq Scan")}}});
    for (const QString& s : plan.grow) db->ExecSQL(s);
    data::SQuery q;
    q.Connection = db.get();
    q.SQL = QStringList{plan.explain + spec->Statement(client)};
    // Fills the statement's parameters from the client's by name; one that the client did not send
    // is left without a value.
    for (int i = 0; i < q.Params().Count(); ++i)
        if (const data::TParam* c = appserver::findParam(client, q.Params()[i].Name())) q.Params()[i].AssignValue(*c);
    // Adjust is optional, and it works on parameters that already hold the client's values, so it
    // has to follow the loop above.
    if (spec->Adjust) spec->Adjust(q.Params());
    q.Open();
    QString shown;
    // The last column is the readable one on both engines: SQLite puts the description after its
    // numeric columns, and PostgreSQL returns a single column of text.
    for (q.First(); !q.Eof(); q.Next()) shown += q.Fields(q.FieldCount() - 1)->AsString() + QLatin1Char('\n');
    SCOPED_TRACE(shown.toStdString());
    // An empty text is contained in every string, so without this guard the check would fail for
    // SQLite, which names none.
    if (!plan.never.isEmpty()) {
        EXPECT_FALSE(shown.contains(plan.never));
    }
    EXPECT_TRUE(shown.contains(QRegularExpression(plan.uses)));
}

TEST_P(ProviderTest, WebServiceSettingsOfACompanyAndServiceType) {
    struct Case {
        int empr;
        const char* tipo;
        const char* url;   // nullptr: no row
    };
    // Company 1 has a row for each of the two service types; companies 2 and 3 have none for type
    // C.
    const Case cases[] = {{1, "C", "http://127.0.0.1:8089"}, {1, "N", "http://127.0.0.1:8090"}, {2, "C", nullptr}, {3, "C", nullptr}};
    SClientDataSet cds;
    cds.RemoteServer = conn.get();
    cds.ProviderName = QStringLiteral("DtsPGnWebse");
    // Both parameters are created once without a value and filled in for each case.
    cds.Params().CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"));
    cds.Params().CreateParam(data::ftString, QStringLiteral("PST_TIP_SERV"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.empr) + c.tipo);
        cds.Close();
        cds.ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(c.empr);
        cds.ParamByName(QStringLiteral("PST_TIP_SERV"))->AsString(QLatin1String(c.tipo));
        cds.Open();
        QStringList names;
        for (int i = 0; i < cds.FieldCount(); ++i) names << cds.Fields(i)->FieldName().toUpper();
        // Checked before the row count, so the columns must be described even when no row comes
        // back. Names are raised to upper case because PostgreSQL reports unquoted ones in lower
        // case.
        EXPECT_EQ(names, QStringList({"WES_URLU", "WES_SERV", "WES_PEUR", "BDE_SERV", "BDE_NOBD", "BDE_USER", "BDE_PASS", "BDE_MOTO"}));
        ASSERT_EQ(cds.RecordCount(), c.url ? 1 : 0);
        if (c.url) {
            EXPECT_EQ(cds.FieldByName(QStringLiteral("WES_URLU"))->AsString(), QLatin1String(c.url));
        }
    }
}

TEST_P(ProviderTest, LogRowsOfACompanyAndLogNumber) {
    const QString insert = QStringLiteral(
        " INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
        " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, :PST_COD_PROG, "
        ":PDT_FEC_PROC, :PIN_RMT_THRD, :PST_TXT_ERRO) ");
    // A date is a whole number of days and a time a fraction of one, so their sum is 10:00 on that
    // day.
    const Variant hora = Variant::FromDateTime(rt::EncodeDate(2020, 10, 31) + rt::EncodeTime(10, 0, 0, 0));
    const Variant fecha = Variant::FromDateTime(rt::EncodeDate(2020, 10, 31));
    struct Row {
        int16_t empr;
        int32_t logp;
        const char* prog;
        int32_t thrd;
        const char* txt;
    };
    // Each row after the first differs from it in one of program, log number, company or thread,
    // besides its text. Company 1 with log 4711 therefore selects the first, second and fifth
    // rows; the thread plays no part in the selection.
    const Row rows[] = {{1, 4711, "QNmPlimo", 7, "primero"}, {1, 4711, "QGnWebse", 7, "otro programa"},
                        {1, 4712, "QNmPlimo", 7, "otro log"}, {2, 4711, "QNmPlimo", 7, "otra empresa"},
                        {1, 4711, "QNmPlimo", 8, "otro hilo"}};
    // The ten values follow the order of the placeholders in the statement, because EjecutarSQL
    // receives them without names.
    for (const Row& r : rows)
        ejecutar(insert, {Variant("ADMIN"), hora, Variant("A"), Variant(r.empr), Variant(r.logp), Variant("ADMIN"),
                          Variant(r.prog), fecha, Variant(r.thrd), Variant(r.txt)});

    SClientDataSet cds;
    cds.Name(QStringLiteral("QryGnDloge"));
    cds.RemoteServer = conn.get();
    cds.ProviderName = QStringLiteral("DtsPGnDloge");
    cds.Params().CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR")).AsSmallInt(1);
    cds.Params().CreateParam(data::ftInteger, QStringLiteral("PIN_RMT_LOGP")).AsInteger(4711);
    // Left without a value, which the first check below expects to mean every program.
    cds.Params().CreateParam(data::ftString, QStringLiteral("PST_COD_PROG"));
    // Closes and opens the data set so that the current parameter values take effect, then
    // collects the texts in the order they arrive.
    auto texts = [&]() {
        cds.Close();
        cds.Open();
        QStringList t;
        for (cds.First(); !cds.Eof(); cds.Next()) t << cds.FieldByName(QStringLiteral("TXT_ERRO"))->AsString();
        return t;
    };
    // The list comparison also fixes the order, which is that of insertion.
    EXPECT_EQ(texts(), QStringList({"primero", "otro programa", "otro hilo"}));
    QStringList names;
    for (int i = 0; i < cds.FieldCount(); ++i) names << cds.Fields(i)->FieldName().toUpper();
    EXPECT_EQ(names, QStringList({"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "FEC_PROC", "RMT_ERRO", "TXT_ERRO"}));
    // `texts` has already moved the cursor through all the rows. Which row it rests on makes no
    // difference, since they were all stored with the same date.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("FEC_PROC"))->AsDateTime(), rt::EncodeDate(2020, 10, 31));

    // The lower-case name with a trailing blank must still match QNmPlimo. That drops "otro
    // programa", the row of QGnWebse, and keeps both threads.
    cds.ParamByName(QStringLiteral("PST_COD_PROG"))->AsString(QStringLiteral("qnmplimo "));
    EXPECT_EQ(texts(), QStringList({"primero", "otro hilo"}));
    // A program made only of blanks counts as none given, not as a program with an empty name.
    cds.ParamByName(QStringLiteral("PST_COD_PROG"))->AsString(QStringLiteral("   "));
    EXPECT_EQ(texts(), QStringList({"primero", "otro programa", "otro hilo"}));
    // Back to null after a value was used: the filter must go away and not linger from the earlier
    // requests.
    cds.ParamByName(QStringLiteral("PST_COD_PROG"))->Clear();
    EXPECT_EQ(texts(), QStringList({"primero", "otro programa", "otro hilo"}));
}

TEST_P(ProviderTest, RequestErrorsLeaveTheClientClosed) {
    struct Case {
        const char* provider;
        const char* text;
        const char* message;     // part of the message, both drivers
        const char* sqlite;      // driver-specific part, or nullptr
        const char* pg;
    };
    // The first five requests are refused with the same text on both engines. The last three reach
    // the engine, so their common message is empty, which any text contains, and only the engine's
    // own part is really tested.
    const Case cases[] = {
        {"DtsNoExiste", "", "Provider 'DtsNoExiste' not found", nullptr, nullptr},
        {"DtsPNmNcmco", "SELECT * FROM GN_PROGR", "Provider 'DtsPNmNcmco' runs its own statement and takes no statement text", nullptr, nullptr},
        {"DtsPTemporal", "", "Provider 'DtsPTemporal' needs a statement text", nullptr, nullptr},
        {"DtsPNmDncmo", "", "Provider 'DtsPNmDncmo' needs a statement text", nullptr, nullptr},
        {"DtsNmPlimo", "", "Provider 'DtsNmPlimo' needs a statement text", nullptr, nullptr},
        {"DtsPTemporal", "SELECT * FROM GN_NOPE", "", "no such table: GN_NOPE", "relation \"gn_nope\" does not exist"},
        {"DtsPTemporal", "SELECT NOP_COLU FROM GN_PROGR", "", "no such column: NOP_COLU", "column \"nop_colu\" does not exist"},
        {"DtsPTemporal", "SELEC 1", "", "syntax error", "syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " " + c.text);
        SClientDataSet cds;
        cds.RemoteServer = conn.get();
        cds.ProviderName = QLatin1String(c.provider);
        cds.CommandText = QLatin1String(c.text);
        try {
            cds.Open();
            // Reached only if the open succeeds; it records the failure and lets the other cases
            // run.
            ADD_FAILURE() << "no error";
        } catch (const rt::EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.Message().toStdString();
            // Null for the cases that give nullptr, which leaves just the common message to check.
            const QString part = qvtest::perEngine(engine(), {{"SQLite", c.sqlite}, {"PG", c.pg}});
            if (!part.isNull()) {
                EXPECT_TRUE(e.Message().contains(part)) << e.Message().toStdString();
            }
        }
        // A failed open must not leave the data set half open, whichever side refused the request.
        EXPECT_FALSE(cds.Active());
    }
    // The server keeps serving after the failures.
    SClientDataSet ok;
    ok.RemoteServer = conn.get();
    ok.ProviderName = QStringLiteral("DtsPTemporal");
    ok.CommandText = QStringLiteral("SELECT COD_PROG FROM GN_PROGR");
    ok.Open();
    // All four rows are there, through the same remote connection that carried the failed
    // requests.
    EXPECT_EQ(ok.RecordCount(), 4);
}

TEST_P(ProviderTest, ExecuteRunsAStatementWithoutRows) {
    SClientDataSet cds;
    cds.RemoteServer = conn.get();
    cds.ProviderName = QStringLiteral("DtsPTemporal");
    cds.CommandText = QStringLiteral("UPDATE GN_PAISE SET ABR_PAIS = :A WHERE COD_PAIS > :P");
    cds.Params().CreateParam(data::ftString, QStringLiteral("A")).AsString(QStringLiteral("X"));
    cds.Params().CreateParam(data::ftSmallint, QStringLiteral("P")).AsSmallInt(57);
    // Execute returns the number of rows changed. Of the three countries, COLOMBIA has code 57
    // itself and the comparison is strict, so two are updated.
    EXPECT_EQ(cds.Execute(), 2);
}

// Instantiates the suite for the engines of the tests; the TEST_P bodies above do not run without
// it.
QV_SERVER_TEST_SUITE(ProviderTest);

} // namespace
