#pragma once

// The web-service post: a JSON document sent to the company's accounting service, and the
// post of a JSON file kept in the record of posts, which stops a double posting.

#include "http/HttpClient.h"
#include "runtime/CodePage.h"
#include "runtime/RunState.h"

#include <QByteArray>
#include <QString>

namespace data {
class SClientDataSet;
}

namespace nmplimo {

/// Posts over the module's HTTP client to the address its web-service settings give.
class EnvioJson {
public:
    /// `servicios`: the web-service settings of a company and service type (parameters
    /// PSM_COD_EMPR, PST_TIP_SERV; field WES_URLU); `cliente`: the client that posts.
    EnvioJson(data::SClientDataSet& servicios, http::HttpClient& cliente) : mServicios(&servicios), mHttp(cliente) {}

    /// The service address of the current company: WES_URLU + "/employees". Raises the
    /// missing-settings error when the company has no type "C" row.
    QString direccionServicio();
    /// Posts `body` with the given Idempotency-Key; returns the accepted reply, every
    /// credential of the post redacted. Raises rt::EHttpError "Error on request:\r\n" + the
    /// reason, with the reply's status code (0 when no reply came).
    http::HttpResponse enviarCuerpo(const QString& url, const QByteArray& body, const QByteArray& clave);
    /// The code page of the post's body: UTF-8 under Cabeceras=estandar, else the regional one.
    static const rt::CodePage& codigoCuerpo();
    /// Posts a document already in codigoCuerpo(), keyed by its SHA-256.
    void enviarDocumento(const QByteArray& pCuerpo);
    /// Posts the body of the JSON file `pStArchivo` in the record of posts (BitacoraEnvios):
    /// a repeat of an accepted post only when the operator confirms, with a fresh key; a
    /// record that cannot be written fails the post before anything is sent; a dry run posts
    /// and records nothing and says in `resultado`'s notes what it would post.
    void enviarRegistrado(const QByteArray& pCuerpo, const QString& pStArchivo, const rt::RunRequest& solicitud,
                          rt::RunResult& resultado);

private:
    data::SClientDataSet* mServicios;
    http::HttpClient& mHttp;
};

} // namespace nmplimo
