#include "DNmPlimo.h"

#include "DatosModulo.h"
#include "RegistroInterfaz.h"

#include "data/SDCOMConnection.h"
#include "runtime/Regional.h"
#include "runtime/Variant.h"
#include "ui/Application.h"

#include <QTime>

rt::TDateTime gDtFechaProceso = 0;
QString gStRutaDestino;
QString gStCuentaPuente;
TDtmNmPlimo* DtmNmPlimo = nullptr;

namespace {

using namespace data;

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
      CdsHuella(nmplimo::nuevoConjuntoDatos(this, "CdsHuella", "DtsPTemporal")) {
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
        mCargada.reset();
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

QString TDtmNmPlimo::GetMes(uint16_t pSmMes) const { return nmplimo::GetMes(pSmMes); }

void TDtmNmPlimo::CdsNmPlimo2AfterOpen(TDataSet*) {
    if (mForm) mForm->setCaptionGrbDatos(countCaption(CdsNmPlimo2));
}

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
    ConsultaCargada consulta{int16_t(CdsNmDncmo->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsInteger()),
                             CdsNmDncmo->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime()};
    mCargada = Cargada{consulta, TomarHuella(consulta.empresa, consulta.fecha)};
    if (mForm)
        mForm->setConsultaCargada(QStringLiteral("Empresa %1 · %2 · consultado a las %3")
                                      .arg(consulta.empresa)
                                      .arg(rt::FormatDateTime(rt::formatSettings().ShortDateFormat, consulta.fecha),
                                           QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

TDtmNmPlimo::Huella TDtmNmPlimo::TomarHuella(int16_t empresa, rt::TDateTime fecha) {
    CdsHuella->Close();
    CdsHuella->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(fecha);
    CdsHuella->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(empresa);
    CdsHuella->Open();
    Huella h{CdsHuella->Fields(0)->AsString(), CdsHuella->Fields(1)->AsString(), CdsHuella->Fields(2)->AsString()};
    CdsHuella->Close();
    return h;
}

bool TDtmNmPlimo::MovimientosCambiaron() {
    if (!mCargada || !CdsNmDncmo->Active()) return false;
    // A fresh read: the query's own would show the state it loaded.
    TerminarLectura();
    IniciarLectura();
    return TomarHuella(mCargada->consulta.empresa, mCargada->consulta.fecha) != mCargada->huella;
}

std::optional<TDtmNmPlimo::ConsultaCargada> TDtmNmPlimo::consultaCargada() const {
    // Kept from the window's load until the rows are closed.
    return mCargada ? std::optional(mCargada->consulta) : std::nullopt;
}

data::IAppServer* TDtmNmPlimo::servidor() const {
    // Only a server already connected: ending a read must never connect.
    SDCOMConnection* c = CdsNmDncmo->RemoteServer;
    return c && c->Connected() ? c->AppServer() : nullptr;
}

void TDtmNmPlimo::IniciarLectura() {
    SDCOMConnection* c = CdsNmDncmo->RemoteServer;
    if (c) c->AppServer()->AS_BeginRead();
}

void TDtmNmPlimo::TerminarLectura() noexcept {
    mNombresCuenta.clear();
    if (data::IAppServer* s = servidor()) s->AS_EndRead();
}

const TDtmNmPlimo::CamposCuenta& TDtmNmPlimo::camposCuenta(TDataSet* ds) {
    // The module's two movement data sets keep their declared fields; any other data set
    // is looked up each time.
    CamposCuenta& slot = mCampos[ds == CdsNmNcmov ? 0 : ds == CdsNmDncmo ? 1 : ds == CdsCorrida ? 2 : 3];
    if (slot.ds != ds || &slot == &mCampos[3])
        slot = {ds, ds->FieldByName(QStringLiteral("COD_CUEN")), ds->FieldByName(QStringLiteral("COD_CONT")),
                ds->FieldByName(QStringLiteral("DtfNomCuen"))};
    return slot;
}

void TDtmNmPlimo::CdsNmNcmovCalcFields(TDataSet* DataSet) {
    const CamposCuenta& campos = camposCuenta(DataSet);
    CuentaClave& clave = mClaveActual;
    clave.empresa = ui::currentCompany();
    clave.plan = int16_t(campos.plan->AsInteger());
    campos.cuenta->ReadString(clave.cuenta);
    const QString& encontrado = nombreCuenta(clave);
    TField* nombre = campos.nombre;
    nombre->AsString(nombre->Size() > 0 ? encontrado.left(nombre->Size()) : encontrado);
}

const QString& TDtmNmPlimo::nombreCuenta(const CuentaClave& clave) {
    static const QString kNomCuen = QStringLiteral("NOM_CUEN");
    auto it = mNombresCuenta.constFind(clave);
    if (it == mNombresCuenta.constEnd()) {
        CdsNmNcmco->Close();
        CdsNmNcmco->ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(clave.empresa);
        CdsNmNcmco->ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(clave.cuenta);
        CdsNmNcmco->ParamByName(QStringLiteral("P_COD_CONT"))->AsSmallInt(clave.plan);
        CdsNmNcmco->Open();
        it = mNombresCuenta.insert(clave, CdsNmNcmco->FieldByName(kNomCuen)->AsString());
    }
    return it.value();
}

QString TDtmNmPlimo::NombreCuentaDe(TDataSet& DataSet, int pInRegistro) {
    const CamposCuenta& campos = camposCuenta(&DataSet);
    // Read as the fields read a null: chart 0, empty code.
    const rt::Variant plan = DataSet.valueAt(pInRegistro, campos.plan->Index());
    const CuentaClave clave{ui::currentCompany(), int16_t(plan.IsNull() || plan.IsEmpty() ? 0 : plan.AsInteger()),
                            rt::VarToStr(DataSet.valueAt(pInRegistro, campos.cuenta->Index()))};
    const QString& encontrado = nombreCuenta(clave);
    const int ancho = campos.nombre->Size();
    return ancho > 0 ? encontrado.left(ancho) : encontrado;
}
