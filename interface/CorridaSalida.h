#pragma once

#include "runtime/FileDigest.h"
#include "runtime/Manifest.h"
#include "runtime/RunState.h"
#include "runtime/RunSummary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace rt {
class FolderLock;
}

namespace data { class TDataSet; }

namespace nmplimo {

class ArchivoSalida;
class IProgressWindow;

/// One run that writes output files, around its walk: the summary of the movements it
/// writes, the files it completes, and at its end the manifest beside them and the report
/// the host tells after the final message.
///
/// A walk uses it this way: one CorridaSalida per run; one ArchivoSalida per output file
/// (it reads the dry-run switch and writes nothing in a dry run); enArchivo() for every
/// movement written to the current file and fallido() for every one that failed;
/// recorrido() with the movement count once the walk starts; the file's commit() completes
/// it (its movements then count as written); terminar() once at the end, also after a
/// failure.
///
/// Threads: the walk's thread (the user-interface thread) calls everything; ArchivoSalida
/// calls it only from commit(), on that thread too. The one exception is enArchivo(): the
/// export's record thread (SalidaEnFondo) calls it for each record it writes, while the walk
/// calls fallido(), importeInexacto() and nombrarCuenta(), which touch other members; the
/// walk calls apartar() (the file's commit) only after that thread is done.
class CorridaSalida {
public:
    /// `tipo`: the process type as the operator knows it ("Generar Archivo Plano");
    /// `manifiesto`: where the manifest goes; `conjunto`: a wildcard of the names in the
    /// manifest's folder that belong to runs of this kind (empty: only the files listed).
    /// `solicitud`: the run's request (company, date, dry run); `resultado`: the run's
    /// result, which terminar() fills with the summary, the comparison, the balance and the
    /// dry run's notes. Both outlive this object.
    CorridaSalida(QString tipo, QString manifiesto, const rt::RunRequest& solicitud, rt::RunResult& resultado,
                  QString conjunto = QString());
    ~CorridaSalida();
    CorridaSalida(const CorridaSalida&) = delete;
    CorridaSalida& operator=(const CorridaSalida&) = delete;

    /// Whether the run is a dry run (its request's).
    bool ensayo() const { return mEnsayo; }
    /// False when summaries are turned off (measurements): nothing is counted, digested
    /// or written beyond the output files themselves.
    bool conResumen() const { return mConResumen; }

    /// A movement went into the current file: its amount text as written (decimal
    /// separator `sep`), whether it is a debit, and its account as written.
    void enArchivo(const QString& importe, QChar sep, bool debito, const QString& cuenta) {
        if (mConResumen) mResumen.written(importe, sep, debito, cuenta);
    }
    /// The same with the movement's nature (one of no nature is counted apart).
    void enArchivo(const QString& importe, QChar sep, rt::RunSummary::Nature naturaleza, const QString& cuenta) {
        if (mConResumen) mResumen.written(importe, sep, naturaleza, cuenta);
    }
    /// The movements written to the current file so far, set apart: the file is then
    /// completed on another thread (ArchivoSalida::prepararAparte, publicarAparte) while the walk writes
    /// the next one, and its movements count as written once informed (ArchivoSalida::
    /// informar). Those of a file never informed are left out.
    struct Pendientes {
        QHash<QString, rt::AccountTotals> cuentas;
    };
    Pendientes apartar() { return Pendientes{mResumen.takePending()}; }
    /// A movement failed and is not in any file.
    void fallido() { mResumen.failed(); }
    /// The walk's own counts do not add up to the movements it read: its files are not
    /// the whole date, whatever they hold.
    void incompleta() { mIncompleta = true; }
    /// How the accounting system knows an account the files write (field 14), for the
    /// manifest: the chart's name, or a third party. The first movement of an account
    /// names it; later ones cost one lookup.
    void nombrarCuenta(const QString& cuenta, const data::TDataSet& movimiento);
    /// How the run's files read, for their manifest: the code page of their bytes and the
    /// decimal separator of their amounts.
    void lectura(int paginaCodigos, QChar separadorDecimal) {
        mPaginaCodigos = paginaCodigos;
        mSeparador = separadorDecimal;
    }
    /// Characters the code page lacks, written as "?" in the run's files.
    void reemplazados(int64_t caracteres) { mResumen.replaced(caracteres); }
    /// A movement written whose amount the file does not carry exactly.
    void importeInexacto() { mResumen.inexact(); }
    /// The walk goes over `movimientos` movements; without this call the run has no
    /// summary (a run that reused a named file walks none).
    void recorrido(int64_t movimientos) {
        mMovimientos = movimientos;
        mRecorrido = true;
    }

    /// Ends the run: closes the counts, puts in the run's result the summary line in the
    /// regional number format and the balance per account (in a dry run also the names of
    /// the files it would have written), and shows the summary in `ventana` (may be null).
    /// When a file was completed (or, in a dry run, would have been), the run is complete
    /// and the manifest's place holds the manifest of an earlier complete export of the same
    /// company, date and type (or of a run that carries one on), the result also gets the
    /// accounts whose totals changed since (rt::changeLines); an
    /// earlier manifest that cannot be read, or that lists no accounts, gives no comparison.
    /// Then, when a file was completed and this is no dry run, writes the manifest listing
    /// the completed files in the order they were completed, the balance per account, the
    /// earlier export it replaced, and whether the run wrote every movement it walked
    /// ("completo": false when any was left out or failed); a failed write removes any older manifest, so none
    /// is left describing files it no longer matches. Raises rt::EInOutError when the
    /// manifest cannot be written.
    void terminar(IProgressWindow* ventana);

    /// Before the first file: refuses a manifest's name that is a FIFO, a device or a socket
    /// (rt::AtomicFile::refuseSpecial; it is left as it is), also in a dry run. Then waits
    /// for the destination folder (the manifest's) until no other run writes there, and
    /// keeps it until the run is gone, so its files and its manifest are all of this run
    /// (rt::FolderLock, QUORVAT_ESPERA_DESTINO); a dry run writes nothing and takes no lock.
    /// Only the first call does anything; the first file calls it (ArchivoSalida), and a run
    /// whose files are created on other threads calls it on the walk's thread before them.
    /// Raises rt::EInOutError, naming the folder, when another run kept it too long.
    void reservarDestino();

    /// The files completed so far, as their paths were given, in the order completed.
    const QStringList& completados() const { return mCompletados; }

private:
    friend class ArchivoSalida;
    void completado(const QString& ruta, const rt::FileFacts& datos, const Pendientes& pendientes);
    void ensayado(const QString& ruta, const Pendientes& pendientes);
    /// The last complete export of this run's file, from the manifest in its place: that
    /// manifest when it is complete and of the same export, else the export it carries on.
    std::optional<rt::Manifest::Previous> anterior(const rt::Manifest& actual) const;

    QString mTipo, mManifiesto, mConjunto;
    const rt::RunRequest& mSolicitud;
    rt::RunResult& mResultado;
    bool mEnsayo, mConResumen;
    QString mInicio;
    rt::RunSummary mResumen;
    int64_t mMovimientos = 0;
    bool mRecorrido = false;
    bool mIncompleta = false;
    struct NombreCuenta {
        QString nombre;
        bool tercero = false;
    };
    QHash<QString, NombreCuenta> mNombres;
    int mPaginaCodigos = 0;
    QChar mSeparador;
    QList<rt::Manifest::File> mArchivos;
    QStringList mCompletados;
    QStringList mEnsayados;
    bool mReservado = false;
    std::unique_ptr<rt::FolderLock> mBloqueo;
};

/// The manifest of a single output file: "<file>.manifest.json" beside it.
QString manifiestoDe(const QString& archivo);

/// The ledger posting files of a run share one manifest in their folder,
/// "Comprobantes.manifest.json", whose set is every numbered "NN-Comprobantes" there (also past 99).
QString manifiestoComprobantes(const QString& carpeta);
inline QString conjuntoComprobantes() { return QStringLiteral("[0-9][0-9]*-Comprobantes"); }

} // namespace nmplimo
