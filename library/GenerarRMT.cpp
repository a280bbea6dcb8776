// Record numbering of the general library module: the next number of a numbered column,
// per company, through the counter table GN_CORMT, on the module's own connection.
#include "UGnLibre.h"

#include "data/Dialect.h"
#include "data/SQuery.h"
#include "data/WriteTransaction.h"
#include "runtime/Exceptions.h"

namespace {

const QString kLeerContador = QStringLiteral(
    " SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ");
const QString kInsertarContador =
    QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ");
const QString kAvanzarContador = QStringLiteral(
    " UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER "
    "(:P_NOM_TABL)) ");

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

} // namespace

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
    // The read and the advance are one step: a write transaction of our own (unless the
    // caller holds one, which then decides its end), and where the engine's transactions
    // do not keep each other out, a lock on the company and table, which also covers the
    // first draw, when there is no counter row to lock yet.
    data::WriteTransaction transaccion(db);
    db.dialect().lockKey(db, empresa, tabla.toUpper());

    data::SQuery q;
    q.Name(QStringLiteral("QryGenerarRMT"));
    q.Connection = DBGnLibre;
    auto parametros = [&](bool conTabla) {
        q.ParamByName(QStringLiteral("P_COD_EMPR"))->AsInteger(empresa);
        if (conTabla) q.ParamByName(QStringLiteral("P_NOM_TABL"))->AsString(tabla);
    };
    q.SQL = {kLeerContador};
    parametros(true);
    q.Open();
    const bool sinFila = q.Eof();
    const bool sinContador = sinFila || q.FieldByName(QStringLiteral("RMT_MAXI"))->IsNull();
    const int32_t contador = sinContador ? 0 : q.FieldByName(QStringLiteral("RMT_MAXI"))->AsInteger();
    q.Close();

    q.SQL = {QStringLiteral(" SELECT MAX (") + columna + QStringLiteral(") AS SECUENCIAL ") + QStringLiteral(" FROM ") + tabla +
             QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) ")};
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
    transaccion.Commit();
    return numero;
}
