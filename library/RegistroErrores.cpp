// The database error log of the general library module: direct and cached writes to
// GN_DLOGE, and the removal of a log or a process record through the application server.
#include "UGnLibre.h"

#include "data/SDCOMConnection.h"
#include "runtime/Exceptions.h"
#include "runtime/NumberFormat.h"
#include "runtime/Text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

// Longest entry, in characters, that GrabarLog hands over for a new row; the limit covers the bold
// code in front as well as the message.
constexpr int kLargoInsercion = 1024;
// Number of pending rows at which escribirLog sends the cache by itself.
constexpr int kLoteCache = 50;

// A query without a connection matches no driver, so callers fall into their general branch
// instead of failing.
bool esDriver(const data::SQuery* q, const char* driver, Qt::CaseSensitivity cs) {
    return q->Connection && q->Connection->DriverID().compare(QLatin1String(driver), cs) == 0;
}

QString textoCodigo(const rt::Variant& codigo) {
    if (codigo.IsNull()) return QString();
    // A code that reads as a number is written without decimals, so the text "0012" becomes "12"
    // and 12.6 becomes "13". Other text passes through as it is.
    if (GnLibre::EsNumero(codigo)) return rt::FormatFloat(QStringLiteral("0"), codigo.AsExtended());
    return codigo.AsString();
}

// User and program are compared without regard to case or trailing blanks, on both sides. The
// placeholders stand in the order company, log, user, program, which is the order
// LimpiarLogErrores builds its values in.
const QString kBorrarDetalle = QStringLiteral(
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ");
const QString kBorrarCabecera = QStringLiteral(
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ");
// Ignores case as the log deletions do, but has no RTRIM, so blanks in the values are left to the
// database's own comparison.
const QString kBorrarRegistro = QStringLiteral(
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND        "
    "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ");

// "EjecutarSQL" of the connection's server; true when the statement ran.
bool ejecutarSQL(data::SDCOMConnection* conexion, const QString& sql, std::vector<rt::Variant> valores,
                 QString& mensaje) {
    // The statement takes element 0 and its values follow in placeholder order. The list is a
    // copy, so LimpiarLogErrores can pass the same one twice.
    valores.insert(valores.begin(), rt::Variant(sql));
    // The third argument is the slot the message is read back from after the call, so its position
    // matters.
    std::vector<rt::Variant> args{rt::Variant::Array(std::move(valores)), rt::Variant(), rt::Variant(QString())};
    const rt::Variant resultado = conexion->AppServer()->Call(QStringLiteral("EjecutarSQL"), args);
    mensaje = rt::VarToStr(args[2]);
    bool fallo = false;
    try {
        // Only a result equal to 1 counts as failure. Null, empty and a result that cannot be
        // compared with a number all count as success.
        fallo = !resultado.IsNull() && !resultado.IsEmpty() && rt::Variant::Compare(resultado, rt::Variant(int32_t(1))) == 0;
    } catch (const rt::EVariantError&) {
        fallo = false;
    }
    return !fallo;
}

// Raises `e` again, of the same kind, with `mensaje` in place of its message.
[[noreturn]] void relanzar(const rt::Exception& e, const QString& mensaje) {
    // A plain rethrow would keep the old message, so the kind is tested and a new object is built.
    // Kinds not listed here come out as the base rt::Exception, and a handler for the specific
    // kind would no longer catch them. EInOutError also carries its error code over.
    if (dynamic_cast<const rt::EDatabaseError*>(&e)) throw rt::EDatabaseError(mensaje);
    if (const auto* io = dynamic_cast<const rt::EInOutError*>(&e)) throw rt::EInOutError(mensaje, io->ErrorCode());
    if (dynamic_cast<const rt::EConvertError*>(&e)) throw rt::EConvertError(mensaje);
    if (dynamic_cast<const rt::EVariantError*>(&e)) throw rt::EVariantError(mensaje);
    throw rt::Exception(mensaje);
}

} // namespace

QString TDtmGnLibre::nombreEjecutable() {
    QString nombre = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    nombre.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
    return nombre;
}

// Only direct children of the module are moved. Passing false leaves the cached insert query where
// it is, together with any rows waiting in it.
void TDtmGnLibre::moverConsultas(data::SDatabase* pDataBase, bool incluirPendientes) {
    for (data::SQuery* q : findChildren<data::SQuery*>(QString(), Qt::FindDirectChildrenOnly))
        if (incluirPendientes || q != QryInsGnDlogeCache) q->Connection = pDataBase;
}

// Opens a log for one company, process number, user, program and thread, and keeps that key in the
// module's fields for every later write. The order matters: pending rows leave first, then the
// queries move, and only then are the statements built, because their SQL depends on the driver of
// the new connection.
void TDtmGnLibre::InicLog(const QString& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                          data::SDatabase* pDataBase, const QString& pStCodUsua, rt::TDateTime pDtFecProc,
                          const QString& /*pStSqlQbe*/, int32_t pInThreadID) {
    gBoCacheLogErrores = false;
    // A user already set on the module wins over the argument.
    if (rt::Trim(gStCodUsua).isEmpty()) gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    // The overload without arguments empties the client's error list and the run's errors, so both
    // logs start together.
    InicLog();
    // Rows still pending belong to the log being replaced: they go out on their old
    // connection before the queries move.
    enviarPendientesAlCambiar();
    moverConsultas(pDataBase, true);
    // A blank program name falls back to the name of the executable; the error is raised only if
    // that is blank too.
    if (rt::Trim(gStCodProg).isEmpty()) gStCodProg = nombreEjecutable();
    if (rt::Trim(gStCodProg).isEmpty())
        throw rt::EDatabaseError(QStringLiteral(
            "Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de programas."));

    QryGnProgr->Close();
    QryGnProgr->ParamByName(QStringLiteral("PSTCODPROG"))->AsString(gStCodProg);
    try {
        QryGnProgr->Open();
        // From here on the program code is the trimmed one stored in the table, not the one passed
        // in, or an empty text when no row is found.
        gStCodProg = QryGnProgr->Eof() ? QString() : rt::Trim(QryGnProgr->FieldByName(QStringLiteral("COD_PROG"))->AsString());
    } catch (...) {
        QryGnProgr->Close();
        throw;
    }
    QryGnProgr->Close();

    gDtFecProc = pDtFecProc;
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;

    QryUpdGnDloge->Close();
    // Adds to the text already stored, after a line break. On SQL Server the cast to NVARCHAR(MAX)
    // keeps the joined text from being cut at the 8000-byte limit of the ordinary string types.
    // Other drivers get the || and CHR form.
    QryUpdGnDloge->SQL = {
        QStringLiteral(" UPDATE GN_DLOGE SET "),
        esDriver(QryUpdGnDloge, "MSSQL", Qt::CaseSensitive)
            ? QStringLiteral(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ")
            : QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "),
        QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR "),
        QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP "),
        QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) "),
        QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) "),
        QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD "),
    };
    // RMT_ERRO is named in the insert only for Oracle. The column and its placeholder are added by
    // two separate tests of this flag, which must stay in step or the column and value lists
    // differ in length.
    const bool oracle = esDriver(QryGnDlogeIns, "ORA", Qt::CaseSensitive);
    QStringList ins{QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "),
                    QStringLiteral("                       COD_EMPR, RMT_LOGP, COD_USUA, "),
                    QStringLiteral("                       COD_PROG, FEC_PROC, "),
                    QStringLiteral("                       RMT_THRD, TXT_ERRO  ")};
    if (oracle) ins << QStringLiteral(", RMT_ERRO ");
    ins << QStringLiteral(") ") << QStringLiteral(" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ")
        << QStringLiteral("         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ")
        << QStringLiteral("         :PST_COD_PROG, :PDT_FEC_PROC, ") << QStringLiteral("         :PIN_RMT_THRD, :PST_TXT_ERRO  ");
    if (oracle) ins << QStringLiteral(", :PIN_RMT_ERRO ");
    ins << QStringLiteral(") ");
    QryGnDlogeIns->Close();
    QryGnDlogeIns->SQL = ins;
}

void TDtmGnLibre::InicLogCache(const QString& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                               data::SDatabase* pDataBase, const QString& pStCodUsua, rt::TDateTime pDtFecProc,
                               const QString& pStSqlQbe, int32_t pInThreadID) {
    // InicLog switches caching off and sends earlier pending rows, so it has to run first. If it
    // throws, the module stays in direct mode.
    InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe, pInThreadID);
    data::TField* rmt = QryInsGnDlogeCache->FieldByName(QStringLiteral("RMT_ERRO"));
    // On Oracle the program supplies RMT_ERRO itself, so the field stops being generated, becomes
    // writable and is included in the updates. The query is closed for this change; escribirLog
    // opens it again with the first entry.
    if (esDriver(QryInsGnDlogeCache, "ORA", Qt::CaseSensitive)) {
        QryInsGnDlogeCache->Close();
        rmt->AutoGenerateValue(data::arNone).ReadOnly(false).ProviderFlags(data::pfInUpdate | data::pfInWhere | data::pfInKey);
    }
    gBoCacheLogErrores = true;
}

// Each null character is exchanged for one replacement character, so the length does not change
// and a text already cut to the insert limit still fits it.
QString TDtmGnLibre::textoParaFila(const QString& texto) {
    if (!texto.contains(QChar(u'\0'))) return texto;
    QString fila = texto;
    fila.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return fila;
}

// Common end of GrabarLog and GrabarLogQ2. Direct mode keeps one growing text per key: the first
// entry inserts a row and later ones are appended to it. Cached mode adds a row per entry and
// sends them in batches. The full text serves the append, the second text the insert, and the last
// argument names the query whose connection gets NOCOUNT switched back on.
void TDtmGnLibre::escribirLog(const QString& textoOriginal, const QString& insercionOriginal, data::SQuery* conexionNocount) {
    const QString texto = textoParaFila(textoOriginal);
    const QString textoInsercion = textoParaFila(insercionOriginal);
    if (!gBoCacheLogErrores) {
        try {
            // With NOCOUNT on, SQL Server does not report how many rows a statement touched. It is
            // turned off for these statements, and every way out of this method calls
            // restaurarNocount.
            if (esDriver(QryUpdGnDloge, "MSSQL", Qt::CaseInsensitive)) QryUpdGnDloge->Connection->ExecSQL(QStringLiteral("SET NOCOUNT OFF"));
            // The update applies UPPER and RTRIM to the columns but only UPPER to the user and
            // program values, so these are trimmed here.
            auto clave = [this](data::SQuery* q) {
                q->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(gSmCodigoEmpresa);
                q->ParamByName(QStringLiteral("PIN_RMT_LOGP"))->AsInteger(gInRmtLogP);
                q->ParamByName(QStringLiteral("PST_COD_USUA"))->AsString(rt::Trim(gStCodUsua).toUpper());
                q->ParamByName(QStringLiteral("PST_COD_PROG"))->AsString(rt::Trim(gStCodProg).toUpper());
                q->ParamByName(QStringLiteral("PIN_RMT_THRD"))->AsInteger(gInRmtThrd);
            };
            QryGnDlogeCount->Close();
            clave(QryGnDlogeCount);
            QryGnDlogeCount->Open();
            const int conteo = QryGnDlogeCount->FieldByName(QStringLiteral("CONTEO"))->AsInteger();
            QryGnDlogeCount->Close();
            // An existing row for this key takes the text at its end. A second thread has another
            // RMT_THRD and therefore gets a row of its own.
            if (conteo >= 1) {
                clave(QryUpdGnDloge);
                QryUpdGnDloge->ParamByName(QStringLiteral("PST_TXT_ERRO"))->AsString(texto);
                QryUpdGnDloge->ExecSQL();
            } else {
                data::SQuery* q = QryGnDlogeIns;
                q->ParamByName(QStringLiteral("PST_ACT_USUA"))->AsString(gStCodUsua);
                q->ParamByName(QStringLiteral("PDT_ACT_HORA"))->AsDateTime(rt::Now());
                q->ParamByName(QStringLiteral("PST_ACT_ESTA"))->AsString(QStringLiteral("A"));
                q->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(gSmCodigoEmpresa);
                q->ParamByName(QStringLiteral("PIN_RMT_LOGP"))->AsInteger(gInRmtLogP);
                q->ParamByName(QStringLiteral("PST_COD_USUA"))->AsString(gStCodUsua);
                q->ParamByName(QStringLiteral("PST_COD_PROG"))->AsString(gStCodProg);
                q->ParamByName(QStringLiteral("PDT_FEC_PROC"))->AsDateTime(gDtFecProc);
                // The parameter exists only when InicLog built the Oracle form of the insert, so
                // it is looked up and may be absent.
                if (data::TParam* rmt = q->Params().FindParam(QStringLiteral("PIN_RMT_ERRO"))) rmt->AsInteger(0);
                q->ParamByName(QStringLiteral("PIN_RMT_THRD"))->AsInteger(gInRmtThrd);
                q->ParamByName(QStringLiteral("PST_TXT_ERRO"))->AsString(textoInsercion);
                q->ExecSQL();
            }
        } catch (const rt::Exception& e) {
            // The count query may still be open if its reading failed. It is closed and NOCOUNT
            // restored before the error leaves with its prefix, since relanzar does not return.
            QryGnDlogeCount->Close();
            restaurarNocount(conexionNocount);
            relanzar(e, QStringLiteral("Error GrabarLog: ") + e.Message());
        }
    } else {
        try {
            // Opened on the first cached entry, as InicLogCache can leave the query closed.
            if (!QryInsGnDlogeCache->Active()) QryInsGnDlogeCache->Open();
            data::SQuery* q = QryInsGnDlogeCache;
            q->Append();
            try {
                q->FieldByName(QStringLiteral("ACT_USUA"))->AsString(gStCodUsua);
                q->FieldByName(QStringLiteral("ACT_HORA"))->AsDateTime(rt::Now());
                q->FieldByName(QStringLiteral("ACT_ESTA"))->AsString(QStringLiteral("A"));
                q->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(gSmCodigoEmpresa);
                q->FieldByName(QStringLiteral("RMT_LOGP"))->AsInteger(gInRmtLogP);
                q->FieldByName(QStringLiteral("COD_USUA"))->AsString(gStCodUsua);
                q->FieldByName(QStringLiteral("COD_PROG"))->AsString(gStCodProg);
                q->FieldByName(QStringLiteral("FEC_PROC"))->AsDateTime(gDtFecProc);
                if (esDriver(q, "ORA", Qt::CaseSensitive)) q->FieldByName(QStringLiteral("RMT_ERRO"))->AsInteger(0);
                q->FieldByName(QStringLiteral("RMT_THRD"))->AsInteger(gInRmtThrd);
                q->FieldByName(QStringLiteral("TXT_ERRO"))->AsString(textoInsercion);
                q->Post();
            } catch (...) {
                // Drops the half-filled row, so that the next entry does not start on a data set
                // still in insert state.
                q->Cancel();
                throw;
            }
            // The 50th pending row triggers the send. Rows that could not be written stay counted,
            // so after a failure each further entry tries again.
            if (q->ChangeCount() >= kLoteCache) AplicarLogCache();
        } catch (...) {
            // Unlike direct mode, errors here keep their own message and kind.
            restaurarNocount(conexionNocount);
            throw;
        }
    }
    restaurarNocount(conexionNocount);
}

void TDtmGnLibre::restaurarNocount(data::SQuery* q) {
    // Does nothing for other drivers or for a query that has no connection.
    if (esDriver(q, "MSSQL", Qt::CaseInsensitive)) q->Connection->ExecSQL(QStringLiteral("SET NOCOUNT ON"));
}

void TDtmGnLibre::GrabarLog(const rt::Variant& pVaCodigo, const QString& pStMenErro) {
    const QString limpio = DepurarMensaje(pStMenErro);
    // Set before the write, so the run counts as having errors even when the entry itself cannot
    // be stored.
    gBoIndErro = true;
    const QString entrada = QStringLiteral("<b>") + textoCodigo(pVaCodigo) + QStringLiteral(":</b>  ") + limpio;
    // Only the insert form is cut. A 1500-character entry is stored as 1024 characters when it
    // opens a row or goes to the cache, but is appended whole to an existing row.
    escribirLog(entrada, entrada.left(kLargoInsercion), QryInsGnDloge);
}

void TDtmGnLibre::GrabarLogQ2(const QString& pStMenErro) {
    gBoIndErro = true;
    const QString limpio = DepurarMensaje(pStMenErro);
    // There is no code in front and no cut: insert and append receive the same text.
    escribirLog(limpio, limpio, QryUpdGnDloge);
}

void TDtmGnLibre::AplicarLogCache() {
    if (!QryInsGnDlogeCache->UpdatesPending()) return;
    // A statement that cannot even be prepared (a lost session, a missing table) fails
    // every row alike: they stay pending, as rows that fail one by one do.
    int fallidas = 0;
    try {
        // The -1 sets no limit on errors, so one bad row does not stop the rows after it. The
        // result is the number of rows that failed.
        fallidas = QryInsGnDlogeCache->ApplyUpdates(-1);
    } catch (const rt::EDatabaseError&) {
        return;
    }
    // Pending changes are marked as done only when no row failed; otherwise they are kept for a
    // later call. Errors other than rt::EDatabaseError are not caught here and reach the caller.
    if (fallidas == 0) QryInsGnDlogeCache->CommitUpdates();
}

int TDtmGnLibre::PendientesLogCache() const { return QryInsGnDlogeCache->ChangeCount(); }

// Last attempt before the queries change connection. It must not stop the new log from starting,
// so problems are written to standard error instead of being raised.
void TDtmGnLibre::enviarPendientesAlCambiar() noexcept {
    if (!QryInsGnDlogeCache->UpdatesPending()) return;
    const int antes = QryInsGnDlogeCache->ChangeCount();
    try {
        // A closed connection is not opened for this; the rows then stay pending and are counted
        // in the message below.
        if (QryInsGnDlogeCache->Connection && QryInsGnDlogeCache->Connection->Connected()) AplicarLogCache();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "DtmGnLibre: %s\n", e.what());
    }
    // Counted again because AplicarLogCache returns quietly when the database refuses the rows;
    // comparing counts is the only sign of it here.
    const int quedan = QryInsGnDlogeCache->ChangeCount();
    if (quedan > 0)
        std::fprintf(stderr, "DtmGnLibre: %d of %d pending error-log rows could not be written to GN_DLOGE\n", quedan,
                     antes);
}

// Goes to the text file gTxArcErro and not to GN_DLOGE, so neither the cache mode nor the error
// flag plays a part.
void TDtmGnLibre::GrabarTitulo(const QString& pStMenErro) { gTxArcErro.WriteLn(pStMenErro + QLatin1Char(' ')); }

// Only hands back the current time. Cached rows are not sent here; that takes a call to
// AplicarLogCache.
void TDtmGnLibre::CerrarLog(rt::TDateTime /*pDtHorInic*/, rt::TDateTime& pDtHorFina) { pDtHorFina = rt::Now(); }

void TDtmGnLibre::LimpiarLogErrores(data::SDCOMConnection* pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                    const QString& pStCodUsua, const QString& pStCodProg) {
    const std::vector<rt::Variant> valores{rt::Variant(pSmCodEmpr), rt::Variant(pInSessionID),
                                           rt::Variant(rt::Trim(pStCodUsua).toUpper()),
                                           rt::Variant(rt::Trim(pStCodProg).toUpper())};
    QString mensaje;
    // The detail goes before the header, and a failure stops the method, so a header is not
    // deleted while its detail could not be. The two deletions are separate calls to the server:
    // if the second fails, this method does not bring the detail back.
    if (!ejecutarSQL(pDcomCnction, kBorrarDetalle, valores, mensaje))
        throw rt::EDatabaseError(QStringLiteral("Error al Borrar el Detalle del Log de Errores: ") + mensaje);
    if (!ejecutarSQL(pDcomCnction, kBorrarCabecera, valores, mensaje))
        throw rt::EDatabaseError(QStringLiteral("Error al Borrar el Log de Errores: ") + mensaje);
}

void TDtmGnLibre::LimpiarRegistroProc(data::SDCOMConnection* pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                      const QString& pStCodUsua, const QString& pStCodProg) {
    QString mensaje;
    // User and program are sent exactly as received, while LimpiarLogErrores trims and uppercases
    // them first; the statement itself takes care of case.
    if (!ejecutarSQL(pDcomCnction, kBorrarRegistro,
                     {rt::Variant(pSmCodEmpr), rt::Variant(pInSessionID), rt::Variant(pStCodUsua), rt::Variant(pStCodProg)},
                     mensaje))
        throw rt::EDatabaseError(QStringLiteral("Error al Borrar el Registro del Proceso: ") + mensaje);
}
