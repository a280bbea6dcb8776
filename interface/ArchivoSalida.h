#pragma once

#include "CorridaSalida.h"

#include "runtime/AtomicFile.h"
#include "runtime/FileDigest.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace rt {
class CodePage;
}

namespace nmplimo {

/// An output file of a run: the writes of rt::AtomicFile (a temporary beside the final
/// name, renamed over it by commit(); nothing partial is ever left), with the file's size,
/// line count and SHA-256 taken from the bytes as they are written, for the manifest.
///
/// In a dry run nothing touches the disk: the file's folder is only checked, so a dry run
/// fails where the real run would (rt::EInOutError "Cannot create file ..."), the text is
/// encoded and dropped, and commit() records the name the run would have written.
///
/// Threads: the walk's thread creates it and, at the end, commits it; or a thread of its
/// own creates, writes and completes it (prepararAparte, then publicarAparte) while the
/// walk goes on with the run's next file, and the walk's thread then tells the run
/// (informar). In between the writes come from one thread at a time: the walk's own, or
/// the record thread of a SalidaEnFondo while that one runs (the walk writes again, and reads the counts below,
/// only after its terminar()). The first full block starts the writer thread, which
/// digests and writes the blocks in order; write() and commit() wait for it where the
/// order needs it, and the destructor stops it before the file goes.
///
/// Failures: a failed write, on whichever thread it happened, is raised at the next write
/// that hands a block over, or at commit(); the temporary is then removed and the object is
/// spent: every later write that reaches the file and commit() raise rt::EInOutError again
/// (the same failure once the writer thread had started), and the file is never completed.
class ArchivoSalida {
public:
    ArchivoSalida(const QString& ruta, CorridaSalida& corrida);
    ~ArchivoSalida();
    ArchivoSalida(const ArchivoSalida&) = delete;
    ArchivoSalida& operator=(const ArchivoSalida&) = delete;

    /// The text in the code page, then CR LF. Returns how many characters the code page
    /// lacks (written as "?"), as rt::AtomicFile does; a dry run counts them too, so it
    /// ends as the real run would.
    qsizetype writeLine(const QString& text, const rt::CodePage& cp);
    /// The text in the code page; returns as writeLine.
    qsizetype writeText(const QString& text, const rt::CodePage& cp);
    /// Of the texts written so far: the characters the code page lacked, and how many of
    /// the writeLine()/writeText() calls had any (a run tells these as lines or records).
    qsizetype reemplazados() const { return mReemplazados; }
    qsizetype textosConReemplazos() const { return mTextosConReemplazos; }
    /// Bytes already in the file's code page, as they stand.
    void write(const QByteArray& bytes);
    /// Completes the file: the movements written since the last file count as written.
    /// Raises what rt::AtomicFile::commit raises.
    void commit();
    /// Completes the file as commit() does, in two steps and without telling the run, which
    /// may meanwhile be taking the movements of its next file on another thread: the file
    /// whole on disk under its temporary name (several may be at once), then under its own
    /// name (in the order the run wants them). Raise as commit() does.
    /// Hands every byte written so far to the system, without syncing: a full disk shows
    /// here, in the order the files are handed over.
    void volcarAlSistema();
    void prepararAparte();
    void publicarAparte();
    /// After publicarAparte, on the walk's thread: the run counts the file complete, with
    /// the movements set apart for it (CorridaSalida::apartar).
    void informar(const CorridaSalida::Pendientes& pendientes);

    const QString& finalPath() const { return mRuta; }

private:
    class Escritor;
    void vaciar();
    qsizetype contar(qsizetype faltantes);

    QString mRuta;
    CorridaSalida& mCorrida;
    rt::FileFacts mHecho;      // of the completed file, for informar
    std::unique_ptr<rt::AtomicFile> mArchivo;  // none in a dry run
    std::unique_ptr<rt::FileDigest> mDigest;   // none without a summary
    // Digests and writes full blocks on a thread of its own; started by the first full
    // block, so a file smaller than one block stays on the caller's thread.
    // Declared after the file and the digest: it stops before they go.
    std::unique_ptr<Escritor> mEscritor;
    QByteArray mBuffer;
    qsizetype mReemplazados = 0, mTextosConReemplazos = 0;
};

} // namespace nmplimo
