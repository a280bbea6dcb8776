#pragma once

#include "interface/ProgressWindow.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qvtest {

/// What a run told its progress windows; it outlives them (the run destroys its window).
struct ProgresoVisto {
    int ventanas = 0;     // windows made
    int total = -1;       // the movement count the last window was given
    int terminados = 0;   // finished movements, over every window
    int finalizados = 0;  // Finalizar calls
    std::vector<int> ids;  // the identification of each movement started
    QStringList mensajes;
    QStringList errores;  // what UltimoError was given
    QString resumen;
};

/// A progress window that records what the run tells it into `visto` and asks to stop after
/// `detenerTras` finished movements of its own run, as the operator pressing the stop button
/// would (0: stop pressed as the window came up; below 0: never). `alTerminar`, when set,
/// runs after each finished movement with the window's count so far, before the stop is
/// asked for (another program writing at that moment, say).
class VentanaPrueba : public nmplimo::IProgressWindow {
public:
    VentanaPrueba(ProgresoVisto& visto, int detenerTras = -1, std::function<void(int)> alTerminar = {})
        : v(visto), mDetenerTras(detenerTras), mAlTerminar(std::move(alTerminar)) {
        ++v.ventanas;
    }
    void Inicializar(int32_t n, bool reset) override {
        v.total = n;
        if (reset) mContinuar = mDetenerTras != 0;
    }
    void NombreItemActual(const QString&) override {}
    void NombreItemActual(const QString&, int32_t) override {}
    void EmpleadoActual(rt::Extended id, const QString&) override { v.ids.push_back(int(id)); }
    void EmpleadoActual(rt::Extended, const QString&, int32_t) override {}
    void MensajeDelProceso(const QString& m) override { v.mensajes << m; }
    void UltimoError(const QString& e) override { if (!e.isEmpty()) v.errores << e; }
    void ItemActualTerminado() override {}
    void EmpleadoActualTerminado() override {
        ++v.terminados;
        ++mTerminados;
        if (mAlTerminar) mAlTerminar(mTerminados);
        if (mTerminados == mDetenerTras) mContinuar = false;
    }
    void EmpleadoActualTerminado(int32_t) override {}
    void Finalizar() override { ++v.finalizados; }
    void MostrarResumen(const QString& r) override { v.resumen = r; }
    bool ContinuarProceso() const override { return mContinuar; }
    void setContinuarProceso(bool value) override { mContinuar = value; }

private:
    ProgresoVisto& v;
    int mDetenerTras;
    std::function<void(int)> mAlTerminar;
    int mTerminados = 0;
    bool mContinuar = false;
};

} // namespace qvtest
