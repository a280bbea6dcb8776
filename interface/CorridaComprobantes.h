#pragma once

// The ledger run: the movements of the module's CdsNmNcmov as ledger posting files, their
// bridge lines and grand totals, written on threads of their own while the walk goes on.

#include "ArchivoSalida.h"
#include "Comprobantes.h"
#include "CorridaSalida.h"
#include "FormatoComprobantes.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <vector>

class TDtmNmPlimo;

namespace nmplimo {

class IProgressWindow;

/// One run of the ledger posting file over the movements of the module's CdsNmNcmov: the
/// files of 992 movement lines, the bridge line that closes a file another follows, the
/// grand totals after the last. Made and run once per ledger run (correr) on the user
/// interface thread; failures are counted in `cuentas` and go to the client error list.
/// Each full file is created, written and synced on a thread of its own while the walk
/// builds the next ones' lines (a few files at a time, so their syncs overlap); each takes
/// its final name only once the file before it has, and not at all after one that failed.
/// The run counts the files, and learns of a failure, in their order.
class CorridaComprobantes {
public:
    /// `solicitud` gives the date, the destination folder and the bridge account; the
    /// summary, the comparison, the balance and a dry run's notes go into `resultado`.
    CorridaComprobantes(TDtmNmPlimo& modulo, IProgressWindow& progreso, CuentasComprobantes& cuentas,
                        const rt::RunRequest& solicitud, rt::RunResult& resultado);
    CorridaComprobantes(const CorridaComprobantes&) = delete;
    CorridaComprobantes& operator=(const CorridaComprobantes&) = delete;

    /// The ledger run of `solicitud` over the module's CdsNmNcmov, which the caller opened
    /// on its date, with its progress window: `cuentas` starts empty and ends with what the
    /// run did; the errors button of the module's form is enabled exactly when there were
    /// failures, and the run ends with the final message. Returns what the run did.
    static rt::RunResult correr(TDtmNmPlimo& modulo, const rt::RunRequest& solicitud, CuentasComprobantes& cuentas);

    /// The whole run, up to the progress window's end; raises nothing.
    void ejecutar();

private:
    void registrar(const QString& mensaje);
    void recorrer();
    void agregarMovimiento(const ConstructorComprobante& constructor, ConstructorComprobante::Movimiento& m);
    void cerrarArchivoLleno();
    /// Adds the current file's sums to the run's and starts the file's again.
    void acumularArchivo();
    void terminar();

    /// The current file's lines, each with its line break.
    QString& lineaNueva();
    void agregarLinea(const QString& linea);
    void agregarPuente();
    /// Hands the current file's lines over to be saved, once the file before them is.
    void guardar();
    /// Waits for the oldest file being saved: counts it complete, or raises why it could
    /// not be saved (once; the files after it are then dropped unnamed).
    void esperarGuardado();

    TDtmNmPlimo& mModulo;
    IProgressWindow& mProgreso;
    CuentasComprobantes& mCuentas;
    const rt::RunRequest& mSolicitud;
    const FormatoComprobantes& mFormato;
    const QChar mSep;
    CorridaSalida mCorrida;

    std::vector<QString> mLineas;  // kept with their room from file to file
    int32_t mUsadas = 0;
    int32_t mContador = 1;         // item number of the next line in its file
    int32_t mArchivo = 1;
    // Sums of the current file, and of the files before it.
    TotalesCorrida mTotalesArchivo, mTotales;
    // A file whose save failed is not tried again at the end: its lines and bridge line
    // are already in the list, and a second attempt could only repeat them.
    bool mGuardadoFallido = false;
    qsizetype mReemplazados = 0, mLineasAfectadas = 0;

    // A file being saved on a thread of its own, with what the run set apart for it and
    // the lines the run had added when it was handed over.
    struct Guardado {
        std::unique_ptr<ArchivoSalida> salida;
        std::vector<QString> lineas;  // given back for the next file
        qsizetype reemplazados = 0, lineasAfectadas = 0;
        std::exception_ptr fallo;
        bool omitido = false;  // not named: a file before it failed
    };
    struct EnFondo {
        QString nombre;
        CorridaSalida::Pendientes pendientes;
        int32_t agregados = 0;
        std::future<Guardado> hecho;
        std::shared_future<bool> nombrado;  // whether the file took its final name
        std::shared_future<void> escrito;   // its bytes are with the system (or it failed)
    };
    static constexpr size_t kEnFondo = 4;
    std::vector<std::vector<QString>> mLibres;  // line buffers to reuse
    // Last: waited for before the buffers and the run they use go.
    std::deque<EnFondo> mEnFondo;
};

} // namespace nmplimo
