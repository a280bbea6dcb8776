#pragma once

// The ledger posting file's parts: the movement builder, the title line, the files' names
// and what one ledger run did.

#include "CamposMovimiento.h"
#include "RegistroInterfaz.h"

#include "runtime/DateTime.h"
#include "runtime/ExactDecimal.h"
#include "runtime/NumberFormat.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace data { class TDataSet; class TField; }

namespace nmplimo {

/// Movements per ledger posting file; the title line makes a full file 993 lines.
inline constexpr int32_t kMovimientosPorComprobante = 992;

/// What one ledger run did, kept after the run for whoever reports on it.
struct CuentasComprobantes {
    int32_t agregados = 0;     ///< movement lines added to the files of the run
    int32_t fallidos = 0;      ///< movements whose line failed (left out)
    int32_t errores = 0;       ///< every failure counted, the movements' included
    /// Grand totals: the exact sums of the amounts as the lines write them.
    rt::ExactDecimal totalDebito, totalCredito;
    QStringList archivos;      ///< the files completed, in order (full paths)
};

/// The title line: the titles of the ledger's columns (kTitulosComprobante) joined by tabs,
/// no tab at either end.
QString TituloComprobantes();

/// The file name of ledger file `numero` (no folder): '01-Comprobantes' to '99-Comprobantes',
/// then '100-Comprobantes' and on, so a run never overwrites its own earlier files.
QString NombreComprobante(int32_t numero);

/// Builds the movement record of the current record of a data set with the ledger fields
/// (the rows of kCamposComprobante marked kLeido). Fields are looked up once; a missing one
/// makes every build raise "Field 'X' not found". Make one per run (it holds the data set's
/// field objects).
class ConstructorComprobante {
public:
    ConstructorComprobante(const data::TDataSet& movimientos, rt::TDateTime fechaProceso, QChar decimalSeparator);

    /// One movement, read whole before anything is kept, so a failed read leaves nothing
    /// half counted.
    struct Movimiento {
        TRegistroInterfaz registro;  ///< the ledger line's columns; Amount is VAL_TRAN as written
        bool debito = false;         ///< NAT_TRAN as read is "D"
    };

    /// Fills `out` from the current record; `contador` is its item number in the file.
    /// Raises what reading a field raises (rt::EDatabaseError, rt::EConvertError); an amount
    /// that is no finite number, a stored value its column could not hold in a forward-only
    /// read (ComprobarValoresLeidos), or a value holding a tab or line break (which would
    /// add a column or forge a line), raises rt::EConvertError naming the movement.
    void construir(int32_t contador, Movimiento& out) const;

private:
    /// The field's value, read into a text kept between movements.
    const QString& leer(CampoLeido<kCamposComprobante> campo) const;

    const data::TDataSet* mDataSet;
    CamposDelComprobante mCampos;
    QString mFecha;          ///< "DD.MM.YYYY"
    QString mSufijoPeriodo;  ///< " MONTH YYYY", after the classification
    QChar mSep;
    std::array<QString, 6> mPeriodos;  ///< the period text of each classification
    /// The fields read per movement, kept so the walk reads them without allocating.
    mutable std::array<QString, std::size(kCamposComprobante)> mLeidos;
};

} // namespace nmplimo
