/*
 * A click on the query button runs OnClick, then OnSetupParametros, and then closes and reopens
 * the bound data set with the parameters just set. The tests read that order from one log, to
 * which the handlers, the data set events and the application's exception hook append. An error in
 * OnClick ends the sequence before the data set is touched, while an error from the server leaves
 * it closed.
 */
#include "proce/DemoSession.h"

#include "controls/QVDBQbe.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "runtime/Exceptions.h"
#include "ui/Application.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The button over a real remote data set: the demo database through the application
// server, as a process form has it.
class QbeTest : public qvtest::DemoSessionTest {
protected:
    void SetUp() override {
        ds.Name(QStringLiteral("CdsEmpresa"));
        ds.ProviderName = QStringLiteral("DtsPTemporal");
        ds.RemoteServer = &conn;
        ds.CommandText = QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR");
        ds.Params().CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"));
        ds.AfterClose = [this](data::TDataSet*) { log << QStringLiteral("close"); };
        ds.AfterOpen = [this](data::TDataSet* d) { log << QStringLiteral("open:%1").arg(d->RecordCount()); };
        button.SetDataset(&ds);
        // Errors raised during click() end up in this hook and not in the test body, so the tests
        // look for them in the log.
        ui::Application()->OnException = [this](const std::exception& e) {
            log << QStringLiteral("error:") + QString::fromUtf8(e.what());
        };
    }
    // The hook captures the fixture and must not outlive it.
    void TearDown() override { ui::Application()->OnException = nullptr; }

    QString empresa() { return ds.FieldByName(QStringLiteral("NOM_EMPR"))->AsString(); }

    data::SDCOMConnection conn;
    data::SClientDataSet ds;
    controls::TQVDBQbe button;
    QStringList log;
};

TEST_F(QbeTest, ClickThenParametersThenTheDataSetOpensAfresh) {
    ds.ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(1);
    ds.Open();
    // Drops the entry of the first opening, so the log holds just what the click causes.
    log.clear();
    button.OnClick = [this](QObject* sender) {
        log << QStringLiteral("click");
        EXPECT_EQ(sender, &button);
    };
    button.OnSetupParametros = [this] {
        log << QStringLiteral("setup");
        button.ClientDataSet()->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(2);
    };
    button.click();
    EXPECT_EQ(log, (QStringList{"click", "setup", "close", "open:1"}));
    EXPECT_EQ(empresa(), QStringLiteral("COMERCIALIZADORA ANDINA DEL ECUADOR S.A."));
}

TEST_F(QbeTest, AnErrorOfTheClickHandlerStopsTheQuery) {
    ds.ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(1);
    ds.Open();
    log.clear();
    button.OnClick = [](QObject*) { throw rt::Exception(QStringLiteral("Por favor asigne una fecha de proceso")); };
    button.OnSetupParametros = [this] { log << QStringLiteral("setup"); };
    button.click();
    // No setup, close or open entry follows, so the error stopped everything after OnClick.
    EXPECT_EQ(log, QStringList{"error:Por favor asigne una fecha de proceso"});
    EXPECT_TRUE(ds.Active());  // the rows of the last query stay
    EXPECT_EQ(empresa(), QStringLiteral("QUORVAT DEMOSTRACIÓN S.A.S."));
}

TEST_F(QbeTest, AServerErrorReachesTheApplicationAndLeavesTheDataSetClosed) {
    ds.CommandText = QStringLiteral("SELECT NO_SUCH_COLUMN FROM GN_EMPRE");
    button.click();
    // The error stands alone: the data set was not open, so there was no close to log, and a
    // failed opening does not fire AfterOpen.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("error:"))) << log[0].toStdString();
    EXPECT_FALSE(ds.Active());

    // Without a bound data set the handlers still run.
    controls::TQVDBQbe solo;
    int calls = 0;
    solo.OnClick = [&](QObject*) { ++calls; };
    solo.OnSetupParametros = [&] { ++calls; };
    EXPECT_EQ(solo.ClientDataSet(), nullptr);
    solo.Click();
    EXPECT_EQ(calls, 2);
}

} // namespace
