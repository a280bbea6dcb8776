/*
 * Gives a run its progress window, falling back to a silent one that ignores what it is told and
 * keeps only the flag the run's loop polls.
 */
#include "ProgressWindow.h"

namespace nmplimo {

namespace {

// The run goes on without a window when none can be had (engine tests, scripts).
class VentanaSilenciosa : public IProgressWindow {
public:
    // The flag starts false, so a run must initialise with reset before its loop asks whether to
    // go on; without reset an earlier stop stands.
    void Inicializar(int32_t, bool reset) override { if (reset) mContinuar = true; }
    void NombreItemActual(const QString&) override {}
    void NombreItemActual(const QString&, int32_t) override {}
    void EmpleadoActual(rt::Extended, const QString&) override {}
    void EmpleadoActual(rt::Extended, const QString&, int32_t) override {}
    void MensajeDelProceso(const QString&) override {}
    void UltimoError(const QString&) override {}
    void ItemActualTerminado() override {}
    void EmpleadoActualTerminado() override {}
    void EmpleadoActualTerminado(int32_t) override {}
    void Finalizar() override {}
    bool ContinuarProceso() const override { return mContinuar; }
    void setContinuarProceso(bool v) override { mContinuar = v; }

private:
    bool mContinuar = false;
};

} // namespace

std::unique_ptr<IProgressWindow> crearVentanaProgreso(QObject* owner) {
    std::unique_ptr<IProgressWindow> ventana;
    // An unset factory and one that returns null both end in the silent window, so callers need no
    // null check.
    if (progressWindowFactory()) ventana = progressWindowFactory()(owner);
    if (!ventana) ventana = std::make_unique<VentanaSilenciosa>();
    return ventana;
}

} // namespace nmplimo
