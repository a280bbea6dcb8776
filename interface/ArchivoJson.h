#pragma once

#include "runtime/CodePage.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <optional>

namespace nmplimo {

/// Turns the bytes of a text file, fed in pieces, into the document that is written or
/// posted: the text in code page `cp`, every line ended by CR LF (a final line without an
/// ending gets one), as the file's lines would be written one by one. A UTF-8 or UTF-16
/// byte-order mark selects that encoding; otherwise the bytes are in `cp`. Holds one copy
/// of the document and one piece of the input at a time. With `salida`, the document is
/// written in that code page instead (the file is still read in `cp`).
class LectorDocumentoJson {
public:
    explicit LectorDocumentoJson(const rt::CodePage& cp, qsizetype reserva = 0, const rt::CodePage* salida = nullptr);
    void agregar(const char* datos, qsizetype n);
    /// The document; the reader is spent afterwards.
    QByteArray terminar();
    /// Characters the code page lacks (written as "?"), and the lines that held any.
    qsizetype reemplazados() const { return mReemplazados; }
    qsizetype lineasConReemplazos() const { return mLineasConReemplazos; }

private:
    void convertir(const QString& texto);
    void volcar();
    void finDeLinea();

    const rt::CodePage& mCp;
    const rt::CodePage& mSalidaCp;
    QByteArray mInicio;                     // the first bytes, until the encoding is known
    std::optional<QStringDecoder> mDecoder;  // empty: the bytes are in mCp
    bool mDecidido = false;
    bool mTrasCR = false;
    bool mLineaAbierta = false;
    QChar mAltoPendiente;  // a high surrogate whose pair comes with the next piece
    QString mTramo;  // the characters of the current line not yet encoded
    QByteArray mSalida;
    qsizetype mReemplazados = 0;
    qsizetype mLineasConReemplazos = 0;
    bool mLineaConReemplazos = false;
};

/// Whether the destination `ruta` names a .json file (its extension, from the last point
/// after the last path delimiter), which a run reuses as it stands instead of walking the
/// movements.
bool nombraArchivoJson(const QString& ruta);

/// A named .json file as it is written or posted.
struct DocumentoJson {
    QByteArray bytes;
    /// Characters the code page lacks (written as "?"), and the lines that held any.
    qsizetype reemplazados = 0;
    qsizetype lineasConReemplazos = 0;
};

/// Reads the named .json file as LectorDocumentoJson does. Refuses, with EInOutError
/// "Cannot open file "<ruta>". <reason>", a path that cannot be opened or is not a regular
/// file (a device, a FIFO: a link to /dev/zero would never end), and with rt::Exception
/// "El archivo JSON "<ruta>" supera el tamaño máximo de <n> MB (TamanoMaximoJson en
/// [ServicioWeb] de Textos.ini)" a file larger than `limite` bytes. `salida` as for
/// LectorDocumentoJson.
DocumentoJson leerArchivoJson(const QString& ruta, const rt::CodePage& cp, int64_t limite,
                              const rt::CodePage* salida = nullptr);

/// True when the document (bytes in `cp`) holds nothing but blanks and control characters.
bool documentoVacio(const QByteArray& documento, const rt::CodePage& cp);
/// True when the document (bytes in `cp`) is one well-formed JSON value.
bool documentoJsonValido(const QByteArray& documento, const rt::CodePage& cp);

} // namespace nmplimo
