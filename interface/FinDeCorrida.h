#pragma once

#include "runtime/RunState.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace nmplimo {

/// The error-list entry of a run the operator stopped with movements left to walk:
/// "Proceso detenido por el usuario: se escribieron N de M movimientos". A stopped run ends
/// with errors, so its partial output is never taken for a whole one.
QString MensajeDetenido(int64_t escritos, int64_t total);

/// The error-list entry of a walk whose own count of movements does not match the read's
/// (a movement walked twice, or skipped): "El recorrido no corresponde a la lectura: se
/// recorrieron N movimientos de M leídos". Such a run ends with errors and its manifest
/// is not complete.
QString MensajeRecorridoDescuadrado(int64_t recorridos, int64_t leidos);

/// The error-list entry of a movement written whose nature is neither "D" nor "C":
/// "Movimiento N: la naturaleza 'X' no es débito (D) ni crédito (C): se escribió sin
/// indicador de débito o crédito", X being the stored nature with its control characters
/// as escapes (rt::escapeControls). It is in the file, in neither total.
QString MensajeSinNaturaleza(int64_t numero, const QString& naturaleza);

/// Whether the amount text `escrito` (decimal separator `sep`, the record's 15 significant
/// digits) does not carry the stored amount `valor`: written with an exponent, or half a
/// cent or more away from it. More digits that round to the same cent are no matter.
bool ImporteInexacto(double valor, QStringView escrito, QChar sep);
/// Whether an amount text may not carry its value at all (an exponent, or 15 significant
/// digits): the walk reads the stored amount again only for those.
bool ImporteARevisar(QStringView escrito);
/// Its error-list entry: "Movimiento N: el importe 1234567890123456 se escribe como
/// 1.23456789012346E15" (the stored amount in its shortest exact form).
QString MensajeImporteInexacto(int64_t numero, double valor, const QString& escrito);

/// The run's one final message: "Proceso terminado con errores" (warning) or "Proceso
/// terminado satisfactoriamente" (information), carrying as its details the run's summary
/// with the lines comparing it with the earlier export, the files written (full paths)
/// and the first five entries of the client error list. Batch mode prints the message
/// alone, as it always has. Every run ends here: the outcome (ended with errors or
/// succeeded) and the entries of the error list go into `resultado` before the message
/// shows; the host maps that outcome, never the message's text.
void MostrarMensajeFinal(bool conErrores, rt::RunResult& resultado);

} // namespace nmplimo
