#pragma once

#include "http/HttpClient.h"
#include "runtime/CodePage.h"
#include "runtime/RunState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nmplimo {

/// What a named JSON file must show before it is posted. Raises rt::Exception naming what
/// differs, and nothing is posted, when:
/// - a manifest lies beside it ("<file>.manifest.json") and the file does not match it as
///   --verificar checks (its size, lines, SHA-256; the export complete), or the manifest is
///   of another company or process date than `solicitud`'s;
/// - the file does not read in the code page `cp` it will be read in: without a byte-order
///   mark, invalid UTF-8 at 65001, or at a single-byte code page a file that is valid UTF-8
///   with characters beyond ASCII (it would be read as other characters).
/// `limite` bounds what is read of the file, as the post reads it.
void ComprobarArchivoAEnviar(const QString& ruta, const rt::RunRequest& solicitud, const rt::CodePage& cp, int64_t limite);

/// What a post that succeeded sent and heard, for the operator: "Enviado: N registros a
/// ADDRESS (STATUS LINE); débitos D; créditos C" (the records of the document `cuerpo`, in
/// `cp`; debits and credits by field 13, S and H, summed exactly in the regional separators),
/// then "Respuesta del servicio: ..." with the first 500 characters of the reply's body when
/// it has one. `direccion` is given without its user information; the reply comes with every
/// credential redacted.
QStringList LineasEnviado(const QByteArray& cuerpo, const rt::CodePage& cp, const QString& direccion,
                          const http::HttpResponse& respuesta);

/// The start of a reply's body as one line of plain characters (at most 500).
QString ExtractoRespuesta(const QByteArray& cuerpo);

} // namespace nmplimo
