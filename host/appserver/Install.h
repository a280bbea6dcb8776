#pragma once

#include "data/IAppServer.h"

#include <QString>
#include <functional>
#include <memory>

namespace appserver {

/// What the application server takes from the session.
struct Session {
    QString Alias;      ///< connection alias: a section of Conexiones.ini
    QString Protocol;   ///< "local" (or empty): the server runs in this process
    QString User;       ///< database user (PostgreSQL; a user in the connection string wins)
    QString Password;   ///< handed to the driver only; never logged or put in a message
};

/// Installs the application-server factory (data::setAppServerFactory): every
/// SDCOMConnection that connects afterwards takes the session from `session` at that
/// moment, resolves its alias in rt::conexionesIniPath() and gets the in-process server
/// of that alias.
///
/// Connections of one session (same alias, user and password) share one server, and so
/// one database session, while any of them is connected; the last one to close frees it.
///
/// Connecting raises rt::EDatabaseError: a protocol other than "local": "Protocol 'X' is
/// not supported: the application server runs in process (protocol local)"; the errors of
/// resolveAlias (ConnectionAlias.h); the database's own message when it cannot be opened.
void installFactory(std::function<Session()> session);
/// Removes the factory (connections already connected keep their server).
void uninstall();

/// The server of `session`, shared as installFactory() describes; what the factory returns.
std::unique_ptr<data::IAppServer> connect(const Session& session);

} // namespace appserver
