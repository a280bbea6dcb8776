#pragma once

#include "runtime/NumberFormat.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace nmplimo {

/// What a long-running process needs of the progress window. The engine drives it through
/// this port only, so it never includes a widget header; the screens layer provides the
/// window (and tests may provide their own).
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;

    virtual void Inicializar(int32_t pCantidadDeRegistros, bool pResetAll) = 0;
    virtual void NombreItemActual(const QString& Value) = 0;
    virtual void NombreItemActual(const QString& Value, int32_t pInRegActu) = 0;
    virtual void EmpleadoActual(rt::Extended pIdentificacion, const QString& pNombre) = 0;
    virtual void EmpleadoActual(rt::Extended pIdentificacion, const QString& pNombre, int32_t pInRegActu) = 0;
    virtual void MensajeDelProceso(const QString& Value) = 0;
    virtual void UltimoError(const QString& Value) = 0;
    virtual void ItemActualTerminado() = 0;
    virtual void EmpleadoActualTerminado() = 0;
    virtual void EmpleadoActualTerminado(int32_t pInRegActu) = 0;
    virtual void Finalizar() = 0;

    /// The count of records, where it comes in after the walk started (Inicializar was
    /// given 0): the progress takes up from the items already done. A window that shows no
    /// count ignores it.
    virtual void AsignarCantidadDeRegistros(int32_t pCantidadDeRegistros) { (void)pCantidadDeRegistros; }

    /// The run's summary line, shown in the details when the run ends; a window that has
    /// no place for it ignores it.
    virtual void MostrarResumen(const QString& Value) { (void)Value; }

    virtual bool ContinuarProceso() const = 0;
    virtual void setContinuarProceso(bool value) = 0;
};

/// Creates a progress window owned by `owner` (the module that runs the process).
using ProgressWindowFactory = std::function<std::unique_ptr<IProgressWindow>(QObject* owner)>;

/// The process-wide factory; the screens layer installs the real window at plug-in load.
inline ProgressWindowFactory& progressWindowFactory() {
    static ProgressWindowFactory factory;
    return factory;
}

/// The process's progress window: the installed one, or, when none can be had (engine
/// tests, scripts), a silent stand-in whose stop flag says continue once initialised.
std::unique_ptr<IProgressWindow> crearVentanaProgreso(QObject* owner);

} // namespace nmplimo
