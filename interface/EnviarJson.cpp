// The web-service sender: posts a JSON document to the company's accounting service.
#include "DNmPlimo.h"

#include "ServicioWeb.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/FileDigest.h"
#include "ui/Application.h"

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
    request.ContentType = "/application/json";
    request.ContentEncoding = "utf-8";
    request.CustomHeaders.clear();
    request.CustomHeaders.append({"Idempotency-Key", clave});
    // Limits so a hung service can never hold the operator's window for ever; the bundle,
    // when set, replaces the system's trusted certificates (a private CA).
    const nmplimo::AjustesServicioWeb ajustes = nmplimo::leerAjustesServicioWeb();
    request.CaBundlePath = ajustes.CertificadosCA;
    request.ConnectTimeoutMs = ajustes.TiempoConexionMs;
    request.RequestTimeoutMs = ajustes.TiempoRespuestaMs;

    try {
        return HTTP.Post(url, body);
    } catch (const rt::Exception& e) {
        const auto* httpError = dynamic_cast<const rt::EHttpError*>(&e);
        throw rt::EHttpError(QStringLiteral("Error on request:\r\n") + e.Message(), httpError ? httpError->StatusCode() : 0);
    }
}

void TDtmNmPlimo::EnviarJson(const QString& pJson) { EnviarDocumentoJson(rt::CodePage::current().encode(pJson)); }

void TDtmNmPlimo::EnviarDocumentoJson(const QByteArray& pCuerpo) {
    const QString url = DireccionServicio();
    // The same document always carries the same key, so a service that honours it can drop
    // a repeated post after a lost reply.
    EnviarCuerpo(url, pCuerpo, rt::sha256Hex(pCuerpo));
}
