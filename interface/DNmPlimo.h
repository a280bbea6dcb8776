#pragma once

#include "Comprobantes.h"
#include "ConstructorJson.h"
#include "EnvioJson.h"
#include "FormaInterfaz.h"
#include "HuellaMovimientos.h"
#include "NombresCuenta.h"
#include "PdfExport.h"

#include "controls/SuperObject.h"
#include "data/SClientDataSet.h"
#include "http/HttpClient.h"
#include "runtime/CodePage.h"
#include "runtime/DateTime.h"
#include "runtime/RunState.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace nmplimo {
class Exportacion;
/// The final message of a run, as the operator reads it.
inline const QString kMsgSinErrores = QStringLiteral("Proceso terminado satisfactoriamente");
inline const QString kMsgConErrores = QStringLiteral("Proceso terminado con errores");
} // namespace nmplimo

/// The interface data module: the data sets of the posting movements and the one face the
/// process form, the plug-in and the tests call. The work is done by the classes named for
/// it, which its methods forward to: the export run (nmplimo::Exportacion), the web post
/// and its record of posts (nmplimo::EnvioJson), the ledger run
/// (nmplimo::CorridaComprobantes), the account names (nmplimo::NombresCuenta) and the
/// fingerprint of the loaded movements (nmplimo::HuellaMovimientos).
///
/// The five client data sets are the module's children, created closed with their declared
/// fields, statements and parameters; they are served by the process form's remote
/// connection once the form binds itself (bindForm).
///
/// Error contract: the handlers raise only what the data layer raises (a failed account
/// lookup surfaces in the operation that made the data set compute a record: opening it,
/// moving to a record); GetMes never raises.
class TDtmNmPlimo : public QObject {
    Q_OBJECT
public:
    explicit TDtmNmPlimo(QObject* owner);
    ~TDtmNmPlimo() override;

    /// Binds the module to the process form: the five data sets take the form's remote
    /// connection (DCOMCnction) as their server, and the count handlers write the form's
    /// captions. The form calls it while it is created; nullptr unbinds.
    void bindForm(nmplimo::IFormaInterfaz* form);
    nmplimo::IFormaInterfaz* form() const { return mForm; }

    /// Month name of 1..12 ("ENERO" ... "DICIEMBRE"); empty for any other number.
    QString GetMes(uint16_t pSmMes) const;

    // ---- export run (Exportacion), web post (EnvioJson), JSON builder (ConstructorJson) ----
    /// One interface run of process type pSmAccion (0 flat file, 1 JSON file, 2 post a
    /// JSON file) to the destination pSmRuta, for the movements of gDtFechaProceso, in
    /// the session's company, under the host's dry-run switch: Exportar of that request.
    /// Its result is ultimoResultado().
    void GenerarJson(int16_t pSmAccion, const QString& pSmRuta);
    /// The export run of `solicitud` (its type, destination, date, company and dry run):
    /// sets the unit variables from it at the start (gDtFechaProceso; gStRutaDestino for a
    /// type that writes files), runs, ends with the final message and returns what it did.
    rt::RunResult Exportar(const rt::RunRequest& solicitud);
    /// The ledger run of `solicitud` over CdsNmNcmov, which the caller opened on its date:
    /// sets gDtFechaProceso, gStRutaDestino and gStCuentaPuente from it, then as procesar().
    rt::RunResult GenerarComprobantes(const rt::RunRequest& solicitud);
    /// What the last run started through GenerarJson or procesar did.
    const rt::RunResult& ultimoResultado() const { return mUltimoResultado; }
    /// A request from the unit variables, the session's company and the dry-run switch.
    rt::RunRequest SolicitudDeVariables(int16_t tipo, const QString& ruta) const;
    /// Posts a JSON document to the company's accounting web service.
    void EnviarJson(const QString& pJson);
    /// The code page of the post's body: UTF-8 under Cabeceras=estandar, else the regional one.
    static const rt::CodePage& CodigoCuerpoJson();
    /// Posts the body of the JSON file `pStArchivo` (already in CodigoCuerpoJson(), as
    /// sent) as EnviarDocumentoJson does, kept in the record
    /// of posts (BitacoraEnvios): a document this address already accepted is posted
    /// again only when the operator confirms, with a fresh Idempotency-Key; a record that
    /// cannot be written fails the post before anything is sent; a dry run (the request's)
    /// posts and records nothing and says in the result's notes what it would post. Raises what EnviarJson raises, and
    /// rt::Exception for a refused repeat or a record that cannot be written.
    void EnviarJsonRegistrado(const QByteArray& pCuerpo, const QString& pStArchivo, const rt::RunRequest& solicitud,
                              rt::RunResult& resultado);
    /// The service address of the current company: WES_URLU + "/employees". Raises the
    /// missing-settings error when the company has no type "C" row.
    QString DireccionServicio();
    /// Posts `body` with the given Idempotency-Key; returns the accepted reply. Raises
    /// rt::EHttpError "Error on request:\r\n" + the HTTP client's message, with the reply's
    /// status code (0 when no reply came); for a reply with an error status the message is
    /// its status line, the Location of a redirect (not followed) and the first 500
    /// characters of its body, made printable.
    http::HttpResponse EnviarCuerpo(const QString& url, const QByteArray& body, const QByteArray& clave);
    /// As EnviarJson, for a document already in CodigoCuerpoJson() (the body as sent).
    void EnviarDocumentoJson(const QByteArray& pCuerpo);
    /// The JSON object builder (acts only while gBoGenJson is on).
    void AddValorJson(controls::ISuperObject& pJson, controls::ISuperObject& pJsonSub, const QString& pStCampo,
                      const QString& pStValor, const QString& pStAccion);
    /// Nothing in the system turns the builder on; tests do, to check what it builds.
    void setGBoGenJson(bool on) { mConstructorJson.activar(on); }

    // ---- ledger posting file (CorridaComprobantes) ----
    /// Writes the movements of CdsNmNcmov (opened by the caller on gDtFechaProceso) as the
    /// ledger posting files gStRutaDestino + "/NN-Comprobantes": 992 movements a file, a
    /// bridge line on gStCuentaPuente per file when there are several, the grand totals at
    /// the end. Failures go to the client error list and are counted; the run ends with one
    /// message box, the errors button enabled exactly when there were failures, and
    /// CdsNmNcmov closed. A run of more than 992 movements with an empty bridge account is
    /// refused before any file ("Por favor asigne la cuenta contable puente"), and so is a
    /// bridge account holding a tab, line break or control character (whatever the count).
    /// The file and grand totals are the exact sums of the amounts as the lines write them
    /// (CorridaComprobantes.cpp); the bridge amount is their exact difference.
    void procesar();
    /// The bridge line: 25 values each followed by a tab, for the file sums pExValDebi and
    /// pExValCredi, item number pInContador and indicator pStNatTran, with OBS_ERVA of the
    /// current record of CdsNmNcmov. Raises what reading that field raises, and
    /// rt::EConvertError when OBS_ERVA, pStNatTran or gStCuentaPuente holds a tab, line
    /// break or control character (FormatoComprobantes::lineaPuente).
    QString GetlineCtaPte(rt::Extended pExValDebi, rt::Extended pExValCredi, int32_t pInContador,
                          const QString& pStNatTran) const;
    /// What the last ledger run wrote, failed and totalled.
    const nmplimo::CuentasComprobantes& cuentasComprobantes() const { return mComprobantes; }

    // ---- components, in declaration order ----
    /// Posting detail joined with account names (only its record count is shown).
    data::SClientDataSet* CdsNmPlimo2;
    /// Posting movements of one process date (read by the ledger posting file): the
    /// columns the ledger writes, and the account name.
    data::SClientDataSet* CdsNmNcmov;
    /// Account-name lookup of the calculated field DtfNomCuen.
    data::SClientDataSet* CdsNmNcmco;
    /// Web-service settings of a company and service type.
    data::SClientDataSet* CdsGnWebse;
    /// Posts the JSON document; its defaults are the component's declared settings.
    http::HttpClient HTTP;
    /// PDF export of the report engine; present so report previews offer PDF export.
    nmplimo::TfrxPDFExport frxPDFExport;
    /// Posting detail with the employee's internal code: what the export driver walks.
    data::SClientDataSet* CdsNmDncmo;
    /// The export run's own cursor over the rows CdsNmDncmo loaded in the window (open
    /// only while a run walks them): the grids move CdsNmDncmo, never the run.
    data::SClientDataSet* CdsCorrida;

    // ---- handlers, bound to the data sets by name ----
    void CdsNmPlimo2AfterOpen(data::TDataSet* DataSet);
    void CdsNmPlimo2AfterClose(data::TDataSet* DataSet);
    void CdsNmNcmovAfterOpen(data::TDataSet* DataSet);
    void CdsNmNcmovAfterClose(data::TDataSet* DataSet);
    void CdsNmDncmoAfterOpen(data::TDataSet* DataSet);
    /// Fills DtfNomCuen of the current record of whichever data set asks (CdsNmNcmov or
    /// CdsNmDncmo) from the chart of accounts, cut to that field's width. Names found are
    /// kept (by company, chart and account code as read) until the run ends or either
    /// movement data set is opened or closed, so a walk asks the chart once per account;
    /// a lookup that fails is not kept.
    void CdsNmNcmovCalcFields(data::TDataSet* DataSet);
    /// The account name the handler would compute for record `pInRegistro` (1-based) of
    /// `DataSet`, read in place and served by the same names, without moving the data set:
    /// what a grid shows for the rows that are not current. Raises what the lookup raises.
    QString NombreCuentaDe(data::TDataSet& DataSet, int pInRegistro);

    /// Whether the movements CdsNmDncmo loaded in the window (its company and date) are no
    /// longer those of the database: the count, the exact sum of VAL_TRAN and the latest
    /// ACT_HORA of the date's movements of the company, one aggregate taken in the read of
    /// the load, taken again now in a fresh read (which the run then goes on in) and
    /// compared as the engine writes them. False when nothing was loaded in the window (a
    /// batch run reads and walks in one read and takes no fingerprint).
    bool MovimientosCambiaron();
    /// The company and date of the movements CdsNmDncmo holds, when it holds any.
    using ConsultaCargada = nmplimo::ConsultaCargada;
    std::optional<ConsultaCargada> consultaCargada() const { return mHuella.consulta(); }

    /// Ends what the movement data sets keep for one run: the account names found and the
    /// server's consistent read. The export run calls it at its end; closing or opening
    /// a movement data set does the same.
    void TerminarLectura() noexcept;

private:
    // The export run walks the module's movements in the module's read, with its names.
    friend class nmplimo::Exportacion;

    /// Starts the server's consistent read for the query and the walk that follows it.
    void IniciarLectura();
    data::IAppServer* servidor() const;

    /// The fingerprint's aggregate, on the statement provider.
    data::SClientDataSet* CdsHuella;

    nmplimo::IFormaInterfaz* mForm = nullptr;
    nmplimo::NombresCuenta mNombres;
    nmplimo::HuellaMovimientos mHuella;
    nmplimo::EnvioJson mEnvio;
    /// The JSON object builder; nothing in the system switches it on.
    nmplimo::ConstructorJson mConstructorJson;
    nmplimo::CuentasComprobantes mComprobantes;
    rt::RunResult mUltimoResultado;
};

/// Unit variables shared with the process form.
extern rt::TDateTime gDtFechaProceso;
extern QString gStRutaDestino;
extern QString gStCuentaPuente;

/// The module of the loaded plug-in (created second at load, freed second at unload).
extern TDtmNmPlimo* DtmNmPlimo;
