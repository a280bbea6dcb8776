#pragma once

#include "CamposMovimiento.h"
#include "RegistroInterfaz.h"

#include "runtime/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>

namespace data { class TDataSet; }

namespace nmplimo {

/// The export's hot path: builds interface records from the current movement of a data
/// set and renders them, writing every text into the room it had for the previous one.
/// The texts are those of RegistroDelMovimiento, LineaPlana and TextoParesJson, which state
/// the rules plainly; a test holds them to each other.
///
/// The movement fields are the rows of kCamposMovimiento marked kLeido, looked up once, when
/// the builder is made; a missing field makes every build raise the data set's "Field 'X'
/// not found", so each movement fails the way it would reading the field itself. Make one
/// per run: it holds the data set's field objects, which persistent fields keep while the
/// data set lives (fields created at open are dropped at close). It keeps the texts of the
/// last process date it was given and serves one thread, like the data set it reads.
class ConstructorRegistro {
public:
    explicit ConstructorRegistro(const data::TDataSet& movimientos);

    /// The period text of the current movement (its classification and the process date).
    /// Valid until the builder is given another process date.
    const QString& periodo(rt::TDateTime fechaProceso) const;

    /// Fills `out` from the current movement as RegistroDelMovimiento builds it, raising what
    /// it raises. `out` may hold the record of another movement: every column is written or
    /// emptied. `periodo` is periodo(fechaProceso) of this movement.
    void construir(rt::TDateTime fechaProceso, const QString& periodo, int32_t posicion, QChar decimalSeparator,
                   TRegistroInterfaz& out) const;

private:
    /// Texts of one process date: "DD.MM.YYYY" and the period text of each classification.
    struct TextosFecha {
        bool valid = false;
        rt::TDateTime fecha = 0;
        QString fechaTexto;
        std::array<QString, 6> periodos;
    };
    const TextosFecha& textos(rt::TDateTime fechaProceso) const;
    /// The field's value, read into a text kept between movements.
    const QString& leer(CampoLeido<kCamposMovimiento> campo) const;

    const data::TDataSet* mDataSet;
    CamposDelMovimiento mCampos;
    mutable TextosFecha mTextos;
    // The fields read per movement, kept between movements so the walk reads them without
    // allocating.
    mutable std::array<QString, std::size(kCamposMovimiento)> mLeidos;
};

/// Appends LineaPlana(r, columnas) to `out`. This and agregarParesJson read only their record
/// and constant tables, so the export calls them on its record thread while the walk fills
/// other records.
void agregarLineaPlana(const TRegistroInterfaz& r, ConjuntoColumnas columnas, QString& out);
/// Appends TextoParesJson(r, columnas) to `out`.
void agregarParesJson(const TRegistroInterfaz& r, ConjuntoColumnas columnas, QString& out);
/// Appends TextoJson(value) to `out`.
void escaparJson(const QString& value, QString& out);

} // namespace nmplimo
