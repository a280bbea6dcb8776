// Process flags (GN_DLOGF and the flags text file) of the general library module, on its
// own connection DBGnLibre, which the record numbering (GenerarRMT.cpp) shares.
#include "UGnLibre.h"

#include "appserver/ConnectionAlias.h"
#include "proce/SessionGlobals.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kInsertarBandera = QStringLiteral(
    "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG,"
    "                      FEC_PROC, RMT_FLAG, TXT_FLAG )               VALUES(:PSTACT_USUA, :PDTACT_HORA,"
    "                      :PSTACT_ESTA, :PSMCOD_EMPR,                      :PINRMT_LOGP,"
    "                                    :PSTCOD_USUA, :PSTCOD_PROG,                      :PDTFEC_PROC, :PINRMT_FLAG,"
    "                      :PSTTXT_FLAG ) ");

} // namespace

void TDtmGnLibre::conectarDBGnLibre() {
    if (DBGnLibre->Connected()) return;
    // The declared SQL Server settings cannot serve here: unless a caller gave the
    // connection settings of its own, it reaches the database of the session's alias.
    const QString driver = DBGnLibre->DriverID();
    if (driver.isEmpty() || driver.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0) {
        const appserver::ConnectionAlias alias = appserver::resolveAlias(gStAliasCnx, rt::conexionesIniPath());
        appserver::applyAlias(*DBGnLibre, alias, gStParUsu, gStParPas);
    }
    DBGnLibre->Open();
}

void TDtmGnLibre::InicBanderas(const QString& pStArchivoBanderas, data::SDatabase* pDataBase, const QString& pStCodUsua,
                               rt::TDateTime pDtFecProc) {
    const QString carpeta = QFileInfo(pStArchivoBanderas).absolutePath();
    if (!QDir().mkpath(carpeta))
        throw rt::EInOutError(
            QStringLiteral("Error al iniciar Banderas: no se pudo crear la carpeta '%1' del archivo de banderas").arg(carpeta));
    // Said in the flags' own words before anything changes; the text file refuses such a
    // file as well when it appears in between.
    struct stat st{};
    if (stat(QFile::encodeName(pStArchivoBanderas).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw rt::EInOutError(
            QStringLiteral("Error al iniciar Banderas: el archivo de banderas '%1' no es un archivo regular").arg(pStArchivoBanderas));
    moverConsultas(pDataBase, false);
    gQrTemporalB = std::make_unique<data::SQuery>();
    gQrTemporalB->Name(QStringLiteral("gQrTemporalB"));
    gQrTemporalB->Connection = DBGnLibre;
    if (gStCodProg.isEmpty()) gStCodProg = nombreEjecutable();
    if (gStCodUsua.isEmpty()) gStCodUsua = pStCodUsua;
    gDtFecProc = pDtFecProc;
    gDataIB = rt::Variant::Array({rt::Variant(gSmCodigoEmpresa), rt::Variant(QStringLiteral("GN_DLOGF")),
                                  rt::Variant(QStringLiteral("RMT_FLAG"))});
    // The flags text file is opened here, for appending, so that lines of earlier runs
    // stay; CerrarBanderas closes it.
    if (gBoBanderasAbierto) gTxArcBand.CloseFile();
    gBoBanderasAbierto = false;
    gTxArcBand.AssignFile(pStArchivoBanderas);
    gTxArcBand.Append();
    gBoBanderasAbierto = true;
}

void TDtmGnLibre::GenerarBandera(const QString& pStMenBand) {
    gTxArcBand.WriteLn(pStMenBand);
    // Each line reaches the disk before its row, so a later failure loses no flag.
    gTxArcBand.Flush();
    if (!gQrTemporalB)
        throw rt::EDatabaseError(QStringLiteral("GenerarBandera: las banderas no han sido iniciadas (InicBanderas)"));
    data::SQuery& q = *gQrTemporalB;
    q.Close();
    q.SQL.clear();
    q.SQL = {kInsertarBandera};
    q.ParamByName(QStringLiteral("PSTACT_USUA"))->AsString(gStCodUsua);
    q.ParamByName(QStringLiteral("PDTACT_HORA"))->AsDateTime(rt::Now());
    q.ParamByName(QStringLiteral("PSTACT_ESTA"))->AsString(QStringLiteral("A"));
    q.ParamByName(QStringLiteral("PSMCOD_EMPR"))->AsSmallInt(gSmCodigoEmpresa);
    q.ParamByName(QStringLiteral("PINRMT_LOGP"))->AsInteger(gInRmtLogP);
    q.ParamByName(QStringLiteral("PSTCOD_USUA"))->AsString(gStCodUsua);
    q.ParamByName(QStringLiteral("PSTCOD_PROG"))->AsString(gStCodProg);
    q.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(gDtFecProc);
    q.ParamByName(QStringLiteral("PINRMT_FLAG"))->AsInteger(GenerarRMT(gDataIB));
    q.ParamByName(QStringLiteral("PSTTXT_FLAG"))->AsString(textoParaFila(pStMenBand));
    q.ExecSQL();
}

void TDtmGnLibre::CerrarBanderas(rt::TDateTime /*pDtHorInic*/, rt::TDateTime /*pDtHorFina*/) {
    const bool abierto = gBoBanderasAbierto;
    gBoBanderasAbierto = false;
    gQrTemporalB.reset();
    if (abierto) gTxArcBand.CloseFile();
}
