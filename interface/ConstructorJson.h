#pragma once

// The JSON object builder: a document built field by field by action letters, then saved.
// It acts only while switched on, and nothing in the system switches it on.

#include "controls/SuperObject.h"

#include <QString>

namespace nmplimo {

class ConstructorJson {
public:
    /// Acts on `pStAccion`: "I" starts the document with the array member `pStCampo`, "C"
    /// starts a record, "V" sets its text member `pStCampo` to `pStValor`, "A" appends the
    /// record to the document's array `pStCampo`, "E" saves the document to the file
    /// `pStValor`. Does nothing while switched off.
    void agregar(controls::ISuperObject& pJson, controls::ISuperObject& pJsonSub, const QString& pStCampo,
                 const QString& pStValor, const QString& pStAccion) const;
    void activar(bool on) { mActivo = on; }

private:
    bool mActivo = false;
};

} // namespace nmplimo
