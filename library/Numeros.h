#pragma once

#include "runtime/NumberFormat.h"
#include "runtime/Variant.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

/// Numeric rounding and formatting shared by the process plug-ins. Each rounding operation
/// names its own rule; they differ on purpose.
///
/// Error contract:
/// - RedondearValor with a zero multiple raises rt::EZeroDivide "Division by zero";
/// - FormatearFloat raises rt::EConvertError when the mask's text does not read back as a
///   plain number (grouping, literal text);
/// - EsFecha lets through every error other than rt::EVariantError; IntersecRangNum lets
///   through the rt::EVariantError of a comparison that cannot be made (text against a
///   number);
/// - CorregirLongitud, FormatearNumero, EsNumero and the other roundings never raise.
namespace GnLibre {

/// Rounding direction of RedondearValor.
enum TTipoRedondeo : uint8_t {
    trNormal,     ///< nearest multiple, halves up
    trPorArriba,  ///< next multiple up
    trPorAbajo    ///< multiple below
};

/// A range: element 0 the lower end, element 1 the upper end.
using TArrayVar = std::array<rt::Variant, 2>;

/// Fits pStCadena to exactly pSmLongitud characters. A longer text is cut by
/// pChTruncamiento: "D" keeps the first characters, "I" the last. A shorter one is filled
/// with pChRelleno by pChJustificacion: "D" in front, "I" behind. Letters are
/// case-sensitive; any other letter (where one applies) gives the empty text. A text
/// already of that length comes back unchanged.
QString CorregirLongitud(int16_t pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                         QChar pChRelleno, QChar pChJustificacion);

/// Integer digits, pStSeparador, then exactly pSmDecimales digits, rounded halves away from
/// zero (12.05, ",", 2 gives "12,05"; 12.3, ",", 0 gives "12,"). A minus sign leads when
/// the rounded value is negative.
QString FormatearNumero(rt::Extended pExNumero, const QString& pStSeparador, int16_t pSmDecimales);

/// Rounds through a picture mask: formats with rt::FormatFloat and reads the text back
/// with rt::StrToFloat under the regional decimal separator ("0.00": 2.456 gives 2.46).
rt::Extended FormatearFloat(const QString& pStFormato, rt::Extended pExNumero);

/// General numeric form (rt::FloatToStr) with the first "," turned into ".", so a comma
/// locale still gives a point.
QString FStFormatearFlotante(rt::Extended PExValFlot);

/// Formats Value with the picture mask when EsNumero holds for it, Default otherwise.
QString FormatFloatDef(const QString& Format, const rt::Variant& Value, rt::Extended Default);

/// Rounds to a multiple of 10^pSmPotenciaDiez (2 hundreds, -2 hundredths): a quotient
/// whose fractional part is 0.5 or more goes up, otherwise it is cut. A negative
/// fractional part never reaches 0.5, so negative values are cut toward zero.
rt::Extended RedondearFloat(rt::Extended pExNumero, int16_t pSmPotenciaDiez);

/// Rounds to a multiple of pNumeroDeRedondeo in the direction pTipoRedondeo. The quotient
/// is held as a double; only a positive fractional part is rounded, so whole quotients
/// and negative values come back unchanged.
rt::Extended RedondearValor(rt::Extended pNumeroARedondear, int32_t pNumeroDeRedondeo,
                            TTipoRedondeo pTipoRedondeo);

/// Two decimals with a look-ahead digit: the third decimal is first rounded from the rest
/// (halves to even) and, when it reaches 5, the second goes up; then a final rounding to
/// two decimals, halves away from zero (1.2349 gives 1.24, -1.2346 gives -1.23).
rt::Extended RedondearVenez(rt::Extended pExNumero);

/// Whether the value converts to a double by the variant rules (null and non-numeric
/// text do not; the empty value does). Never raises.
bool EsNumero(const rt::Variant& pVrNumero);

/// Whether the value converts to a date-time by the variant rules; only rt::EVariantError
/// means "no".
bool EsFecha(const rt::Variant& pVrFecha);

/// Intersection of [pVrRango1Izq, pVrRango1Der] and [pVrRango2Izq, pVrRango2Der] by the
/// variant ordering; two nulls when the ranges do not meet.
TArrayVar IntersecRangNum(const rt::Variant& pVrRango1Izq, const rt::Variant& pVrRango1Der,
                          const rt::Variant& pVrRango2Izq, const rt::Variant& pVrRango2Der);

} // namespace GnLibre
