#pragma once

// The export run: one interface run of a process type over the movements of the process
// date, written as a flat or JSON file, or a named JSON file copied or posted as it stands.

#include "runtime/RunState.h"

#include <QString>

class TDtmNmPlimo;

namespace nmplimo {

struct DocumentoJson;
struct TipoProceso;

/// Runs the module's exports: walks the query's movements (CdsNmDncmo, through the run's
/// own cursor CdsCorrida in the window), posts through the module's sender and ends the
/// module's read at the end of each run. Made per run on the user-interface thread.
class Exportacion {
public:
    explicit Exportacion(TDtmNmPlimo& modulo) : mModulo(modulo) {}

    /// The run of `solicitud` (its type, destination, date, company and dry run), up to the
    /// final message; returns what it did. Failures go to the client error list.
    rt::RunResult Exportar(const rt::RunRequest& solicitud);

private:
    // The three branches of a run, as its process type (TiposProceso.h) says: a named JSON
    // file posted or copied, or the walk written in the type's format.
    struct CorridaExport;
    void EnviarJsonNombrado(const DocumentoJson& documento, const QString& pSmRuta, CorridaExport& c);
    void CopiarJsonNombrado(const DocumentoJson& documento, const TipoProceso& tipo, const QString& pSmRuta,
                            CorridaExport& c);
    void RecorrerMovimientos(const TipoProceso& tipo, const QString& pSmRuta, CorridaExport& c);

    TDtmNmPlimo& mModulo;
};

} // namespace nmplimo
