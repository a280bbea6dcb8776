#pragma once

#include "proce/BatchSteps.h"

namespace nmplimo {

/// The batch steps of the interface process form, as the plug-in publishes them to the
/// host: the process date typed and the query pressed (--fecha), the destination (--ruta)
/// and the bridge account (--puente) typed, then the run: the ledger menu item
/// (--comprobantes) or the process type chosen and accept pressed (--tipo, one value per
/// row of tiposProceso() as the table stands when this is called), then the error report
/// (--errores) and the balance (--balance) written to their files.
const proce::BatchSteps& pasosLote();

} // namespace nmplimo
