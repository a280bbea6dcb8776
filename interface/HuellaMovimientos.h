#pragma once

// The fingerprint of the movements the window loaded, so that accepting them can tell
// whether payroll changed them since.

#include "runtime/DateTime.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace data {
class SClientDataSet;
}

namespace nmplimo {

/// The company and date of the movements a query loaded.
struct ConsultaCargada {
    int16_t empresa = 0;
    rt::TDateTime fecha = 0;
};

/// What the window's query loaded (its company and date) and the fingerprint of those
/// movements in the database: the count, the exact sum of VAL_TRAN and the latest ACT_HORA,
/// one aggregate compared as the engine writes it.
class HuellaMovimientos {
public:
    /// `agregado`: the aggregate's statement over NM_DNCMO, with parameters PDTFEC_PROC and
    /// PSM_COD_EMPR and the fields CANTIDAD, SUMA and ULTIMA, in that order.
    explicit HuellaMovimientos(data::SClientDataSet& agregado) : CdsHuella(&agregado) {}

    /// Keeps the company and date of the query `movimientos` (its parameters PSM_COD_EMPR
    /// and PDTFEC_PROC) and takes their fingerprint, in the read the query was loaded in.
    ConsultaCargada cargar(data::SClientDataSet& movimientos);
    /// Forgets what was loaded.
    void olvidar() noexcept { mCargada.reset(); }
    /// What was loaded, while it is kept.
    std::optional<ConsultaCargada> consulta() const {
        return mCargada ? std::optional(mCargada->consulta) : std::nullopt;
    }
    /// Whether the fingerprint taken now (in the caller's read) differs from the one kept;
    /// false when nothing was loaded.
    bool cambio();

private:
    /// The fingerprint of a date's movements of a company (texts as the engine writes them).
    struct Huella {
        QString cantidad, suma, ultima;
        bool operator==(const Huella&) const = default;
    };
    Huella TomarHuella(int16_t empresa, rt::TDateTime fecha);
    struct Cargada {
        ConsultaCargada consulta;
        Huella huella;
    };
    std::optional<Cargada> mCargada;
    data::SClientDataSet* CdsHuella;
};

} // namespace nmplimo
