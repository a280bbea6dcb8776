#include "CorridaSalida.h"

#include "DNmPlimo.h"
#include "ProgressWindow.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "library/UGnLibre.h"
#include "runtime/AtomicFile.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/FolderLock.h"
#include "runtime/Regional.h"
#include "runtime/RunState.h"
#include "runtime/Text.h"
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

// The slash is added only when missing: "/out" and "/out/" both give
// "/out/Comprobantes.manifest.json".
QString manifiestoComprobantes(const QString& carpeta) {
    return carpeta + (carpeta.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QStringLiteral("Comprobantes.manifest.json");
}

CorridaSalida::CorridaSalida(QString tipo, QString manifiesto, const rt::RunRequest& solicitud, rt::RunResult& resultado,
                             QString conjunto)
    : mTipo(std::move(tipo)), mManifiesto(std::move(manifiesto)), mConjunto(std::move(conjunto)), mSolicitud(solicitud),
      mResultado(resultado), mEnsayo(solicitud.dryRun), mConResumen(rt::summaryEnabled()), mInicio(rt::isoNow()) {}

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
    // The manifest records the bare file name, while mCompletados keeps the full path.
    mArchivos << rt::Manifest::File{QFileInfo(ruta).fileName(), datos};
    mCompletados << ruta;
}

void CorridaSalida::ensayado(const QString& ruta, const Pendientes& pendientes) {
    mResumen.confirm(pendientes.cuentas);
    mEnsayados << ruta;
}

std::optional<rt::Manifest::Previous> CorridaSalida::anterior(const rt::Manifest& actual) const {
    if (!QFileInfo::exists(mManifiesto)) return std::nullopt;
    try {
        const rt::Manifest m = rt::readManifest(mManifiesto);
        // The ledger's one manifest serves every date; only the same export compares.
        if (m.company != actual.company || m.processDate != actual.processDate || m.type != actual.type) return std::nullopt;
        // Only a complete export is a baseline: a run that did not complete carries the last
        // complete one on, and one that carries none has nothing to compare with.
        if (m.complete.value_or(!m.files.isEmpty())) {
            rt::Manifest::Previous p{m.end, {}, m.accounts};
            for (const rt::Manifest::File& f : m.files) p.sha256 << f.facts.sha256;
            return p;
        }
        if (m.previous && m.previous->accounts) return m.previous;
        return std::nullopt;
    } catch (const rt::Exception&) {
        // Not a manifest of ours: nothing to compare with, and the run's files are sound.
        return std::nullopt;
    }
}

void CorridaSalida::nombrarCuenta(const QString& cuenta, const data::TDataSet& mov) {
    if (!mConResumen || mNombres.contains(cuenta)) return;
    const auto texto = [&](const char* campo) {
        const data::TField* f = mov.FindField(QString::fromLatin1(campo));
        return f ? rt::Trim(f->AsString()) : QString();
    };
    NombreCuenta n;
    // Field 14 is the related third party when SUB_CUE2 says so and one is given; else the
    // movement's account, named from the chart when it is the one the name was looked up for.
    const QString tercero = texto("COD_TREL");
    if (texto("SUB_CUE2") == QLatin1String("K") && !tercero.isEmpty() && tercero != QLatin1String("0") && tercero == cuenta)
        n.tercero = true;
    else if (texto("COD_CUEN") == cuenta)
        n.nombre = texto("DtfNomCuen");
    mNombres.insert(cuenta, n);
}

void CorridaSalida::terminar(IProgressWindow* ventana) {
    rt::Manifest m;
    if (DtmGnLibre) {
        m.program = DtmGnLibre->gStCodProg;
        m.user = DtmGnLibre->gStCodUsua;
    }
    m.company = mSolicitud.company;
    m.processDate = rt::FormatDateTime(QStringLiteral("yyyy-mm-dd"), mSolicitud.processDate);
    m.type = mTipo;
    m.start = mInicio;
    m.codePage = mPaginaCodigos;
    if (!mSeparador.isNull()) m.decimalSeparator = QString(mSeparador);

    const bool escrito = mEnsayo ? !mEnsayados.isEmpty() : !mArchivos.isEmpty();
    const std::optional<rt::Manifest::Previous> previo =
        mConResumen && escrito ? anterior(m) : std::optional<rt::Manifest::Previous>();
    if (mConResumen && mRecorrido) mResumen.close(mMovimientos);
    // Whole files that lack movements must not pass for the whole date: movements left out
    // and movements that failed alike.
    const bool completo =
        !mIncompleta && !(mRecorrido && (mResumen.leftOutCount() > 0 || mResumen.failedCount() > 0));
    if (previo) {
        m.previous = rt::Manifest::Previous{previo->end, previo->sha256, std::nullopt};
        // Carried on by a run that did not complete, for the run after it.
        if (!completo) m.previous->accounts = previo->accounts;
    }
    if (mConResumen && mRecorrido) {
        const rt::FormatSettings& fs = rt::formatSettings();
        const QString linea = mResumen.line(fs.DecimalSeparator, fs.ThousandSeparator, mEnsayo);
        mResultado.summary = linea;
        rt::RunBalance balance;
        balance.type = mTipo;
        balance.processDate = rt::FormatDateTime(fs.ShortDateFormat, mSolicitud.processDate);
        balance.accounts = mResumen.accounts();
        balance.movements = mResumen.writtenCount();
        balance.debits = mResumen.debits();
        balance.credits = mResumen.credits();
        // Only a complete run is compared: the partial totals of one that stopped or failed
        // would name changes nobody made.
        QList<rt::AccountTotals> antes;
        if (completo && previo && previo->accounts && rt::Manifest::accountTotals(*previo->accounts, antes)) {
            balance.compared = true;
            balance.previousEnd = previo->end;
            balance.changes = rt::accountChanges(antes, balance.accounts);
            mResultado.changes = rt::changeLines(balance.previousEnd, balance.changes, fs.DecimalSeparator, fs.ThousandSeparator);
        }
        mResultado.balance = balance;
        if (ventana) ventana->MostrarResumen(linea);
    }
    if (mEnsayo) {
        for (const QString& r : mEnsayados) mResultado.notes << QStringLiteral("Ensayo: se escribiría ") + r;
        if (mConResumen && !mEnsayados.isEmpty()) mResultado.notes << QStringLiteral("Ensayo: se escribiría ") + mManifiesto;
    }
    if (mEnsayo || !mConResumen || mArchivos.isEmpty()) return;

    m.end = rt::isoNow();
    if (mRecorrido) {
        m.summary = rt::Manifest::summaryOf(mResumen);
        m.accounts = rt::Manifest::accountsOf(mResumen);
        for (rt::Manifest::Account& a : *m.accounts) {
            const auto n = mNombres.constFind(a.account);
            if (n == mNombres.constEnd()) continue;
            a.name = n->nombre;
            a.thirdParty = n->tercero;
        }
    }
    m.complete = completo;
    m.set = mConjunto;
    m.files = mArchivos;
    try {
        rt::writeManifest(mManifiesto, m);
        mResultado.manifest = mManifiesto;
    } catch (...) {
        quitarManifiestoAnterior(mManifiesto);
        throw;
    }
}

} // namespace nmplimo
