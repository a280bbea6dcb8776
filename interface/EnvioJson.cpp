#include "EnvioJson.h"

#include "BitacoraEnvios.h"
#include "EnvioComprobado.h"
#include "ServicioWeb.h"

#include "data/SClientDataSet.h"
#include "http/Redaction.h"
#include "library/UGnLibre.h"
#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/FileDigest.h"
#include "runtime/Text.h"
#include "runtime/Timestamp.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace nmplimo {

namespace {

// The reply as far as anything of it leaves the sender: the status line, the headers and
// the body read (the client reads at most HttpRequest::MaxReplyBody of it, far more than
// an excerpt needs) with no form of the credentials the post carried, should the service
// echo them.
http::HttpResponse sinCredenciales(http::HttpResponse r, const http::Secrets& secretos) {
    // The status line holds the bytes as they came, one character each.
    r.StatusLine = QString::fromLatin1(http::redact(r.StatusLine.toLatin1(), secretos));
    for (auto& cabecera : r.Headers) cabecera.second = http::redact(cabecera.second, secretos);
    r.Body = http::redact(r.Body, secretos, r.BodyCut);
    return r;
}

// What a failed reply says: its status line, where a redirect points (it is not
// followed), and the start of its body.
QString motivoRespuesta(const http::HttpResponse& r) {
    QString motivo = r.StatusLine;
    if (r.StatusCode >= 300 && r.StatusCode < 400) {
        const QByteArray destino = r.header("Location");
        motivo += destino.isNull() ? QStringLiteral("; redirección sin Location (no se sigue)")
                                   : QStringLiteral("; redirige a %1 (no se sigue)").arg(ExtractoRespuesta(destino));
    }
    const QString cuerpo = ExtractoRespuesta(r.Body);
    if (!cuerpo.isEmpty()) motivo += QStringLiteral("; respuesta del servicio: ") + cuerpo;
    return motivo;
}

// The first post of a body carries its SHA-256; the n-th repeat that the operator asked
// for mixes n in, so a service that honours keys takes it as the new post it is. A retry
// after a lost reply counts no accepted post more, so it keeps the key it had.
QByteArray claveIdempotencia(const QByteArray& sha256, int repeticion) {
    if (repeticion == 0) return sha256;
    return rt::sha256Hex(sha256 + ':' + QByteArray::number(repeticion));
}

} // namespace

QString EnvioJson::direccionServicio() {
    mServicios->Close();
    mServicios->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(ui::currentCompany());
    mServicios->ParamByName(QStringLiteral("PST_TIP_SERV"))->AsString(QStringLiteral("C"));
    mServicios->Open();
    if (mServicios->IsEmpty())
        throw rt::Exception(QStringLiteral(
            "No se encuentra parametrizado el tipo de servicio \"Interfaz Contable\" en el programa QGnWebse"));
    return mServicios->FieldByName(QStringLiteral("WES_URLU"))->AsString() + QStringLiteral("/employees");
}

http::HttpResponse EnvioJson::enviarCuerpo(const QString& url, const QByteArray& body, const QByteArray& clave) {
    http::HttpRequest& request = mHttp.Request();
    const AjustesServicioWeb ajustes = leerAjustesServicioWeb();
    // The body is already in UTF-8 when standard headers are asked for (CuerpoJson).
    request.ContentType = ajustes.CabecerasEstandar ? QByteArray("application/json; charset=utf-8") : QByteArray("/application/json");
    request.ContentEncoding = ajustes.CabecerasEstandar ? QByteArray() : QByteArray("utf-8");
    request.CustomHeaders.clear();
    request.CustomHeaders.append({"Idempotency-Key", clave});
    const QByteArray token = tokenServicioWeb();
    if (!token.isEmpty()) request.CustomHeaders.append({"Authorization", "Bearer " + token});
    // Limits so a hung service can never hold the operator's window for ever; the bundle,
    // when set, replaces the system's trusted certificates (a private CA).
    request.CaBundlePath = ajustes.CertificadosCA;
    request.ConnectTimeoutMs = ajustes.TiempoConexionMs;
    request.RequestTimeoutMs = ajustes.TiempoRespuestaMs;

    // Every text of the reply and every reason that leaves here goes through the one
    // redaction, with every credential of this post: the token and the address's user
    // information.
    const http::Secrets secretos = http::Secrets::of(url, token, &rt::CodePage::current());
    try {
        return sinCredenciales(mHttp.Post(url, body), secretos);
    } catch (const http::EHttpStatusError& e) {
        throw rt::EHttpError(QStringLiteral("Error on request:\r\n") + motivoRespuesta(sinCredenciales(e.Response(), secretos)),
                             e.StatusCode());
    } catch (const rt::Exception& e) {
        const auto* httpError = dynamic_cast<const rt::EHttpError*>(&e);
        throw rt::EHttpError(QStringLiteral("Error on request:\r\n") + http::redact(e.Message(), secretos),
                             httpError ? httpError->StatusCode() : 0);
    }
}

const rt::CodePage& EnvioJson::codigoCuerpo() {
    return leerAjustesServicioWeb().CabecerasEstandar ? rt::CodePage::get(rt::CodePage::kUtf8) : rt::CodePage::current();
}

void EnvioJson::enviarDocumento(const QByteArray& pCuerpo) {
    const QString url = direccionServicio();
    // The same document always carries the same key, so a service that honours it can drop
    // a repeated post after a lost reply.
    enviarCuerpo(url, pCuerpo, rt::sha256Hex(pCuerpo));
}

void EnvioJson::enviarRegistrado(const QByteArray& pCuerpo, const QString& pStArchivo, const rt::RunRequest& solicitud,
                                 rt::RunResult& resultado) {
    const QString url = direccionServicio();
    // What the operator sees and the journal keeps: a password in the address is neither
    // shown nor stored, and does not make the same service a different one.
    const QString direccion = BitacoraEnvios::direccionSinCredenciales(url);
    const QByteArray& body = pCuerpo;
    const QByteArray sha = rt::sha256Hex(body);
    const bool ensayo = solicitud.dryRun;

    // Opened (and locked) before anything is sent: a record that cannot be written stops
    // the post, and a second run waits here until this one has recorded its reply.
    BitacoraEnvios bitacora(BitacoraEnvios::rutaPredeterminada(), !ensayo);
    if (bitacora.colaRota() > 0)
        ui::ShowMessage(QStringLiteral("La bitácora de envíos \"%1\" terminaba en una línea incompleta (%2 bytes), que no se tuvo en cuenta")
                            .arg(bitacora.ruta())
                            .arg(bitacora.colaRota()));

    const BitacoraEnvios::Aceptados previos = bitacora.aceptados(QString::fromLatin1(sha), direccion);
    if (previos.cantidad > 0) {
        const auto& ultimo = previos.ultimo;
        const QString pregunta =
            QStringLiteral("El archivo \"%1\" ya fue enviado a %2 el %3 (respuesta %4). ¿Desea enviarlo de nuevo?")
                .arg(pStArchivo, direccion, ultimo.hora, ultimo.estado);
        if (!ui::dialogs().Confirm(pregunta))
            throw rt::Exception(QStringLiteral("El archivo \"%1\" ya fue enviado a %2; no se envió de nuevo").arg(pStArchivo, direccion));
    }

    BitacoraEnvios::Entrada e;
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
        reply = enviarCuerpo(url, body, clave);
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
    resultado.notes << LineasEnviado(body, codigoCuerpo(), direccion, reply);
}

} // namespace nmplimo
