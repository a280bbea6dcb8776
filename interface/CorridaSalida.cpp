#include "CorridaSalida.h"

#include "DNmPlimo.h"
#include "ProgressWindow.h"

#include "library/UGnLibre.h"
#include "runtime/DateTime.h"
#include "runtime/OrderedWorker.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/RunState.h"
#include "ui/Application.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nmplimo {

namespace {

constexpr qsizetype kBloque = 1 << 16;


// What a real run would meet first when it creates the file: a folder that is missing,
// is no folder or cannot be written, or a folder standing where the file goes.
void comprobarDestino(const QString& ruta) {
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

QString manifiestoDe(const QString& archivo) { return archivo + QStringLiteral(".manifest.json"); }

QString manifiestoComprobantes(const QString& carpeta) {
    return carpeta + (carpeta.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QStringLiteral("Comprobantes.manifest.json");
}

CorridaSalida::CorridaSalida(QString tipo, QString manifiesto, QString conjunto)
    : mTipo(std::move(tipo)), mManifiesto(std::move(manifiesto)), mConjunto(std::move(conjunto)),
      mEnsayo(rt::dryRun()), mConResumen(rt::summaryEnabled()), mInicio(rt::isoNow()) {
    rt::clearRunReport();
}

CorridaSalida::~CorridaSalida() = default;

void CorridaSalida::completado(const QString& ruta, const rt::FileFacts& datos) {
    mResumen.confirm();
    mArchivos << rt::Manifest::File{QFileInfo(ruta).fileName(), datos};
}

void CorridaSalida::ensayado(const QString& ruta) {
    mResumen.confirm();
    mEnsayados << ruta;
}

void CorridaSalida::terminar(IProgressWindow* ventana) {
    rt::RunReport informe;
    if (mConResumen && mRecorrido) {
        mResumen.close(mMovimientos);
        const rt::FormatSettings& fs = rt::formatSettings();
        informe.summary = mResumen.line(fs.DecimalSeparator, fs.ThousandSeparator, mEnsayo);
        if (ventana) ventana->MostrarResumen(informe.summary);
    }
    if (mEnsayo) {
        for (const QString& r : mEnsayados) informe.notes << QStringLiteral("Ensayo: se escribiría ") + r;
        if (mConResumen && !mEnsayados.isEmpty()) informe.notes << QStringLiteral("Ensayo: se escribiría ") + mManifiesto;
    }
    rt::setRunReport(informe);
    if (mEnsayo || !mConResumen || mArchivos.isEmpty()) return;

    rt::Manifest m;
    if (DtmGnLibre) {
        m.program = DtmGnLibre->gStCodProg;
        m.user = DtmGnLibre->gStCodUsua;
    }
    m.company = ui::currentCompany();
    m.processDate = rt::FormatDateTime(QStringLiteral("yyyy-mm-dd"), gDtFechaProceso);
    m.type = mTipo;
    m.start = mInicio;
    m.end = rt::isoNow();
    if (mRecorrido) m.summary = rt::Manifest::summaryOf(mResumen);
    // Whole files that lack movements must not pass for the whole date.
    m.complete = !(mRecorrido && mResumen.leftOutCount() > 0);
    m.set = mConjunto;
    m.files = mArchivos;
    try {
        rt::writeManifest(mManifiesto, m);
    } catch (...) {
        QFile::remove(mManifiesto);
        throw;
    }
}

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

qsizetype ArchivoSalida::writeText(const QString& text, const rt::CodePage& cp) {
    if (mArchivo && !mDigest) return mArchivo->writeText(text, cp);
    const qsizetype faltantes = cp.encodeAppend(text, mBuffer);
    if (mBuffer.size() >= kBloque) vaciar();
    return faltantes;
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
    if (mArchivo && !mDigest) return mArchivo->writeLine(text, cp);
    const qsizetype faltantes = cp.encodeAppend(text, mBuffer);
    mBuffer.append("\r\n", 2);
    if (mBuffer.size() >= kBloque) vaciar();
    return faltantes;
}

void ArchivoSalida::commit() {
    if (!mArchivo) {
        mCorrida.ensayado(mRuta);
        return;
    }
    if (!mDigest) {
        mArchivo->commit();
        mCorrida.completado(mRuta, rt::FileFacts());
        return;
    }
    if (mEscritor) {
        vaciar();
        mEscritor->esperar();
    } else if (!mBuffer.isEmpty()) {
        mDigest->add(mBuffer);
        mArchivo->write(mBuffer);
    }
    mArchivo->commit();
    mCorrida.completado(mRuta, mDigest->finish());
}

} // namespace nmplimo
