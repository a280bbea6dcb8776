// The web-service sender: posts a JSON document to the company's accounting service.
#include "DNmPlimo.h"

#include "ServicioWeb.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "ui/Application.h"

#include <QCryptographicHash>

void TDtmNmPlimo::EnviarJson(const QString& pJson) { EnviarDocumentoJson(rt::CodePage::current().encode(pJson)); }

void TDtmNmPlimo::EnviarDocumentoJson(const QByteArray& pCuerpo) {
    CdsGnWebse->Close();
    CdsGnWebse->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(ui::currentCompany());
    CdsGnWebse->ParamByName(QStringLiteral("PST_TIP_SERV"))->AsString(QStringLiteral("C"));
    CdsGnWebse->Open();
    if (CdsGnWebse->IsEmpty())
        throw rt::Exception(QStringLiteral(
            "No se encuentra parametrizado el tipo de servicio \"Interfaz Contable\" en el programa QGnWebse"));

    const QByteArray& body = pCuerpo;
    http::HttpRequest& request = HTTP.Request();
    request.ContentType = "/application/json";
    request.ContentEncoding = "utf-8";
    // The same document always carries the same key, so a service that honours it can drop
    // a repeated post after a lost reply.
    request.CustomHeaders.clear();
    request.CustomHeaders.append({"Idempotency-Key", QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()});
    // Limits so a hung service can never hold the operator's window for ever; the bundle,
    // when set, replaces the system's trusted certificates (a private CA).
    const nmplimo::AjustesServicioWeb ajustes = nmplimo::leerAjustesServicioWeb();
    request.CaBundlePath = ajustes.CertificadosCA;
    request.ConnectTimeoutMs = ajustes.TiempoConexionMs;
    request.RequestTimeoutMs = ajustes.TiempoRespuestaMs;

    try {
        const QString url = CdsGnWebse->FieldByName(QStringLiteral("WES_URLU"))->AsString() + QStringLiteral("/employees");
        HTTP.Post(url, body);
    } catch (const rt::Exception& e) {
        throw rt::Exception(QStringLiteral("Error on request:\r\n") + e.Message());
    }
}
