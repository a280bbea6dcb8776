#include "CorridaSalida.h"

#include "DNmPlimo.h"
#include "ProgressWindow.h"

#include "library/UGnLibre.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/RunState.h"
#include "runtime/Timestamp.h"
#include "ui/Application.h"

#include <QFile>
#include <QFileInfo>

namespace nmplimo {

QString manifiestoDe(const QString& archivo) { return archivo + QStringLiteral(".manifest.json"); }

QString manifiestoComprobantes(const QString& carpeta) {
    return carpeta + (carpeta.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QStringLiteral("Comprobantes.manifest.json");
}

CorridaSalida::CorridaSalida(QString tipo, QString manifiesto, QString conjunto)
    : mTipo(std::move(tipo)), mManifiesto(std::move(manifiesto)), mConjunto(std::move(conjunto)),
      mEnsayo(rt::dryRun()), mConResumen(rt::summaryEnabled()), mInicio(rt::isoNow()) {}

CorridaSalida::~CorridaSalida() = default;

void CorridaSalida::completado(const QString& ruta, const rt::FileFacts& datos) {
    mResumen.confirm();
    mArchivos << rt::Manifest::File{QFileInfo(ruta).fileName(), datos};
    mCompletados << ruta;
}

void CorridaSalida::ensayado(const QString& ruta) {
    mResumen.confirm();
    mEnsayados << ruta;
}

void CorridaSalida::terminar(IProgressWindow* ventana) {
    if (mConResumen && mRecorrido) {
        mResumen.close(mMovimientos);
        const rt::FormatSettings& fs = rt::formatSettings();
        const QString linea = mResumen.line(fs.DecimalSeparator, fs.ThousandSeparator, mEnsayo);
        rt::setRunSummary(linea);
        if (ventana) ventana->MostrarResumen(linea);
    }
    if (mEnsayo) {
        for (const QString& r : mEnsayados) rt::addRunNote(QStringLiteral("Ensayo: se escribiría ") + r);
        if (mConResumen && !mEnsayados.isEmpty()) rt::addRunNote(QStringLiteral("Ensayo: se escribiría ") + mManifiesto);
    }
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

} // namespace nmplimo
