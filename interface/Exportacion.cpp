#include "Exportacion.h"

#include "ArchivoJson.h"
#include "ArchivoSalida.h"
#include "DNmPlimo.h"
#include "CorridaSalida.h"
#include "EnvioComprobado.h"
#include "EnvioJson.h"
#include "FinDeCorrida.h"
#include "FormatoSalida.h"
#include "ProgressWindow.h"
#include "RenderizadorRegistro.h"
#include "SalidaEnFondo.h"
#include "ServicioWeb.h"
#include "TiposProceso.h"

#include "data/Field.h"
#include "library/UGnLibre.h"
#include "runtime/CodePage.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/Text.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QDir>

#include <memory>
#include <optional>

namespace {

// Everything before the last path delimiter, without it; a path without one lies in the
// current folder (not in the root, where the name with its delimiter would put it).
QString directoryOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QDir::currentPath() : path.left(slash);
}

// The row of a run's process type. A type the table lacks is refused rather than run as
// another type.
const nmplimo::TipoProceso& tipoDe(int16_t accion) {
    if (const nmplimo::TipoProceso* t = nmplimo::tipoProceso(accion)) return *t;
    throw rt::Exception(QStringLiteral("Tipo de proceso %1 no válido").arg(accion));
}

// The movement count of a walk that may start before the count is in (a batch run reads
// as it walks): told to the run's summary and to the progress once known, at the latest
// when the walk ends, also when it ends on a failure, so the summary still tells what was
// left out.
class CuentaDelRecorrido {
public:
    CuentaDelRecorrido(const data::TDataSet& mov, nmplimo::CorridaSalida& corrida, nmplimo::IProgressWindow& progreso)
        : mMov(mov), mCorrida(corrida), mProgreso(progreso) {
        if (mov.RecordCountKnown()) {
            mContado = true;
            mCorrida.recorrido(mov.RecordCount());
        }
    }
    ~CuentaDelRecorrido() {
        if (mContado || !mMov.Active()) return;
        try {
            mCorrida.recorrido(mMov.RecordCount());
        } catch (...) {
            // a count that failed leaves the summary without it; the operator is told the
            // walk's own failure
        }
    }
    CuentaDelRecorrido(const CuentaDelRecorrido&) = delete;
    CuentaDelRecorrido& operator=(const CuentaDelRecorrido&) = delete;

    /// The count for the progress at the start: 0 while it is not in.
    int32_t total() const { return mContado ? mMov.RecordCount() : 0; }
    /// Takes the count if it came in.
    void mirar() {
        if (!mContado && mMov.RecordCountKnown()) tomar();
    }
    /// Takes the count, waiting for it.
    void esperar() {
        if (!mContado) tomar();
    }

private:
    void tomar() {
        mContado = true;
        const int32_t n = mMov.RecordCount();
        mCorrida.recorrido(n);
        mProgreso.AsignarCantidadDeRegistros(n);
    }

    const data::TDataSet& mMov;
    nmplimo::CorridaSalida& mCorrida;
    nmplimo::IProgressWindow& mProgreso;
    bool mContado = false;
};

// Closes the run's own cursor on every way out of the walk: it shares the query's rows.
class CursorDeCorrida {
public:
    explicit CursorDeCorrida(data::TDataSet* cursor) : mCursor(cursor) {}
    ~CursorDeCorrida() {
        if (mCursor) mCursor->Close();
    }
    CursorDeCorrida(const CursorDeCorrida&) = delete;
    CursorDeCorrida& operator=(const CursorDeCorrida&) = delete;

private:
    data::TDataSet* mCursor;
};

} // namespace

// What the branches of one run share: its request, its result as it builds up, and its
// files' summary and manifest.
struct nmplimo::Exportacion::CorridaExport {
    explicit CorridaExport(const rt::RunRequest& s) : solicitud(s) {}
    const rt::RunRequest& solicitud;
    rt::RunResult resultado;
    int32_t errores = 0;
    std::unique_ptr<nmplimo::CorridaSalida> corrida;
    nmplimo::IProgressWindow* progreso = nullptr;
    void registrar(const QString& mensaje) {
        ++errores;
        DtmGnLibre->GrabarLogQ2Cli(mensaje);
    }
};

rt::RunResult nmplimo::Exportacion::Exportar(const rt::RunRequest& solicitud) {
    const QString& pSmRuta = solicitud.destination;

    CorridaExport c(solicitud);
    std::unique_ptr<nmplimo::IProgressWindow> progreso = nmplimo::crearVentanaProgreso(&mModulo);
    c.progreso = progreso.get();

    try {
        DtmGnLibre->InicLog();
        const nmplimo::TipoProceso& tipo = tipoDe(solicitud.type);
        const rt::CodePage& cp = rt::CodePage::current();
        if (const QString rechazo = nmplimo::rechazoDeRuta(tipo, pSmRuta); !rechazo.isEmpty()) {
            // The named file's JSON text under this format's name would pass for the format.
            c.registrar(rechazo);
        } else if (nmplimo::nombraArchivoJson(pSmRuta)) {
            // A named JSON file is reused as it stands; the movements are not walked. It is
            // read once, bounded, straight into the code page it is written or posted in.
            // A post may go in another code page than the files (Cabeceras=estandar).
            const rt::CodePage& destino = tipo.envia() ? nmplimo::EnvioJson::codigoCuerpo() : cp;
            const nmplimo::DocumentoJson documento =
                nmplimo::leerArchivoJson(pSmRuta, cp, nmplimo::leerAjustesServicioWeb().TamanoMaximoJson, &destino);
            if (tipo.envia())
                EnviarJsonNombrado(documento, pSmRuta, c);
            else
                CopiarJsonNombrado(documento, tipo, pSmRuta, c);
        } else if (tipo.envia()) {
            // Nothing to send without a named file; walking the movements would post nothing.
            c.registrar(QStringLiteral("Seleccione el archivo JSON a enviar"));
        } else {
            RecorrerMovimientos(tipo, pSmRuta, c);
        }
    } catch (const std::exception& e) {
        c.registrar(QStringLiteral("Error General: ") + rt::messageOf(e));
    }

    if (c.corrida) {
        try {
            c.corrida->terminar(progreso.get());
        } catch (const std::exception& e) {
            c.registrar(QStringLiteral("Error General: ") + rt::messageOf(e));
        }
        c.resultado.files = c.corrida->completados();
    }
    mModulo.TerminarLectura();

    // The window stays up behind the message, finished, with the run's summary in its details.
    progreso->Finalizar();
    if (nmplimo::IFormaInterfaz* forma = mModulo.form()) forma->setErroresEnabled(c.errores > 0);
    nmplimo::MostrarMensajeFinal(c.errores > 0, c.resultado);
    progreso.reset();
    return std::move(c.resultado);
}

// A named JSON file is posted as it stands, in the record of posts.
void nmplimo::Exportacion::EnviarJsonNombrado(const nmplimo::DocumentoJson& documento, const QString& pSmRuta,
                                              CorridaExport& c) {
    const rt::CodePage& cp = nmplimo::EnvioJson::codigoCuerpo();
    try {
        if (nmplimo::documentoVacio(documento.bytes, cp))
            throw rt::Exception(QStringLiteral("El archivo JSON \"%1\" está vacío").arg(pSmRuta));
        // A document the service cannot read is not sent at all.
        if (!nmplimo::documentoJsonValido(documento.bytes, cp))
            throw rt::Exception(QStringLiteral("El archivo \"%1\" no contiene un documento JSON válido").arg(pSmRuta));
        // A file changed since its export, of another company or date, or in another code
        // page than it is read in, is never posted.
        nmplimo::ComprobarArchivoAEnviar(pSmRuta, c.solicitud, rt::CodePage::current(),
                                         nmplimo::leerAjustesServicioWeb().TamanoMaximoJson);
        mModulo.EnviarJsonRegistrado(documento.bytes, pSmRuta, c.solicitud, c.resultado);
    } catch (const std::exception& e) {
        c.registrar(rt::messageOf(e));
    }
}

// A named JSON file is copied as it stands to the run's output name.
void nmplimo::Exportacion::CopiarJsonNombrado(const nmplimo::DocumentoJson& documento, const nmplimo::TipoProceso& tipo,
                                              const QString& pSmRuta, CorridaExport& c) {
    const nmplimo::FormatoSalida& formato = *tipo.formato;
    const rt::CodePage& cp = rt::CodePage::current();
    // An empty copy would pass for a day without postings, as an empty post would.
    if (nmplimo::documentoVacio(documento.bytes, cp))
        return c.registrar(QStringLiteral("El archivo JSON \"%1\" está vacío").arg(pSmRuta));
    const QString nombre = formato.nombreArchivo(directoryOf(pSmRuta), c.solicitud.processDate, 1);
    c.corrida = std::make_unique<nmplimo::CorridaSalida>(tipo.etiqueta(), nmplimo::manifiestoDe(nombre), c.solicitud,
                                                         c.resultado);
    // Copied as it stands, in the code page it was read in.
    c.corrida->lectura(cp.number(), rt::formatSettings().DecimalSeparator);
    nmplimo::ArchivoSalida salida(nombre, *c.corrida);
    salida.write(documento.bytes);
    salida.commit();
    if (documento.reemplazados > 0)
        c.registrar(nmplimo::MensajeReemplazos(documento.reemplazados, documento.lineasConReemplazos, QStringLiteral("líneas"),
                                               cp.number()));
}

// The walk: one record per movement of CdsNmDncmo, written in the run's format. In the
// window the rows the query loaded are walked through a cursor of the run's own
// (CdsCorrida): the grids show CdsNmDncmo, and nothing the operator does to them while the
// run handles its messages moves the walk. A batch run reads forward only, with no grid.
void nmplimo::Exportacion::RecorrerMovimientos(const nmplimo::TipoProceso& tipo, const QString& pSmRuta,
                                               CorridaExport& c) {
    const nmplimo::FormatoSalida& formato = *tipo.formato;
    const rt::CodePage& cp = formato.paginaCodigos();
    int32_t posicion = 0;
    data::SClientDataSet& consulta = *mModulo.CdsNmDncmo;
    if (!consulta.Active()) consulta.First();  // raises the data set's own closed-data-set error
    // A second run over the same query reads one state of the database again.
    mModulo.mNombres.olvidar();
    mModulo.IniciarLectura();
    if (consulta.IsEmpty()) {
        // Told plainly, and no file: an empty file would pass for a day without postings.
        c.registrar(QStringLiteral("No hay movimientos para procesar en la fecha de proceso"));
        return;
    }
    const bool propia = !consulta.IsUniDirectional();
    if (propia) mModulo.CdsCorrida->CloneCursor(consulta);
    const CursorDeCorrida cierre(propia ? mModulo.CdsCorrida : nullptr);
    data::TDataSet& mov = propia ? static_cast<data::TDataSet&>(*mModulo.CdsCorrida) : consulta;
    {
        // Written through a temporary beside the final file, renamed only when complete.
        const QString nombre = formato.nombreArchivo(directoryOf(pSmRuta), c.solicitud.processDate, 1);
        c.corrida = std::make_unique<nmplimo::CorridaSalida>(tipo.etiqueta(), nmplimo::manifiestoDe(nombre), c.solicitud,
                                                             c.resultado);
        c.corrida->lectura(cp.number(), rt::formatSettings().DecimalSeparator);
        nmplimo::ArchivoSalida salida(nombre, *c.corrida);
        CuentaDelRecorrido cuenta(mov, *c.corrida, *c.progreso);
        salida.writeText(formato.apertura(), cp);
        // What the code page lacks is told per movement: the opening text is not one.
        const qsizetype reemplazosApertura = salida.reemplazados(), textosApertura = salida.textosConReemplazos();

        // The form's grids need not follow every movement of a forward walk.
        std::optional<data::ControlsPaused> pausa;
        if (!propia) pausa.emplace(consulta);

        c.progreso->Inicializar(cuenta.total(), true);
        c.progreso->MensajeDelProceso(QStringLiteral("Procesando, por favor espere"));
        mov.First();

        const nmplimo::ConstructorRegistro constructor(mov);
        const rt::TDateTime fecha = c.solicitud.processDate;
        const QChar sep = rt::formatSettings().DecimalSeparator;
        nmplimo::TotalesCorrida totales{{}, {}, sep};
        const bool conTotales = formato.conTotales();
        // Records become text and bytes on a thread of their own, in the order built; the
        // file's sums and the summary's accounts are added up there as each is written. The
        // walk reads neither before fondo.terminar().
        nmplimo::CorridaSalida& corrida = *c.corrida;
        nmplimo::SalidaEnFondo fondo(
            salida, formato,
            [&corrida, &totales, sep, conTotales](const nmplimo::TRegistroInterfaz& r, rt::RunSummary::Nature naturaleza) {
                corrida.enArchivo(r.importe(), sep, naturaleza, r[nmplimo::Columna::Account]);
                if (conTotales) sumar(totales, r.importe(), r.debito());
            });
        // Each movement is walked once, in order: the walk counts them itself and checks
        // the count against the read's at the end.
        int64_t recorridos = 0;
        bool enOrden = true;
        // The flat and JSON files write the nature as S or H; any other is neither a debit
        // nor a credit, and the accountant's tools would each read it their own way.
        const data::TField* natTran = mov.FindField(QStringLiteral("NAT_TRAN"));
        // An amount the file cannot carry exactly is written, and told.
        const data::TField* valTran = mov.FindField(QStringLiteral("VAL_TRAN"));
        while (!mov.Eof() && c.progreso->ContinuarProceso()) {
            bool construido = false;
            const int numero = mov.RecNo();
            rt::RunSummary::Nature naturaleza = rt::RunSummary::Nature::None;
            QString sinNaturaleza;  // the stored nature of one written with no indicator
            std::optional<double> inexacto;  // the stored amount the file does not carry
            ++recorridos;
            if (mov.RecNo() != recorridos) enOrden = false;
            nmplimo::TRegistroInterfaz& registro = fondo.registro();
            try {
                const QString& periodo = constructor.periodo(fecha);
                c.progreso->EmpleadoActual(mov.RecNo(), QStringLiteral(" "));
                constructor.construir(fecha, periodo, posicion, sep, registro);
                formato.comprobar(registro, mov.RecNo());
                ++posicion;
                construido = true;
                const QString& indicador = registro[nmplimo::Columna::DCInd];
                naturaleza = indicador == QLatin1String("S")   ? rt::RunSummary::Nature::Debit
                             : indicador == QLatin1String("H") ? rt::RunSummary::Nature::Credit
                                                               : rt::RunSummary::Nature::None;
                // Read before the walk moves on: the field then shows the next movement.
                if (naturaleza == rt::RunSummary::Nature::None && natTran) sinNaturaleza = natTran->AsString();
                if (valTran && nmplimo::ImporteARevisar(registro.importe()) && !valTran->IsNull() &&
                    nmplimo::ImporteInexacto(valTran->AsFloat(), registro.importe(), sep))
                    inexacto = valTran->AsFloat();
                // Read before the walk moves on, as above.
                c.corrida->nombrarCuenta(registro[nmplimo::Columna::Account], mov);
            } catch (const std::exception& e) {
                c.corrida->fallido();
                c.registrar(rt::messageOf(e));
                c.progreso->UltimoError(rt::messageOf(e));
            }
            mov.Next();
            // A movement whose record failed is left out: half a record would post
            // wrong amounts; the error list tells the operator which one.
            if (construido) {
                if (naturaleza == rt::RunSummary::Nature::None) c.registrar(nmplimo::MensajeSinNaturaleza(numero, sinNaturaleza));
                if (inexacto) {
                    c.corrida->importeInexacto();
                    c.registrar(nmplimo::MensajeImporteInexacto(numero, *inexacto, registro.importe()));
                }
                fondo.confirmar(naturaleza);
            }
            c.progreso->EmpleadoActualTerminado();
            cuenta.mirar();
        }
        cuenta.esperar();
        if (mov.IsUniDirectional()) mModulo.CdsNmDncmoAfterOpen(&mov);  // its count may have come in late
        const int64_t leidos = mov.RecordCount();
        if (!mov.Eof()) c.registrar(nmplimo::MensajeDetenido(posicion, int32_t(leidos)));
        if (!enOrden || recorridos > leidos || (mov.Eof() && recorridos != leidos)) {
            c.corrida->incompleta();
            c.registrar(nmplimo::MensajeRecorridoDescuadrado(recorridos, leidos));
        }
        fondo.terminar();
        const qsizetype reemplazados = salida.reemplazados() - reemplazosApertura,
                        movimientosAfectados = salida.textosConReemplazos() - textosApertura;
        if (!fondo.hayRegistros()) {
            // An empty document would later be posted as an empty object, and an empty
            // flat file pass for a day without postings: no file, and the list says so.
            c.registrar(QStringLiteral("Ningún movimiento generó registro: no se escribió el archivo \"%1\"")
                            .arg(salida.finalPath()));
        } else {
            // Closed also after a stop, so a document stays valid.
            salida.writeText(formato.cierre(totales), cp);
            salida.commit();
            if (reemplazados > 0) {
                c.corrida->reemplazados(reemplazados);
                c.registrar(nmplimo::MensajeReemplazos(reemplazados, movimientosAfectados, QStringLiteral("movimientos"),
                                                       cp.number()));
            }
        }
    }
}
