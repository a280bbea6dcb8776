// The interface data module: its data sets, their handlers and the module's read; its
// runs, post and lookups forward to the classes that do them.
#include "DNmPlimo.h"

#include "CorridaComprobantes.h"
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
#include <initializer_list>

rt::TDateTime gDtFechaProceso = 0;
QString gStRutaDestino;
QString gStCuentaPuente;
TDtmNmPlimo* DtmNmPlimo = nullptr;

namespace {

using namespace data;

enum : uint8_t { kFixed = 1, kRequired = 2, kCalc = 4 };

/// One persistent field as the layout declares it.
struct FieldSpec {
    const char* name;
    TFieldType type;
    int size;
    uint8_t flags;
    const char* label;  // UTF-8; empty keeps the field name
};

void declare(SClientDataSet& ds, std::initializer_list<FieldSpec> fields) {
    for (const FieldSpec& f : fields) {
        TField& field = ds.AddField(QString::fromLatin1(f.name), f.type, f.size, (f.flags & kCalc) ? fkCalculated : fkData);
        if (f.flags & kFixed) field.FixedChar(true);
        if (f.flags & kRequired) field.Required(true);
        if (*f.label) field.DisplayLabel(QString::fromUtf8(f.label));
    }
}

/// Declares the text fields `names` with the same size and flags; labels are the label
/// stem followed by the field's number in the series, counted from `first`.
void declareSeries(SClientDataSet& ds, std::initializer_list<const char*> names, int size, uint8_t flags,
                   const char* labelStem, int first = 1) {
    int n = first - 1;
    for (const char* name : names) {
        ++n;
        TField& field = ds.AddField(QString::fromLatin1(name), ftString, size);
        if (flags & kFixed) field.FixedChar(true);
        if (flags & kRequired) field.Required(true);
        field.DisplayLabel(QString::fromUtf8(labelStem) + QString::number(n));
    }
}

const std::initializer_list<const char*> kSubCue = {"SUB_CUE1", "SUB_CUE2", "SUB_CUE3", "SUB_CUE4", "SUB_CUE5"};
const std::initializer_list<const char*> kSubCtr = {"SUB_CTR1", "SUB_CTR2", "SUB_CTR3", "SUB_CTR4", "SUB_CTR5"};

SClientDataSet* newDataSet(QObject* owner, const char* name, const char* provider) {
    auto* ds = new SClientDataSet(owner);
    ds->Name(QString::fromLatin1(name));
    ds->ProviderName = QString::fromLatin1(provider);
    ds->Company = 0;
    ds->SAuditFields = false;
    return ds;
}

void setStatement(SClientDataSet& ds, const QStringList& lines) {
    ds.SQL = lines;
    ds.CommandText = lines.join(QLatin1Char('\n'));
}

void buildCdsNmPlimo2(SClientDataSet& ds) {
    // Select list in the order of the fields, then the account name of the chart.
    static const char* const kColumns[] = {
        "COD_EMPL", "NRO_CONT", "COD_CONT", "CAM_RELA", "COD_CONC", "TIP_CONT", "VAL_TRAN", "NAT_TRAN", "CCO_PART",
        "CCO_CONT", "TER_PART", "TER_CONT", "CLA_PART", "CLA_CONT", "MAN_SCME", "CAM_ADI1", "CAM_ADI2", "CAM_ADI3",
        "CAM_ADI4", "CAM_ADI5", "TIP_NOMI", "CUE_PART", "CUE_CONT", "OBS_ERVA", "CAM_ADI6", "CAM_ADI7", "CAM_ADI8",
        "CAM_ADI9", "CAM_AD10", "SUB_CUE1", "SUB_CUE2", "SUB_CUE3", "SUB_CUE4", "SUB_CUE5", "SUB_CTR1", "SUB_CTR2",
        "SUB_CTR3", "SUB_CTR4", "SUB_CTR5", "TIP_REGC", "TIP_REGP", "TRE_PART", "TRE_CONT", "COD_TCXP", "COD_TCXC",
        "POR_DIST", "FEC_REGI", "VAL_BASE", "TIP_ENTI", "COD_ENTI", "SUC_ENTI", "COD_IPRO", "COD_CUEN", "TIP_REGI",
        "COD_CCOS", "COD_TERC", "COD_CLAV", "NRO_DOCU", "FEC_DOCU", "EST_MOVI", "CCO_RELA", "COD_TREL", "TIP_GRUP",
        "NRO_DORE", "CRP_DOCU", "REG_PROC", "COD_CUPR", "COD_CTPR", "COD_CCPR", "COD_CPPR", "CTA_CEOP", "CTR_CEOP",
        "CTA_UNES", "CTR_UNES", "NOV_SGSS"};
    QStringList select;
    for (const char* c : kColumns) select << QStringLiteral("A.") + QString::fromLatin1(c);
    select << QStringLiteral("B.NOM_CUEN");
    setStatement(ds, {QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")),
                      QStringLiteral("FROM NM_DNCMO A, NM_NCMCO B"),
                      QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR"),
                      QStringLiteral("AND A.COD_CONT = B.COD_CONT"),
                      QStringLiteral("AND A.COD_CUEN = B.COD_CUEN"),
                      QStringLiteral("AND A.SUB_CUE1 = B.SUB_CUE1"),
                      QStringLiteral("AND A.SUB_CUE2 = B.SUB_CUE2"),
                      QStringLiteral("AND A.SUB_CUE3 = B.SUB_CUE3"),
                      QStringLiteral("AND A.SUB_CUE4 = B.SUB_CUE4"),
                      QStringLiteral("AND A.SUB_CUE5 = B.SUB_CUE5"),
                      QStringLiteral("AND A.FEC_PROC = :PDTFEC_PROC")});
    ds.Params().CreateParam(ftDate, QStringLiteral("PDTFEC_PROC"), ptInput);

    declare(ds, {{"COD_EMPL", ftFloat, 0, 0, "Identificación"},
                 {"NRO_CONT", ftString, 12, kFixed, "Contrato"},
                 {"COD_CONT", ftSmallint, 0, 0, "Cód Contabilización"},
                 {"CAM_RELA", ftString, 20, kFixed, "Campo Relacionado"},
                 {"COD_CONC", ftSmallint, 0, 0, "Cód Concepto"},
                 {"TIP_CONT", ftString, 1, kFixed, "Tipo de Contabilización"},
                 {"VAL_TRAN", ftFloat, 0, 0, "Valor de la Transacción"},
                 {"NAT_TRAN", ftString, 1, kFixed, "Naturaleza"},
                 {"CCO_PART", ftSmallint, 0, 0, "Centro de Costo Partida"},
                 {"CCO_CONT", ftSmallint, 0, 0, "Centro de Costo Contrapartida"},
                 {"TER_PART", ftFloat, 0, 0, "Tercero Partida"},
                 {"TER_CONT", ftFloat, 0, 0, "Tercero Contabilización"},
                 {"CLA_PART", ftString, 2, kFixed, "Clase de Partida"},
                 {"CLA_CONT", ftString, 2, kFixed, "Clase de Contrapartida"},
                 {"MAN_SCME", ftString, 1, kFixed, "Maneja SCME"}});
    declareSeries(ds, {"CAM_ADI1", "CAM_ADI2", "CAM_ADI3", "CAM_ADI4", "CAM_ADI5"}, 30, kFixed, "Adicional ");
    declare(ds, {{"TIP_NOMI", ftString, 1, kFixed, "Tipo de Nómina"},
                 {"CUE_PART", ftString, 30, kFixed, "Cuenta Partida"},
                 {"CUE_CONT", ftString, 30, kFixed, "Cuenta Contrapartida"},
                 {"OBS_ERVA", ftString, 250, kFixed, "Observación"}});
    declareSeries(ds, {"CAM_ADI6", "CAM_ADI7", "CAM_ADI8", "CAM_ADI9", "CAM_AD10"}, 30, kFixed, "Adicional ", 6);
    declareSeries(ds, kSubCue, 20, kFixed, "Subcuenta ");
    declareSeries(ds, kSubCtr, 20, kFixed, "Subcuenta Contr ");
    declare(ds, {{"TIP_REGC", ftString, 2, kFixed, "Tipo Registro Contrapartida"},
                 {"TIP_REGP", ftString, 2, kFixed, "Tipo de Registro Partida"},
                 {"TRE_PART", ftString, 7, kFixed, "Tercero Relacionado Part"},
                 {"TRE_CONT", ftString, 30, 0, "Tercero Relacionado Contra"},
                 {"COD_TCXP", ftString, 5, kFixed, "Cód Tipo CXP"},
                 {"COD_TCXC", ftString, 5, kFixed, "Cód Tipo CXC"},
                 {"POR_DIST", ftFloat, 0, 0, "Porcentaje"},
                 {"FEC_REGI", ftDateTime, 0, 0, "Fecha de Registro"},
                 {"VAL_BASE", ftFloat, 0, 0, "Base"},
                 {"TIP_ENTI", ftString, 5, kFixed, "Tipo de Entidad"},
                 {"COD_ENTI", ftSmallint, 0, 0, "Cód Entidad"},
                 {"SUC_ENTI", ftSmallint, 0, 0, "Sucursal Entidad"},
                 {"COD_IPRO", ftSmallint, 0, 0, "Cód Identificador de Proceso"},
                 {"COD_CUEN", ftString, 30, kFixed, "Cuenta"},
                 {"TIP_REGI", ftString, 2, kFixed, "Tipo de Registro"},
                 {"COD_CCOS", ftSmallint, 0, 0, "Centro de Costo"},
                 {"COD_TERC", ftFloat, 0, 0, "Tercero"},
                 {"COD_CLAV", ftString, 15, kFixed, "Clave"},
                 {"NRO_DOCU", ftString, 20, kFixed, "Nro Documento"},
                 {"FEC_DOCU", ftDateTime, 0, 0, "Fecha de Documento"},
                 {"EST_MOVI", ftString, 1, kFixed, "Estado Movimiento"},
                 {"CCO_RELA", ftString, 30, kFixed, "Centro Relacionado"},
                 {"COD_TREL", ftString, 30, kFixed, "Tercero Relacionado"},
                 {"TIP_GRUP", ftString, 1, kFixed, "Tipo de Grupo"},
                 {"NRO_DORE", ftFloat, 0, 0, "Documento Referencia"},
                 {"CRP_DOCU", ftString, 20, kFixed, "Documento CRP"},
                 {"REG_PROC", ftString, 1, kFixed, "Registro Procesado?"},
                 {"COD_CUPR", ftString, 30, kFixed, "Cód CUPR"},
                 {"COD_CTPR", ftString, 30, kFixed, "Cód CTPR"},
                 {"COD_CCPR", ftString, 30, kFixed, "Cód CCPR"},
                 {"COD_CPPR", ftString, 30, kFixed, "Cód CPPR"},
                 {"CTA_CEOP", ftSmallint, 0, 0, "Cuenta Centro de Operaciones"},
                 {"CTR_CEOP", ftSmallint, 0, 0, "Contrapartida Centro de Operaciones"},
                 {"CTA_UNES", ftSmallint, 0, 0, "Cuenta Unidad Negocio"},
                 {"CTR_UNES", ftSmallint, 0, 0, "Contrapartida Unidad Negocio"},
                 {"NOV_SGSS", ftString, 1, kFixed, "Nov SGSS"},
                 {"NOM_CUEN", ftString, 60, kFixed | kRequired, "Nombre Cuenta"}});
}

void buildCdsNmNcmov(SClientDataSet& ds) {
    // The ledger reads these columns only: the other 34 of the table would be read, typed
    // and held for every movement to no end. The lines are the same as from all of them.
    static const char* const kColumns[] = {"COD_CONT", "COD_CUEN", "SUB_CUE1", "SUB_CUE2", "TIP_CONT",
                                           "VAL_TRAN", "NAT_TRAN", "OBS_ERVA", "CCO_RELA", "COD_TREL"};
    QStringList select;
    for (const char* c : kColumns) select << QString::fromLatin1(c);
    setStatement(ds, {QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")),
                      QStringLiteral("FROM NM_NCMOV WHERE FEC_PROC = :PDTFEC_PROC AND COD_EMPR = :PSM_COD_EMPR")});
    ds.Params().CreateParam(ftUnknown, QStringLiteral("PDTFEC_PROC"), ptUnknown);
    ds.Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);

    declare(ds, {{"COD_CONT", ftSmallint, 0, kRequired, "Cód Contabilización"},
                 {"COD_CUEN", ftString, 30, kFixed | kRequired, "Cuenta"},
                 {"SUB_CUE1", ftString, 20, kFixed | kRequired, "Subcuenta 1"},
                 {"SUB_CUE2", ftString, 20, kFixed | kRequired, "Subcuenta 2"},
                 {"TIP_CONT", ftString, 1, kFixed | kRequired, "Tipo de Contabilización"},
                 {"VAL_TRAN", ftFloat, 0, kRequired, "Valor de la Transacción"},
                 {"NAT_TRAN", ftString, 1, kFixed | kRequired, "Naturaleza"},
                 {"OBS_ERVA", ftString, 250, kFixed, "Observaciones"},
                 {"CCO_RELA", ftString, 30, kFixed, "Centro Relacionado"},
                 {"COD_TREL", ftString, 30, kFixed, "Tercero Relacionado"},
                 {"DtfNomCuen", ftString, 20, kCalc, "Nombre Cuenta"}});
}

void buildCdsNmNcmco(SClientDataSet& ds) {
    ds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput);
    ds.Params().CreateParam(ftString, QStringLiteral("P_COD_CUEN"), ptInput);
    ds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_CONT"), ptInput);
    declare(ds, {{"COD_CUEN", ftString, 30, kFixed | kRequired, ""}, {"NOM_CUEN", ftString, 60, kFixed | kRequired, ""}});
}

void buildCdsGnWebse(SClientDataSet& ds) {
    ds.Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
    ds.Params().CreateParam(ftString, QStringLiteral("PST_TIP_SERV"), ptInput);
    declare(ds, {{"WES_URLU", ftString, 255, 0, ""},
                 {"WES_SERV", ftString, 100, kFixed | kRequired, ""},
                 {"WES_PEUR", ftString, 100, kFixed | kRequired, ""},
                 {"BDE_SERV", ftString, 100, 0, ""},
                 {"BDE_NOBD", ftString, 20, 0, ""},
                 {"BDE_USER", ftString, 20, 0, ""},
                 {"BDE_PASS", ftString, 20, 0, ""},
                 {"BDE_MOTO", ftString, 1, kFixed, ""}});
}

void buildCdsNmDncmo(SClientDataSet& ds) {
    QStringList select{QStringLiteral("D.COD_EMPR"), QStringLiteral("D.COD_EMPL"), QStringLiteral("D.NRO_CONT"),
                       QStringLiteral("B.COD_INTE")};
    for (const char* c : {"COD_CONT", "CAM_RELA", "COD_CONC", "TIP_CONT", "VAL_TRAN", "NAT_TRAN", "CUE_PART", "COD_CUEN",
                          "CUE_CONT", "OBS_ERVA", "SUB_CUE1", "SUB_CUE2", "SUB_CUE3", "SUB_CUE4", "SUB_CUE5", "SUB_CTR1",
                          "SUB_CTR2", "SUB_CTR3", "SUB_CTR4", "SUB_CTR5", "NRO_DOCU", "FEC_DOCU", "EST_MOVI", "CCO_RELA",
                          "COD_TREL", "ACT_USUA", "ACT_ESTA", "ACT_HORA"})
        select << QStringLiteral("D.") + QString::fromLatin1(c);
    setStatement(ds, {QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")),
                      QStringLiteral("FROM NM_DNCMO D, BI_EMPLE B"),
                      QStringLiteral("WHERE B.COD_EMPR = D.COD_EMPR"),
                      QStringLiteral("AND B.COD_EMPL = D.COD_EMPL"),
                      QStringLiteral("AND FEC_PROC = :PDTFEC_PROC"),
                      QStringLiteral("AND D.COD_EMPR = :PSM_COD_EMPR")});
    ds.Params().CreateParam(ftDateTime, QStringLiteral("PDTFEC_PROC"), ptInput);
    ds.Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);

    declare(ds, {{"COD_EMPR", ftSmallint, 0, 0, "Empresa"},
                 {"COD_EMPL", ftFloat, 0, 0, "Identificación Empleado"},
                 {"NRO_CONT", ftString, 12, kFixed, "Nro Contrato"},
                 {"COD_INTE", ftString, 20, 0, "Código Interno"},
                 {"COD_CONT", ftSmallint, 0, 0, "Cód Contabilización"},
                 {"CAM_RELA", ftString, 20, kFixed, "Campo Relacionado"},
                 {"COD_CONC", ftSmallint, 0, 0, "Concepto"},
                 {"TIP_CONT", ftString, 1, kFixed, "Tipo Contabilización"},
                 {"VAL_TRAN", ftFloat, 0, 0, "Valor"},
                 {"NAT_TRAN", ftString, 1, kFixed, "Naturaleza"},
                 {"CUE_PART", ftString, 30, kFixed, "Cuenta Partida"},
                 {"COD_CUEN", ftString, 30, kFixed, "Cuenta"},
                 {"CUE_CONT", ftString, 30, kFixed, "Cuenta Contrapartida"},
                 {"DtfNomCuen", ftString, 60, kCalc, "Nombre Cuenta"},
                 {"OBS_ERVA", ftString, 250, kFixed, "Observaciones"}});
    declareSeries(ds, kSubCue, 20, kFixed, "Subcuenta ");
    declareSeries(ds, kSubCtr, 20, kFixed, "Subcuenta Cont ");
    declare(ds, {{"NRO_DOCU", ftString, 20, kFixed, "Nro Documento"},
                 {"FEC_DOCU", ftDateTime, 0, 0, "Fecha de Documento"},
                 {"EST_MOVI", ftString, 1, kFixed, "Estado Movimiento"},
                 {"CCO_RELA", ftString, 100, 0, "Centro Relacionado"},
                 {"COD_TREL", ftString, 30, kFixed, "Tercero Relacionado"}});
}

QString countCaption(const TDataSet* ds) {
    return QStringLiteral("Nro.Registros(") + QString::number(ds->RecordCount()) + QLatin1Char(')');
}

} // namespace

TDtmNmPlimo::TDtmNmPlimo(QObject* owner)
    : QObject(owner),
      CdsNmPlimo2(newDataSet(this, "CdsNmPlimo2", "DtsNmPlimo")),
      CdsNmNcmov(newDataSet(this, "CdsNmNcmov", "DtsPNmNcmov")),
      CdsNmNcmco(newDataSet(this, "CdsNmNcmco", "DtsPNmNcmco")),
      CdsGnWebse(newDataSet(this, "CdsGnWebse", "DtsPGnWebse")),
      CdsNmDncmo(newDataSet(this, "CdsNmDncmo", "DtsPNmDncmo")),
      CdsCorrida(newDataSet(this, "CdsCorrida", "DtsPNmDncmo")),
      CdsHuella(newDataSet(this, "CdsHuella", "DtsPTemporal")),
      mNombres(*CdsNmNcmco, {CdsNmNcmov, CdsNmDncmo, CdsCorrida}),
      mHuella(*CdsHuella),
      mEnvio(*CdsGnWebse, HTTP) {
    setObjectName(QStringLiteral("DtmNmPlimo"));
    buildCdsNmPlimo2(*CdsNmPlimo2);
    buildCdsNmNcmov(*CdsNmNcmov);
    buildCdsNmNcmco(*CdsNmNcmco);
    buildCdsGnWebse(*CdsGnWebse);
    buildCdsNmDncmo(*CdsNmDncmo);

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
    // The sum as the engine adds it, exactly: on PostgreSQL each amount's text is the
    // shortest exact form of its value, added as a decimal; SQLite adds floating point
    // (15 digits at 1E16 miss a cent), so beside its sum goes an exact integer sum of each
    // amount's cents modulo a prime.
    setStatement(*CdsHuella,
                 {QStringLiteral("SELECT COUNT(*) AS CANTIDAD,"),
                  QStringLiteral("{IF PG}CAST(SUM(CAST(CAST(VAL_TRAN AS TEXT) AS NUMERIC)) AS VARCHAR(200)){FI}"
                                 "{IF SQLite}CAST(SUM(VAL_TRAN) AS TEXT) || ' ' || "
                                 "CAST(SUM(CAST(VAL_TRAN * 100 AS INTEGER) % 1000000007) AS TEXT){FI} AS SUMA,"),
                  QStringLiteral("CAST(MAX(ACT_HORA) AS VARCHAR(40)) AS ULTIMA"),
                  QStringLiteral("FROM NM_DNCMO WHERE FEC_PROC = :PDTFEC_PROC AND COD_EMPR = :PSM_COD_EMPR")});
    CdsHuella->Params().CreateParam(ftDateTime, QStringLiteral("PDTFEC_PROC"), ptInput);
    CdsHuella->Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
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
