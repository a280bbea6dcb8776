/*
 * Builds a JSON document through two handles the caller keeps between calls, the document and the
 * record in progress, so order matters: I, then C, V and A per record, then E.
 */
#include "ConstructorJson.h"

#include <nlohmann/json.hpp>

namespace nmplimo {

void ConstructorJson::agregar(controls::ISuperObject& pJson, controls::ISuperObject& pJsonSub, const QString& pStCampo,
                              const QString& pStValor, const QString& pStAccion) const {
    if (!mActivo) return;
    using namespace controls;
    if (pStAccion == QLatin1String("C")) {
        pJsonSub = SO(QStringLiteral("{}"));
    } else if (pStAccion == QLatin1String("I")) {
        pJson = SO(QStringLiteral("{}"));
        setMember(pJson, pStCampo, SA());
    } else if (pStAccion == QLatin1String("V")) {
        if (pJsonSub) setString(pJsonSub, pStCampo, pStValor);
    } else if (pStAccion == QLatin1String("A")) {
        if (pJsonSub && pJsonSub->is_object()) {
            if (pJson) append(arrayMember(pJson, pStCampo), pJsonSub);
            // Released even without a document to take it, so V does nothing until the next C.
            pJsonSub.reset();
        }
    } else if (pStAccion == QLatin1String("E")) {
        if (pJson) saveTo(pJson, pStValor);
    }
}

} // namespace nmplimo
