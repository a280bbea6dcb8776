/*
 * Sets up the demo session in dependency order: database, settings naming it, session globals, and
 * the application server last. Teardown uninstalls the server before clearing the globals; the
 * settings folder and then the database go afterwards, as members destroyed in reverse order.
 */
#include "DemoSession.h"

#include "appserver/Install.h"
#include "proce/SessionGlobals.h"
#include "runner/AppServerSession.h"
#include "ui/Application.h"

namespace qvtest {

DemoSession* DemoSessionTest::session = nullptr;

DemoSession::DemoSession()
    : mDb(std::make_unique<DemoDatabase>(engine("SQLite"))), mSettings(std::make_unique<SettingsDir>()) {
    mSettings->writeConexiones(mDb->conexiones(QStringLiteral("DEMO")));
    gStAliasCnx = QStringLiteral("DEMO");
    gStProtocolo = QStringLiteral("local");
    gStParUsu = QStringLiteral("ADMIN");
    gStParPas.clear();
    gStCodiUsua = QStringLiteral("ADMIN");
    ui::Application()->setTag(1);
    runner::installAppServer();
}

DemoSession::~DemoSession() {
    appserver::uninstall();
    gStAliasCnx.clear();
    gStProtocolo.clear();
    gStParUsu.clear();
    gStCodiUsua.clear();
}

} // namespace qvtest
