/*
 * Connects on demand: AppServer runs Open, which asks the process-wide factory for a server and
 * holds it until Close.
 */
#include "SDCOMConnection.h"

#include "DataErrors.h"

namespace data {

namespace {

// A static inside a function is built at first use, so installing a factory works even during
// static initialization.
AppServerFactory& factory() {
    static AppServerFactory f;
    return f;
}

} // namespace

void setAppServerFactory(AppServerFactory f) { factory() = std::move(f); }
bool hasAppServerFactory() { return bool(factory()); }

SDCOMConnection::SDCOMConnection(QObject* parent) : QObject(parent) {}
SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::Open() {
    if (mServer) return;
    if (!factory())
        databaseError(QStringLiteral("No application server available for connection '%1': no server factory is installed")
                          .arg(objectName()));
    std::unique_ptr<IAppServer> server = factory()(*this);
    if (!server) databaseError(QStringLiteral("Application server '%1' not found").arg(ServerName));
    mServer = std::move(server);
}

void SDCOMConnection::Close() { mServer.reset(); }

IAppServer* SDCOMConnection::AppServer() {
    Open();
    // The connection keeps ownership; the pointer is dead after Close.
    return mServer.get();
}

} // namespace data
