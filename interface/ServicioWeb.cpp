/*
 * Fills the settings of the web-service post from the settings file, over the defaults of
 * AjustesServicioWeb, and takes the bearer token from the environment.
 */
#include "ServicioWeb.h"

#include "runtime/IniFile.h"
#include "runtime/Regional.h"

namespace nmplimo {

namespace {

int leer(const rt::TIniFile& ini, const QString& clave, int porDefecto, int minimo) {
    const int v = ini.ReadInteger(QStringLiteral("ServicioWeb"), clave, porDefecto);
    // Too small a value takes the default, not the minimum: TiempoConexion=500 gives 10000.
    return v < minimo ? porDefecto : v;
}

} // namespace

AjustesServicioWeb leerAjustesServicioWeb() {
    const rt::TIniFile ini(rt::textosIniPath());
    AjustesServicioWeb a;
    a.TiempoConexionMs = leer(ini, QStringLiteral("TiempoConexion"), a.TiempoConexionMs, 1000);
    a.TiempoRespuestaMs = leer(ini, QStringLiteral("TiempoRespuesta"), a.TiempoRespuestaMs, 1000);
    // The key is in MB and the field in bytes; widening before the shift keeps 2048 MB or more
    // from overflowing an int.
    a.TamanoMaximoJson = int64_t(leer(ini, QStringLiteral("TamanoMaximoJson"), int(a.TamanoMaximoJson >> 20), 1)) << 20;
    a.CertificadosCA = ini.ReadString(QStringLiteral("ServicioWeb"), QStringLiteral("CertificadosCA"), QString());
    a.CabecerasEstandar = ini.ReadString(QStringLiteral("ServicioWeb"), QStringLiteral("Cabeceras"), QString())
                              .compare(QLatin1String("estandar"), Qt::CaseInsensitive) == 0;
    return a;
}

QByteArray tokenServicioWeb() { return qgetenv("QUORVAT_TOKEN"); }

} // namespace nmplimo
