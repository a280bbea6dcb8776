#pragma once

#include "runtime/DateTime.h"

#include <QChar>
#include <QString>
#include <cstdint>

/// Stopwatches and elapsed time for timing runs and steps.
///
/// The five stopwatches (slots 1 to 5) belong to the process, not to a module instance:
/// every caller shares them. Each holds the instant of its last start, 0 until then. They
/// are not locked; use them from the thread that runs the process.
///
/// Error contract:
/// - Cronometro raises rt::Exception "Accion inválida para la función Cronometro" for an
///   action other than "I" or "R" (case-sensitive), and rt::EListError for a slot outside
///   1..5;
/// - SumaATiempo raises rt::EConvertError from rt::EncodeTime when the result leaves the
///   day (24:00 or later, or before 00:00): it does not wrap around midnight.
namespace GnLibre {

/// "I" stores the current date-time in slot pByCronometro and returns it; "R" returns the
/// current date-time minus the slot (days with a fraction).
rt::TDateTime Cronometro(uint8_t pByCronometro, QChar pChAccion);
/// Cronometro(pByCronometro, "I") with its result dropped.
void IniciarCronometro(uint8_t pByCronometro);
/// Cronometro(pByCronometro, "R").
rt::TDateTime GetTiempoCronometro(uint8_t pByCronometro);

/// Adds pSmCantidad hours ("H"), minutes ("M"), seconds ("S") or milliseconds ("L"), in
/// either case, to the time of day of pTDTiempo, carrying upward; any other letter adds
/// nothing. The date part is dropped: the result is a time of day only.
rt::TDateTime SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDTiempo);

/// The span from pDtHorInic to pDtHorFina as "<days>D:<hours>H:<minutes>M:<seconds>S."
/// ("0D:1H:2M:3S."); milliseconds are dropped; every part of a negative span is zero or
/// negative.
QString TimeEllapsed(rt::TDateTime pDtHorInic, rt::TDateTime pDtHorFina);

} // namespace GnLibre
