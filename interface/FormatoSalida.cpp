/*
 * Supplies what output formats share: default behaviour for the optional hooks, exact debit and
 * credit totals, and the error for a value holding a control character. Amounts go in through
 * sumar as text and come out through textoGeneral, so an unreadable amount surfaces as an error
 * only when its total is written.
 */
#include "FormatoSalida.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/NumberFormat.h"

namespace nmplimo {

QString textoGeneral(const rt::ExactDecimal& v, QChar sep) {
    if (v.outOfRange())
        throw rt::EConvertError(QStringLiteral("La suma de los importes no se puede representar exactamente"));
    const QString s = v.format(sep, QChar(), 0);
    // For 0.0012 these end as 1 integer digit, 2 significant digits and 2 fraction zeros, so the
    // exact text is returned.
    qsizetype enteras = 0, significativas = 0, cerosFraccion = 0;
    bool fraccion = false, inicio = false;
    for (QChar ch : s) {
        if (ch == QLatin1Char('-')) continue;
        if (ch == sep) {
            fraccion = true;
            continue;
        }
        if (!fraccion) ++enteras;
        if (ch != QLatin1Char('0')) inicio = true;
        if (inicio) ++significativas;
        else if (fraccion) ++cerosFraccion;
    }
    // Zeros after the separator before the first digit: five make it less than 0.00001.
    const bool pequeno = !v.isZero() && cerosFraccion >= 5;
    if (significativas <= 15 && enteras < 16 && !pequeno) return s;
    // Beyond 15 digits the general form rounds; the exact digits go through a double only
    // to be rounded there.
    QString punto = s;
    punto.replace(sep, QLatin1Char('.'));
    return rt::FloatToStrSep(punto.toDouble(), sep);
}

void sumar(TotalesCorrida& t, QStringView importe, bool debito) {
    rt::ExactDecimal v;
    // A failed parse poisons the sum instead of throwing here.
    if (!rt::ExactDecimal::parse(importe, t.separador, v)) v = rt::ExactDecimal::outOfRangeValue();
    (debito ? t.debitos : t.creditos) += v;
}

void FormatoSalida::comprobar(const TRegistroInterfaz&, int32_t) const {}

QString FormatoSalida::cierre(const TotalesCorrida&) const { return QString(); }

const rt::CodePage& FormatoSalida::paginaCodigos() const { return rt::CodePage::current(); }

void rechazarSaltoDeLinea(int32_t movimiento, const QString& campo, QStringView texto) {
    const qsizetype i = controlEn(texto);
    // With no control character found, the tab stands in, so the first message is raised.
    const char16_t c = i >= 0 ? texto[i].unicode() : u'\t';
    if (c == u'\t' || c == u'\r' || c == u'\n')
        throw rt::EConvertError(
            QStringLiteral("Movimiento %1: el campo %2 contiene un tabulador o un salto de línea").arg(movimiento).arg(campo));
    // An escape character, 0x1B, is padded to four digits and shown as U+001B.
    throw rt::EConvertError(QStringLiteral("Movimiento %1: el campo %2 contiene un carácter de control (U+%3)")
                                .arg(movimiento)
                                .arg(campo, QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
}

} // namespace nmplimo
