#pragma once

#include "runtime/AtomicFile.h"
#include "runtime/FileDigest.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace rt {
class CodePage;
}

namespace nmplimo {

class CorridaSalida;

/// An output file of a run: the writes of rt::AtomicFile (a temporary beside the final
/// name, renamed over it by commit(); nothing partial is ever left), with the file's size,
/// line count and SHA-256 taken from the bytes as they are written, for the manifest.
///
/// In a dry run nothing touches the disk: the file's folder is only checked, so a dry run
/// fails where the real run would (rt::EInOutError "Cannot create file ..."), the text is
/// encoded and dropped, and commit() records the name the run would have written.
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

    const QString& finalPath() const { return mRuta; }

private:
    class Escritor;
    void vaciar();
    qsizetype contar(qsizetype faltantes);

    QString mRuta;
    CorridaSalida& mCorrida;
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
