#include "ArchivoSalida.h"

#include "CorridaSalida.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/OrderedWorker.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

namespace nmplimo {

namespace {

constexpr qsizetype kBloque = 1 << 16;

// What a real run would meet first when it creates the file: a folder that is missing,
// is no folder or cannot be written, or a folder standing where the file goes.
void comprobarDestino(const QString& ruta) {
    rt::AtomicFile::refuseSpecial(ruta);
    const QFileInfo archivo(ruta);
    int err = 0;
    if (archivo.isDir()) {
        err = EISDIR;
    } else {
        const QFileInfo carpeta(archivo.absolutePath());
        if (!carpeta.exists()) err = ENOENT;
        else if (!carpeta.isDir()) err = ENOTDIR;
        else if (::access(QFile::encodeName(carpeta.absoluteFilePath()).constData(), W_OK | X_OK) != 0) err = errno;
    }
    if (err != 0) throw rt::EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(ruta, rt::SystemReason(err)), err);
}

} // namespace

// Full blocks are digested and written, in order, on a thread of their own while the walk
// encodes the next ones (rt::OrderedWorker: a failed write is raised on the walk's thread,
// and the file is then never committed).
class ArchivoSalida::Escritor {
public:
    Escritor(rt::AtomicFile& archivo, rt::FileDigest& digest)
        : mTrabajo(
              [&archivo, &digest](Bloque& b) {
                  digest.add(b.datos);
                  archivo.write(b.datos);
                  if (b.propio) b.datos.resize(0);  // keeps its room for another block
                  else b.datos = QByteArray();      // the caller's bytes are not ours to fill
              },
              4) {}

    /// Queues `bloque` and leaves in it an empty buffer with room for the next block.
    void entregar(QByteArray& bloque) {
        mTrabajo.give({std::move(bloque), true});
        Bloque vuelto;
        if (mTrabajo.takeBack(vuelto) && vuelto.propio) bloque = std::move(vuelto.datos);
        else bloque = QByteArray();
        if (bloque.capacity() < kBloque) bloque.reserve(kBloque + 4096);
    }
    /// Queues bytes the caller keeps (they are only read).
    void entregarCopia(const QByteArray& bytes) { mTrabajo.give({bytes, false}); }
    /// Returns once every block handed over is in the file.
    void esperar() { mTrabajo.wait(); }

private:
    struct Bloque {
        QByteArray datos;
        bool propio = false;  // ours to reuse once written
    };
    rt::OrderedWorker<Bloque> mTrabajo;
};

ArchivoSalida::ArchivoSalida(const QString& ruta, CorridaSalida& corrida) : mRuta(ruta), mCorrida(corrida) {
    corrida.reservarDestino();
    if (corrida.ensayo()) {
        comprobarDestino(ruta);
        mBuffer.reserve(kBloque + 4096);
        return;
    }
    mArchivo = std::make_unique<rt::AtomicFile>(ruta);
    if (corrida.conResumen()) {
        mDigest = std::make_unique<rt::FileDigest>();
        mBuffer.reserve(kBloque + 4096);
    }
}

ArchivoSalida::~ArchivoSalida() = default;

void ArchivoSalida::vaciar() {
    if (!mArchivo) {  // a dry run only encodes
        mBuffer.resize(0);
        return;
    }
    if (mBuffer.isEmpty()) return;
    if (!mEscritor) mEscritor = std::make_unique<Escritor>(*mArchivo, *mDigest);
    mEscritor->entregar(mBuffer);
}

qsizetype ArchivoSalida::contar(qsizetype faltantes) {
    if (faltantes > 0) {
        mReemplazados += faltantes;
        ++mTextosConReemplazos;
    }
    return faltantes;
}

qsizetype ArchivoSalida::writeText(const QString& text, const rt::CodePage& cp) {
    if (mArchivo && !mDigest) return contar(mArchivo->writeText(text, cp));
    const qsizetype faltantes = cp.encodeAppend(text, mBuffer);
    if (mBuffer.size() >= kBloque) vaciar();
    return contar(faltantes);
}

void ArchivoSalida::write(const QByteArray& bytes) {
    if (mArchivo && !mDigest) return mArchivo->write(bytes);
    if (!mArchivo) return;  // a dry run has nothing to encode
    vaciar();
    if (mEscritor) {
        mEscritor->entregarCopia(bytes);
        return;
    }
    mDigest->add(bytes);
    mArchivo->write(bytes);
}

qsizetype ArchivoSalida::writeLine(const QString& text, const rt::CodePage& cp) {
    if (mArchivo && !mDigest) return contar(mArchivo->writeLine(text, cp));
    const qsizetype faltantes = cp.encodeAppend(text, mBuffer);
    mBuffer.append("\r\n", 2);
    if (mBuffer.size() >= kBloque) vaciar();
    return contar(faltantes);
}

void ArchivoSalida::commit() {
    prepararAparte();
    publicarAparte();
    informar(mCorrida.apartar());
}

void ArchivoSalida::volcarAlSistema() {
    if (!mArchivo) return;
    if (mDigest) {
        if (mEscritor) {
            vaciar();
            mEscritor->esperar();
        } else if (!mBuffer.isEmpty()) {
            mDigest->add(mBuffer);
            mArchivo->write(mBuffer);
            mBuffer.resize(0);
        }
    }
    mArchivo->flush();
}

void ArchivoSalida::prepararAparte() {
    if (!mArchivo) return;
    if (!mDigest) {
        mArchivo->prepare();
        return;
    }
    volcarAlSistema();
    mArchivo->prepare();
    mHecho = mDigest->finish();
}

void ArchivoSalida::publicarAparte() {
    if (mArchivo) mArchivo->publish();
}

void ArchivoSalida::informar(const CorridaSalida::Pendientes& pendientes) {
    if (mArchivo) mCorrida.completado(mRuta, mHecho, pendientes);
    else mCorrida.ensayado(mRuta, pendientes);
}

} // namespace nmplimo
