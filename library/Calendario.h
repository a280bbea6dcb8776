#pragma once

#include "runtime/DateTime.h"

#include <QChar>
#include <QString>
#include <cstdint>

/// Calendar arithmetic shared by the process plug-ins: the real calendar and the
/// commercial one (every month 30 days, every year 360).
///
/// Error contract:
/// - impossible dates reaching the encoder (day 0, day above 31, year outside 1..9999)
///   raise rt::EConvertError from rt::EncodeDate;
/// - SumaAFecha / SumaAFechaComerc raise rt::Exception
///   "Unidad de Tiempo inválida para la función SumaAFecha" for an unknown unit letter;
/// - FechaServidor raises rt::Exception
///   "No se ha configurado un formato para fecha de servidor" when no mask is configured.
/// Everything else answers without raising.
namespace GnLibre {

/// Builds a date from parts that may overflow: months outside 1..12 carry into the year
/// (13 is January of the next year, 0 December and -1 November of the year before), and a
/// day the month lacks is clamped (February 29..31 to 29 or 28 under EsBisiesto; 31 to 30
/// in April, June, September and November). Other impossible days raise EConvertError.
rt::TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia);

/// Adds pSmCantidad units to pTDFecha (plus one day first when pBoAjusteUnDia). Units, in
/// either case: "D" days, "S" weeks, "M" months, "A"/"Y" years. Day and week additions
/// keep the time of day; month and year additions go through EncodeDateC and give
/// midnight (31 January + 1 month = end of February).
rt::TDateTime SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDFecha,
                         bool pBoAjusteUnDia);

/// SumaAFecha, except that for unit "D" with calendar "C" (upper case only) every 31st
/// met from the start date up to and including start + pSmCantidad adds one more day.
rt::TDateTime SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDFecha,
                               bool pBoAjusteUnDia, QChar pChTipoCalen);

/// Days of a period, both ends included. Only the first character of the calendar text is
/// read, case-sensitively: "A" real calendar (absolute whole days + 1), "C" commercial
/// calendar (360-day year, evaluated in 16-bit arithmetic); anything else, or an empty
/// text, gives 0.
int16_t DiasEntre(rt::TDateTime pDTFechaIni, rt::TDateTime pDTFechaFin,
                  const QString& pStTipoDeCalentario);

/// DiasEntre as the consolidated processes count: "A" is the signed truncation of
/// end - start + 1 (an end before the start gives zero or less); in "C" the start only
/// turns a 31st into 30, February is left alone.
int16_t DiasEntreConsol(rt::TDateTime pDTFechaIni, rt::TDateTime pDTFechaFin,
                        const QString& pStTipoDeCalentario);

/// Moves a day to its commercial value in place: the last day of February (29 in a leap
/// year of pWoYear, 28 otherwise) and any 31st become 30. Year and month never change.
void ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay);
/// Only a 31st becomes 30.
void ValidarLimFecCalComInic(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay);

uint16_t Year(rt::TDateTime pTDFecha);
uint16_t Month(rt::TDateTime pTDFecha);
uint16_t Day(rt::TDateTime pTDFecha);

/// January 1, December 31, first and last day of the month of the date; all at midnight.
rt::TDateTime EneroPrimero(rt::TDateTime pDTFecha);
rt::TDateTime DiciembreUltimo(rt::TDateTime pDTFecha);
rt::TDateTime PrimerDiaDelMes(rt::TDateTime pDTFecha);
rt::TDateTime UltimoDiaDelMes(rt::TDateTime pDTFecha);

/// The library's own leap rule: divisible by 4, no century exception (1900 and 2100 are
/// leap years here, unlike the date encoder's calendar).
bool EsBisiesto(uint16_t Year);

/// Spanish month name in capitals: the full name for type "C" (upper case only), the
/// three-letter form for any other type; empty text for a month outside 1..12.
QString NombreMes(int16_t pSmMes, QChar pChTipo);

/// Formats with the mask lower-cased first, so "DD/MM/YYYY" and "dd/mm/yyyy" agree.
QString FormatearFecha(rt::TDateTime pTDFecha, const QString& pStFormato);

/// Formats the date in the mask the database server expects: settings file
/// rt::textosIniPath(), section "FormatoFechaServidor", key "Formato", read at each call
/// and used as stored.
QString FechaServidor(rt::TDateTime pDTFecha);

} // namespace GnLibre
