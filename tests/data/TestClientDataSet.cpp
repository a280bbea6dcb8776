// Client data sets in remote mode, through a small application server built from real
// providers over real databases (both drivers).

#include "DbFixture.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SProvider.h"
#include "data/SQuery.h"

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace data;
using qvtest::DbTest;

namespace {

// Providers by name over one database, as host/appserver will offer them.
class LocalAppServer : public IAppServer {
public:
    // The database is borrowed, so it has to outlive the server.
    explicit LocalAppServer(SDatabase* db) : mDb(db) {}
    // The provider points at its query, and both live on the heap, so moving them into the map
    // leaves that pointer valid. In the pair the query comes first and is therefore destroyed
    // last. Adding a name a second time keeps the first provider.
    void add(const QString& name, const QString& sql) {
        auto q = std::make_unique<SQuery>();
        q->Connection = mDb;
        q->SQL = QStringList{sql};
        auto p = std::make_unique<SProvider>();
        p->DataSet = q.get();
        mProviders.emplace(name, std::make_pair(std::move(q), std::move(p)));
    }
    DataPacket AS_GetRecords(const QString& provider, const QString& commandText, const TParams& params) override {
        return find(provider).GetRecords(commandText, params);
    }
    int AS_Execute(const QString& provider, const QString& commandText, const TParams& params) override {
        return find(provider).Execute(commandText, params);
    }
    // Answers one method, handing back the first argument and overwriting the second, so that a
    // test can see both ways a result travels. It needs at least two arguments; at() throws when
    // there are fewer.
    rt::Variant Call(const QString& method, std::vector<rt::Variant>& args) override {
        if (method != QLatin1String("Eco"))
            throw rt::EDatabaseError(QStringLiteral("Method '%1' not supported by the application server").arg(method));
        args.at(1) = rt::Variant(QStringLiteral("respuesta"));
        return args.at(0);
    }
private:
    // An unknown name raises a database error, which reaches the client as the failure of its
    // Open.
    SProvider& find(const QString& name) {
        auto it = mProviders.find(name);
        if (it == mProviders.end()) throw rt::EDatabaseError(QStringLiteral("Provider '%1' not found").arg(name));
        return *it->second.second;
    }
    SDatabase* mDb;
    std::map<QString, std::pair<std::unique_ptr<SQuery>, std::unique_ptr<SProvider>>> mProviders;
};

// movs_ reads movements through one provider, and for a record it computes, its handler opens cta
// through another to find the account name. Both travel over conn, whose server is built by the
// factory installed in SetUp and works on the db of the base fixture.
class RemoteTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // When the base skips, db has not been created and nothing below may run.
        if (IsSkipped() || HasFatalFailure()) return;
        db->ExecSQL(QStringLiteral("CREATE TABLE MOV (COD_EMPR SMALLINT, COD_CUEN VARCHAR(30), VAL_TRAN DOUBLE PRECISION, "
                                   "FEC_PROC %1, ACT_USUA VARCHAR(8))").arg(dateTimeType()));
        db->ExecSQL(QStringLiteral("CREATE TABLE CTA (COD_EMPR SMALLINT, COD_CUEN VARCHAR(30), NOM_CUEN VARCHAR(60))"));
        const rt::TDateTime day = rt::EncodeDate(2024, 3, 15);
        // Three movements fall on the day and one on the next, since adding 1 to a date moves it
        // by a day. Account 9999 is missing from CTA on purpose, to give a lookup that finds
        // nothing.
        const struct { const char* cuenta; double valor; double fecha; } movs[] = {
            {"1105", 100.5, day}, {"2205", -3, day}, {"9999", 7, day}, {"1105", 1, day + 1}};
        for (const auto& m : movs)
            db->ExecSQL(QStringLiteral("INSERT INTO MOV VALUES (1, :C, :V, :F, 'ADMIN')"),
                        {rt::Variant(m.cuenta), rt::Variant(m.valor), rt::Variant::FromDateTime(m.fecha)});
        db->ExecSQL(QStringLiteral("INSERT INTO CTA VALUES (1, '1105', 'Caja general de la empresa principal SA'), "
                                   "(1, '2205', 'Proveedores')"));
        setAppServerFactory([this](const SDCOMConnection& c) -> std::unique_ptr<IAppServer> {
            // Returning null is how the factory says it does not know the server; the connection
            // turns that into its "not found" error.
            if (c.ServerName != QLatin1String("QuorvatAS")) return nullptr;
            auto server = std::make_unique<LocalAppServer>(db.get());
            server->add(QStringLiteral("DtsPMov"), QStringLiteral("SELECT * FROM MOV"));
            server->add(QStringLiteral("DtsPCta"), QStringLiteral("SELECT COD_CUEN, NOM_CUEN FROM CTA WHERE COD_EMPR = :P_COD_EMPR "
                                                                  "AND COD_CUEN = :P_COD_CUEN"));
            // Names a table that does not exist, so a lookup sent here fails when it opens.
            server->add(QStringLiteral("DtsPBad"), QStringLiteral("SELECT NOM_CUEN FROM NO_TABLA WHERE COD_CUEN = :P_COD_CUEN"));
            return server;
        });
        conn.Name(QStringLiteral("DCOMCnction"));
        conn.ServerName = QStringLiteral("QuorvatAS");

        movs_.Name(QStringLiteral("CdsMov"));
        movs_.RemoteServer = &conn;
        movs_.ProviderName = QStringLiteral("DtsPMov");
        // A client statement replaces the provider's own. Sorting by amount fixes the order the
        // tests rely on: -3, 7, 100.5.
        movs_.CommandText = QStringLiteral("SELECT COD_EMPR, COD_CUEN, VAL_TRAN, ACT_USUA FROM MOV WHERE FEC_PROC = :PDTFEC_PROC "
                                           "ORDER BY VAL_TRAN");
        movs_.SQL = QStringList{movs_.CommandText};
        movs_.Params().CreateParam(ftDateTime, QStringLiteral("PDTFEC_PROC")).AsDateTime(day);
        movs_.AddField(QStringLiteral("COD_EMPR"), ftSmallint).DisplayLabel(QStringLiteral("Empresa"));
        movs_.AddField(QStringLiteral("COD_CUEN"), ftFixedChar, 30);
        movs_.AddField(QStringLiteral("VAL_TRAN"), ftFloat);
        // Computed by the handler below and limited to 20 characters, which is why the long name
        // of account 1105 comes back as "Caja general de la e".
        movs_.AddField(QStringLiteral("NOMBRE"), ftString, 20, fkCalculated);

        cta.RemoteServer = &conn;
        cta.ProviderName = QStringLiteral("DtsPCta");
        cta.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
        cta.Params().CreateParam(ftString, QStringLiteral("P_COD_CUEN"));
        cta.AddField(QStringLiteral("COD_CUEN"), ftFixedChar, 30).Required(true);
        cta.AddField(QStringLiteral("NOM_CUEN"), ftFixedChar, 60).Required(true);

        // The account-name handler: one lookup per computed record.
        movs_.OnCalcFields = [this](TDataSet* ds) {
            // Closed before the parameters change, so the Open below runs a new query for this
            // account. If none matches, cta is open but empty, its name reads as an empty string,
            // and NOMBRE becomes empty with it.
            cta.Close();
            cta.ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(1);
            cta.ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(ds->FieldByName(QStringLiteral("COD_CUEN"))->AsString());
            cta.Open();
            ds->FieldByName(QStringLiteral("NOMBRE"))->AsString(cta.FieldByName(QStringLiteral("NOM_CUEN"))->AsString());
        };
    }
    void TearDown() override {
        // The factory captures this fixture, so it is removed first and no new server can be
        // built. The connection then frees the server that points at db before the base fixture
        // destroys db.
        setAppServerFactory(nullptr);
        conn.Close();   // frees the server
        DbTest::TearDown();
    }

    SDCOMConnection conn;
    SClientDataSet cta;
    SClientDataSet movs_;
};

TEST_P(RemoteTest, OpenFillsDeclaredFieldsAndComputesNames) {
    // Starts at -1 to tell an event that never fired from one that saw no records.
    int afterOpenCount = -1;
    movs_.AfterOpen = [&](TDataSet* ds) { afterOpenCount = ds->RecordCount(); };
    movs_.Open();
    EXPECT_EQ(afterOpenCount, 3);
    ASSERT_EQ(movs_.FieldCount(), 4);              // ACT_USUA is selected but not exposed
    EXPECT_EQ(movs_.FindField(QStringLiteral("ACT_USUA")), nullptr);
    struct Expect {
        const char* cuenta;
        double valor;
        const char* nombre;
    };
    const Expect rows[] = {{"2205", -3, "Proveedores"}, {"9999", 7, ""}, {"1105", 100.5, "Caja general de la e"}};
    int i = 0;
    for (movs_.First(); !movs_.Eof(); movs_.Next(), ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(movs_.FieldByName(QStringLiteral("COD_CUEN"))->AsString(), QString::fromUtf8(rows[i].cuenta));
        EXPECT_EQ(movs_.FieldByName(QStringLiteral("VAL_TRAN"))->AsFloat(), rows[i].valor);
        EXPECT_EQ(movs_.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QString::fromUtf8(rows[i].nombre));
        // The declared small integer type must come through on both drivers, even though SQLite
        // does not keep integer widths in its columns.
        EXPECT_EQ(movs_.FieldByName(QStringLiteral("COD_EMPR"))->AsVariant().Type(), rt::VarType::SmallInt);
    }
    EXPECT_EQ(i, 3);
    // The lookup stays open on the last account looked up.
    EXPECT_TRUE(cta.Active());
    // 1105 has the largest amount, so it was the last record computed.
    EXPECT_EQ(cta.FieldByName(QStringLiteral("COD_CUEN"))->AsString(), QStringLiteral("1105"));

    movs_.Close();
    movs_.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(rt::EncodeDate(2024, 3, 16));
    movs_.Open();
    EXPECT_EQ(movs_.RecordCount(), 1);
    // This time the parameter changes while the data set is still open; the new value takes effect
    // with the next Open.
    movs_.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(rt::EncodeDate(2030, 1, 1));
    movs_.Close();
    movs_.Open();
    EXPECT_TRUE(movs_.IsEmpty());
}

TEST_P(RemoteTest, ProviderOwnStatementFiltersAndLocate) {
    movs_.CommandText.clear();   // the provider's own statement
    // Without declared fields the data set exposes all the columns the provider returns, ACT_USUA
    // among them. NOMBRE goes too, so the handler that fills it is removed below.
    movs_.ClearFields();
    movs_.OnCalcFields = nullptr;
    movs_.Open();
    EXPECT_EQ(movs_.RecordCount(), 4);
    EXPECT_NE(movs_.FindField(QStringLiteral("act_usua")), nullptr);
    // Account 1105 has two movements, 100.5 and 1, and both pass the filter; -3 and 7 belong to
    // other accounts.
    movs_.Filter(QStringLiteral("VAL_TRAN > 0 AND COD_CUEN = '1105'"));
    movs_.Filtered(true);
    EXPECT_EQ(movs_.RecordCount(), 2);
    // The values in the array match the names in the list by position.
    EXPECT_TRUE(movs_.Locate(QStringLiteral("COD_EMPR;COD_CUEN;VAL_TRAN"), rt::VarArrayOf({int16_t(1), "1105", 1.0})));
    EXPECT_FALSE(movs_.Locate(QStringLiteral("COD_CUEN"), rt::Variant("2205")));   // filtered out
}

TEST_P(RemoteTest, LookupErrorReachesTheMovingOperation) {
    movs_.Open();
    // Changed after Open, so the first record was computed normally and the failure comes from the
    // handler while Next is moving.
    cta.ProviderName = QStringLiteral("DtsPBad");
    const QString msg = qvtest::databaseError([&] { movs_.Next(); });
    // Compared without regard to case, because PostgreSQL folds the unquoted table name to lower
    // case and SQLite reports it as written.
    EXPECT_TRUE(msg.contains(QStringLiteral("no_tabla"), Qt::CaseInsensitive)) << msg.toStdString();
    EXPECT_FALSE(cta.Active());   // the failed open left the lookup closed
    EXPECT_TRUE(movs_.Active());
    cta.ProviderName = QStringLiteral("DtsPCta");
    // The failed Next had already moved on to 9999, so this one reaches 1105, whose name is
    // expected below. The error cost a computed value, not the position.
    movs_.Next();
    EXPECT_EQ(movs_.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Caja general de la e"));
}

TEST_P(RemoteTest, FailuresLeaveTheClientClosed) {
    movs_.CommandText = QStringLiteral("SELECT * FROM NO_EXISTE");
    EXPECT_FALSE(qvtest::databaseError([&] { movs_.Open(); }).isEmpty());
    EXPECT_FALSE(movs_.Active());
    movs_.ProviderName = QStringLiteral("DtsPNada");
    // The bad statement is still set, but the provider is looked up first, so its name is what the
    // error reports.
    EXPECT_EQ(qvtest::databaseError([&] { movs_.Open(); }), QStringLiteral("Provider 'DtsPNada' not found"));
    EXPECT_FALSE(movs_.Active());
    // A declared field the provider does not return.
    movs_.ProviderName = QStringLiteral("DtsPCta");
    // This provider returns just COD_CUEN and NOM_CUEN, so COD_EMPR, the first field declared, is
    // the first one missed.
    movs_.CommandText.clear();
    movs_.OnCalcFields = nullptr;
    EXPECT_EQ(qvtest::databaseError([&] { movs_.Open(); }), QStringLiteral("Field 'COD_EMPR' not found"));
    EXPECT_FALSE(movs_.Active());
}

TEST_P(RemoteTest, ConnectionNeedsAFactoryAndAKnownServer) {
    SDCOMConnection other;
    other.Name(QStringLiteral("DCOMOtro"));
    other.ServerName = QStringLiteral("Desconocido");
    EXPECT_EQ(qvtest::databaseError([&] { other.Open(); }), QStringLiteral("Application server 'Desconocido' not found"));
    // With no factory at all the message differs from the one for an unknown server, which tells a
    // missing installation from a wrong name.
    setAppServerFactory(nullptr);
    EXPECT_EQ(qvtest::databaseError([&] { other.Open(); }),
              QStringLiteral("No application server available for connection 'DCOMOtro': no server factory is installed"));
    EXPECT_FALSE(other.Connected());
    // conn has not been opened in this test, so it has no server to fall back on and fails as
    // well.
    EXPECT_THROW(conn.Open(), rt::EDatabaseError);
    EXPECT_FALSE(conn.Connected());
}

TEST_P(RemoteTest, LateBoundCallsPassArgumentsByReference) {
    std::vector<rt::Variant> args{rt::VarArrayOf({"SELECT 1", int32_t(5)}), rt::Variant(), rt::Variant(QString())};
    // No Open comes before this call, so AppServer() makes the connection on demand. The array
    // given as the first argument comes back as the result, and the second slot is filled in the
    // caller's own vector.
    const rt::Variant r = conn.AppServer()->Call(QStringLiteral("Eco"), args);
    EXPECT_TRUE(r.IsArray());
    EXPECT_EQ(args[1].AsString(), QStringLiteral("respuesta"));
    EXPECT_EQ(qvtest::databaseError([&] { conn.AppServer()->Call(QStringLiteral("DiviPol"), args); }),
              QStringLiteral("Method 'DiviPol' not supported by the application server"));
}

QV_DB_TEST_SUITE(RemoteTest);

} // namespace
