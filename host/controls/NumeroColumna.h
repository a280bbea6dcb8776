#pragma once

#include <QString>
#include <cstdint>

namespace controls {

class TQuorvatDBgrid;

/// Position (0-based) of the first column of `Grilla` whose field name equals `NomCampo`
/// exactly (letter case included), walking the columns from the first.
/// Errors: rt::EListError "List index out of bounds (n)", n the column count, when no
/// column shows the field.
int32_t NumeroColumna(const TQuorvatDBgrid& Grilla, const QString& NomCampo);

} // namespace controls
