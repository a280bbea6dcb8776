#pragma once

#include "FormatoSalida.h"

#include <QString>
#include <vector>

namespace nmplimo {

/// One process type of the form's "Tipo Proceso". The one table of them (tiposProceso())
/// gives the form its items, batch mode its --tipo values and their help, and the export
/// driver what a run does; nothing else spells a type by its number.
struct TipoProceso {
    /// The item's text with its Alt letter ("&Generar Archivo Plano").
    QString texto;
    /// The format of the file the type writes; nullptr: it writes none, it posts the .json
    /// file the destination box names to the accounting web service.
    const FormatoSalida* formato = nullptr;
    /// Whether the destination box says where the type's file goes, so the accept button
    /// asks for it and the module keeps it as the destination folder; a type that posts
    /// takes the file to post there instead.
    bool pideCarpeta = true;
    /// Whether a named .json file is reused as it stands: written under the format's file
    /// name, or posted. A type that may not refuses such a path (rechazoDeRuta()).
    bool reusaJson = true;

    /// The text as the operator reads it, without the Alt letter ("Generar Archivo Plano"):
    /// the form's item, the manifest's and the error report's name of the run.
    QString etiqueta() const;
    /// Whether the type posts rather than writes a file.
    bool envia() const { return formato == nullptr; }
};

/// The types in the order of the form's items: a type's index is its position (0 the
/// first), and --tipo takes that index.
const std::vector<TipoProceso>& tiposProceso();

/// The type of index `indice`; nullptr for one the table lacks.
const TipoProceso* tipoProceso(int indice);

/// Adds a type after the others and returns its index: a new format's row belongs in the
/// table of TiposProceso.cpp, this is for a type that lives outside this module (a test's).
/// Called before the forms that show the types are made, on the thread that runs them.
int registrarTipoProceso(TipoProceso tipo);

/// Takes out the type registrarTipoProceso() added last, of index `indice`; the built-in
/// types stay whatever the index.
void retirarTipoProceso(int indice);

/// Why `tipo` refuses the destination `ruta`: "El tipo de proceso "<etiqueta>" no reutiliza
/// un archivo JSON: asigne la carpeta de destino" for a named .json file that the type may
/// not reuse (its format is not the file's, whose text it would take); empty when it takes
/// the path.
QString rechazoDeRuta(const TipoProceso& tipo, const QString& ruta);

/// Whether a run of `tipo` towards `ruta` walks the movements of the process date (writes
/// its format's file from them), rather than reusing or posting a named .json file.
bool recorreMovimientos(const TipoProceso& tipo, const QString& ruta);

} // namespace nmplimo
