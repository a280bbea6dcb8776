// The ledger run over the module's movements (CorridaComprobantes.h).
#include "CorridaComprobantes.h"

#include "ArchivoSalida.h"
#include "DNmPlimo.h"
#include "FinDeCorrida.h"
#include "ProgressWindow.h"
#include "RegistroInterfaz.h"

#include "library/UGnLibre.h"
#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/Text.h"
#include "ui/Application.h"

namespace nmplimo {

CorridaComprobantes::CorridaComprobantes(TDtmNmPlimo& modulo, IProgressWindow& progreso, CuentasComprobantes& cuentas,
                                         const rt::RunRequest& solicitud, rt::RunResult& resultado)
    : mModulo(modulo), mProgreso(progreso), mCuentas(cuentas), mSolicitud(solicitud), mFormato(formatoComprobantes()),
      mSep(rt::formatSettings().DecimalSeparator),
      // The run's summary and the one manifest of all its files, which a later, shorter run
      // replaces; a dry run writes none of them.
      mCorrida(mFormato.etiqueta(), manifiestoComprobantes(solicitud.destination), solicitud, resultado,
               conjuntoComprobantes()),
      mLineas(size_t(kMovimientosPorComprobante) + 3), mTotalesArchivo{{}, {}, mSep}, mTotales{{}, {}, mSep} {}

rt::RunResult CorridaComprobantes::correr(TDtmNmPlimo& modulo, const rt::RunRequest& solicitud,
                                          CuentasComprobantes& cuentas) {
    rt::RunResult resultado;
    cuentas = {};
    std::unique_ptr<IProgressWindow> progreso = crearVentanaProgreso(&modulo);
    CorridaComprobantes(modulo, *progreso, cuentas, solicitud, resultado).ejecutar();
    if (IFormaInterfaz* forma = modulo.form()) forma->setErroresEnabled(cuentas.errores > 0);
    resultado.files = cuentas.archivos;
    // The window stays up behind the message, with the run's summary in its details.
    MostrarMensajeFinal(cuentas.errores > 0, resultado);
    progreso.reset();
    return resultado;
}

void CorridaComprobantes::registrar(const QString& mensaje) {
    ++mCuentas.errores;
    DtmGnLibre->GrabarLogQ2Cli(mensaje);
}

void CorridaComprobantes::ejecutar() {
    try {
        recorrer();
    } catch (const std::exception& e) {
        registrar(rt::messageOf(e));
    }
    terminar();
}

QString& CorridaComprobantes::lineaNueva() {
    if (size_t(mUsadas) == mLineas.size()) mLineas.emplace_back();
    QString& l = mLineas[size_t(mUsadas++)];
    l.resize(0);  // keeps its room
    return l;
}

void CorridaComprobantes::agregarLinea(const QString& linea) {
    QString& l = lineaNueva();
    l += linea;
    l += QLatin1String("\r\n");
}

void CorridaComprobantes::recorrer() {
    data::SClientDataSet& mov = *mModulo.CdsNmNcmov;
    // The list is emptied first, so even a run that fails at once starts clean.
    DtmGnLibre->InicLog();
    // The files are saved on other threads: the folder is taken here, before any of them.
    mCorrida.reservarDestino();
    mCorrida.lectura(mFormato.paginaCodigos().number(), mSep);
    mov.First();
    mCorrida.recorrido(mov.RecordCount());
    mProgreso.Inicializar(mov.RecordCount(), true);
    mProgreso.MensajeDelProceso(QStringLiteral("Procesando, por favor espere"));
    // Posting lines with no account, or with one that would break its line, would be sent
    // to the ledger: refused before any file.
    comprobarCuentaPuente(mSolicitud.bridgeAccount);
    if (mov.RecordCount() > kMovimientosPorComprobante && rt::Trim(mSolicitud.bridgeAccount).isEmpty())
        throw rt::Exception(QStringLiteral("Por favor asigne la cuenta contable puente"));

    lineaNueva() = mFormato.apertura();

    const data::ControlsPaused pausa(mov);
    const ConstructorComprobante constructor(mov, mSolicitud.processDate, mSep);
    ConstructorComprobante::Movimiento m;
    // Each movement is walked once, in order: counted here and checked against the read.
    int64_t recorridos = 0;
    bool enOrden = true;
    while (!mov.Eof() && mProgreso.ContinuarProceso()) {
        if (mov.RecNo() != ++recorridos) enOrden = false;
        agregarMovimiento(constructor, m);
        // A full file is closed only when another movement follows; the last one's file
        // is closed with the totals, so no empty file follows it.
        if (mUsadas == kMovimientosPorComprobante + 1 && mov.RecNo() != mov.RecordCount()) cerrarArchivoLleno();
        mov.Next();
        mProgreso.EmpleadoActualTerminado();
    }
    const int64_t leidos = mov.RecordCount();
    if (!mov.Eof()) registrar(MensajeDetenido(mCuentas.agregados, leidos));
    if (!enOrden || recorridos > leidos || (mov.Eof() && recorridos != leidos)) {
        mCorrida.incompleta();
        registrar(MensajeRecorridoDescuadrado(recorridos, leidos));
    }
}

void CorridaComprobantes::agregarMovimiento(const ConstructorComprobante& constructor,
                                            ConstructorComprobante::Movimiento& m) {
    const data::SClientDataSet& mov = *mModulo.CdsNmNcmov;
    try {
        mProgreso.EmpleadoActual(mov.RecNo(), QString());
        constructor.construir(mContador, m);
        mFormato.comprobar(m.registro, mov.RecNo());
        // Counted only once the whole line is built: the totals never include a movement
        // whose line is missing.
        mFormato.agregarRegistro(m.registro, lineaNueva());
        ++mContador;
        sumar(mTotalesArchivo, m.registro.importe(), m.debito);
        ++mCuentas.agregados;
        mCorrida.enArchivo(m.registro.importe(), mSep, m.debito, m.registro[Columna::Account]);
        mCorrida.nombrarCuenta(m.registro[Columna::Account], mov);
    } catch (const std::exception& e) {
        ++mCuentas.fallidos;
        mCorrida.fallido();
        registrar(rt::messageOf(e));
        mProgreso.UltimoError(rt::messageOf(e));
    }
}

void CorridaComprobantes::agregarPuente() {
    const TotalesCorrida& t = mTotalesArchivo;
    const rt::ExactDecimal diferencia = t.debitos - t.creditos;
    const QString natTran = diferencia.sign() <= 0 ? QStringLiteral("D") : QStringLiteral("C");
    const rt::ExactDecimal importe = diferencia.sign() < 0 ? rt::ExactDecimal() - diferencia : diferencia;
    const data::SClientDataSet& mov = *mModulo.CdsNmNcmov;
    const QString obsErva = mov.FieldByName(QStringLiteral("OBS_ERVA"))->AsString();
    agregarLinea(FormatoComprobantes::lineaPuente(mSolicitud.processDate, obsErva, mContador, natTran, mSolicitud.bridgeAccount,
                                                  textoGeneral(importe, mSep), mov.RecNo()));
}

void CorridaComprobantes::acumularArchivo() {
    mTotales.debitos += mTotalesArchivo.debitos;
    mTotales.creditos += mTotalesArchivo.creditos;
    mTotalesArchivo = TotalesCorrida{{}, {}, mSep};
}

void CorridaComprobantes::cerrarArchivoLleno() {
    agregarPuente();
    guardar();
    ui::Application()->ProcessMessages();
    ++mArchivo;
    mContador = 1;
    mUsadas = 0;
    lineaNueva() = mFormato.apertura();
    acumularArchivo();
}

void CorridaComprobantes::guardar() {
    if (mEnFondo.size() >= kEnFondo) esperarGuardado();
    EnFondo f;
    f.nombre = mFormato.nombreArchivo(mSolicitud.destination, mSolicitud.processDate, mArchivo);
    f.pendientes = mCorrida.apartar();
    f.agregados = mCuentas.agregados;
    std::vector<QString> lineas;
    if (!mLibres.empty()) {
        lineas = std::move(mLibres.back());
        mLibres.pop_back();
    }
    std::swap(mLineas, lineas);
    lineas.resize(size_t(mUsadas));
    std::shared_future<bool> anterior = mEnFondo.empty() ? std::shared_future<bool>() : mEnFondo.back().nombrado;
    std::shared_future<void> anteriorEscrito = mEnFondo.empty() ? std::shared_future<void>() : mEnFondo.back().escrito;
    auto nombrar = std::make_shared<std::promise<bool>>();
    auto escribir = std::make_shared<std::promise<void>>();
    f.nombrado = nombrar->get_future().share();
    f.escrito = escribir->get_future().share();
    f.hecho = std::async(std::launch::async, [this, nombre = f.nombre, lineas = std::move(lineas), anterior, nombrar,
                                              anteriorEscrito, escribir]() mutable {
        Guardado g;
        bool nombrado = false;
        // The files are written out one after the other, in their order, and only their
        // syncs overlap: a disk that fills up fails the same file whatever the threads do.
        bool avisado = false;
        const auto avisar = [&] {
            if (!avisado) escribir->set_value();
            avisado = true;
        };
        try {
            if (anteriorEscrito.valid()) anteriorEscrito.wait();
            // Through a temporary beside the final file: never half a file, and an earlier
            // file of the same name stays whole when this one fails. Characters the code
            // page cannot hold are written as "?" and the run says how many.
            g.salida = std::make_unique<ArchivoSalida>(nombre, mCorrida);
            const rt::CodePage& cp = mFormato.paginaCodigos();
            for (const QString& l : lineas) g.salida->writeText(l, cp);
            g.reemplazados = g.salida->reemplazados();
            g.lineasAfectadas = g.salida->textosConReemplazos();
            g.salida->volcarAlSistema();
            avisar();
            g.salida->prepararAparte();
            // Named in order, and never after a file that could not be.
            if (anterior.valid() && !anterior.get()) {
                g.omitido = true;
            } else {
                g.salida->publicarAparte();
                nombrado = true;
            }
        } catch (...) {
            avisar();
            g.fallo = std::current_exception();
            if (anterior.valid() && !anterior.get()) g.omitido = true;
        }
        avisar();
        nombrar->set_value(nombrado);
        g.lineas = std::move(lineas);
        return g;
    });
    mEnFondo.push_back(std::move(f));
}

void CorridaComprobantes::esperarGuardado() {
    if (mEnFondo.empty()) return;
    EnFondo f = std::move(mEnFondo.front());
    mEnFondo.pop_front();
    Guardado g = f.hecho.get();
    mLibres.push_back(std::move(g.lineas));
    // A file after one that failed was never attempted, as far as the run tells: the walk
    // stopped at the failure.
    if (g.omitido) return;
    mReemplazados += g.reemplazados;
    mLineasAfectadas += g.lineasAfectadas;
    if (g.fallo) {
        // The walk stops at the file that failed, as if it had waited for it: what it took
        // of the next files' movements meanwhile is never written, and not counted.
        mGuardadoFallido = true;
        mCuentas.agregados = f.agregados;
        std::rethrow_exception(g.fallo);
    }
    g.salida->informar(f.pendientes);
    mCuentas.archivos << f.nombre;
}

void CorridaComprobantes::terminar() {
    // Also after a failure: the current file with what it holds, then the run's end.
    try {
        if (mUsadas > 0 && !mGuardadoFallido) {
            if (mArchivo > 1) agregarPuente();
            acumularArchivo();
            lineaNueva() = mFormato.cierre(mTotales);
            guardar();
        }
    } catch (const std::exception& e) {
        registrar(rt::messageOf(e));
    }
    // Every file handed over is waited for; a failure is told once, the files after it
    // are dropped.
    while (!mEnFondo.empty()) {
        try {
            esperarGuardado();
        } catch (const std::exception& e) {
            registrar(rt::messageOf(e));
        }
    }
    acumularArchivo();
    mCuentas.totalDebito = mTotales.debitos;
    mCuentas.totalCredito = mTotales.creditos;
    if (mReemplazados > 0) {
        mCorrida.reemplazados(mReemplazados);
        registrar(MensajeReemplazos(mReemplazados, mLineasAfectadas, QStringLiteral("líneas"),
                                    mFormato.paginaCodigos().number()));
    }
    try {
        mModulo.CdsNmNcmov->Close();
    } catch (const std::exception& e) {
        registrar(rt::messageOf(e));
    }
    try {
        mCorrida.terminar(&mProgreso);
    } catch (const std::exception& e) {
        registrar(rt::messageOf(e));
    }
    mProgreso.Finalizar();
}

} // namespace nmplimo
