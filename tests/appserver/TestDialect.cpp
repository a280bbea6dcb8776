// A third engine comes in as a driver and a dialect registered under its name, with no
// other change: the alias names it, the connection opens through it, `{IF KIND}` blocks
// pick its forms, the application server and write transactions go through its dialect.
// A binary of its own: the engine it registers stays registered for the process.
#include "DemoDatabase.h"

#include "appserver/AppServer.h"
#include "appserver/ConnectionAlias.h"
#include "data/DataPacket.h"
#include "data/Dialect.h"
#include "data/Driver.h"
#include "data/SQuery.h"
#include "data/WriteTransaction.h"
#include "runtime/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// SQLite's own driver under another engine's name, counting what is asked of it.
class MotorPrueba final : public data::Dialect {
public:
    QString name() const override { return QStringLiteral("Prueba"); }
    data::Placeholder placeholders() const override { return data::Placeholder::QuestionNumbered; }
    bool databaseIsFile() const override { return true; }
    bool takesSetting(const QString& setting) const override {
        return setting.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0 ||
               setting.compare(QLatin1String("BusyTimeout"), Qt::CaseInsensitive) == 0;
    }
    std::unique_ptr<data::driver::Connection> open(const data::SDatabase& db) const override {
        return data::driver::openSqlite(db.ParamValue(QStringLiteral("Database")), QString(),
                                        db.ParamValue(QStringLiteral("BusyTimeout")).toInt(), QString());
    }
    QString beginWrite() const override {
        ++escrituras;
        return QStringLiteral("BEGIN EXCLUSIVE");
    }
    void lockKey(data::SDatabase&, int32_t, const QString&) const override {}
    bool beginConsistentRead(data::SDatabase& db) const override {
        ++lecturas;
        db.ExecSQL(QStringLiteral("BEGIN"));
        return true;
    }
    bool sessionMayBreak() const override { return false; }

    mutable int escrituras = 0;
    mutable int lecturas = 0;
};

MotorPrueba& motor() {
    static MotorPrueba m;
    static const bool registrado = (data::Dialect::add(m), true);
    (void)registrado;
    return m;
}

int filas(data::SDatabase& db) {
    data::SQuery q;
    q.Connection = &db;
    q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) FROM T_PRUEBA")};
    q.Open();
    return q.Fields(0)->AsInteger();
}

TEST(MotorAgregado, ServesThroughTheAliasTheServerAndTransactions) {
    MotorPrueba& m = motor();
    EXPECT_EQ(data::Dialect::names(), (QStringList{QStringLiteral("SQLite"), QStringLiteral("PG"), QStringLiteral("Prueba")}));
    qvtest::DemoDatabase demo(qvtest::engine("SQLite"));

    // The alias: the name as the dialect spells it, a relative file taken from the
    // settings' folder, only the settings the engine takes.
    const QString ini = QDir(demo.dir().path()).filePath(QStringLiteral("Conexiones.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[OTRO]\nDriver=prueba\nDatabase=" + QFile::encodeName(QFileInfo(demo.database()).fileName()) +
                "\nBusyTimeout=250\nJournalMode=WAL\n");
    }
    const appserver::ConnectionAlias alias = appserver::resolveAlias(QStringLiteral("OTRO"), ini);
    EXPECT_EQ(alias.Driver, QStringLiteral("Prueba"));
    EXPECT_EQ(alias.Database, demo.database());
    data::SDatabase db;
    appserver::applyAlias(db, alias, QStringLiteral("USUARIO"), QStringLiteral("clave"));
    EXPECT_EQ(db.Params, (QStringList{QStringLiteral("DriverID=Prueba"), QStringLiteral("Database=") + demo.database(),
                                      QStringLiteral("BusyTimeout=250")}));

    EXPECT_EQ(&db.dialect(), &m);
    data::SQuery q;
    q.Connection = &db;
    q.SQL = QStringList{QStringLiteral("SELECT {IF Prueba}'propio'{FI}{IF SQLite}'sqlite'{FI} AS FORMA")};
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("propio"));
    q.Close();

    // Write transactions begin the engine's way, roll back unless committed, and leave a
    // transaction of the caller's to the caller.
    db.ExecSQL(QStringLiteral("CREATE TABLE T_PRUEBA (N INTEGER)"));
    {
        data::WriteTransaction t(db);
        EXPECT_TRUE(t.Own());
        db.ExecSQL(QStringLiteral("INSERT INTO T_PRUEBA VALUES (1)"));
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(filas(db), 0);
    {
        data::WriteTransaction t(db);
        db.ExecSQL(QStringLiteral("INSERT INTO T_PRUEBA VALUES (2)"));
        t.Commit();
    }
    EXPECT_EQ(filas(db), 1);
    EXPECT_EQ(m.escrituras, 2);
    db.StartTransaction();
    {
        data::WriteTransaction t(db);
        EXPECT_FALSE(t.Own());
        db.ExecSQL(QStringLiteral("INSERT INTO T_PRUEBA VALUES (3)"));
        t.Commit();
    }
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    EXPECT_EQ(filas(db), 1);
    EXPECT_EQ(m.escrituras, 2);
    db.Close();

    // The application server: its account lookup has no form of its own for this engine
    // and still finds the account; its consistent read is the engine's.
    appserver::AppServer server(alias, QString(), QString());
    data::TParams cuenta;
    cuenta.CreateParam(data::ftSmallint, QStringLiteral("P_COD_EMPR")).AsSmallInt(1);
    cuenta.CreateParam(data::ftString, QStringLiteral("P_COD_CUEN")).AsString(QStringLiteral("510506    "));
    cuenta.CreateParam(data::ftSmallint, QStringLiteral("P_COD_CONT")).AsSmallInt(1);
    const data::DataPacket encontrada = server.GetRecords(QStringLiteral("DtsPNmNcmco"), QString(), cuenta);
    ASSERT_EQ(encontrada.Rows.rowCount(), 1);
    EXPECT_EQ(encontrada.Rows.textAt(0, 0).trimmed(), QStringLiteral("510506"));
    server.BeginRead();
    EXPECT_TRUE(server.Reading());
    EXPECT_EQ(m.lecturas, 1);
    server.EndRead();
    std::vector<rt::Variant> args{rt::Variant::Array({rt::Variant(QStringLiteral(
                                                          "INSERT INTO T_PRUEBA VALUES ({IF Prueba}:N{FI}{IF SQLite}0{FI})")),
                                                      rt::Variant(int32_t(4))}),
                                  rt::Variant(), rt::Variant(QString())};
    EXPECT_EQ(server.Call(QStringLiteral("EjecutarSQL"), args).AsInteger(), 0) << args[2].AsString().toStdString();
    EXPECT_EQ(filas(db), 2);
}

} // namespace
