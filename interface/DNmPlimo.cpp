// The interface data module: its data sets, their handlers and the module's read; its
// runs, post and lookups forward to the classes that do them.
#include "DNmPlimo.h"

#include "CorridaComprobantes.h"
#include "DatosModulo.h"
#include "Exportacion.h"
#include "FormatoComprobantes.h"
#include "RegistroInterfaz.h"
#include "TiposProceso.h"

#include "data/SDCOMConnection.h"
#include "runtime/Regional.h"
#include "runtime/Text.h"
#include "ui/Application.h"

#include <QTime>

#include <cmath>

rt::TDateTime gDtFechaProceso = 0;
QString gStRutaDestino;
QString gStCuentaPuente;
TDtmNmPlimo* DtmNmPlimo = nullptr;

namespace {

using namespace data;

// Gives for example "Nro.Registros(12)" for 12 records; the close handlers write the same form
// with a fixed 0.
QString countCaption(const TDataSet* ds) {
    return QStringLiteral("Nro.Registros(") + QString::number(ds->RecordCount()) + QLatin1Char(')');
}

} // namespace

TDtmNmPlimo::TDtmNmPlimo(QObject* owner)
    : QObject(owner),
      CdsNmPlimo2(nmplimo::nuevoConjuntoDatos(this, "CdsNmPlimo2", "DtsNmPlimo")),
      CdsNmNcmov(nmplimo::nuevoConjuntoDatos(this, "CdsNmNcmov", "DtsPNmNcmov")),
      CdsNmNcmco(nmplimo::nuevoConjuntoDatos(this, "CdsNmNcmco", "DtsPNmNcmco")),
      CdsGnWebse(nmplimo::nuevoConjuntoDatos(this, "CdsGnWebse", "DtsPGnWebse")),
      CdsNmDncmo(nmplimo::nuevoConjuntoDatos(this, "CdsNmDncmo", "DtsPNmDncmo")),
      CdsCorrida(nmplimo::nuevoConjuntoDatos(this, "CdsCorrida", "DtsPNmDncmo")),
      CdsHuella(nmplimo::nuevoConjuntoDatos(this, "CdsHuella", "DtsPTemporal")),
      mNombres(*CdsNmNcmco, {CdsNmNcmov, CdsNmDncmo, CdsCorrida}),
      mHuella(*CdsHuella),
      mEnvio(*CdsGnWebse, HTTP) {
    setObjectName(QStringLiteral("DtmNmPlimo"));
    nmplimo::declararCdsNmPlimo2(*CdsNmPlimo2);
    nmplimo::declararCdsNmNcmov(*CdsNmNcmov);
    nmplimo::declararCdsNmNcmco(*CdsNmNcmco);
    nmplimo::declararCdsGnWebse(*CdsGnWebse);
    nmplimo::declararCdsNmDncmo(*CdsNmDncmo);
    nmplimo::declararCdsHuella(*CdsHuella);

    CdsNmPlimo2->AfterOpen = [this](TDataSet* ds) { CdsNmPlimo2AfterOpen(ds); };
    CdsNmPlimo2->AfterClose = [this](TDataSet* ds) { CdsNmPlimo2AfterClose(ds); };
    CdsNmNcmov->AfterOpen = [this](TDataSet* ds) { CdsNmNcmovAfterOpen(ds); };
    CdsNmNcmov->AfterClose = [this](TDataSet* ds) {
        TerminarLectura();
        CdsNmNcmovAfterClose(ds);
    };
    CdsNmNcmov->OnCalcFields = [this](TDataSet* ds) { CdsNmNcmovCalcFields(ds); };
    CdsNmDncmo->AfterOpen = [this](TDataSet* ds) { CdsNmDncmoAfterOpen(ds); };
    CdsNmDncmo->AfterClose = [this](TDataSet*) {
        TerminarLectura();
        mHuella.olvidar();
        if (mForm) mForm->setConsultaCargada(QString());
    };
    CdsNmDncmo->OnCalcFields = [this](TDataSet* ds) { CdsNmNcmovCalcFields(ds); };
    CdsCorrida->OnCalcFields = [this](TDataSet* ds) { CdsNmNcmovCalcFields(ds); };
    // A fresh query sees fresh names, and its rows and the names looked up while they are
    // walked come from one state of the database. A batch run (the export's, the ledger's)
    // walks the movements as they are read, in memory that does not grow with the date;
    // the window loads them whole for the grid the operator reviews.
    for (SClientDataSet* ds : {CdsNmNcmov, CdsNmDncmo})
        ds->BeforeOpen = [this, ds](TDataSet*) {
            TerminarLectura();
            ds->Unidirectional = ui::Application() && ui::Application()->batch();
            // The window loads every row; a stored value its column cannot hold fails only
            // its movement at the run, as in a batch run, and the grid says so.
            ds->KeepFaults = true;
            // Only the session's company: a database may hold several companies' movements
            // of one date, and their accounts are named from this company's chart.
            ds->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(ui::currentCompany());
            IniciarLectura();
        };
}

TDtmNmPlimo::~TDtmNmPlimo() {
    // The form may already be gone at unload: no caption is written while the data sets
    // are released.
    mForm = nullptr;
    TerminarLectura();
    for (SClientDataSet* ds : {CdsNmPlimo2, CdsNmNcmov, CdsNmNcmco, CdsGnWebse, CdsNmDncmo, CdsCorrida, CdsHuella}) {
        ds->BeforeOpen = nullptr;
        ds->AfterOpen = nullptr;
        ds->AfterClose = nullptr;
        ds->OnCalcFields = nullptr;
    }
}

void TDtmNmPlimo::bindForm(nmplimo::IFormaInterfaz* form) {
    TerminarLectura();
    mForm = form;
    SDCOMConnection* connection = form ? form->DCOMCnction() : nullptr;
    for (SClientDataSet* ds : {CdsNmPlimo2, CdsNmNcmov, CdsNmNcmco, CdsGnWebse, CdsNmDncmo, CdsHuella})
        ds->RemoteServer = connection;
}

// The nmplimo:: qualifier is required: without it the call would name this method and recurse
// without end.
QString TDtmNmPlimo::GetMes(uint16_t pSmMes) const { return nmplimo::GetMes(pSmMes); }

void TDtmNmPlimo::CdsNmPlimo2AfterOpen(TDataSet*) {
    if (mForm) mForm->setCaptionGrbDatos(countCaption(CdsNmPlimo2));
}

// CdsNmPlimo2 and CdsNmNcmov write to the same caption, so it shows whichever was opened or closed
// last; closing one sets it to 0 even if the other is still open.
void TDtmNmPlimo::CdsNmPlimo2AfterClose(TDataSet*) {
    if (mForm) mForm->setCaptionGrbDatos(QStringLiteral("Nro.Registros(0)"));
}

void TDtmNmPlimo::CdsNmNcmovAfterOpen(TDataSet*) {
    if (mForm) mForm->setCaptionGrbDatos(countCaption(CdsNmNcmov));
}

void TDtmNmPlimo::CdsNmNcmovAfterClose(TDataSet*) {
    if (mForm) mForm->setCaptionGrbDatos(QStringLiteral("Nro.Registros(0)"));
}

void TDtmNmPlimo::CdsNmDncmoAfterOpen(TDataSet* DataSet) {
    // A batch run's count may come in after its rows start: the walk shows it once in.
    if (mForm && DataSet->RecordCountKnown()) mForm->setCaptionGrpbxJSON(countCaption(DataSet));
    // The window's rows wait for the operator's review: what they were loaded from is
    // kept, in the load's own read, so that accept can tell whether payroll changed them
    // since. A batch run walks them as it reads them and needs none of it.
    if (DataSet != CdsNmDncmo || DataSet->IsUniDirectional()) return;
    const ConsultaCargada consulta = mHuella.cargar(*CdsNmDncmo);
    if (mForm)
        mForm->setConsultaCargada(QStringLiteral("Empresa %1 · %2 · consultado a las %3")
                                      .arg(consulta.empresa)
                                      .arg(rt::FormatDateTime(rt::formatSettings().ShortDateFormat, consulta.fecha),
                                           QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

bool TDtmNmPlimo::MovimientosCambiaron() {
    if (!mHuella.consulta() || !CdsNmDncmo->Active()) return false;
    // A fresh read: the query's own would show the state it loaded.
    TerminarLectura();
    IniciarLectura();
    return mHuella.cambio();
}

// Returns null when the module is unbound or its connection is down, and callers have to test for
// that.
data::IAppServer* TDtmNmPlimo::servidor() const {
    // Only a server already connected: ending a read must never connect.
    SDCOMConnection* c = CdsNmDncmo->RemoteServer;
    return c && c->Connected() ? c->AppServer() : nullptr;
}

// Unlike servidor(), this does not test whether the connection is up, because the query about to
// be opened needs it in any case. An unbound module starts no read.
void TDtmNmPlimo::IniciarLectura() {
    SDCOMConnection* c = CdsNmDncmo->RemoteServer;
    if (c) c->AppServer()->AS_BeginRead();
}

void TDtmNmPlimo::TerminarLectura() noexcept {
    mNombres.olvidar();
    if (data::IAppServer* s = servidor()) s->AS_EndRead();
}

// ---- account names (NombresCuenta) ----

void TDtmNmPlimo::CdsNmNcmovCalcFields(TDataSet* DataSet) { mNombres.calcular(DataSet); }

QString TDtmNmPlimo::NombreCuentaDe(TDataSet& DataSet, int pInRegistro) { return mNombres.nombreDe(DataSet, pInRegistro); }

// ---- export run (Exportacion) ----

rt::RunRequest TDtmNmPlimo::SolicitudDeVariables(int16_t tipo, const QString& ruta) const {
    rt::RunRequest s;
    s.company = ui::currentCompany();
    s.processDate = gDtFechaProceso;
    s.destination = ruta;
    s.type = tipo;
    s.bridgeAccount = gStCuentaPuente;
    s.dryRun = rt::dryRun();
    return s;
}

void TDtmNmPlimo::GenerarJson(int16_t pSmAccion, const QString& pSmRuta) {
    mUltimoResultado = Exportar(SolicitudDeVariables(pSmAccion, pSmRuta));
}

rt::RunResult TDtmNmPlimo::Exportar(const rt::RunRequest& solicitud) {
    // The unit variables, as the process form has always left them for a run.
    gDtFechaProceso = solicitud.processDate;
    const nmplimo::TipoProceso* tipo = nmplimo::tipoProceso(solicitud.type);
    if (!tipo || tipo->pideCarpeta) gStRutaDestino = solicitud.destination;
    return nmplimo::Exportacion(*this).Exportar(solicitud);
}

// ---- web post (EnvioJson) ----

QString TDtmNmPlimo::DireccionServicio() { return mEnvio.direccionServicio(); }

http::HttpResponse TDtmNmPlimo::EnviarCuerpo(const QString& url, const QByteArray& body, const QByteArray& clave) {
    return mEnvio.enviarCuerpo(url, body, clave);
}

const rt::CodePage& TDtmNmPlimo::CodigoCuerpoJson() { return nmplimo::EnvioJson::codigoCuerpo(); }

void TDtmNmPlimo::EnviarJson(const QString& pJson) { EnviarDocumentoJson(CodigoCuerpoJson().encode(pJson)); }

void TDtmNmPlimo::EnviarDocumentoJson(const QByteArray& pCuerpo) { mEnvio.enviarDocumento(pCuerpo); }

void TDtmNmPlimo::EnviarJsonRegistrado(const QByteArray& pCuerpo, const QString& pStArchivo, const rt::RunRequest& solicitud,
                                       rt::RunResult& resultado) {
    mEnvio.enviarRegistrado(pCuerpo, pStArchivo, solicitud, resultado);
}

void TDtmNmPlimo::AddValorJson(controls::ISuperObject& pJson, controls::ISuperObject& pJsonSub, const QString& pStCampo,
                               const QString& pStValor, const QString& pStAccion) {
    mConstructorJson.agregar(pJson, pJsonSub, pStCampo, pStValor, pStAccion);
}

// ---- ledger posting file (CorridaComprobantes) ----

QString TDtmNmPlimo::GetlineCtaPte(rt::Extended pExValDebi, rt::Extended pExValCredi, int32_t pInContador,
                                   const QString& pStNatTran) const {
    const QString obsErva = CdsNmNcmov->FieldByName(QStringLiteral("OBS_ERVA"))->AsString();
    const QString importe = rt::FloatToStrSep(std::fabs(pExValDebi - pExValCredi), rt::formatSettings().DecimalSeparator);
    return nmplimo::FormatoComprobantes::lineaPuente(gDtFechaProceso, obsErva, pInContador, pStNatTran, gStCuentaPuente,
                                                     importe, CdsNmNcmov->RecNo());
}

void TDtmNmPlimo::procesar() { mUltimoResultado = GenerarComprobantes(SolicitudDeVariables(0, gStRutaDestino)); }

rt::RunResult TDtmNmPlimo::GenerarComprobantes(const rt::RunRequest& solicitud) {
    // The unit variables, as the process form has always left them for a run.
    gDtFechaProceso = solicitud.processDate;
    gStRutaDestino = solicitud.destination;
    gStCuentaPuente = solicitud.bridgeAccount;
    return nmplimo::CorridaComprobantes::correr(*this, solicitud, mComprobantes);
}
