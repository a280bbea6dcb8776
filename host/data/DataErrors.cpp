/*
 * Throws rt::EDatabaseError with a given message, or with one naming a missing field.
 */
#include "DataErrors.h"

#include "runtime/Exceptions.h"

namespace data {

void databaseError(const QString& message) { throw rt::EDatabaseError(message); }

void fieldNotFound(const QString& name) { databaseError(QStringLiteral("Field '%1' not found").arg(name)); }

} // namespace data
