/*
 * Gives each test a fresh database, alias file and session globals before installing the
 * application server, then takes them down in reverse order, starting with the remote connection.
 */
#include "ServerFixture.h"

#include "appserver/Install.h"
#include "proce/SessionGlobals.h"
#include "runner/AppServerSession.h"

namespace qvtest {

void ServerTest::SetUp() {
    QV_REQUIRE_ENGINE(engine());
    settings = std::make_unique<SettingsDir>();
    demo = std::make_unique<DemoDatabase>(engine());
    settings->writeConexiones(demo->conexiones(QStringLiteral("DEMO")));
    gStAliasCnx = QStringLiteral("DEMO");
    gStProtocolo = QStringLiteral("local");
    gStParUsu = QStringLiteral("ADMIN");
    gStParPas = QString::fromLatin1(kPassword);
    runner::installAppServer();
    conn = std::make_unique<data::SDCOMConnection>();
    conn->Name(QStringLiteral("DCOMCnction"));
}

void ServerTest::TearDown() {
    // The connection goes first, while the server is still installed and its database still
    // exists.
    conn.reset();
    appserver::uninstall();
    demo.reset();
    settings.reset();
}

} // namespace qvtest
