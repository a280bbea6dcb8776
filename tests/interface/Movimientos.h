#pragma once

#include "data/SClientDataSet.h"

#include <memory>

namespace qvtest {

/// An empty in-memory data set with the fields the interface record reads from a movement,
/// typed and sized as the movement query gives them; tests and benchmarks fill it.
inline std::unique_ptr<data::SClientDataSet> movimientosVacios() {
    using namespace data;
    auto ds = std::make_unique<SClientDataSet>();
    ds->AddField(QStringLiteral("TIP_CONT"), ftFixedChar, 1);
    ds->AddField(QStringLiteral("SUB_CUE1"), ftFixedChar, 20);
    ds->AddField(QStringLiteral("SUB_CUE2"), ftFixedChar, 20);
    ds->AddField(QStringLiteral("NAT_TRAN"), ftFixedChar, 1);
    ds->AddField(QStringLiteral("COD_TREL"), ftFixedChar, 30);
    ds->AddField(QStringLiteral("VAL_TRAN"), ftFloat);
    ds->AddField(QStringLiteral("COD_INTE"), ftString, 20);
    ds->AddField(QStringLiteral("COD_CUEN"), ftFixedChar, 30);
    ds->AddField(QStringLiteral("DtfNomCuen"), ftString, 60);
    ds->AddField(QStringLiteral("CCO_RELA"), ftString, 100);
    ds->AddField(QStringLiteral("COD_EMPL"), ftFloat);
    ds->AddField(QStringLiteral("COD_CONC"), ftSmallint);
    ds->CreateDataSet();
    return ds;
}

} // namespace qvtest
