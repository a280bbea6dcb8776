#include "NumeroColumna.h"

#include "QuorvatDBgrid.h"

namespace controls {

int32_t NumeroColumna(const TQuorvatDBgrid& Grilla, const QString& NomCampo) {
    int32_t i = 0;
    // The walk steps past the last column when no column shows the field, and that read
    // is what fails, as the column list does.
    while (Grilla.ColumnFieldName(i) != NomCampo) ++i;
    return i;
}

} // namespace controls
