#pragma once

#include "ColumnasRegistro.h"

#include "runtime/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>

namespace data { class TDataSet; class TField; }

namespace nmplimo {

/// The interface record: one text per column of the record layout (ColumnasRegistro.h),
/// "CAMPO1" to "CAMPO34" in the export's files, the unit the client firm's accounting
/// system reads.
struct TRegistroInterfaz {
    static constexpr int kCampos = kColumnas;
    std::array<QString, kCampos> Campos;  // Campos[0] is CAMPO1

    QString& operator[](Columna c) { return Campos[indice(c)]; }
    const QString& operator[](Columna c) const { return Campos[indice(c)]; }
    /// The amount as written (decimal separator of the run).
    const QString& importe() const { return (*this)[Columna::Amount]; }
    /// Whether the debit/credit indicator says debit ("S").
    bool debito() const { return (*this)[Columna::DCInd] == QLatin1String("S"); }
};

/// Month name of 1..12 ("ENERO" ... "DICIEMBRE"); empty for any other number.
QString GetMes(uint16_t pSmMes);
/// Classification text of TIP_CONT as read ("NOMINA", ..., "NO INCLUIDO").
QString TextoClasificacion(const QString& tipCont);
/// Its position among the six, 0 ("NOMINA") to 5 ("NO INCLUIDO").
int IndiceClasificacion(const QString& tipCont);
/// The classification text at a position 0..5.
QString TextoClasificacion(int indice);
/// Classification, blank, month name of the process date, blank, its year:
/// "NOMINA OCTUBRE 2020".
QString TextoPeriodo(const QString& clasificacion, rt::TDateTime fechaProceso);
/// Concept code of COD_CONC ("500122", ...); empty outside the table.
QString CodigoConcepto(int32_t codConc);
/// The account field: for SUB_CUE2 as read "K", Trim(COD_TREL) unless it is empty or "0";
/// otherwise Trim(SUB_CUE1). A view into one of the texts given.
QStringView CuentaMovimiento(QStringView subCue2, QStringView codTrel, QStringView subCue1);

/// The record of the current movement of a data set with the movement fields the record
/// reads (kCamposMovimiento's rows marked kLeido), rule by rule: the layout as it is
/// written down, each column from the movement's fields, the process date `fechaProceso`,
/// `posicion` (the number of records of the run built before this one) and the decimal
/// separator `sep` of the amounts. The export builds its records with ConstructorRegistro
/// (RenderizadorRegistro.h), which gives the same texts without allocating.
/// Raises rt::EDatabaseError "Field 'X' not found" for a field the data set lacks (the
/// first of the table), what ComprobarValoresLeidos raises, then what reading the fields
/// raises, the amounts' errors (ImporteMovimiento) among them: VAL_TRAN before COD_EMPL.
TRegistroInterfaz RegistroDelMovimiento(const data::TDataSet& movimientos, rt::TDateTime fechaProceso, int32_t posicion,
                                        QChar sep);

/// The value of a non-null amount field of the current movement. An amount the database
/// holds as text, or one that is infinite or not a number, would be written as "NAN" or
/// "INF" and read by the accounting system as text or zero: rt::EConvertError
/// "Movimiento N: el valor de X no es un número" (or "… no es un número finito (inf)").
double ImporteMovimiento(const data::TField* f, const data::TDataSet& ds);

/// For a movement read forward only: raises rt::EConvertError "Movimiento N: el valor 'X'
/// de C no es un número" (", no es una fecha", "no es un texto UTF-8 válido" with the bad
/// bytes as \xHH, ...) when a stored value of the current
/// movement could not be read as its column's type (TDataSet::RecordFault); N is its
/// record number, C the column. The builder checks it first, so such a movement fails on
/// its own and the walk goes on.
void ComprobarValoresLeidos(const data::TDataSet& ds);

/// The error-list entry for characters the code page could not hold: "Se escribieron como
/// "?" N caracteres de M <unidades> que la página de códigos C no puede representar".
QString MensajeReemplazos(qsizetype caracteres, qsizetype unidades, const QString& deQue, int codePage);

/// Where the first control character of a value is (Unicode's Cc: below U+0020, U+007F to
/// U+009F; a tab, carriage return or line feed among them); -1 when it holds none.
qsizetype controlEn(QStringView s);
/// Whether a value holds a control character, which would add a column or a line to a
/// tab-separated line (tab, CR, LF) or cut or garble it for its reader (NUL, ESC, ...).
bool rompeLinea(QStringView s);
/// The position, among `columnas`, of the first column whose value holds a control
/// character (rompeLinea); -1 when none does.
int campoQueRompeLinea(const TRegistroInterfaz& r, ConjuntoColumnas columnas = kColumnasRegistro);
/// Where the value of the record's column `campo` (0-based) comes from, for messages:
/// "CAMPO25 (COD_CUEN, DtfNomCuen)".
QString nombreCampo(int campo);

/// The flat line: the values of `columnas`, each followed by a tab; no line break.
QString LineaPlana(const TRegistroInterfaz& r, ConjuntoColumnas columnas = kColumnasRegistro);

/// The JSON pair text: "CAMPOn":"value", then CR LF, for every column of `columnas` (n its
/// position there, from 1); no comma after the last. Values are JSON strings escaped as
/// RFC 8259 requires (quotation mark, reverse solidus, control characters); nothing else is
/// escaped.
QString TextoParesJson(const TRegistroInterfaz& r, ConjuntoColumnas columnas = kColumnasRegistro);
/// A JSON string body (without the quotes) for a text, escaped as above.
QString TextoJson(const QString& value);

} // namespace nmplimo
