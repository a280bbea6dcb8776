#include "Host.h"

#include "AppServerSession.h"
#include "StartError.h"

#include "appserver/ConnectionAlias.h"
#include "proce/SessionGlobals.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/Version.h"
#include "ui/Application.h"

#include <QRandomGenerator>
#include <limits>

namespace runner {

namespace {

const char16_t* utf16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

} // namespace

QString clientVersionAndDate() {
    return rt::productVersion() + QLatin1Char(';') + rt::DateToStr(rt::Date());
}

Host::Host(RunnerOptions options) : mOptions(std::move(options)) {
    if (mOptions.usuario.isEmpty()) mOptions.usuario = loginName();
}

Host::~Host() { stop(); }

void Host::start(const QString& binDir) {
    try {
        // Separators that could change an amount, or a code page that is not there, stop
        // the host before anything is read or written.
        rt::checkFormatSettings();
        appserver::resolveAlias(mOptions.alias, rt::conexionesIniPath());
    } catch (const std::exception& e) {
        throw StartError(rt::messageOf(e));
    }

    gStCodiUsua = mOptions.usuario;
    gInSessionID = static_cast<int32_t>(QRandomGenerator::system()->bounded(1, std::numeric_limits<int32_t>::max()));
    ui::Application()->setTag(mOptions.empresa);
    installAppServer();

    mPlugin.open(pluginPath(mOptions, defaultPluginDirs(binDir)));

    const QString empresa = QString::number(mOptions.empresa);
    const QString version = clientVersionAndDate();
    uintptr_t handle = 0;
    mLoaded = true;  // a failed load may have created modules: unload frees them
    try {
        const QString clave = qEnvironmentVariable("QUORVAT_CLAVE");
        handle = mPlugin.QOpLoadDllW(0, utf16(mOptions.protocolo), utf16(mOptions.alias), utf16(mOptions.servidor),
                                     utf16(mOptions.usuario), utf16(clave), utf16(empresa),
                                     utf16(mOptions.parametros), utf16(version));
    } catch (const std::exception& e) {
        throw StartError(QStringLiteral("%1 could not start: %2").arg(mOptions.program, rt::messageOf(e)));
    }
    mForm = QWidget::find(static_cast<WId>(handle));
    if (!mForm)
        throw StartError(QStringLiteral("%1 returned no window of this process").arg(mOptions.program));
}

void Host::stop() {
    if (mLoaded && mPlugin.QOpUnLoadDll) {
        mLoaded = false;
        try {
            mPlugin.QOpUnLoadDll();
        } catch (...) {
            // Nothing is left to tell at shutdown; what remains is freed below.
        }
    }
    ui::Application()->DestroyComponents();
}

} // namespace runner
