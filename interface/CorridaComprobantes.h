#pragma once

#include "ArchivoSalida.h"
#include "Comprobantes.h"
#include "CorridaSalida.h"
#include "FormatoComprobantes.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class TDtmNmPlimo;

namespace nmplimo {

class IProgressWindow;

/// One run of the ledger posting file over the movements of the module's CdsNmNcmov: the
/// files of 992 movement lines, the bridge line that closes a file another follows, the
/// grand totals after the last. Made and run once by TDtmNmPlimo::procesar on the user
/// interface thread; failures are counted in `cuentas` and go to the client error list.
/// Each full file is created, written and made durable on a thread of its own while the
/// walk builds the next one's lines (at most one file at a time); the run counts it, and
/// learns of its failure, before it hands over the next one or ends.
class CorridaComprobantes {
public:
    CorridaComprobantes(TDtmNmPlimo& modulo, IProgressWindow& progreso, CuentasComprobantes& cuentas);
    CorridaComprobantes(const CorridaComprobantes&) = delete;
    CorridaComprobantes& operator=(const CorridaComprobantes&) = delete;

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
    /// Waits for the file being saved: counts it complete, or raises why it could not be.
    void esperarGuardado();

    TDtmNmPlimo& mModulo;
    IProgressWindow& mProgreso;
    CuentasComprobantes& mCuentas;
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

    // The file being saved on its own thread: its lines (the other of two buffers), what
    // the run set apart for it, and the lines the run had added when it was handed over.
    struct Guardado {
        std::unique_ptr<ArchivoSalida> salida;
        qsizetype reemplazados = 0, lineasAfectadas = 0;
        std::exception_ptr fallo;
    };
    std::vector<QString> mLineasEnFondo;
    QString mNombreEnFondo;
    CorridaSalida::Pendientes mPendientesEnFondo;
    int32_t mAgregadosAlEntregar = 0;
    // Last: waited for before the buffers and the run it uses go.
    std::optional<std::future<Guardado>> mGuardando;
};

} // namespace nmplimo
