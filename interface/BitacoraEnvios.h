#pragma once

#include <QList>
#include <QString>
#include <cstdint>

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
/// one step for every run on this machine. A line is written whole with one write and then
/// synced; a write that fails part-way is cut off again, so a crash or a full disk never
/// leaves a half line that breaks later reads. A broken tail found on opening (a crash
/// during a write) is ignored and cut off before anything is appended; earlier lines still
/// count.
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

    /// $QUORVAT_DIR/BitacoraEnvios.jsonl
    static QString rutaPredeterminada();

    /// Opens the journal and reads it, waiting for the lock while another run holds it.
    /// `escribir`: open for appending (creating a missing journal) under an exclusive lock;
    /// otherwise only read under a shared lock, a missing journal reading as empty (a dry
    /// run changes nothing). Raises rt::EInOutError "No se puede escribir la bitácora de
    /// envíos \"...\": <reason>" (or "... leer ...") when it cannot be opened, is no
    /// regular file, or cannot be read or cut.
    BitacoraEnvios(const QString& ruta, bool escribir);
    ~BitacoraEnvios();
    BitacoraEnvios(const BitacoraEnvios&) = delete;
    BitacoraEnvios& operator=(const BitacoraEnvios&) = delete;

    const QString& ruta() const { return mRuta; }
    const QList<Entrada>& entradas() const { return mEntradas; }
    /// Bytes of a broken last line found on opening (0: none).
    int64_t colaRota() const { return mColaRota; }
    /// Complete lines that are not entries (edited by hand, say); they are skipped.
    int lineasIlegibles() const { return mIlegibles; }

    /// The accepted posts (2xx) of a body to an address, oldest first.
    QList<Entrada> aceptados(const QString& sha256, const QString& direccion) const;

    /// Appends one entry as one line, synced to disk. Raises rt::EInOutError "No se puede
    /// escribir la bitácora de envíos ..." (the journal then is as it was before).
    void agregar(const Entrada& e);

private:
    QString mRuta;
    int mFd = -1;
    bool mEscribir;
    QList<Entrada> mEntradas;
    int64_t mColaRota = 0;
    int mIlegibles = 0;
};

} // namespace nmplimo
