// The client error list and the error report of the general library module.
#include "UGnLibre.h"

#include "report/ReportOutput.h"
#include "runtime/NumberFormat.h"
#include "runtime/Variant.h"
#include "runtime/Text.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr int kLargoError = 1024;

// Source names the database drivers put in front of their messages, and the schema prefix;
// deleted in this order.
const char* const kPrefijosDriver[] = {"[Phys]",
                                       "[ODBC]",
                                       "[Microsoft]",
                                       "[SQL Server Native Client 10.0]",
                                       "[SQL Server Native Client 11.0]",
                                       "[SQL Server Native Client 12.0]",
                                       "[SQL Server]",
                                       "dbo.",
                                       "[Firedac]"};

QString textoCodigo(const rt::Variant& codigo) {
    if (codigo.IsNull()) return QString();
    if (GnLibre::EsNumero(codigo)) return rt::FormatFloat(QStringLiteral("0"), codigo.AsExtended());
    return codigo.AsString();
}

} // namespace

QString TDtmGnLibre::DepurarMensaje(const QString& pStMensaje) const {
    QString texto = pStMensaje;
    for (const char* prefijo : kPrefijosDriver) texto.replace(QLatin1String(prefijo), QString(), Qt::CaseInsensitive);
    return texto;
}

void TDtmGnLibre::agregarError(const QString& texto) {
    // The entry is the operator's to read, not a line of a file: PaginaCodigos does not
    // apply, and an accent the files' code page lacks stays. A cut keeps pairs whole.
    qsizetype largo = std::min(texto.size(), qsizetype(kLargoError));
    if (largo < texto.size() && texto[largo - 1].isHighSurrogate()) --largo;
    const QString guardado = texto.left(largo);
    CdsRptErrores->Append();
    try {
        CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO"))->AsString(guardado);
        CdsRptErrores->Post();
    } catch (...) {
        CdsRptErrores->Cancel();
        throw;
    }
}

void TDtmGnLibre::InicLog() {
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    if (!CdsRptErrores->Active()) CdsRptErrores->CreateDataSet();
    CdsRptErrores->EmptyDataSet();
}

QStringList TDtmGnLibre::ErroresRegistrados() const {
    QStringList r;
    if (!CdsRptErrores || !CdsRptErrores->Active()) return r;
    const int campo = CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO"))->Index();
    for (int i = 1; i <= CdsRptErrores->RecordCount(); ++i) r << rt::VarToStr(CdsRptErrores->valueAt(i, campo));
    return r;
}

void TDtmGnLibre::GrabarLogQ2Cli(const QString& pStMenErro) {
    const QString limpio = DepurarMensaje(pStMenErro);
    gBoIndErro = true;
    agregarError(rt::Trim(limpio));
}

void TDtmGnLibre::GrabarLogCli(const rt::Variant& pVaCodigo, const QString& pStMenErro) {
    gBoIndErro = true;
    const QString limpio = DepurarMensaje(pStMenErro);
    agregarError(QStringLiteral("<b>") + textoCodigo(pVaCodigo) + QStringLiteral(":</b>  ") + rt::Trim(limpio));
}

void TDtmGnLibre::CopiarErrores(const QString& pStErrores) {
    CdsRptErrorAux->setXMLData(pStErrores);
    data::TField* texto = CdsRptErrorAux->FieldByName(QStringLiteral("TEX_EROR"));
    for (CdsRptErrorAux->First(); !CdsRptErrorAux->Eof(); CdsRptErrorAux->Next()) agregarError(texto->AsString());
}

void TDtmGnLibre::GenerarRptError(int32_t pInSessionID, data::SClientDataSet* pQryGnEmpre, bool /*pBoCliente*/) {
    frxDtsGnEmpre.DataSet = pQryGnEmpre;
    // The log rows come through the same application-server connection as the company.
    QryGnDloge->RemoteServer = pQryGnEmpre ? pQryGnEmpre->RemoteServer : nullptr;
    QryGnDloge->Close();
    QryGnDloge->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(gSmCodigoEmpresa);
    QryGnDloge->ParamByName(QStringLiteral("PIN_RMT_LOGP"))->AsInteger(pInSessionID);
    QryGnDloge->Open();
    RptErrores.setTitle(gStTituloRpt);
    rpt::showReport(RptErrores);
}

void TDtmGnLibre::RptErroresGetValue(const QString& VarName, rt::Variant& Value) const {
    if (VarName == QLatin1String("gStCodUsua"))
        Value = gStCodUsua;
    else if (VarName == QLatin1String("gStNomProg"))
        Value = gStCodProg;
    else if (VarName == QLatin1String("gStTituloReporte"))
        Value = gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt;
    else if (VarName == QLatin1String("gStRptDefinicion")) {
        // The run's line goes first under the title, in the definition's growing cell.
        QStringList lineas;
        for (const QString* l : {&gStSubtituloRpt, &gStRptDefinicion})
            if (!l->isEmpty()) lineas << *l;
        Value = lineas.join(QLatin1Char('\n'));
    }
}
