#include "CorridaSalida.h"

#include "DNmPlimo.h"
#include "ProgressWindow.h"

#include "library/UGnLibre.h"
#include "runtime/AtomicFile.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/FolderLock.h"
#include "runtime/Regional.h"
#include "runtime/RunState.h"
#include "runtime/Timestamp.h"
#include "ui/Application.h"

#include <QFile>
#include <QFileInfo>

namespace nmplimo {

namespace {

// An older manifest (or a link to one) goes with a failed write; a FIFO or a device at its
// name is not ours.
void quitarManifiestoAnterior(const QString& ruta) {
    const QFileInfo f(ruta);
    if (f.isSymLink() || f.isFile()) QFile::remove(ruta);
}

} // namespace

QString manifiestoDe(const QString& archivo) { return archivo + QStringLiteral(".manifest.json"); }

QString manifiestoComprobantes(const QString& carpeta) {
    return carpeta + (carpeta.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QStringLiteral("Comprobantes.manifest.json");
}

CorridaSalida::CorridaSalida(QString tipo, QString manifiesto, QString conjunto)
    : mTipo(std::move(tipo)), mManifiesto(std::move(manifiesto)), mConjunto(std::move(conjunto)),
      mEnsayo(rt::dryRun()), mConResumen(rt::summaryEnabled()), mInicio(rt::isoNow()) {}

CorridaSalida::~CorridaSalida() = default;

void CorridaSalida::reservarDestino() {
    if (mReservado) return;
    mReservado = true;
    rt::AtomicFile::refuseSpecial(mManifiesto);
    if (mEnsayo) return;
    mBloqueo = std::make_unique<rt::FolderLock>(QFileInfo(mManifiesto).absolutePath(), rt::FolderLock::waitFromEnvironment());
}

void CorridaSalida::completado(const QString& ruta, const rt::FileFacts& datos, const Pendientes& pendientes) {
    mResumen.confirm(pendientes.cuentas);
    mArchivos << rt::Manifest::File{QFileInfo(ruta).fileName(), datos};
    mCompletados << ruta;
}

void CorridaSalida::ensayado(const QString& ruta, const Pendientes& pendientes) {
    mResumen.confirm(pendientes.cuentas);
    mEnsayados << ruta;
}

std::optional<rt::Manifest> CorridaSalida::anterior(const rt::Manifest& actual) const {
    if (!QFileInfo::exists(mManifiesto)) return std::nullopt;
    try {
        rt::Manifest m = rt::readManifest(mManifiesto);
        // The ledger's one manifest serves every date; only the same export compares.
        if (m.company != actual.company || m.processDate != actual.processDate || m.type != actual.type) return std::nullopt;
        return m;
    } catch (const rt::Exception&) {
        // Not a manifest of ours: nothing to compare with, and the run's files are sound.
        return std::nullopt;
    }
}

void CorridaSalida::terminar(IProgressWindow* ventana) {
    rt::Manifest m;
    if (DtmGnLibre) {
        m.program = DtmGnLibre->gStCodProg;
        m.user = DtmGnLibre->gStCodUsua;
    }
    m.company = ui::currentCompany();
    m.processDate = rt::FormatDateTime(QStringLiteral("yyyy-mm-dd"), gDtFechaProceso);
    m.type = mTipo;
    m.start = mInicio;

    std::optional<QList<rt::Manifest::Account>> anteriores;
    const bool escrito = mEnsayo ? !mEnsayados.isEmpty() : !mArchivos.isEmpty();
    if (mConResumen && escrito) {
        if (const std::optional<rt::Manifest> previo = anterior(m)) {
            m.previous = rt::Manifest::Previous{previo->end, {}};
            for (const rt::Manifest::File& f : previo->files) m.previous->sha256 << f.facts.sha256;
            anteriores = previo->accounts;
        }
    }
    if (mConResumen && mRecorrido) {
        mResumen.close(mMovimientos);
        const rt::FormatSettings& fs = rt::formatSettings();
        const QString linea = mResumen.line(fs.DecimalSeparator, fs.ThousandSeparator, mEnsayo);
        rt::setRunSummary(linea);
        rt::RunBalance balance;
        balance.type = mTipo;
        balance.processDate = rt::FormatDateTime(fs.ShortDateFormat, gDtFechaProceso);
        balance.accounts = mResumen.accounts();
        balance.movements = mResumen.writtenCount();
        balance.debits = mResumen.debits();
        balance.credits = mResumen.credits();
        QList<rt::AccountTotals> antes;
        if (anteriores && rt::Manifest::accountTotals(*anteriores, antes)) {
            balance.compared = true;
            balance.previousEnd = m.previous->end;
            balance.changes = rt::accountChanges(antes, balance.accounts);
            rt::setRunChanges(rt::changeLines(balance.previousEnd, balance.changes, fs.DecimalSeparator, fs.ThousandSeparator));
        }
        rt::setRunBalance(balance);
        if (ventana) ventana->MostrarResumen(linea);
    }
    if (mEnsayo) {
        for (const QString& r : mEnsayados) rt::addRunNote(QStringLiteral("Ensayo: se escribiría ") + r);
        if (mConResumen && !mEnsayados.isEmpty()) rt::addRunNote(QStringLiteral("Ensayo: se escribiría ") + mManifiesto);
    }
    if (mEnsayo || !mConResumen || mArchivos.isEmpty()) return;

    m.end = rt::isoNow();
    if (mRecorrido) {
        m.summary = rt::Manifest::summaryOf(mResumen);
        m.accounts = rt::Manifest::accountsOf(mResumen);
    }
    // Whole files that lack movements must not pass for the whole date.
    m.complete = !mIncompleta && !(mRecorrido && mResumen.leftOutCount() > 0);
    m.set = mConjunto;
    m.files = mArchivos;
    try {
        rt::writeManifest(mManifiesto, m);
    } catch (...) {
        quitarManifiestoAnterior(mManifiesto);
        throw;
    }
}

} // namespace nmplimo
