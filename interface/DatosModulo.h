#pragma once

class QObject;

namespace data { class SClientDataSet; }

namespace nmplimo {

/// A closed client data set of the module, child of `owner`, served by `provider`, with the
/// settings every one of them has (company 0, no audit fields).
data::SClientDataSet* nuevoConjuntoDatos(QObject* owner, const char* name, const char* provider);

// The module's data sets as declared: statement, parameters and persistent fields. The
// movement data sets take theirs from the tables of CamposMovimiento.h.
void declararCdsNmPlimo2(data::SClientDataSet& ds);
void declararCdsNmNcmov(data::SClientDataSet& ds);
void declararCdsNmNcmco(data::SClientDataSet& ds);
void declararCdsGnWebse(data::SClientDataSet& ds);
void declararCdsNmDncmo(data::SClientDataSet& ds);
void declararCdsHuella(data::SClientDataSet& ds);

} // namespace nmplimo
