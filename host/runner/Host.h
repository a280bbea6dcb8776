#pragma once

#include "PluginLibrary.h"
#include "RunnerOptions.h"

#include <QPointer>
#include <QWidget>

namespace runner {

/// The host side of one use of a plug-in: fills the host's part of the session (user
/// code, a new session identifier, the company in the application's tag), checks the
/// connection alias, installs the application server, opens the plug-in, calls its load
/// entry point with the session and finds the window it returns. stop() (or destruction)
/// calls the unload entry point and frees what the application object still owns.
///
/// The password is read from the environment variable QUORVAT_CLAVE and handed to the
/// load entry point only; it is never printed or kept here.
///
/// Errors: start() raises StartError: an alias Conexiones.ini does not define (or that
/// names no database), a plug-in file that is missing or lacks an entry point, an error
/// the load entry point raises (a database that is not reachable), no window returned.
class Host {
public:
    explicit Host(RunnerOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    /// `binDir`: the executable's folder (where the default plug-in folder is found).
    void start(const QString& binDir);
    void stop();

    QWidget* form() const { return mForm; }
    PluginLibrary& plugin() { return mPlugin; }
    const RunnerOptions& options() const { return mOptions; }

private:
    RunnerOptions mOptions;
    PluginLibrary mPlugin;
    QPointer<QWidget> mForm;
    bool mLoaded = false;
};

/// The client version and date the host sends: its own version, ";", today's date.
QString clientVersionAndDate();

} // namespace runner
