#pragma once

#include "ColumnasRegistro.h"

#include "runtime/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>

namespace data { class TDataSet; class TField; }

namespace nmplimo {

/// The interface record: 34 text fields "CAMPO1" to "CAMPO34", the unit the client firm's
/// accounting system reads.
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

/// Builds interface records from the current movement of a data set with the movement
/// fields (TIP_CONT, SUB_CUE1, SUB_CUE2, NAT_TRAN, COD_TREL, VAL_TRAN, COD_INTE, COD_CUEN,
/// DtfNomCuen, CCO_RELA, COD_EMPL, COD_CONC). Fields are looked up once, when the builder
/// is made; a missing field makes every build raise the data set's "Field 'X' not found",
/// so each movement fails the way it would reading the field itself. Make one per run: it
/// holds the data set's field objects, which persistent fields keep while the data set
/// lives (fields created at open are dropped at close). It keeps the texts of the last
/// process date it was given and serves one thread, like the data set it reads.
class ConstructorRegistro {
public:
    explicit ConstructorRegistro(const data::TDataSet& movimientos);

    /// The period text of the current movement (its classification and the process date).
    /// Valid until the builder is given another process date.
    const QString& periodo(rt::TDateTime fechaProceso) const;

    /// Fills `out` from the current movement. `posicion` is the number of records of the
    /// run built before this one; `decimalSeparator` writes the amounts.
    /// Raises what reading a field raises (rt::EDatabaseError, rt::EConvertError), and
    /// rt::EConvertError "Movimiento <n>: el valor de VAL_TRAN no es un número finito (inf)"
    /// for an amount (VAL_TRAN, COD_EMPL) that is infinite or not a number, and
    /// "Movimiento <n>: el valor de VAL_TRAN está fuera del rango de los importes (1E308)" for
    /// one beyond what the run's exact sums hold (rt::ExactDecimal),
    /// "Movimiento <n>: el valor de VAL_TRAN no es un número" for one the database holds as
    /// text that is no number, and what ComprobarValoresLeidos raises; n is the movement's
    /// record number.
    void construir(rt::TDateTime fechaProceso, const QString& periodo, int32_t posicion,
                   QChar decimalSeparator, TRegistroInterfaz& out) const;

private:
    const data::TField* field(int i) const;

    enum Campo { TIP_CONT, SUB_CUE1, SUB_CUE2, NAT_TRAN, COD_TREL, VAL_TRAN, COD_INTE, COD_CUEN,
                 DtfNomCuen, CCO_RELA, COD_EMPL, COD_CONC, kCount };
    /// Texts of one process date: "DD.MM.YYYY" and the period text of each classification.
    struct TextosFecha {
        bool valid = false;
        rt::TDateTime fecha = 0;
        QString fechaTexto;
        std::array<QString, 6> periodos;
    };
    const TextosFecha& textos(rt::TDateTime fechaProceso) const;

    const data::TDataSet* mDataSet;
    std::array<const data::TField*, kCount> mFields{};
    QString mMissing;  // message of the first missing field, when one is missing
    mutable TextosFecha mTextos;
    // The fields read per movement, kept between movements so the walk reads them without
    // allocating.
    mutable std::array<QString, kCount> mLeidos;
};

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
/// The first field (0-based) whose value holds a control character (rompeLinea); -1 when
/// none does.
int campoQueRompeLinea(const TRegistroInterfaz& r);
/// Where a field's value comes from, for messages: "CAMPO25 (COD_CUEN, DtfNomCuen)".
QString nombreCampo(int campo);

/// The flat line: the 34 values, each followed by a tab; no line break.
QString LineaPlana(const TRegistroInterfaz& r);
/// Appends the flat line to `out` (the export's hot path). This and agregarParesJson read
/// only their record and constant tables, so the export calls them on its record thread
/// while the walk fills other records.
void agregarLineaPlana(const TRegistroInterfaz& r, QString& out);

/// The JSON pair text: "CAMPOn":"value", then CR LF, for every field; no comma after the
/// 34th. Values are JSON strings escaped as RFC 8259 requires (quotation mark, reverse
/// solidus, control characters); nothing else is escaped.
QString TextoParesJson(const TRegistroInterfaz& r);
void agregarParesJson(const TRegistroInterfaz& r, QString& out);
/// A JSON string body (without the quotes) for a text.
void escaparJson(const QString& value, QString& out);

} // namespace nmplimo
