// The late-bound methods of the application server: EjecutarSQL and DiviPol, with their
// argument and status contracts.

#include "appserver/ServerFixture.h"

#include "data/SQuery.h"
#include "runtime/Exceptions.h"

using namespace qvtest;
using rt::Variant;

namespace {

// Sends calls through the fixture's remote connection and checks their effect on the tables
// through a separate connection.
class MethodTest : public ServerTest {
protected:
    // A call's outcome: status 0 with an empty message on success, 1 with the reason on failure.
    // After a successful INSERT or DELETE, `rows` holds the number of rows affected.
    struct Result {
        int status;
        Variant rows;
        QString message;
    };
    // Passes the first argument on unchanged, which lets the failure test send values that are not
    // a proper array.
    Result ejecutar(const Variant& first) {
        std::vector<Variant> args{first, Variant(), Variant(QString())};
        // Call writes its results into `args` itself, so the result and message are read from the
        // vector afterwards.
        const int st = conn->AppServer()->Call(QStringLiteral("EjecutarSQL"), args).AsInteger();
        return {st, args[1], rt::VarToStr(args[2])};
    }
    // Puts the statement in front of its values, as the server expects: a statement with values 1
    // and 4711 becomes the array [statement, 1, 4711].
    Result ejecutar(const QString& sql, std::vector<Variant> values) {
        values.insert(values.begin(), Variant(sql));
        return ejecutar(Variant::Array(std::move(values)));
    }
    int count(const QString& sql) {
        // A new connection for each count sees only committed data, so a row found here was not
        // just pending in the server's session.
        auto db = demo->open();
        data::SQuery q;
        q.Connection = db.get();
        q.SQL = QStringList{sql};
        q.Open();
        return q.Fields(0)->AsInteger();
    }
};

TEST_P(MethodTest, EjecutarSqlRunsWithBoundValues) {
    const Result r = ejecutar(QStringLiteral("INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG) "
                                             "VALUES (:PSM_COD_EMPR, :PIN_RMT_IPRO, :PST_COD_USUA, :PST_COD_PROG)"),
                              {Variant(int16_t(1)), Variant(int32_t(4711)), Variant("ADMIN"), Variant("A'B;--")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, QString());
    EXPECT_EQ(r.rows.AsInteger(), 1);
    // The quote and the comment mark are data, not statement text.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO WHERE COD_PROG = 'A''B;--'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")), 4);

    // The removal of a process record as the library sends it (values as given).
    const Result del = ejecutar(
        QStringLiteral(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND "
                       "       (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) "),
        {Variant(int16_t(1)), Variant(int32_t(4711)), Variant("admin"), Variant("a'b;--")});
    EXPECT_EQ(del.status, 0) << del.message.toStdString();
    // The record was stored as ADMIN and A'B;-- but is removed with lower-case values: the
    // statement applies UPPER to both sides, and the count of 1 shows that it matched.
    EXPECT_EQ(del.rows.AsInteger(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO")), 0);
}

TEST_P(MethodTest, EjecutarSqlReportsFailureWithTheServerMessage) {
    struct Case {
        const char* name;
        Variant first;
        const char* sqlite;   // part of the message
        const char* pg;
    };
    auto arr = [](std::vector<Variant> v) { return Variant::Array(std::move(v)); };
    // PostgreSQL folds unquoted names to lower case, which is why its texts say gn_nope where
    // SQLite repeats GN_NOPE. The last three cases lack an array that starts with text: a bare
    // string, an empty array and an array led by a number.
    const Case cases[] = {
        {"missing table", arr({Variant("DELETE FROM GN_NOPE WHERE COD_EMPR = :E"), Variant(int16_t(1))}),
         "no such table: GN_NOPE", "relation \"gn_nope\" does not exist"},
        {"missing column", arr({Variant("UPDATE GN_PROGR SET NOP_COLU = 1 WHERE COD_PROG = :P"), Variant("NOMINA")}),
         "no such column: NOP_COLU", "column \"nop_colu\" of relation \"gn_progr\" does not exist"},
        {"duplicate key", arr({Variant("INSERT INTO GN_PROGR (COD_PROG) VALUES (:P)"), Variant("NOMINA")}),
         "UNIQUE constraint failed", "duplicate key value"},
        {"value missing", arr({Variant("DELETE FROM GN_PROGR WHERE COD_PROG = :P")}),
         "the statement has 1 parameters and 0 values were given", "the statement has 1 parameters and 0 values were given"},
        {"value too many", arr({Variant("DELETE FROM GN_PROGR"), Variant("X")}),
         "the statement has 0 parameters and 1 values were given", "the statement has 0 parameters and 1 values were given"},
        {"no array", Variant("DELETE FROM GN_PROGR"), "must be an array", "must be an array"},
        {"empty array", arr({}), "must be an array", "must be an array"},
        {"no text", arr({Variant(int32_t(5))}), "must be an array", "must be an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = ejecutar(c.first);
        // Failures found by the server and failures raised by the engine come back the same way,
        // as status 1 and not as an exception.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.message.contains(qvtest::perEngine(engine(), {{"SQLite", c.sqlite}, {"PG", c.pg}})))
            << r.message.toStdString();
    }
    // No failed call may leave a trace. This matters most for the surplus value case, whose DELETE
    // has no WHERE and would have emptied the table had it run.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")), 4);
    // The statement refused above for want of a value succeeds once it has one, so the failures
    // did not spoil the session.
    EXPECT_EQ(ejecutar(QStringLiteral("DELETE FROM GN_PROGR WHERE COD_PROG = :P"), {Variant("NOMINA")}).status, 0);
}

TEST_P(MethodTest, DiviPolNamesEveryLevel) {
    struct Case {
        std::vector<Variant> codes;
        QStringList names;
    };
    const QString no = QStringLiteral("NO EXISTE");
    // A code of 0 gives an empty name, while an unknown code gives NO EXISTE for itself and for
    // the levels below it: 57, 99, 1, 1 yields COLOMBIA and then NO EXISTE three times. Codes sent
    // as text, such as "57", are accepted too.
    const Case cases[] = {
        {{Variant(int16_t(57))}, {"COLOMBIA"}},
        {{Variant(57), Variant(5), Variant(1), Variant(1)}, {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "POPULAR"}},
        {{Variant(57), Variant(5), Variant(0)}, {"COLOMBIA", "ANTIOQUIA", ""}},
        {{Variant(57), Variant(5), Variant(1), Variant(0)}, {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", ""}},
        {{Variant(593), Variant(17), Variant(1), Variant(1)}, {"ECUADOR", "PICHINCHA", "QUITO", "IÑAQUITO"}},
        {{Variant(57), Variant(99), Variant(1), Variant(1)}, {"COLOMBIA", no, no, no}},
        {{Variant(57), Variant(5), Variant(1), Variant(99)}, {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", no}},
        {{Variant(999)}, {no}},
        {{Variant("57"), Variant("11")}, {"COLOMBIA", "BOGOTÁ, D.C."}},
        {{Variant(0), Variant(0), Variant(0), Variant(0)}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char('|')).toStdString());
        // The names' slot goes in as an empty array, so its final length is the server's doing.
        std::vector<Variant> args{Variant::Array(c.codes), Variant::Array({}), Variant(QString())};
        EXPECT_EQ(conn->AppServer()->Call(QStringLiteral("DiviPol"), args).AsInteger(), 0);
        EXPECT_EQ(rt::VarToStr(args[2]), QString());
        ASSERT_TRUE(args[1].IsArray());
        QStringList got;
        for (int i = 0; i < args[1].Count(); ++i) got << args[1][i].AsString();
        // Comparing whole lists checks the length as well: one name for each code given, no more
        // and no fewer.
        EXPECT_EQ(got, c.names);
    }
}

TEST_P(MethodTest, DiviPolFailsWithAStatusAndAMessage) {
    struct Case {
        Variant codes;
        const char* message;
    };
    // Positions in the messages count from 1, so 'cinco', the second value, is reported as code 2.
    // A null is not taken as 0: it is refused and shown as an empty text.
    const Case cases[] = {
        {Variant::Array({}), "the codes must be an array of one to four values"},
        {Variant::Array({Variant(1), Variant(2), Variant(3), Variant(4), Variant(5)}), "the codes must be an array of one to four values"},
        {Variant(57), "the codes must be an array of one to four values"},
        {Variant::Array({Variant(57), Variant("cinco")}), "code 2 ('cinco') is not a whole number"},
        {Variant::Array({Variant::Null()}), "code 1 ('') is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<Variant> args{c.codes, Variant::Array({}), Variant(QString())};
        EXPECT_EQ(conn->AppServer()->Call(QStringLiteral("DiviPol"), args).AsInteger(), 1);
        EXPECT_TRUE(rt::VarToStr(args[2]).contains(QLatin1String(c.message))) << rt::VarToStr(args[2]).toStdString();
    }
}

TEST_P(MethodTest, UnknownMethodsAndArgumentCountsRaise) {
    std::vector<Variant> three{Variant(), Variant(), Variant()};
    std::vector<Variant> two{Variant(), Variant()};
    struct Case {
        const char* method;
        // A pointer, because Call takes a vector it may write to, which a member of these const
        // cases could not be.
        std::vector<Variant>* args;
        const char* message;
    };
    // Foo gets three arguments, the number the real methods take, so only its name can be at
    // fault.
    const Case cases[] = {
        {"Foo", &three, "Method 'Foo' not supported by the application server"},
        {"EjecutarSQL", &two, "Method 'EjecutarSQL' takes 3 arguments (2 given)"},
        {"DiviPol", &two, "Method 'DiviPol' takes 3 arguments (2 given)"},
    };
    for (const Case& c : cases) {
        try {
            conn->AppServer()->Call(QLatin1String(c.method), *c.args);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.method << ": no error";
        } catch (const rt::EDatabaseError& e) {
            // A call that cannot be dispatched raises, in contrast to a method that runs and
            // fails, which returns status 1.
            EXPECT_EQ(e.Message(), QLatin1String(c.message));
        }
    }
    // Method names ignore letter case, as late binding does.
    std::vector<Variant> args{Variant::Array({Variant(57)}), Variant::Array({}), Variant(QString())};
    EXPECT_EQ(conn->AppServer()->Call(QStringLiteral("divipol"), args).AsInteger(), 0);
}

// GoogleTest runs the TEST_P bodies only for a suite that is instantiated, so the tests above
// depend on this line.
QV_SERVER_TEST_SUITE(MethodTest);

} // namespace
