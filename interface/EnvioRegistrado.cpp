// The post of a JSON file kept in the record of posts, which stops a double posting.
#include "BitacoraEnvios.h"
#include "DNmPlimo.h"

#include "EnvioComprobado.h"

#include "library/UGnLibre.h"
#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/FileDigest.h"
#include "runtime/RunState.h"
#include "runtime/Timestamp.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QFileInfo>

namespace {

// The first post of a body carries its SHA-256; the n-th repeat that the operator asked
// for mixes n in, so a service that honours keys takes it as the new post it is. A retry
// after a lost reply counts no accepted post more, so it keeps the key it had.
QByteArray claveIdempotencia(const QByteArray& sha256, int repeticion) {
    if (repeticion == 0) return sha256;
    return rt::sha256Hex(sha256 + ':' + QByteArray::number(repeticion));
}

} // namespace

void TDtmNmPlimo::EnviarJsonRegistrado(const QByteArray& pCuerpo, const QString& pStArchivo, const rt::RunRequest& solicitud,
                                       rt::RunResult& resultado) {
    const QString url = DireccionServicio();
    // What the operator sees and the journal keeps: a password in the address is neither
    // shown nor stored, and does not make the same service a different one.
    const QString direccion = nmplimo::BitacoraEnvios::direccionSinCredenciales(url);
    const QByteArray& body = pCuerpo;
    const QByteArray sha = rt::sha256Hex(body);
    const bool ensayo = solicitud.dryRun;

    // Opened (and locked) before anything is sent: a record that cannot be written stops
    // the post, and a second run waits here until this one has recorded its reply.
    nmplimo::BitacoraEnvios bitacora(nmplimo::BitacoraEnvios::rutaPredeterminada(), !ensayo);
    if (bitacora.colaRota() > 0)
        ui::ShowMessage(QStringLiteral("La bitácora de envíos \"%1\" terminaba en una línea incompleta (%2 bytes), que no se tuvo en cuenta")
                            .arg(bitacora.ruta())
                            .arg(bitacora.colaRota()));

    const nmplimo::BitacoraEnvios::Aceptados previos = bitacora.aceptados(QString::fromLatin1(sha), direccion);
    if (previos.cantidad > 0) {
        const auto& ultimo = previos.ultimo;
        const QString pregunta =
            QStringLiteral("El archivo \"%1\" ya fue enviado a %2 el %3 (respuesta %4). ¿Desea enviarlo de nuevo?")
                .arg(pStArchivo, direccion, ultimo.hora, ultimo.estado);
        if (!ui::dialogs().Confirm(pregunta))
            throw rt::Exception(QStringLiteral("El archivo \"%1\" ya fue enviado a %2; no se envió de nuevo").arg(pStArchivo, direccion));
    }

    nmplimo::BitacoraEnvios::Entrada e;
    e.hora = rt::isoNow();
    e.empresa = solicitud.company;
    if (DtmGnLibre) e.usuario = DtmGnLibre->gStCodUsua;
    e.direccion = direccion;
    e.archivo = QFileInfo(pStArchivo).absoluteFilePath();
    e.bytes = body.size();
    e.sha256 = QString::fromLatin1(sha);
    const QByteArray clave = claveIdempotencia(sha, previos.cantidad);
    e.clave = QString::fromLatin1(clave);

    if (ensayo) {
        resultado.notes << QStringLiteral("Ensayo: se enviaría \"%1\" (%2 bytes) a %3").arg(pStArchivo).arg(body.size()).arg(direccion);
        return;
    }

    e.fase = QStringLiteral("envio");
    bitacora.agregar(e);

    e.fase = QStringLiteral("respuesta");
    http::HttpResponse reply;
    try {
        reply = EnviarCuerpo(url, body, clave);
        e.hora = rt::isoNow();
        e.codigo = reply.StatusCode;
        e.estado = reply.StatusLine;
    } catch (const rt::Exception& err) {
        e.hora = rt::isoNow();
        const auto* httpError = dynamic_cast<const rt::EHttpError*>(&err);
        e.codigo = httpError ? httpError->StatusCode() : 0;
        e.error = err.Message();
        try {
            bitacora.agregar(e);
        } catch (const rt::Exception&) {
            // The post failed either way, and that is what the operator must hear about.
        }
        throw;
    }
    try {
        bitacora.agregar(e);
    } catch (const rt::Exception& err) {
        throw rt::Exception(QStringLiteral("El servicio aceptó el envío (%1), pero no quedó en la bitácora de envíos: %2")
                                .arg(e.estado, err.Message()));
    }
    // The operator hears what went and what the service said.
    resultado.notes << nmplimo::LineasEnviado(body, CodigoCuerpoJson(), direccion, reply);
}
