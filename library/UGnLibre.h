#pragma once

#include "ArchivoTexto.h"
#include "Calendario.h"
#include "ConsultasGnLibre.h"
#include "Cronometro.h"
#include "EnlaceReporte.h"
#include "Numeros.h"
#include "SecuenciaArchivo.h"
#include "SesionGnLibre.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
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
    /// A line under the error report's title naming the run whose errors the list holds
    /// ("Fecha de proceso: 31/10/2020 - Generar Archivo Plano"); empty: none. The process
    /// form sets it as each run ends.
    QString gStSubtituloRpt;
    rt::TDateTime gDtFecProc = 0;
    int32_t gInRmtLogP = 0;
    int32_t gInRmtThrd = 0;
    rt::Variant gDataIB;

    // ---- client error list and error report ----
    /// Resets the client error list (creating it the first time) and the error indicator;
    /// nothing else of the module's state changes.
    void InicLog();
    /// The entries of the client error list, as recorded, in order (empty before any).
    QStringList ErroresRegistrados() const;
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
    /// untouched for names the module does not answer. gStRptDefinicion, the line under the
    /// title, prints gStSubtituloRpt and then gStRptDefinicion, each on a line when given.
    void RptErroresGetValue(const QString& VarName, rt::Variant& Value) const;

    // ---- database error log (GN_DLOGE) ----
    //
    // A log is started by InicLog or InicLogCache: both reset the client error list, move
    // every query of the module to `pDataBase`, look the program up in GN_PROGR (blank:
    // the executable's name) and build the append and insert statements for the
    // connection's driver. The error text file gTxArcErro is the caller's: it assigns and
    // opens it before GrabarTitulo and closes it afterwards.
    //
    // Direct mode: the first message of a log key (company, log number, user, program,
    // thread) inserts a row, later ones are appended to its text after CR LF. Cached
    // mode: each message is a pending row; every 50th sends them all, AplicarLogCache
    // sends them on request, and rows that fail to go stay pending. Pending rows still
    // held when the module is freed, or when a new log starts, are sent first while
    // their connection is open; what cannot be sent is reported on standard error.
    //
    // Errors: a blank program code: rt::EDatabaseError "Error al iniciar Log de Errores:
    // El código de programa no ha sido encontrado en el maestro de programas."; errors of
    // the program lookup unchanged; direct-mode write errors as the same kind of error
    // with "Error GrabarLog: " in front; cached mode: errors adding a pending row
    // unchanged; GrabarTitulo before the caller opened gTxArcErro: rt::EInOutError; the
    // removals: "Error al Borrar el Detalle del Log de Errores: ", "Error al Borrar el
    // Log de Errores: ", "Error al Borrar el Registro del Proceso: " + the server's text.
    void InicLog(const QString& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID, data::SDatabase* pDataBase,
                 const QString& pStCodUsua, rt::TDateTime pDtFecProc, const QString& pStSqlQbe, int32_t pInThreadID);
    void InicLogCache(const QString& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                      data::SDatabase* pDataBase, const QString& pStCodUsua, rt::TDateTime pDtFecProc,
                      const QString& pStSqlQbe, int32_t pInThreadID);
    /// "<b>" + code + ":</b>" + two blanks + the cleaned message (cut to 1024 when inserted).
    void GrabarLog(const rt::Variant& pVaCodigo, const QString& pStMenErro);
    /// The cleaned message alone, whole in every write.
    void GrabarLogQ2(const QString& pStMenErro);
    void AplicarLogCache();
    /// Rows of cached mode not yet written to GN_DLOGE.
    int PendientesLogCache() const;
    void GrabarTitulo(const QString& pStMenErro);
    void CerrarLog(rt::TDateTime pDtHorInic, rt::TDateTime& pDtHorFina);
    void LimpiarLogErrores(data::SDCOMConnection* pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                           const QString& pStCodUsua, const QString& pStCodProg);
    void LimpiarRegistroProc(data::SDCOMConnection* pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                             const QString& pStCodUsua, const QString& pStCodProg);

    // ---- process flags and record numbering ----
    //
    // DBGnLibre serves the flags and the numbering. Unless the caller gave it connection
    // settings of its own (a DriverID other than the declared "MSSQL"), it connects on
    // first use to the database of the session's alias (gStAliasCnx in Conexiones.ini),
    // with the session's user and password on PostgreSQL.
    //
    // InicBanderas creates the flags file's folder and opens the flags text file for
    // appending (CerrarBanderas closes it); GenerarBandera writes and flushes the line,
    // then inserts the GN_DLOGF row with the next RMT_FLAG.
    //
    // Errors: a folder that cannot be created: rt::EInOutError "Error al iniciar
    // Banderas: no se pudo crear la carpeta '...' del archivo de banderas"; a flags file
    // that is a pipe, device, socket or folder: rt::EInOutError "Error al iniciar
    // Banderas: el archivo de banderas '...' no es un archivo regular"; the file's
    // open and write errors (rt::EInOutError); GenerarBandera before InicBanderas:
    // "GenerarBandera: las banderas no han sido iniciadas (InicBanderas)"; database
    // errors unchanged.
    void InicBanderas(const QString& pStArchivoBanderas, data::SDatabase* pDataBase, const QString& pStCodUsua,
                      rt::TDateTime pDtFecProc);
    void GenerarBandera(const QString& pStMenBand);
    void CerrarBanderas(rt::TDateTime pDtHorInic, rt::TDateTime pDtHorFina);
    /// The next number of column pDataIn[2] of table pDataIn[1] for company pDataIn[0],
    /// through GN_CORMT: never below the table's highest value + 1, and never handed out
    /// twice, also to processes drawing at the same time (the read and the advance run in
    /// one write transaction; on PostgreSQL under a lock on company and table).
    /// A counter row read with a null RMT_MAXI is updated in place; a missing one is
    /// inserted (GN_CORMT needs no unique key).
    /// Errors: a table or column name that is not an identifier (parts joined by ".", as
    /// in "public.gn_dlogf", each a letter or "_" followed by letters, digits, "_", "$" or
    /// "#"; nothing else, not even a final line feed): rt::EDatabaseError "GenerarRMT: el
    /// nombre de tabla 'X' no es un identificador válido" (or "de columna"), before any
    /// database access; database errors unchanged, the counter left as it was.
    int32_t GenerarRMT(const rt::Variant& pDataIn);

    // ---- output file sequencing ----
    QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist) const {
        return GnLibre::GenerarSecuenciaArchivo(pStFileName, pBoUseExist);
    }
    void GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt, QString& pStArchivoError) const {
        GnLibre::GenerarSecuenciaArchivo(pStFileName, pStFileExt, pStArchivoError);
    }
    bool ArchivoenUso(const QString& pStFileName) const { return GnLibre::ArchivoenUso(pStFileName); }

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
    /// Appends one row to the client error list, cut to 1024 characters; the text keeps every
    /// character, whatever the files' code page.
    void agregarError(const QString& texto);
    static QString nombreEjecutable();
    void moverConsultas(data::SDatabase* pDataBase, bool incluirPendientes);
    void escribirLog(const QString& texto, const QString& textoInsercion, data::SQuery* conexionNocount);
    /// A message text as the log and flag rows keep it: every NUL becomes U+FFFD, since a
    /// PostgreSQL text cannot hold one and the rest of the message must not be lost; the
    /// same on every engine, so a row reads alike wherever it was written.
    static QString textoParaFila(const QString& texto);
    void restaurarNocount(data::SQuery* q);
    void enviarPendientesAlCambiar() noexcept;
    void conectarDBGnLibre();

    bool gBoCacheLogErrores = false;
};

/// The module of the loaded plug-in (created first at load, freed last at unload).
extern TDtmGnLibre* DtmGnLibre;
