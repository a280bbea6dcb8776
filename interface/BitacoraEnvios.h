#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace nmplimo {

/// The record of posts to the accounting web service: $QUORVAT_DIR/BitacoraEnvios.jsonl,
/// one JSON object per line, appended and never rewritten. A post leaves two lines: one
/// ("fase":"envio") written before anything is sent, and one ("fase":"respuesta") with the
/// reply's status line or the failure once it is known. Keys: "hora" (ISO 8601 with
/// offset), "empresa", "usuario", "direccion", "archivo", "bytes" and "sha256" (of the body
/// as sent), "claveIdempotencia", "fase", and for a reply "codigo" (the status code, 0
/// when no reply came) with "estado" (the status line) or "error".
///
/// An open journal holds an exclusive lock on the file (flock) until it is closed, so a
/// second run waits, and the check for an earlier post and the append of the new one are
/// one step for every run on this machine. The wait is bounded (esperaMaxima()): a run that
/// hangs while it holds the journal stops later runs with an error naming the journal, not
/// for ever. A line is written whole with one write and then synced; a write that fails
/// part-way is cut off again, so a crash or a full disk never leaves a half line that breaks
/// later reads. A broken tail found on opening (a crash during a write) is ignored and cut
/// off before anything is appended; earlier lines still count. A last line that is whole
/// and lacks only its line feed counts, and gets its line feed before anything is appended.
///
/// The journal is read in pieces wherever it is asked, never held: memory stays the same
/// however long it grows. It must be a regular file, not a symbolic link (a link could make
/// a run cut and append to a file elsewhere), and is created readable by its owner only.
/// Addresses are written and compared without their user information ("user:password@"),
/// so no password reaches the journal, and a changed password is still the same address.
class BitacoraEnvios {
public:
    struct Entrada {
        QString hora;
        int empresa = 0;
        QString usuario;
        QString direccion;
        QString archivo;
        int64_t bytes = 0;
        QString sha256;
        QString clave;
        QString fase;      ///< "envio" or "respuesta"
        int codigo = 0;    ///< status code of the reply (0: none)
        QString estado;    ///< status line of the reply
        QString error;     ///< why the post failed
        bool aceptado() const { return fase == QLatin1String("respuesta") && codigo >= 200 && codigo < 300; }
    };

    /// The accepted posts of one body to one address: how many, and the latest.
    struct Aceptados {
        int cantidad = 0;
        Entrada ultimo;
    };

    /// $QUORVAT_DIR/BitacoraEnvios.jsonl
    static QString rutaPredeterminada();

    /// How long opening waits for another run's lock, in milliseconds: 30 s, or the
    /// seconds in the environment variable QUORVAT_ESPERA_BITACORA (a decimal number) when
    /// it holds one that is not negative.
    static int esperaMaxima();

    /// The address without the user information of its authority: "http://u:p@h/x" gives
    /// "http://h/x"; an address without any is returned as it stands.
    static QString direccionSinCredenciales(const QString& direccion);

    /// Opens the journal, waiting at most esperaMaxima() for the lock while another run
    /// holds it. `escribir`: open for appending (creating a missing journal, mode 0600)
    /// under an exclusive lock; otherwise only read under a shared lock, a missing journal
    /// reading as empty (a dry run changes nothing). Raises rt::EInOutError "No se puede
    /// escribir la bitácora de envíos \"...\": <reason>" (or "... leer ...") when it cannot
    /// be opened, is a symbolic link ("es un enlace simbólico") or no regular file ("no es un
    /// archivo regular"), stays locked ("otro proceso la tiene en uso desde hace más de N
    /// s"), or cannot be read or mended.
    BitacoraEnvios(const QString& ruta, bool escribir);
    ~BitacoraEnvios();
    BitacoraEnvios(const BitacoraEnvios&) = delete;
    BitacoraEnvios& operator=(const BitacoraEnvios&) = delete;

    const QString& ruta() const { return mRuta; }
    /// Bytes of a broken last line found on opening (0: none).
    int64_t colaRota() const { return mColaRota; }

    /// Calls `f` for every entry, oldest first, reading the journal in pieces. Returns the
    /// complete lines that are not entries (edited by hand, say); they are skipped. Raises
    /// rt::EInOutError "No se puede leer la bitácora de envíos ..." when a read fails.
    int recorrer(const std::function<void(const Entrada&)>& f) const;
    /// Every entry, in memory: for tools and tests over small journals.
    QList<Entrada> entradas() const;
    /// Complete lines that are not entries.
    int lineasIlegibles() const;

    /// The accepted posts (2xx) of a body to an address (user information aside).
    Aceptados aceptados(const QString& sha256, const QString& direccion) const;

    /// Appends one entry as one line, synced to disk. Raises rt::EInOutError "No se puede
    /// escribir la bitácora de envíos ..." (the journal then is as it was before).
    void agregar(const Entrada& e);

private:
    QString mRuta;
    int mFd = -1;
    bool mEscribir;
    int64_t mColaRota = 0;
    bool mUltimaSinSalto = false;  // a whole last line without its line feed (read only)
};

} // namespace nmplimo
