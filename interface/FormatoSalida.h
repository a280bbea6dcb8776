#pragma once

#include "RegistroInterfaz.h"

#include "runtime/DateTime.h"
#include "runtime/ExactDecimal.h"

#include <QChar>
#include <QString>
#include <cstdint>

namespace rt {
class CodePage;
}

namespace nmplimo {

/// The debit and credit sums of a run's movements as their lines write them, for a format
/// whose closing text carries them.
struct TotalesCorrida {
    rt::ExactDecimal debitos, creditos;
    QChar separador;  ///< the decimal separator the amounts are written with
};

/// The general number form of an exact sum (at most 15 significant digits, no trailing
/// zeros, no grouping, exponent form only below 0.00001 or from 16 integer digits), with
/// decimal separator `sep`: the digits as they stand when they fit, else rounded as
/// rt::FloatToStrSep rounds. Raises rt::EConvertError "La suma de los importes no se
/// puede representar exactamente" for a sum out of range, which no line may carry.
QString textoGeneral(const rt::ExactDecimal& v, QChar sep);

/// Adds an amount as written (empty adds 0; a text that is no number puts the sum out of
/// range) to the debits or the credits.
void sumar(TotalesCorrida& t, QStringView importe, bool debito);

/// One output format: what a run's file is called and how its records become its text.
/// A format is stateless and serves any thread; a run asks its text in this order:
/// apertura(), then for every record comprobar() and agregarRegistro() (separador()
/// between two records), then cierre(). Every text carries its own line breaks.
///
/// A new format is one file defining its class and its accessor, registered in
/// TiposProceso.cpp (the accessor's declaration and the row of its process type) and listed
/// in this folder's CMakeLists.txt.
class FormatoSalida {
public:
    virtual ~FormatoSalida() = default;

    /// The file's full name in `carpeta` for the process date `fecha`; `numero` counts the
    /// run's files from 1 (a format of one file ignores it).
    virtual QString nombreArchivo(const QString& carpeta, rt::TDateTime fecha, int32_t numero) const = 0;
    /// The name of a run in this format that no process type names (the ledger's
    /// "Generar Comprobantes"), for its manifest; a process type's run takes the type's
    /// label (TiposProceso.h).
    virtual QString etiqueta() const { return QString(); }
    /// The record's columns the file writes, in order; whatever the record adds, a format
    /// writes only these.
    virtual ConjuntoColumnas columnas() const = 0;
    /// Written before the first record.
    virtual QString apertura() const { return QString(); }
    /// Written between two records.
    virtual QString separador() const { return QString(); }
    /// Appends one record to `out`.
    virtual void agregarRegistro(const TRegistroInterfaz& r, QString& out) const = 0;
    /// Refuses a record the format cannot carry as it stands: raises rt::EConvertError
    /// naming movement `movimiento` (its record number) and the field.
    virtual void comprobar(const TRegistroInterfaz& r, int32_t movimiento) const;
    /// Whether cierre() reads the run's totals; a run sums its amounts only for a format
    /// that does.
    virtual bool conTotales() const { return false; }
    /// Written after the last record; `totales` holds the sums when conTotales().
    virtual QString cierre(const TotalesCorrida& totales) const;
    /// The code page the file is written in.
    virtual const rt::CodePage& paginaCodigos() const;
};

/// The format of process type `pSmAccion` (its row of tiposProceso()); null for a type that
/// writes no file of its own (it posts) or that the table lacks.
const FormatoSalida* formatoDeTipo(int16_t pSmAccion);

/// The refusal of a value `texto` holding a control character (rompeLinea), which would add
/// a column, forge a line or cut it in a tab-separated file: rt::EConvertError "Movimiento
/// <n>: el campo <campo> contiene un tabulador o un salto de línea", or, for another control
/// character, "... contiene un carácter de control (U+0000)".
[[noreturn]] void rechazarSaltoDeLinea(int32_t movimiento, const QString& campo, QStringView texto);

} // namespace nmplimo
