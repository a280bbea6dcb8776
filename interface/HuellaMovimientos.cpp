/*
 * Detects whether a loaded set of movements has changed by running one aggregate at load time and
 * again on request, then comparing the three result texts.
 */
#include "HuellaMovimientos.h"

#include "data/SClientDataSet.h"

namespace nmplimo {

ConsultaCargada HuellaMovimientos::cargar(data::SClientDataSet& movimientos) {
    ConsultaCargada consulta{int16_t(movimientos.ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsInteger()),
                             movimientos.ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime()};
    // The fingerprint is taken before the assignment, so a failed read leaves the previous load in
    // place.
    mCargada = Cargada{consulta, TomarHuella(consulta.empresa, consulta.fecha)};
    return consulta;
}

bool HuellaMovimientos::cambio() {
    // With nothing loaded, the short circuit avoids querying at all.
    return mCargada && TomarHuella(mCargada->consulta.empresa, mCargada->consulta.fecha) != mCargada->huella;
}

HuellaMovimientos::Huella HuellaMovimientos::TomarHuella(int16_t empresa, rt::TDateTime fecha) {
    CdsHuella->Close();
    CdsHuella->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(fecha);
    CdsHuella->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(empresa);
    CdsHuella->Open();
    Huella h{CdsHuella->Fields(0)->AsString(), CdsHuella->Fields(1)->AsString(), CdsHuella->Fields(2)->AsString()};
    CdsHuella->Close();
    return h;
}

} // namespace nmplimo
