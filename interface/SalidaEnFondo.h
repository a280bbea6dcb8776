#pragma once

#include "ArchivoSalida.h"
#include "FormatoSalida.h"
#include "RegistroInterfaz.h"

#include "runtime/OrderedWorker.h"

#include <QString>
#include <memory>
#include <vector>

namespace nmplimo {

/// The export's records, turned into text and encoded on a thread of their own while the
/// walk builds the next ones: the walk fills registro(), then confirmar() sends it to the
/// file, in the order confirmed. Records travel in batches whose records keep their
/// texts' room, so nothing is allocated per record. A run of fewer records than one batch
/// stays on the caller's thread.
///
/// A failure of the output (rt::EInOutError of a write) is raised on the caller's thread
/// at the next confirmar() or at terminar(), as the write raised it; the records after it
/// are dropped, and the file is then never committed. terminar() returns once every
/// confirmed record is in `salida`; only then may the caller write to `salida` again.
class SalidaEnFondo {
public:
    /// The records in `formato`'s rendering, its separator between two of them, in its
    /// code page. Its opening and closing texts are the caller's to write.
    SalidaEnFondo(ArchivoSalida& salida, const FormatoSalida& formato);

    /// The record to fill next; a record that failed is simply filled again.
    TRegistroInterfaz& registro() { return mLote->registros[mLote->usados]; }
    void confirmar();
    void terminar();

    /// Once terminar() returned: whether any record was written. The characters the code
    /// page lacked are counted by `salida`, one text per record.
    bool hayRegistros() const { return mHayRegistros; }

private:
    struct Lote {
        std::vector<TRegistroInterfaz> registros;
        size_t usados = 0;
    };
    static constexpr size_t kPorLote = 256;

    void escribir(Lote& lote);  // on whichever thread holds the batch
    static std::unique_ptr<Lote> loteNuevo();

    ArchivoSalida& mSalida;
    const FormatoSalida& mFormato;
    const rt::CodePage& mCp;
    const QString mSeparador;
    bool mHayRegistros = false;  // a record was written before (the separator)
    QString mTexto;          // the record's text, kept for its room
    std::unique_ptr<Lote> mLote;  // being filled by the caller
    // Declared last: stopped before what its batches are written with goes.
    rt::OrderedWorker<std::unique_ptr<Lote>> mTrabajo;
};

} // namespace nmplimo
