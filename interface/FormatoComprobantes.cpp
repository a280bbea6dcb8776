/*
 * Builds the text of a tab-separated ledger posting file: its name, title line, one line per
 * movement, a bridge line and the closing totals. The text methods return strings or append to a
 * buffer and write nothing to disk. One column table fixes the order of the movement lines and
 * gives the titles used in refusals, while the bridge line is laid out by hand and must be kept in
 * step with that table. Values are refused, not cleaned, when they would break a line.
 */
#include "FormatoComprobantes.h"

#include "Comprobantes.h"
#include "RenderizadorRegistro.h"

#include "runtime/Exceptions.h"

namespace nmplimo {

QString FormatoComprobantes::nombreArchivo(const QString& carpeta, rt::TDateTime, int32_t numero) const {
    // The folder as the operator typed it, with or without its final delimiter.
    return carpeta + (carpeta.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + NombreComprobante(numero);
}

QString FormatoComprobantes::apertura() const { return TituloComprobantes() + QLatin1String("\r\n"); }

// Appends without calling comprobar, so a value holding a tab or line break has to be refused
// before this point or it would shift the columns.
void FormatoComprobantes::agregarRegistro(const TRegistroInterfaz& r, QString& out) const {
    agregarLineaPlana(r, kColumnasComprobante, out);
    out += QLatin1String("\r\n");
}

void FormatoComprobantes::comprobar(const TRegistroInterfaz& r, int32_t movimiento) const {
    // The index counts within kColumnasComprobante, which is built from kTitulosComprobante in the
    // same order, so it picks both the title and the value; a negative index means no column
    // breaks the line.
    if (const int campo = campoQueRompeLinea(r, kColumnasComprobante); campo >= 0)
        rechazarSaltoDeLinea(movimiento, QLatin1String(kTitulosComprobante[campo].titulo),
                             r[kTitulosComprobante[campo].columna]);
}

QString FormatoComprobantes::cierre(const TotalesCorrida& t) const {
    // Four leading tabs put the D in the fifth position, the debit total in the sixth, the C in
    // the seventh and the credit total in the eighth.
    return QStringLiteral("\t\t\t\tD\t") + textoGeneral(t.debitos, t.separador) + QStringLiteral("\tC\t") +
           textoGeneral(t.creditos, t.separador) + QStringLiteral("\r\r\r\n");
}

bool tieneControl(QStringView s) {
    // Goes by Unicode category, so tab, CR and LF count but spaces and accented letters do not; an
    // empty text gives false.
    for (QChar ch : s)
        if (ch.category() == QChar::Other_Control) return true;
    return false;
}

void comprobarCuentaPuente(const QString& cuenta) {
    if (tieneControl(cuenta))
        throw rt::Exception(
            QStringLiteral("La cuenta contable puente contiene un tabulador, un salto de línea o un carácter de control"));
}

QString FormatoComprobantes::lineaPuente(rt::TDateTime fechaProceso, const QString& obsErva, int32_t contador,
                                         const QString& natTran, const QString& cuentaPuente, const QString& importe,
                                         int32_t movimiento) {
    // Every text the line takes from outside the run; the rest are fixed or numbers.
    const std::pair<const QString&, const char*> externos[] = {
        {obsErva, "Ref.Doc (OBS_ERVA)"}, {natTran, "D/C Ind."}, {cuentaPuente, "Account (cuenta puente)"}};
    // Runs before any of the line is built, so a refusal leaves no partial text; the first bad
    // field in the list is the one named.
    for (const auto& [valor, campo] : externos)
        if (tieneControl(valor))
            throw rt::EConvertError(QStringLiteral("Movimiento %1: el campo %2 de la línea puente contiene un tabulador, un "
                                                   "salto de línea o un carácter de control")
                                        .arg(movimiento)
                                        .arg(QLatin1String(campo)));

    const QString fecha = rt::FormatDateTime(QStringLiteral("DD.MM.YYYY"), fechaProceso);
    const QChar tab = QLatin1Char('\t');
    QString l;
    l += fecha; l += tab;                                    //  1 Document date
    l += QLatin1String("AC\t\t");                            //  2 DocType, 3 Doc No
    l += fecha; l += tab;                                    //  4 Posting Date
    l += QLatin1String("CO$\t\t\t");                         //  5 Curr., 6 Rate, 7 Transl.Date
    l += obsErva; l += tab;                                  //  8 Ref.Doc
    l += obsErva; l += tab;                                  //  9 Header Text
    l += QString::number(contador); l += tab;                // 10 ItemNbr
    l += QLatin1String("O\tS\t");                            // 11 Document Ind, 12 AccType
    l += natTran; l += tab;                                  // 13 D/C Ind.
    l += cuentaPuente; l += tab;                             // 14 Account
    l += QLatin1String("\t\t");                              // 15 New C/code, 16 AmountLC
    l += importe; l += tab;                                  // 17 Amount
    // The first tab leaves Tax Ind empty, CBA fills column 19, and the five tabs after its own
    // leave 20 to 24 empty, so ItemTxt lands in 25.
    l += QLatin1String("\tCBA\t\t\t\t\t\t");                 // 18 Tax Ind, 19 Bus.Area, 20 to 24
    l += obsErva; l += QStringLiteral(" - CUENTA PUENTE\t"); // 25 ItemTxt
    return l;
}

const FormatoComprobantes& formatoComprobantes() {
    static const FormatoComprobantes f;
    return f;
}

} // namespace nmplimo
