// The web-service sender: posts a JSON document to the company's accounting service.
#include "DNmPlimo.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/IniFile.h"
#include "runtime/Regional.h"
#include "ui/Application.h"

#include <QCryptographicHash>

namespace {

// Limits so a hung service can never hold the operator's window for ever; settings file
// section [ServicioWeb], in milliseconds.
void applyTimeouts(http::HttpRequest& request) {
    const rt::TIniFile ini(rt::textosIniPath());
    const QString sec = QStringLiteral("ServicioWeb");
    // The bundle, when set, replaces the system's trusted certificates (a private CA).
    request.CaBundlePath = ini.ReadString(sec, QStringLiteral("CertificadosCA"), QString());
    request.ConnectTimeoutMs = ini.ReadInteger(sec, QStringLiteral("TiempoConexion"), 10000);
    request.RequestTimeoutMs = ini.ReadInteger(sec, QStringLiteral("TiempoRespuesta"), 120000);
}

} // namespace

void TDtmNmPlimo::EnviarJson(const QString& pJson) {
    CdsGnWebse->Close();
    CdsGnWebse->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(ui::currentCompany());
    CdsGnWebse->ParamByName(QStringLiteral("PST_TIP_SERV"))->AsString(QStringLiteral("C"));
    CdsGnWebse->Open();
    if (CdsGnWebse->IsEmpty())
        throw rt::Exception(QStringLiteral(
            "No se encuentra parametrizado el tipo de servicio \"Interfaz Contable\" en el programa QGnWebse"));

    const QByteArray body = rt::CodePage::current().encode(pJson);
    http::HttpRequest& request = HTTP.Request();
    request.ContentType = "/application/json";
    request.ContentEncoding = "utf-8";
    // The same document always carries the same key, so a service that honours it can drop
    // a repeated post after a lost reply.
    request.CustomHeaders.clear();
    request.CustomHeaders.append({"Idempotency-Key", QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()});
    applyTimeouts(request);

    try {
        const QString url = CdsGnWebse->FieldByName(QStringLiteral("WES_URLU"))->AsString() + QStringLiteral("/employees");
        HTTP.Post(url, body);
    } catch (const rt::Exception& e) {
        throw rt::Exception(QStringLiteral("Error on request:\r\n") + e.Message());
    }
}
