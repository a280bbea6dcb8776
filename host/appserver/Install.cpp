/*
 * Gives each client connection a handle on an in-process server, shared through a table of weak
 * references. The data layer calls the installed factory, which reads the session, resolves its
 * alias and reuses or builds the server. Handles and open record streams hold the strong
 * references, so the table itself never keeps a server alive.
 */
#include "Install.h"

#include "AppServer.h"
#include "ConnectionAlias.h"

#include "data/SDCOMConnection.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include <QHash>
#include <memory>

namespace appserver {

namespace {

// A forward-only read keeps its server alive: the data set may outlive the connection.
class KeptStream final : public data::RecordStream {
public:
    KeptStream(std::shared_ptr<AppServer> server, std::unique_ptr<data::RecordStream> inner)
        : mServer(std::move(server)), mInner(std::move(inner)) {}
    const std::vector<data::TFieldDef>& Fields() const override { return mInner->Fields(); }
    int64_t RecordCount() const override { return mInner->RecordCount(); }
    bool RecordCountKnown() const override { return mInner->RecordCountKnown(); }
    bool Next(data::RowBatch& out) override { return mInner->Next(out); }

private:
    // Members are destroyed in reverse order of declaration, so this must stay above mInner: the
    // stream ends while its server still exists.
    std::shared_ptr<AppServer> mServer;   // destroyed after the read
    std::unique_ptr<data::RecordStream> mInner;
};

// What a client connection holds: a share of the session's server.
class ServerHandle final : public data::IAppServer {
public:
    explicit ServerHandle(std::shared_ptr<AppServer> server) : mServer(std::move(server)) {}
    data::DataPacket AS_GetRecords(const QString& provider, const QString& commandText,
                                   const data::TParams& params) override {
        return mServer->GetRecords(provider, commandText, params);
    }
    std::unique_ptr<data::RecordStream> AS_OpenRecords(const QString& provider, const QString& commandText,
                                                       const data::TParams& params) override {
        // The stream takes its own share of the server, so it stays usable after this handle is
        // destroyed.
        return std::make_unique<KeptStream>(mServer, mServer->OpenRecords(provider, commandText, params));
    }
    int AS_Execute(const QString& provider, const QString& commandText, const data::TParams& params) override {
        return mServer->Execute(provider, commandText, params);
    }
    rt::Variant Call(const QString& method, std::vector<rt::Variant>& args) override { return mServer->Call(method, args); }
    void AS_BeginRead() override { mServer->BeginRead(); }
    void AS_EndRead() noexcept override { mServer->EndRead(); }

private:
    std::shared_ptr<AppServer> mServer;
};

// Servers alive, by alias and user; used from the one user-interface thread.
QHash<QString, std::weak_ptr<AppServer>>& servers() {
    static QHash<QString, std::weak_ptr<AppServer>> map;
    return map;
}

} // namespace

std::unique_ptr<data::IAppServer> connect(const Session& session) {
    const QString protocol = session.Protocol.trimmed();
    if (!protocol.isEmpty() && protocol.compare(QLatin1String("local"), Qt::CaseInsensitive) != 0)
        throw rt::EDatabaseError(
            QStringLiteral("Protocol '%1' is not supported: the application server runs in process (protocol local)")
                .arg(protocol));
    // The settings are read anew at each connect, which lets the comparison below notice an edited
    // section.
    const ConnectionAlias alias = resolveAlias(session.Alias, rt::conexionesIniPath());
    // The line break keeps alias and user apart: "AB" with "C" and "A" with "BC" give different
    // keys. The user's letter case counts.
    const QString key = alias.Alias.toUpper() + QLatin1Char('\n') + session.User;
    // An unknown key yields an empty weak reference, so lock() returns null just as for a freed
    // server.
    std::shared_ptr<AppServer> server = servers().value(key).lock();
    if (!server || !server->openedWith(session.Password) || !(server->alias() == alias)) {
        // The constructor connects and may raise; the table is then still unchanged. On success
        // the new server replaces the entry, while earlier handles keep the old one.
        server = std::make_shared<AppServer>(alias, session.User, session.Password);
        servers().insert(key, server);
    }
    // Forget the servers nobody holds any more.
    for (auto it = servers().begin(); it != servers().end();) it = it.value().expired() ? servers().erase(it) : ++it;
    // The local share kept the new entry from expiring during the sweep; it now passes to the
    // handle.
    return std::make_unique<ServerHandle>(std::move(server));
}

void installFactory(std::function<Session()> session) {
    // The callback is kept and called at each connect, so a later change of session reaches new
    // connections only.
    data::setAppServerFactory(
        [session = std::move(session)](const data::SDCOMConnection&) { return connect(session()); });
}

void uninstall() { data::setAppServerFactory(nullptr); }

} // namespace appserver
