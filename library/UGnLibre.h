#pragma once

#include "ArchivoTexto.h"
#include "Calendario.h"
#include "ConsultasGnLibre.h"
#include "Cronometro.h"
#include "EnlaceReporte.h"
#include "Numeros.h"
#include "SesionGnLibre.h"

#include "data/SClientDataSet.h"
#include "data/SDatabase.h"
#include "data/SProvider.h"
#include "data/SQuery.h"
#include "report/Report.h"
#include "runtime/DateTime.h"
#include "runtime/Variant.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

/// The suite's general library module: the process state its operations share (company,
/// user, program, process date, log and thread numbers, report title), the data components
/// they run on, and the operations. Stateless operations are written as free functions in
/// namespace GnLibre (Calendario.h, Numeros.h, Cronometro.h) and offered here as the
/// module's own operations; the module keeps the state.
///
/// Client error list (CdsRptErrores): an in-memory list of failure texts, created by the
/// first InicLog and emptied by every later one; GrabarLogQ2Cli, GrabarLogCli and
/// CopiarErrores append to it. Each text is held as the list's field holds it: in the
/// regional single-byte code page (a character the code page lacks reads back as "?"),
/// at most 1024 characters.
///
/// Error contract of the error-list operations:
/// - recording (GrabarLogQ2Cli, GrabarLogCli, CopiarErrores) before any InicLog raises
///   rt::EDatabaseError "CdsRptErrores: Cannot perform this operation on a closed dataset";
/// - CopiarErrores with a text that is not a data packet, or one without the TEX_EROR
///   column, raises rt::EDatabaseError ("CdsRptErrorAux: Invalid data packet: ...",
///   "Field 'TEX_EROR' not found") before any row is added;
/// - GrabarLogCli raises rt::EVariantError for a code that has no text form (an array);
/// - GenerarRptError passes on the errors of the remote open of QryGnDloge (no server, a
///   provider error) and then shows nothing; writing the batch PDF raises rt::EInOutError.
/// Nothing else raises.
class TDtmGnLibre : public QObject {
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject* owner);
    ~TDtmGnLibre() override;

    // ---- components, in declaration order ----
    /// Political-division lookups (served by the application server's "DtsPTemporal").
    data::SClientDataSet* QryPais;
    data::SClientDataSet* QryDpto;
    data::SClientDataSet* QryMpio;
    data::SClientDataSet* QryLoca;
    /// The client error list: one field TXT_ERRO, text of at most 1024 characters.
    data::SClientDataSet* CdsRptErrores;
    /// The error report (page header and footer, the error list, the database log rows).
    rpt::Report RptErrores;
    /// Report links "CdsRptErrores" (over CdsRptErrores) and "QryGnEmpre" (the company
    /// record GenerarRptError is handed).
    GnLibre::TEnlaceReporte frxDtsErrorres;
    GnLibre::TEnlaceReporte frxDtsGnEmpre;
    /// Receives the error lists other tiers send (one memo field TEX_EROR).
    data::SClientDataSet* CdsRptErrorAux;
    data::SQuery* QryTemporal;
    data::SQuery* QryInsGnDloge;
    /// The module's own connection.
    data::SDatabase* DBGnLibre;
    data::SQuery* QryUpdGnDloge;
    data::SQuery* QryGnProgr;
    /// Database error-log rows of a company and log number (provider "DtsPGnDloge").
    data::SClientDataSet* QryGnDloge;
    /// Report link "QryGnDloge" over QryGnDloge.
    GnLibre::TEnlaceReporte frxDtsGnDloge;
    data::SQuery* QryInsGnDlogeCache;
    data::SQuery* QryGnDlogeCount;
    data::SQuery* QryGnDlogeIns;

    // ---- state, in declaration order ----
    int16_t gSmCodigoEmpresa = 0;
    GnLibre::TTextFile gTxArcErro;
    GnLibre::TTextFile gTxArcBand;
    bool gBoBanderasAbierto = false;
    bool gBoIndErro = false;
    bool gBoArchivoAbierto = false;
    /// Query of the flag insert; created and freed by the flag operations.
    std::unique_ptr<data::SQuery> gQrTemporalB;
    data::SProvider* gDtsProvider = nullptr;
    QString gStCodUsua;
    QString gStCodProg;
    QString gStRptDefinicion;
    QString gStTituloRpt;
    rt::TDateTime gDtFecProc = 0;
    int32_t gInRmtLogP = 0;
    int32_t gInRmtThrd = 0;
    rt::Variant gDataIB;

    // ---- client error list and error report ----
    /// Resets the client error list (creating it the first time) and the error indicator;
    /// nothing else of the module's state changes.
    void InicLog();
    /// Records a failure message: driver prefixes deleted, trimmed, cut to 1024 characters.
    void GrabarLogQ2Cli(const QString& pStMenErro);
    /// Records "<b>" + code + ":</b>" + two blanks + the cleaned, trimmed message. A code
    /// that reads as a number is written rounded to a whole number ("0" mask); otherwise
    /// its text (a null code: nothing).
    void GrabarLogCli(const rt::Variant& pVaCodigo, const QString& pStMenErro);
    /// Appends the TEX_EROR texts of an XML data packet, as they are, to the error list.
    void CopiarErrores(const QString& pStErrores);
    /// Shows the error report: the error list and the database log rows of company
    /// gSmCodigoEmpresa and log number pInSessionID (read through pQryGnEmpre's remote
    /// server), under the company record pQryGnEmpre holds. In window mode the preview
    /// opens; when the host names a batch file (rpt::setBatchReportFile) the PDF is
    /// written there instead. pBoCliente has no effect.
    void GenerarRptError(int32_t pInSessionID, data::SClientDataSet* pQryGnEmpre, bool pBoCliente);
    /// The report engine's request for a variable (names compared exactly); Value is left
    /// untouched for names the module does not answer.
    void RptErroresGetValue(const QString& VarName, rt::Variant& Value) const;

    // ---- calendar arithmetic ----
    rt::TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) const {
        return GnLibre::EncodeDateC(pSmAno, pSmMes, pSmDia);
    }
    rt::TDateTime SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDFecha, bool pBoAjusteUnDia) const {
        return GnLibre::SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
    }
    rt::TDateTime SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDFecha, bool pBoAjusteUnDia,
                                   QChar pChTipoCalen) const {
        return GnLibre::SumaAFechaComerc(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia, pChTipoCalen);
    }
    int16_t DiasEntre(rt::TDateTime pDTFechaIni, rt::TDateTime pDTFechaFin, const QString& pStTipoDeCalentario) const {
        return GnLibre::DiasEntre(pDTFechaIni, pDTFechaFin, pStTipoDeCalentario);
    }
    int16_t DiasEntreConsol(rt::TDateTime pDTFechaIni, rt::TDateTime pDTFechaFin,
                            const QString& pStTipoDeCalentario) const {
        return GnLibre::DiasEntreConsol(pDTFechaIni, pDTFechaFin, pStTipoDeCalentario);
    }
    void ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) const {
        GnLibre::ValidarLimFecCalCom(pWoYear, pWoMonth, pWoDay);
    }
    void ValidarLimFecCalComInic(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) const {
        GnLibre::ValidarLimFecCalComInic(pWoYear, pWoMonth, pWoDay);
    }
    uint16_t Year(rt::TDateTime pTDFecha) const { return GnLibre::Year(pTDFecha); }
    uint16_t Month(rt::TDateTime pTDFecha) const { return GnLibre::Month(pTDFecha); }
    uint16_t Day(rt::TDateTime pTDFecha) const { return GnLibre::Day(pTDFecha); }
    rt::TDateTime EneroPrimero(rt::TDateTime pDTFecha) const { return GnLibre::EneroPrimero(pDTFecha); }
    rt::TDateTime DiciembreUltimo(rt::TDateTime pDTFecha) const { return GnLibre::DiciembreUltimo(pDTFecha); }
    rt::TDateTime PrimerDiaDelMes(rt::TDateTime pDTFecha) const { return GnLibre::PrimerDiaDelMes(pDTFecha); }
    rt::TDateTime UltimoDiaDelMes(rt::TDateTime pDTFecha) const { return GnLibre::UltimoDiaDelMes(pDTFecha); }
    bool EsBisiesto(uint16_t pWoYear) const { return GnLibre::EsBisiesto(pWoYear); }
    QString NombreMes(int16_t pSmMes, QChar pChTipo) const { return GnLibre::NombreMes(pSmMes, pChTipo); }
    QString FormatearFecha(rt::TDateTime pTDFecha, const QString& pStFormato) const {
        return GnLibre::FormatearFecha(pTDFecha, pStFormato);
    }
    QString FechaServidor(rt::TDateTime pDTFecha) const { return GnLibre::FechaServidor(pDTFecha); }

    // ---- numeric rounding and formatting ----
    QString CorregirLongitud(int16_t pSmLongitud, const QString& pStCadena, QChar pChTruncamiento, QChar pChRelleno,
                             QChar pChJustificacion) const {
        return GnLibre::CorregirLongitud(pSmLongitud, pStCadena, pChTruncamiento, pChRelleno, pChJustificacion);
    }
    QString FormatearNumero(rt::Extended pExNumero, const QString& pStSeparador, int16_t pSmDecimales) const {
        return GnLibre::FormatearNumero(pExNumero, pStSeparador, pSmDecimales);
    }
    rt::Extended FormatearFloat(const QString& pStFormato, rt::Extended pExNumero) const {
        return GnLibre::FormatearFloat(pStFormato, pExNumero);
    }
    QString FStFormatearFlotante(rt::Extended PExValFlot) const { return GnLibre::FStFormatearFlotante(PExValFlot); }
    QString FormatFloatDef(const QString& Format, const rt::Variant& Value, rt::Extended Default) const {
        return GnLibre::FormatFloatDef(Format, Value, Default);
    }
    rt::Extended RedondearFloat(rt::Extended pExNumero, int16_t pSmPotenciaDiez) const {
        return GnLibre::RedondearFloat(pExNumero, pSmPotenciaDiez);
    }
    rt::Extended RedondearValor(rt::Extended pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                GnLibre::TTipoRedondeo pTipoRedondeo) const {
        return GnLibre::RedondearValor(pNumeroARedondear, pNumeroDeRedondeo, pTipoRedondeo);
    }
    rt::Extended RedondearVenez(rt::Extended pExNumero) const { return GnLibre::RedondearVenez(pExNumero); }
    bool EsNumero(const rt::Variant& pVrNumero) const { return GnLibre::EsNumero(pVrNumero); }
    bool EsFecha(const rt::Variant& pVrFecha) const { return GnLibre::EsFecha(pVrFecha); }
    GnLibre::TArrayVar IntersecRangNum(const rt::Variant& pVrRango1Izq, const rt::Variant& pVrRango1Der,
                                       const rt::Variant& pVrRango2Izq, const rt::Variant& pVrRango2Der) const {
        return GnLibre::IntersecRangNum(pVrRango1Izq, pVrRango1Der, pVrRango2Izq, pVrRango2Der);
    }

    // ---- stopwatch and elapsed time (the five stopwatches belong to the process) ----
    rt::TDateTime Cronometro(uint8_t pByCronometro, QChar pChAccion) const {
        return GnLibre::Cronometro(pByCronometro, pChAccion);
    }
    void IniciarCronometro(uint8_t pByCronometro) const { GnLibre::IniciarCronometro(pByCronometro); }
    rt::TDateTime GetTiempoCronometro(uint8_t pByCronometro) const { return GnLibre::GetTiempoCronometro(pByCronometro); }
    rt::TDateTime SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDTiempo) const {
        return GnLibre::SumaATiempo(pSmCantidad, pChUnidad, pTDTiempo);
    }
    QString TimeEllapsed(rt::TDateTime pDtHorInic, rt::TDateTime pDtHorFina) const {
        return GnLibre::TimeEllapsed(pDtHorInic, pDtHorFina);
    }

    // ---- query helpers ----
    void ReConsultar(data::SClientDataSet& pQuery, const std::vector<rt::Variant>& pVaValores) const {
        GnLibre::ReConsultar(pQuery, pVaValores);
    }
    void ReConsultar(data::SQuery& pQuery, const std::vector<rt::Variant>& pVaValores) const {
        GnLibre::ReConsultar(pQuery, pVaValores);
    }
    void ReConsultar(data::SClientDataSet& pQuery, const std::vector<rt::Variant>& pVaValores, bool pBoForzar) const {
        GnLibre::ReConsultar(pQuery, pVaValores, pBoForzar);
    }
    void ReConsultar(data::SQuery& pQuery, const std::vector<rt::Variant>& pVaValores, bool pBoForzar) const {
        GnLibre::ReConsultar(pQuery, pVaValores, pBoForzar);
    }
    /// The political-division names of a code, through the module's four lookups.
    void LocalQuerys(data::SDCOMConnection* DComConnection, const rt::Variant& Pais, const rt::Variant& Dpto,
                     const rt::Variant& Mpio, const rt::Variant& Loca, QString& NomPais, QString& NomDpto, QString& NomMpio,
                     QString& NomLoca);
    data::TDataSet* BuscarDataset(data::TDataSet* pDataset) const { return GnLibre::BuscarDataset(pDataset); }
    GnLibre::TArrayPalabras SepararPalabras(const QString& pStFrase) const { return GnLibre::SepararPalabras(pStFrase); }
    QString SentenciaWhere(const data::SClientDataSet& pQry) const { return GnLibre::SentenciaWhere(pQry); }
    void VerOrden(data::SQuery& pQuery, const QString& pStFiltro) const { GnLibre::VerOrden(pQuery, pStFiltro); }

    // ---- session setup ----
    /// After-connect handler of DBGnLibre (bound when the module is created).
    void DBGnLibreAfterConnect(data::SDatabase* Sender) const { GnLibre::DBGnLibreAfterConnect(Sender); }
    int16_t VersionMSSQL() const { return GnLibre::VersionMSSQL(); }
    void DiviPol(data::SDCOMConnection* pDcomCnction, data::TDataSet* pDataSet, const std::vector<rt::Variant>& pVaCodigos,
                 const QStringList& pSlCampos) const {
        GnLibre::DiviPol(pDcomCnction, pDataSet, pVaCodigos, pSlCampos);
    }

private:
    GnLibre::TConsultasDivipol divipol() const;
    /// Deletes the database drivers' source prefixes and the "dbo." schema prefix, in a
    /// fixed order, ignoring letter case; trims nothing.
    QString DepurarMensaje(const QString& pStMensaje) const;
    /// Appends one row to the client error list, as its 8-bit field of 1024 holds it.
    void agregarError(const QString& texto);

    bool gBoCacheLogErrores = false;
};

/// The module of the loaded plug-in (created first at load, freed last at unload).
extern TDtmGnLibre* DtmGnLibre;
