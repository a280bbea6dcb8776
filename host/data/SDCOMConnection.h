#pragma once

#include "IAppServer.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace data {

class SDCOMConnection;

/// Creates the application server a connection talks to. host/appserver installs one at
/// start-up (tests install their own); it may raise rt::EDatabaseError when the server
/// named by the connection cannot be reached.
using AppServerFactory = std::function<std::unique_ptr<IAppServer>(const SDCOMConnection&)>;

/// Installs the factory used by every SDCOMConnection that connects afterwards (an empty
/// function removes it). Connections already connected keep their server.
void setAppServerFactory(AppServerFactory factory);
bool hasAppServerFactory();

/// The remote (application-server) connection: identifies a server by GUID and name and
/// hands out its IAppServer. Connecting asks the installed factory for a server.
///
/// Errors (rt::EDatabaseError): connecting with no factory installed:
/// "No application server available for connection '<Name>': no server factory is installed";
/// a factory that returns nothing: "Application server '<ServerName>' not found";
/// anything the factory raises passes through unchanged.
class SDCOMConnection : public QObject {
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject* parent = nullptr);
    ~SDCOMConnection() override;

    QString Name() const { return objectName(); }
    void Name(const QString& name) { setObjectName(name); }

    QString ServerGUID;
    QString ServerName;

    bool Connected() const { return mServer != nullptr; }
    void Connected(bool connected) { connected ? Open() : Close(); }
    void Open();
    void Close();
    /// The server, connecting first when not connected.
    IAppServer* AppServer();

private:
    std::unique_ptr<IAppServer> mServer;
};

} // namespace data
