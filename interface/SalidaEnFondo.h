#pragma once

#include "ArchivoSalida.h"
#include "FormatoSalida.h"
#include "RegistroInterfaz.h"

#include "runtime/OrderedWorker.h"
#include "runtime/RunSummary.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace nmplimo {

/// The export's records, turned into text and encoded on a thread of their own while the
/// walk builds the next ones: the walk fills registro(), then confirmar() sends it to the
/// file, in the order confirmed. Records travel in batches whose records keep their
/// texts' room, so nothing is allocated per record. A run of fewer records than one batch
/// stays on the caller's thread.
///
/// Threads: one thread, the walk's, calls every method. The record thread it starts (at
/// the first full batch) is the only one that writes to `salida` until terminar() returns;
/// only then may the caller write to `salida` again. The counts below are read after it.
///
/// Failures: a failure of the output (rt::EInOutError of a write) is raised on the caller's
/// thread at the next confirmar() or at terminar(), as the write raised it; the records
/// after it are dropped, and the file is then never committed. From then on the object is
/// spent: registro(), confirmar() and terminar() raise that same failure again, so a caller
/// that goes on gets the error, never a record that is not there.
class SalidaEnFondo {
public:
    /// Called for every record once it is written, on the thread that wrote it, in the
    /// order confirmed, with the nature given to confirmar(): what the walk adds up of the
    /// file's records is added there, while the walk builds the next ones. It must touch
    /// nothing the walk's thread touches before terminar() returns.
    using Anotacion = std::function<void(const TRegistroInterfaz&, rt::RunSummary::Nature)>;

    /// The records in `formato`'s rendering, its separator between two of them, in its
    /// code page. Its opening and closing texts are the caller's to write.
    SalidaEnFondo(ArchivoSalida& salida, const FormatoSalida& formato, Anotacion anotar = {});

    /// The record to fill next; a record that failed is simply filled again.
    TRegistroInterfaz& registro() {
        vigente();
        return mLote->registros[mLote->usados];
    }
    void confirmar(rt::RunSummary::Nature naturaleza = rt::RunSummary::Nature::None);
    void terminar();

    /// Once terminar() returned: whether any record was written. The characters the code
    /// page lacked are counted by `salida`, one text per record.
    bool hayRegistros() const { return mHayRegistros; }

private:
    struct Lote {
        std::vector<TRegistroInterfaz> registros;
        std::vector<rt::RunSummary::Nature> naturalezas;
        size_t usados = 0;
    };
    static constexpr size_t kPorLote = 256;

    void escribir(Lote& lote);  // on whichever thread holds the batch
    void vigente() const;       // raises the failure that spent the object
    static std::unique_ptr<Lote> loteNuevo();

    ArchivoSalida& mSalida;
    const FormatoSalida& mFormato;
    const rt::CodePage& mCp;
    const QString mSeparador;
    const Anotacion mAnotar;
    bool mHayRegistros = false;  // a record was written before (the separator)
    QString mTexto;          // the record's text, kept for its room
    std::unique_ptr<Lote> mLote;  // being filled by the caller
    std::exception_ptr mFallo;    // the output's failure, once the object is spent
    // Declared last: stopped before what its batches are written with goes.
    rt::OrderedWorker<std::unique_ptr<Lote>> mTrabajo;
};

} // namespace nmplimo
