/*
 * Opens a plug-in with dlopen and resolves the three entry points the host calls, turning a
 * failure into a StartError that names the file. open() has to come first: it stores the path and
 * handle the other methods work from. batchSteps() does not use that handle but goes back to the
 * file by its path, through readBatchSteps().
 */
#include "PluginLibrary.h"

#include "PluginSteps.h"
#include "StartError.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace runner {

PluginLibrary::~PluginLibrary() {
    if (mHandle) dlclose(mHandle);
}

void PluginLibrary::open(const QString& path) {
    mPath = path;
    if (!QFileInfo(path).isFile())
        throw StartError(QStringLiteral("Plug-in file not found: %1").arg(path));
    // RTLD_NODELETE: Qt keeps pointers into a plug-in's code (meta-objects, event
    // handlers) until its widgets are fully gone, so the code stays mapped to the end.
    mHandle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!mHandle)
        throw StartError(QStringLiteral("Cannot load the plug-in %1: %2").arg(path, QString::fromLocal8Bit(dlerror())));
    // mHandle is already set here, so when an export is missing and symbol() throws, the
    // destructor still closes the library.
    QOpLoadDllW = reinterpret_cast<QOpLoadDllWFn>(symbol("QOpLoadDllW"));
    QOpUnLoadDll = reinterpret_cast<QOpUnLoadDllFn>(symbol("QOpUnLoadDll"));
    CambiarTamano = reinterpret_cast<CambiarTamanoFn>(symbol("CambiarTamano"));
}

std::span<const proce::BatchStep> PluginLibrary::batchSteps() const {
    std::string why;
    const auto steps = readBatchSteps(QFile::encodeName(mPath).toStdString(), &why);
    // A table with a count of 0 comes back empty without a reason in `why`, hence the default
    // text.
    if (steps.empty())
        throw StartError(QStringLiteral("%1 cannot run in batch mode: %2")
                             .arg(mPath, why.empty() ? QStringLiteral("it publishes no batch steps") : QString::fromLocal8Bit(why)));
    return steps;
}

void* PluginLibrary::symbol(const char* name) {
    dlerror();
    void* p = dlsym(mHandle, name);
    if (!p)
        throw StartError(QStringLiteral("The plug-in %1 does not export %2").arg(mPath, QString::fromLatin1(name)));
    return p;
}

} // namespace runner
