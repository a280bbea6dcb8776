#pragma once

#include "data/DataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDatabase.h"

#include "runtime/Variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Session setup of the library's own connection DBGnLibre, the database server version of
// the settings file, and the political-division names the application server answers.

namespace GnLibre {

/// The statements run after every connect for a driver name (letter case ignored):
/// "MSSQL": "SET NOCOUNT OFF", then "SET DATEFORMAT dmy"; "ORA":
/// "ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"; any other driver: none.
QStringList SentenciasSesion(const QString& pStDriver);

/// After-connect handler of DBGnLibre: runs SentenciasSesion(its DriverID), one statement
/// at a time. Errors of the statements reach whoever opened the connection (which is then
/// closed again).
void DBGnLibreAfterConnect(data::SDatabase* Sender);

/// Gives a connection DBGnLibre's declared settings: login prompt off, STransac off,
/// SIsolationLevel 0, the type-mapping rules (BCD and formatted BCD to float, time
/// stamps to date-time, wide texts to 8-bit texts) and the after-connect handler. The
/// deployment parameters (server, database, user, password, driver) are left as they are.
void declararDBGnLibre(data::SDatabase& pDataBase);

/// Section "VERSION", key "MSSQL" of the settings file (rt::textosIniPath()), read at each
/// call: 65 when the file, section or key is missing or the value is not a whole number
/// of 16 bits. Never raises.
int16_t VersionMSSQL();

/// Asks the application server of `pDcomCnction` (method "DiviPol") for the values of a
/// list of codes (a null code is sent as 0) and writes value i, as text, into the field
/// named `pSlCampos[i]` of `pDataSet`, which must be in edit or insert state.
///
/// Errors: a non-zero status raises rt::EDatabaseError with the server's message and
/// changes no field; an unknown field name fails with "Field 'X' not found"; a returned
/// array shorter than the names with rt::EVariantError "Variant or safe array index out
/// of bounds"; a null value with the variant conversion error; a data set in browse state
/// with its state error; errors of the connection reach the caller.
void DiviPol(data::SDCOMConnection* pDcomCnction, data::TDataSet* pDataSet, const std::vector<rt::Variant>& pVaCodigos,
             const QStringList& pSlCampos);

} // namespace GnLibre
