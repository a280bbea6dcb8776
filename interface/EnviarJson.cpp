// The web-service sender: posts a JSON document to the company's accounting service.
#include "DNmPlimo.h"

#include "EnvioComprobado.h"

#include "ServicioWeb.h"

#include "http/Redaction.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/FileDigest.h"
#include "runtime/Text.h"
#include "ui/Application.h"

#include <QStringDecoder>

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
                                   : QStringLiteral("; redirige a %1 (no se sigue)").arg(nmplimo::ExtractoRespuesta(destino));
    }
    const QString cuerpo = nmplimo::ExtractoRespuesta(r.Body);
    if (!cuerpo.isEmpty()) motivo += QStringLiteral("; respuesta del servicio: ") + cuerpo;
    return motivo;
}

} // namespace

QString TDtmNmPlimo::DireccionServicio() {
    CdsGnWebse->Close();
    CdsGnWebse->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(ui::currentCompany());
    CdsGnWebse->ParamByName(QStringLiteral("PST_TIP_SERV"))->AsString(QStringLiteral("C"));
    CdsGnWebse->Open();
    if (CdsGnWebse->IsEmpty())
        throw rt::Exception(QStringLiteral(
            "No se encuentra parametrizado el tipo de servicio \"Interfaz Contable\" en el programa QGnWebse"));
    return CdsGnWebse->FieldByName(QStringLiteral("WES_URLU"))->AsString() + QStringLiteral("/employees");
}

http::HttpResponse TDtmNmPlimo::EnviarCuerpo(const QString& url, const QByteArray& body, const QByteArray& clave) {
    http::HttpRequest& request = HTTP.Request();
    const nmplimo::AjustesServicioWeb ajustes = nmplimo::leerAjustesServicioWeb();
    // The body is already in UTF-8 when standard headers are asked for (CuerpoJson).
    request.ContentType = ajustes.CabecerasEstandar ? QByteArray("application/json; charset=utf-8") : QByteArray("/application/json");
    request.ContentEncoding = ajustes.CabecerasEstandar ? QByteArray() : QByteArray("utf-8");
    request.CustomHeaders.clear();
    request.CustomHeaders.append({"Idempotency-Key", clave});
    const QByteArray token = nmplimo::tokenServicioWeb();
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
        return sinCredenciales(HTTP.Post(url, body), secretos);
    } catch (const http::EHttpStatusError& e) {
        throw rt::EHttpError(QStringLiteral("Error on request:\r\n") + motivoRespuesta(sinCredenciales(e.Response(), secretos)),
                             e.StatusCode());
    } catch (const rt::Exception& e) {
        const auto* httpError = dynamic_cast<const rt::EHttpError*>(&e);
        throw rt::EHttpError(QStringLiteral("Error on request:\r\n") + http::redact(e.Message(), secretos),
                             httpError ? httpError->StatusCode() : 0);
    }
}

const rt::CodePage& TDtmNmPlimo::CodigoCuerpoJson() {
    return nmplimo::leerAjustesServicioWeb().CabecerasEstandar ? rt::CodePage::get(rt::CodePage::kUtf8) : rt::CodePage::current();
}

void TDtmNmPlimo::EnviarJson(const QString& pJson) { EnviarDocumentoJson(CodigoCuerpoJson().encode(pJson)); }

void TDtmNmPlimo::EnviarDocumentoJson(const QByteArray& pCuerpo) {
    const QString url = DireccionServicio();
    // The same document always carries the same key, so a service that honours it can drop
    // a repeated post after a lost reply.
    EnviarCuerpo(url, pCuerpo, rt::sha256Hex(pCuerpo));
}
