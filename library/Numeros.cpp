/*
 * Turns numbers into text of a fixed shape, rounds them by several separate rules, and tests
 * whether a loosely typed value can be read as a number or a date. The functions keep no state
 * between calls, so they can be called in any order. Text work rests on the runtime's picture
 * formatter, with CorregirLongitud settling the final width. The tests work by trying the
 * conversion and catching its error, which is how FormatFloatDef picks between a value and its
 * default.
 */
#include "library/Numeros.h"

#include "runtime/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace GnLibre {

// The length is compared before any letter is looked at, so a wrong letter goes unnoticed when the
// text already fits. For "1234" and length 2, "D" gives "12" and "I" gives "34".
QString CorregirLongitud(int16_t pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                         QChar pChRelleno, QChar pChJustificacion) {
    const qsizetype longitud = pSmLongitud;
    if (pStCadena.size() == longitud)
        return pStCadena;
    // QString::left/right hand back the whole text for a negative count.
    const qsizetype conservar = std::max<qsizetype>(longitud, 0);
    // A negative length also lands here, since every size is greater; with conservar at 0 the
    // result is empty.
    if (pStCadena.size() > longitud) {
        if (pChTruncamiento == QLatin1Char('D'))
            return pStCadena.left(conservar);
        if (pChTruncamiento == QLatin1Char('I'))
            return pStCadena.right(conservar);
        return QString();
    }
    // The count is at least 1 here, because equal and longer texts have already returned.
    const QString relleno(longitud - pStCadena.size(), pChRelleno);
    if (pChJustificacion == QLatin1Char('D'))
        return relleno + pStCadena;
    if (pChJustificacion == QLatin1Char('I'))
        return pStCadena + relleno;
    return QString();
}

QString FormatearNumero(rt::Extended pExNumero, const QString& pStSeparador, int16_t pSmDecimales) {
    const int decimales = std::max<int>(pSmDecimales, 0);
    // The picture formatter rounds halves away from zero on the decimal form, so 2.996 is
    // "3.00" and 12.05 keeps its 5 even though neither is exact in binary.
    const QString mascara = decimales > 0
                                ? QStringLiteral("0.") + QString(decimales, QLatin1Char('0'))
                                : QStringLiteral("0");
    // Formatting the absolute value keeps the sign out of the digits; it is decided below, once
    // the rounding is known.
    const QString digitos =
        rt::FormatFloatSep(mascara, std::fabs(pExNumero), QLatin1Char('.'), QLatin1Char(','));
    const qsizetype punto = digitos.indexOf(QLatin1Char('.'));
    const QString entero = punto < 0 ? digitos : digitos.left(punto);
    const QString fraccion = punto < 0 ? QString() : digitos.mid(punto + 1);
    // Negative only when something is left after rounding: -0.001 to two places is "0,00".
    const bool negativo =
        pExNumero < 0 && std::any_of(digitos.begin(), digitos.end(), [](QChar c) {
            return c >= QLatin1Char('1') && c <= QLatin1Char('9');
        });
    // With no decimals the fraction is empty and already of length 0, so nothing is filled in, yet
    // the separator is still written.
    return (negativo ? QStringLiteral("-") : QString()) + entero + pStSeparador +
           CorregirLongitud(static_cast<int16_t>(decimales), fraccion, QLatin1Char('D'),
                            QLatin1Char('0'), QLatin1Char('D'));
}

rt::Extended FormatearFloat(const QString& pStFormato, rt::Extended pExNumero) {
    return rt::StrToFloat(rt::FormatFloat(pStFormato, pExNumero));
}

QString FStFormatearFlotante(rt::Extended PExValFlot) {
    QString texto = rt::FloatToStr(PExValFlot);
    const qsizetype coma = texto.indexOf(QLatin1Char(','));
    if (coma >= 0)
        texto[coma] = QLatin1Char('.');
    return texto;
}

QString FormatFloatDef(const QString& Format, const rt::Variant& Value, rt::Extended Default) {
    // Null and non-numeric text take the default; the value is converted only after the test has
    // passed.
    if (EsNumero(Value))
        return rt::FormatFloat(Format, Value.AsExtended());
    return rt::FormatFloat(Format, Default);
}

rt::Extended RedondearFloat(rt::Extended pExNumero, int16_t pSmPotenciaDiez) {
    // For negative powers scale by the exact 10^n instead of dividing by an inexact 10^-n.
    const bool decimales = pSmPotenciaDiez < 0;
    const rt::Extended escala = std::pow(10.0L, decimales ? -pSmPotenciaDiez : pSmPotenciaDiez);
    rt::Extended q = decimales ? pExNumero * escala : pExNumero / escala;
    // With power 2, 1250 gives 12.5, goes up to 13 and returns 1300; -1250 has a fraction of -0.5,
    // is cut to -12 and returns -1200.
    q = rt::Frac(q) >= 0.5L ? rt::Int(q) + 1 : rt::Int(q);
    return decimales ? q / escala : q * escala;
}

rt::Extended RedondearValor(rt::Extended pNumeroARedondear, int32_t pNumeroDeRedondeo,
                            TTipoRedondeo pTipoRedondeo) {
    if (pNumeroDeRedondeo == 0)
        throw rt::EZeroDivide(QStringLiteral("Division by zero"));
    // For 1250 and multiple 100 the quotient is 12.5: trNormal and trPorArriba return 1300,
    // trPorAbajo 1200. A quotient of -12.5 skips the switch and multiplies back to -1250.
    double q = static_cast<double>(pNumeroARedondear / pNumeroDeRedondeo);
    const double entero = std::trunc(q);
    const double fraccion = q - entero;
    if (fraccion > 0) {
        switch (pTipoRedondeo) {
        case trNormal:
            q = fraccion >= 0.5 ? entero + 1 : entero;
            break;
        case trPorArriba:
            q = entero + 1;
            break;
        case trPorAbajo:
            q = entero;
            break;
        }
    }
    return static_cast<rt::Extended>(pNumeroDeRedondeo) * q;
}

rt::Extended RedondearVenez(rt::Extended pExNumero) {
    rt::Extended valor = pExNumero;
    const rt::Extended entero = rt::Int(valor);
    // For 1.2349 this is 23.49; its fraction times ten is 4.9, which rounds to 5 and lifts the
    // value to 1.24.
    const rt::Extended centesimos = (valor - entero) * 100;
    const int64_t tercerDecimal = rt::RoundHalfToEven(rt::Frac(centesimos) * 10);
    if (tercerDecimal >= 5)
        valor = entero + (rt::Int(centesimos) + 1) / 100;
    const rt::Extended y = valor * 100;
    // Doubling the fraction gives a whole 1 or -1 from one half on, so the sign is handled without
    // a branch. It also repairs a product such as 123.9999 left by binary arithmetic, which
    // becomes 124.
    return (rt::Int(y) + rt::Int(rt::Frac(y) * 2)) / 100;
}

bool EsNumero(const rt::Variant& pVrNumero) {
    try {
        (void)pVrNumero.AsDouble();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool EsFecha(const rt::Variant& pVrFecha) {
    try {
        (void)pVrFecha.AsDateTime();
        return true;
    } catch (const rt::EVariantError&) {
        return false;
    }
}

TArrayVar IntersecRangNum(const rt::Variant& pVrRango1Izq, const rt::Variant& pVrRango1Der,
                          const rt::Variant& pVrRango2Izq, const rt::Variant& pVrRango2Der) {
    // The intersection runs from the larger lower end to the smaller upper end: 1 to 10 and 5 to
    // 20 give 5 to 10. For 1 to 3 and 5 to 9 the ends cross, 5 against 3, and nulls are returned.
    // Ranges that touch at one point give that point twice.
    const rt::Variant& menor = pVrRango1Izq > pVrRango2Izq ? pVrRango1Izq : pVrRango2Izq;
    const rt::Variant& mayor = pVrRango1Der < pVrRango2Der ? pVrRango1Der : pVrRango2Der;
    if (menor <= mayor)
        return {menor, mayor};
    return {rt::Variant::Null(), rt::Variant::Null()};
}

} // namespace GnLibre
