// Session setup of the library's connection, the server version of the settings file, and
// the political-division values of the application server written into a data set.

#include "appserver/ServerFixture.h"

#include "library/SesionGnLibre.h"

#include "data/SClientDataSet.h"
#include "data/SQuery.h"
#include "runtime/Exceptions.h"

using namespace qvtest;
using rt::Variant;

namespace {

// The driver name is matched whole and without regard to case: "MsSql" gets the SQL Server
// statements, "MSSQL2" gets none. Lists are compared in order, so swapping the two SET statements
// would fail.
TEST(SesionGnLibre, SessionStatementsByDriver) {
    const QStringList mssql{QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    const QStringList ora{QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    struct Case {
        const char* driver;
        QStringList statements;
    };
    // Unlisted drivers and the empty name give an empty list rather than an error.
    const Case cases[] = {{"MSSQL", mssql}, {"mssql", mssql}, {"MsSql", mssql}, {"ORA", ora}, {"ora", ora},
                          {"SQLite", {}},   {"PG", {}},       {"", {}},         {"MSSQL2", {}}};
    for (const Case& c : cases) EXPECT_EQ(GnLibre::SentenciasSesion(QLatin1String(c.driver)), c.statements) << c.driver;
}

TEST(SesionGnLibre, DeclaredConnectionConnectsAndReads) {
    // Declared before the connection and the query, so it is destroyed after both and the database
    // outlasts its users.
    DemoDatabase demo(engine("SQLite"));
    data::SDatabase db;
    // Must come before Open, because it installs the handler that runs once the connection is
    // made.
    GnLibre::declararDBGnLibre(db);
    db.Params = {QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + demo.database()};
    db.Open();   // the after-connect handler runs nothing for this driver
    data::SQuery q;
    q.Connection = &db;
    q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")};
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 4);
}

// 65 is the answer whenever the file, the section, the key or a usable number is missing.
TEST(SesionGnLibre, VersionMssqlFromTheSettingsFile) {
    SettingsDir settings;
    EXPECT_EQ(GnLibre::VersionMSSQL(), 65);   // no file
    struct Case {
        QByteArray textos;
        int version;
    };
    // Section names ignore case and blanks round the number are dropped, so "mssql= 110 " gives
    // 110. A fraction is refused, not rounded: 9.5 gives 65. So does 70000, a whole number but too
    // large to be accepted; the cases do not show where the limit lies.
    const Case cases[] = {
        {"[VERSION]\nMSSQL=90\n", 90},   {"[version]\nmssql= 110 \n", 110}, {"[VERSION]\nMSSQL=noventa\n", 65},
        {"[VERSION]\nMSSQL=\n", 65},     {"[VERSION]\nMSSQL=9.5\n", 65},    {"[VERSION]\nMSSQL=70000\n", 65},
        {"[VERSION]\nORA=11\n", 65},     {"[OTRA]\nMSSQL=90\n", 65},
    };
    for (const Case& c : cases) {
        // The file is rewritten on every turn within one process, so VersionMSSQL has to read it
        // afresh on each call; a remembered value would fail from the second case on.
        settings.writeTextos(c.textos);
        EXPECT_EQ(GnLibre::VersionMSSQL(), c.version) << c.textos.toStdString();
    }
}

class DiviPolTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so this one
        // has to stop by itself before preparing the data set.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* f : {"PAIS", "DPTO", "MPIO"}) cds.AddField(QLatin1String(f), data::ftString, 40);
        cds.CreateDataSet();
        // Leaves a new record in insert mode, which DiviPol needs in order to write fields; its
        // values are null until then.
        cds.Append();
    }
    data::SClientDataSet cds;
};

TEST_P(DiviPolTest, WritesTheValuesAsText) {
    // A null code travels as 0, which names nothing at its level.
    GnLibre::DiviPol(conn.get(), &cds, {Variant(57), Variant(5), Variant::Null()},
                     {QStringLiteral("PAIS"), QStringLiteral("DPTO"), QStringLiteral("MPIO")});
    EXPECT_EQ(cds.FieldByName(QStringLiteral("PAIS"))->AsString(), QStringLiteral("COLOMBIA"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("DPTO"))->AsString(), QStringLiteral("ANTIOQUIA"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("MPIO"))->AsString(), QString());
    // The unnamed level is written as an empty text and not left null, which tells it apart from a
    // field that was never touched.
    EXPECT_FALSE(cds.FieldByName(QStringLiteral("MPIO"))->IsNull());
    // Fewer names than values: only those are written.
    GnLibre::DiviPol(conn.get(), &cds, {Variant(593), Variant(17), Variant(1)}, {QStringLiteral("MPIO")});
    // Names pair with values by position, not by meaning: MPIO is the first name, so it receives
    // the first value, the country of code 593.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("MPIO"))->AsString(), QStringLiteral("ECUADOR"));
}

TEST_P(DiviPolTest, FailuresChangeNoField) {
    // The message is checked as well as the type, hence try and catch. ADD_FAILURE is not fatal,
    // so the remaining cases run even if no error comes.
    try {
        // Five codes are refused before anything is written, so PAIS still holds the null it got
        // from Append.
        GnLibre::DiviPol(conn.get(), &cds, {Variant(1), Variant(2), Variant(3), Variant(4), Variant(5)}, {QStringLiteral("PAIS")});
        ADD_FAILURE() << "no error";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("DiviPol: the codes must be an array"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(cds.FieldByName(QStringLiteral("PAIS"))->IsNull());

    // A name that is not a field of the data set raises the database error, whereas too few values
    // raise the variant error below.
    EXPECT_THROW(GnLibre::DiviPol(conn.get(), &cds, {Variant(57)}, {QStringLiteral("NOPE")}), rt::EDatabaseError);
    // A returned array shorter than the names: the array's index error after the first write.
    EXPECT_THROW(GnLibre::DiviPol(conn.get(), &cds, {Variant(57)}, {QStringLiteral("PAIS"), QStringLiteral("DPTO")}),
                 rt::EVariantError);
    // Ends insert mode, so the same codes and field that could be written before now fail with the
    // data set's state error.
    cds.Post();
    try {
        GnLibre::DiviPol(conn.get(), &cds, {Variant(57)}, {QStringLiteral("PAIS")});
        ADD_FAILURE() << "no error";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("Dataset not in edit or insert mode"))) << e.Message().toStdString();
    }
}

QV_SERVER_TEST_SUITE(DiviPolTest);

} // namespace
