// The output formats a process type can choose: one row per format.
#include "FormatoSalida.h"

namespace nmplimo {

// Each format's own file defines its accessor.
const FormatoSalida& formatoPlano();
const FormatoSalida& formatoJson();

namespace {

struct Registro {
    int16_t tipo;  // the item of the form's "Tipo Proceso"
    const FormatoSalida& (*formato)();
};

const Registro kFormatos[] = {
    {0, formatoPlano},
    {1, formatoJson},
};

} // namespace

const FormatoSalida* formatoDeTipo(int16_t pSmAccion) {
    for (const Registro& r : kFormatos)
        if (r.tipo == pSmAccion) return &r.formato();
    return nullptr;
}

} // namespace nmplimo
