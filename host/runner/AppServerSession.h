#pragma once

#include "appserver/Install.h"
#include "proce/SessionGlobals.h"

namespace runner {

// The host ties the application server to the session globals: the server layer sits below
// the process-form package and knows nothing of them. Inline, so that tests set a session
// up the way the host does without linking the host itself.

/// The session as the host's session globals hold it: gStAliasCnx, gStProtocolo,
/// gStParUsu, gStParPas.
inline appserver::Session currentSession() { return {gStAliasCnx, gStProtocolo, gStParUsu, gStParPas}; }

/// appserver::installFactory(currentSession): what the host does once at start-up, before
/// the plug-in connects (tests likewise).
inline void installAppServer() { appserver::installFactory(&currentSession); }

} // namespace runner
