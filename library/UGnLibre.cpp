/*
 * Builds the library's data module: its client data sets, its own connection, the queries of the
 * GN_DLOGE log and the error report, all wired together in the constructor. Nothing is opened
 * here; components only receive names, fields, SQL and parameters, and later operations use them.
 * The order matters, since queries store the connection pointer and report links store their data
 * set, so those must exist first. On destruction, log rows still waiting are sent before the
 * components go away.
 */
#include "UGnLibre.h"

#include "report/ErrorReportLayout.h"

TDtmGnLibre* DtmGnLibre = nullptr;

namespace {

using namespace data;

SClientDataSet* newClientDataSet(QObject* owner, const char* name) {
    auto* ds = new SClientDataSet(owner);
    ds->Name(QString::fromLatin1(name));
    return ds;
}

// The connection may be null, as for QryTemporal, which is created before DBGnLibre exists; such a
// query needs a connection assigned before it can run.
SQuery* newQuery(QObject* owner, const char* name, SDatabase* connection, const QStringList& sql = {}) {
    auto* q = new SQuery(owner);
    q->Name(QString::fromLatin1(name));
    q->Connection = connection;
    q->SQL = sql;
    return q;
}

// The field objects of GN_DLOGE, as the log's queries declare them.
void declareDlogeFields(TDataSet& ds) {
    ds.AddField(QStringLiteral("ACT_USUA"), ftString, 8);
    ds.AddField(QStringLiteral("ACT_HORA"), ftDateTime);
    ds.AddField(QStringLiteral("ACT_ESTA"), ftFixedChar, 1);
    // The fields flagged pfInKey together identify a row when updates are generated; the audit
    // columns, the date and the text carry no such flag.
    ds.AddField(QStringLiteral("COD_EMPR"), ftSmallint).ProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    ds.AddField(QStringLiteral("RMT_LOGP"), ftInteger).ProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    ds.AddField(QStringLiteral("COD_USUA"), ftFixedChar, 8).ProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    ds.AddField(QStringLiteral("COD_PROG"), ftFixedChar, 8).ProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    ds.AddField(QStringLiteral("FEC_PROC"), ftDateTime);
    // The number is generated on insert, so it is read-only and left out of pfInUpdate, yet it
    // still takes part in locating a row.
    ds.AddField(QStringLiteral("RMT_ERRO"), ftInteger)
        .ProviderFlags(pfInWhere | pfInKey)
        .ReadOnly(true)
        .AutoGenerateValue(arAutoInc);
    ds.AddField(QStringLiteral("RMT_THRD"), ftInteger).ProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    ds.AddField(QStringLiteral("TXT_ERRO"), ftMemo);
}

// Shared by the direct and the cached query. It ends at the table name so that a WHERE line can be
// appended, and its columns come in the order of declareDlogeFields; keep the two in step.
const QStringList kDlogeSelect{QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA,"),
                               QStringLiteral("COD_EMPR, RMT_LOGP, COD_USUA,"),
                               QStringLiteral("COD_PROG, FEC_PROC, RMT_ERRO,"), QStringLiteral("RMT_THRD, TXT_ERRO"),
                               QStringLiteral("FROM GN_DLOGE")};

} // namespace

// Members are initialised in the order the class declares them, so each link over a data set must
// stay declared after that data set. QryInsGnDloge is declared before DBGnLibre, hence it starts
// null and is created in the body, once the connection exists.
TDtmGnLibre::TDtmGnLibre(QObject* owner)
    : QObject(owner),
      QryPais(newClientDataSet(this, "QryPais")),
      QryDpto(newClientDataSet(this, "QryDpto")),
      QryMpio(newClientDataSet(this, "QryMpio")),
      QryLoca(newClientDataSet(this, "QryLoca")),
      CdsRptErrores(newClientDataSet(this, "CdsRptErrores")),
      frxDtsErrorres(rpt::kErrorListLink, CdsRptErrores),
      frxDtsGnEmpre(rpt::kCompanyLink),
      CdsRptErrorAux(newClientDataSet(this, "CdsRptErrorAux")),
      QryTemporal(newQuery(this, "QryTemporal", nullptr)),
      QryInsGnDloge(nullptr),
      DBGnLibre(new SDatabase(this)),
      QryUpdGnDloge(nullptr),
      QryGnProgr(nullptr),
      QryGnDloge(newClientDataSet(this, "QryGnDloge")),
      frxDtsGnDloge(rpt::kErrorLogLink, QryGnDloge),
      QryInsGnDlogeCache(nullptr),
      QryGnDlogeCount(nullptr),
      QryGnDlogeIns(nullptr) {
    setObjectName(QStringLiteral("DtmGnLibre"));

    GnLibre::declararConsultasDivipol(divipol());

    // The client error list and the list other tiers send.
    CdsRptErrores->AddField(QStringLiteral("TXT_ERRO"), ftString, 1024);
    // The incoming column is TEX_EROR, while the module's own list uses TXT_ERRO. They are two
    // different names, and both are looked up by text.
    CdsRptErrorAux->AddField(QStringLiteral("TEX_EROR"), ftMemo);

    // The module's own connection; server, database, user and password are deployment
    // settings and carry no value here.
    DBGnLibre->Name(QStringLiteral("DBGnLibre"));
    DBGnLibre->Params = {QStringLiteral("SERVER="), QStringLiteral("DATABASE="), QStringLiteral("USER_NAME="),
                         QStringLiteral("PASSWORD="), QStringLiteral("DriverID=MSSQL")};
    // Binds the after-connect handler before anything can connect. If DriverID is still MSSQL by
    // then, connecting runs SET NOCOUNT OFF and then SET DATEFORMAT dmy.
    GnLibre::declararDBGnLibre(*DBGnLibre);

    QryInsGnDloge = newQuery(this, "QryInsGnDloge", DBGnLibre, kDlogeSelect);
    declareDlogeFields(*QryInsGnDloge);
    QryUpdGnDloge = newQuery(this, "QryUpdGnDloge", DBGnLibre);
    // Both sides are folded to upper case, so a program stored as "ABC" is found by "abc".
    QryGnProgr = newQuery(this, "QryGnProgr", DBGnLibre,
                          {QStringLiteral("SELECT COD_PROG"), QStringLiteral("FROM GN_PROGR"),
                           QStringLiteral("WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)")});

    // This data set has no SQL of its own: rows come from the named provider, so parameters and
    // fields are declared by hand. It takes seven of the eleven log columns.
    QryGnDloge->ProviderName = QStringLiteral("DtsPGnDloge");
    QryGnDloge->Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
    QryGnDloge->Params().CreateParam(ftInteger, QStringLiteral("PIN_RMT_LOGP"), ptInput);
    QryGnDloge->Params().CreateParam(ftString, QStringLiteral("PST_COD_PROG"), ptInput);
    QryGnDloge->AddField(QStringLiteral("COD_EMPR"), ftSmallint);
    QryGnDloge->AddField(QStringLiteral("RMT_LOGP"), ftInteger);
    QryGnDloge->AddField(QStringLiteral("COD_USUA"), ftFixedChar, 8);
    QryGnDloge->AddField(QStringLiteral("COD_PROG"), ftFixedChar, 8);
    QryGnDloge->AddField(QStringLiteral("FEC_PROC"), ftDateTime);
    QryGnDloge->AddField(QStringLiteral("RMT_ERRO"), ftInteger);
    QryGnDloge->AddField(QStringLiteral("TXT_ERRO"), ftMemo);

    // A copy, so that the condition added next does not reach the shared statement.
    QStringList pending = kDlogeSelect;
    // The condition is never true, so opening the query brings the columns but no existing rows;
    // it then holds just the rows added to it.
    pending << QStringLiteral("WHERE 1 = 0");
    QryInsGnDlogeCache = newQuery(this, "QryInsGnDlogeCache", DBGnLibre, pending);
    // Posted rows stay in memory until they are applied, and the table name tells the update where
    // to write them.
    QryInsGnDlogeCache->CachedUpdates = true;
    QryInsGnDlogeCache->UpdateTableName = QStringLiteral("GN_DLOGE");
    declareDlogeFields(*QryInsGnDlogeCache);

    // Counts the rows of one log key, which tells whether a message needs a new row or an existing
    // one. RTRIM removes the padding of the fixed-width codes: a stored "ANA" followed by five
    // blanks matches "ana". Only the column is trimmed, not the parameter.
    QryGnDlogeCount = newQuery(this, "QryGnDlogeCount", DBGnLibre,
                               {QStringLiteral("SELECT COUNT(COD_EMPR) AS CONTEO"), QStringLiteral("FROM GN_DLOGE"),
                                QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"), QStringLiteral("  AND RMT_LOGP = :PIN_RMT_LOGP"),
                                QStringLiteral("  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)"),
                                QStringLiteral("  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)"),
                                QStringLiteral("  AND RMT_THRD = :PIN_RMT_THRD")});
    // The types are set before any value is assigned, and the numeric ones agree with the field
    // declarations of the same columns.
    QryGnDlogeCount->ParamByName(QStringLiteral("PSM_COD_EMPR"))->DataType(ftSmallint);
    QryGnDlogeCount->ParamByName(QStringLiteral("PIN_RMT_LOGP"))->DataType(ftInteger);
    QryGnDlogeCount->ParamByName(QStringLiteral("PST_COD_USUA"))->DataType(ftString);
    QryGnDlogeCount->ParamByName(QStringLiteral("PST_COD_PROG"))->DataType(ftString);
    QryGnDlogeCount->ParamByName(QStringLiteral("PIN_RMT_THRD"))->DataType(ftInteger);
    // Created without SQL; the insert statement depends on the driver and is set when a log
    // starts.
    QryGnDlogeIns = newQuery(this, "QryGnDlogeIns", DBGnLibre);

    // The error report: its layout, its three links and the module's answer to its variables.
    rpt::buildErrorReport(RptErrores);
    // Each link is registered under its own UserName, and the report receives the address of a
    // member, not a copy. The company link was built without a data set; its record arrives when a
    // report is requested.
    RptErrores.setData(frxDtsErrorres.UserName, &frxDtsErrorres);
    RptErrores.setData(frxDtsGnEmpre.UserName, &frxDtsGnEmpre);
    RptErrores.setData(frxDtsGnDloge.UserName, &frxDtsGnDloge);
    // The callback captures the module, which owns the report. A name RptErroresGetValue does not
    // answer returns the default-constructed variant.
    RptErrores.setValueRequest([this](const QString& name) {
        rt::Variant value;
        RptErroresGetValue(name, value);
        return value;
    });
}

// The body runs before the members and the QObject base are torn down, so the query holding the
// rows still exists. The call is noexcept, so no exception can leave the destructor.
TDtmGnLibre::~TDtmGnLibre() {
    // Cached rows still pending would be lost with the module: send them now, while the
    // connection they were written for is open.
    enviarPendientesAlCambiar();
}

// The braces fill the structure by position, so the order must follow its declaration. It carries
// plain pointers, and the module keeps the data sets.
GnLibre::TConsultasDivipol TDtmGnLibre::divipol() const { return {QryPais, QryDpto, QryMpio, QryLoca}; }

void TDtmGnLibre::LocalQuerys(data::SDCOMConnection* DComConnection, const rt::Variant& Pais, const rt::Variant& Dpto,
                              const rt::Variant& Mpio, const rt::Variant& Loca, QString& NomPais, QString& NomDpto,
                              QString& NomMpio, QString& NomLoca) {
    GnLibre::LocalQuerys(divipol(), DComConnection, Pais, Dpto, Mpio, Loca, NomPais, NomDpto, NomMpio, NomLoca);
}
