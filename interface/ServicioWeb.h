#pragma once

#include <QString>
#include <cstdint>

namespace nmplimo {

/// Limits of the web-service post, from the settings file ($QUORVAT_DIR/Version/Textos.ini)
/// section [ServicioWeb]. A value that is absent, not a whole number or below its minimum
/// takes its default, so no setting can switch a limit off:
///
/// | key              | unit | default | minimum |
/// |------------------|------|---------|---------|
/// | TiempoConexion   | ms   | 10000   | 1000    |
/// | TiempoRespuesta  | ms   | 120000  | 1000    |
/// | TamanoMaximoJson | MB   | 64      | 1       |
///
/// CertificadosCA names a PEM bundle that replaces the system's trusted certificates.
/// Cabeceras=estandar posts the document in UTF-8 with "Content-Type: application/json;
/// charset=utf-8" and no Content-Encoding, as standard JSON services expect; absent or any
/// other value keeps the headers and body bytes that the firm's existing service receives.
struct AjustesServicioWeb {
    int TiempoConexionMs = 10000;
    int TiempoRespuestaMs = 120000;
    /// Largest named .json file that is read, in bytes.
    int64_t TamanoMaximoJson = int64_t(64) << 20;
    QString CertificadosCA;
    bool CabecerasEstandar = false;
};

/// The bearer token the post carries: the environment variable QUORVAT_TOKEN, empty when
/// unset. Never to be printed, logged, written to the journal or to a report.
QByteArray tokenServicioWeb();

AjustesServicioWeb leerAjustesServicioWeb();

} // namespace nmplimo
