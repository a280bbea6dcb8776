// Process flags (GN_DLOGF and the flags text file) and record numbering (GN_CORMT) of the
// general library module, on its own connection DBGnLibre.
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

const QString kLeerContador = QStringLiteral(
    " SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ");
const QString kInsertarContador =
    QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ");
const QString kAvanzarContador = QStringLiteral(
    " UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER "
    "(:P_NOM_TABL)) ");
// Serialises the draws of one company and table across sessions until the transaction ends,
// also for the very first number, when there is no counter row to lock yet.
const QString kBloqueoPg =
    QStringLiteral("SELECT pg_advisory_xact_lock(CAST(:P_COD_EMPR AS INTEGER), hashtext(UPPER(CAST(:P_NOM_TABL AS TEXT))))");

// One name or several joined by "." (a schema before the table); each part a letter or
// "_", then letters, digits, "_", "$" or "#". Looked at character by character: the end
// anchor of a pattern would let a final line feed through.
bool esIdentificador(const QString& nombre) {
    constexpr qsizetype kLargoParte = 128;
    auto letra = [](char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto siguiente = [&](char16_t c) { return letra(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; };
    qsizetype largo = 0;
    for (const QChar ch : nombre) {
        const char16_t c = ch.unicode();
        if (c == '.') {
            if (largo == 0) return false;
            largo = 0;
        } else if (largo == 0 ? !letra(c) : (!siguiente(c) || largo >= kLargoParte)) {
            return false;
        } else {
            ++largo;
        }
    }
    return largo > 0;
}

bool esPg(const data::SDatabase& db) { return db.DriverID().compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0; }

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

int32_t TDtmGnLibre::GenerarRMT(const rt::Variant& pDataIn) {
    const int16_t empresa = int16_t(pDataIn[0].AsInteger());
    const QString tabla = pDataIn[1].AsString();
    const QString columna = pDataIn[2].AsString();
    // The names become part of the statements' text: only identifiers pass.
    if (!esIdentificador(tabla))
        throw rt::EDatabaseError(QStringLiteral("GenerarRMT: el nombre de tabla '%1' no es un identificador válido").arg(tabla));
    if (!esIdentificador(columna))
        throw rt::EDatabaseError(
            QStringLiteral("GenerarRMT: el nombre de columna '%1' no es un identificador válido").arg(columna));

    conectarDBGnLibre();
    data::SDatabase& db = *DBGnLibre;
    const bool pg = esPg(db);
    // The read and the advance are one step: a write transaction of our own (unless the
    // caller holds one), and on PostgreSQL a lock on the company and table.
    const bool propia = !db.InTransaction();
    if (propia) {
        if (pg) db.StartTransaction();
        else db.ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
    }
    try {
        data::SQuery q;
        q.Name(QStringLiteral("QryGenerarRMT"));
        q.Connection = DBGnLibre;
        auto parametros = [&](bool conTabla) {
            q.ParamByName(QStringLiteral("P_COD_EMPR"))->AsInteger(empresa);
            if (conTabla) q.ParamByName(QStringLiteral("P_NOM_TABL"))->AsString(tabla);
        };
        if (pg) {
            q.SQL = {kBloqueoPg};
            parametros(true);
            q.Open();
            q.Close();
        }
        q.SQL = {kLeerContador};
        parametros(true);
        q.Open();
        const bool sinFila = q.Eof();
        const bool sinContador = sinFila || q.FieldByName(QStringLiteral("RMT_MAXI"))->IsNull();
        const int32_t contador = sinContador ? 0 : q.FieldByName(QStringLiteral("RMT_MAXI"))->AsInteger();
        q.Close();

        q.SQL = {QStringLiteral(" SELECT MAX (") + columna + QStringLiteral(") AS SECUENCIAL ") + QStringLiteral(" FROM ") +
                 tabla + QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) ")};
        parametros(false);
        q.Open();
        data::TField* secuencial = q.FieldByName(QStringLiteral("SECUENCIAL"));
        const int32_t maximo = secuencial->IsNull() ? 0 : secuencial->AsInteger();
        q.Close();

        const int32_t numero = sinContador || contador < maximo ? maximo + 1 : contador + 1;
        // A row read with a null counter is given the number in place: inserting beside it
        // would leave two rows for one table, or fail where the table has a key.
        q.SQL = {sinFila ? kInsertarContador : kAvanzarContador};
        parametros(true);
        q.ParamByName(QStringLiteral("P_RMT_MAXI"))->AsInteger(numero);
        q.ExecSQL();
        if (propia) db.Commit();
        return numero;
    } catch (...) {
        if (propia && db.Connected() && db.InTransaction()) {
            try {
                db.Rollback();
            } catch (const rt::Exception&) {
                // The statement's own error is the one the caller needs.
            }
        }
        throw;
    }
}
