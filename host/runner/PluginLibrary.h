#pragma once

#include "PluginAbi.h"
#include "proce/BatchSteps.h"

#include <QString>
#include <span>

namespace runner {

/// A process plug-in opened with dlopen, with the entry points the host calls. The
/// library stays mapped until the process ends (objects it created may outlive the
/// handle for a moment while Qt tears down), but the handle is released on destruction.
///
/// Errors: open() raises StartError naming the file when it cannot be loaded (missing, not
/// a shared object, unresolved libraries) or lacks one of the entry points the host needs
/// (QOpLoadDllW, QOpUnLoadDll, CambiarTamano).
class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    void open(const QString& path);
    bool isOpen() const { return mHandle != nullptr; }
    const QString& path() const { return mPath; }

    /// The batch steps the plug-in publishes (proce/BatchSteps.h). Raises StartError naming
    /// the file when it publishes none this host can read: it then runs in its window only.
    std::span<const proce::BatchStep> batchSteps() const;

    QOpLoadDllWFn QOpLoadDllW = nullptr;
    QOpUnLoadDllFn QOpUnLoadDll = nullptr;
    CambiarTamanoFn CambiarTamano = nullptr;

private:
    void* symbol(const char* name);

    void* mHandle = nullptr;
    QString mPath;
};

} // namespace runner
