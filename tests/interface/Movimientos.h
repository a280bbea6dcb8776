#pragma once

#include "interface/CamposMovimiento.h"

#include "data/SClientDataSet.h"

#include <memory>

namespace qvtest {

/// An empty in-memory data set with the fields the interface record reads from a movement,
/// typed and sized as the movement query gives them; tests and benchmarks fill it.
inline std::unique_ptr<data::SClientDataSet> movimientosVacios() {
    auto ds = std::make_unique<data::SClientDataSet>();
    nmplimo::declararCamposLeidos(*ds, nmplimo::kCamposMovimiento);
    ds->CreateDataSet();
    return ds;
}

} // namespace qvtest
