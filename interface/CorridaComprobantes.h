#pragma once

#include "Comprobantes.h"
#include "CorridaSalida.h"
#include "FormatoComprobantes.h"

#include <QString>
#include <cstdint>
#include <vector>

class TDtmNmPlimo;

namespace nmplimo {

class IProgressWindow;

/// One run of the ledger posting file over the movements of the module's CdsNmNcmov: the
/// files of 992 movement lines, the bridge line that closes a file another follows, the
/// grand totals after the last. Made and run once by TDtmNmPlimo::procesar on the user
/// interface thread; failures are counted in `cuentas` and go to the client error list.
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
    void guardar();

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
};

} // namespace nmplimo
