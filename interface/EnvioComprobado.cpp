/*
 * Checks a named JSON file before it is posted and words the outcome of an accepted post for the
 * operator. The export run calls the check just before the recorded post, dry runs included, and a
 * throw there stops it. Once a reply is accepted, the sender turns the posted body and the reply
 * into lines for the run's notes. The reply excerpt used there also serves the messages of failed
 * posts. Nothing is kept between calls.
 */
#include "EnvioComprobado.h"

#include "ColumnasRegistro.h"
#include "CorridaSalida.h"

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/ExactDecimal.h"
#include "runtime/Manifest.h"
#include "runtime/Regional.h"
#include "runtime/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

namespace nmplimo {

namespace {

constexpr qsizetype kLargoRespuesta = 500;

bool empiezaConMarca(const QByteArray& b) {
    return b.startsWith("\xEF\xBB\xBF") || b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF");
}

bool utf8Valido(const QByteArray& b) {
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString texto = utf8.decode(b);  // decoding happens as the text is made
    (void)texto;
    return !utf8.hasError();
}

bool soloAscii(const QByteArray& b) {
    // Plain char may be signed, so without the cast a byte such as 0xC3 would be negative and pass
    // for ASCII.
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

void ComprobarArchivoAEnviar(const QString& ruta, const rt::RunRequest& solicitud, const rt::CodePage& cp, int64_t limite) {
    const QString manifiesto = manifiestoDe(ruta);
    // Without a manifest, only the code page checks below apply.
    if (QFileInfo::exists(manifiesto)) {
        for (const rt::ManifestCheck& c : rt::verifyManifest(manifiesto))
            if (c.status != rt::ManifestCheck::Status::Ok)
                throw rt::Exception(QStringLiteral("El archivo \"%1\" no corresponde a su manifiesto (%2): no se envió")
                                        .arg(ruta, c.line()));
        const rt::Manifest m = rt::readManifest(manifiesto);
        if (m.company != solicitud.company)
            throw rt::Exception(QStringLiteral("El archivo \"%1\" es de la empresa %2, no de la empresa %3 de la sesión: no se envió")
                                    .arg(ruta)
                                    .arg(m.company)
                                    .arg(solicitud.company));
        // The manifest's date is compared as text, so the session's date must take the same
        // yyyy-mm-dd form.
        const QString fecha = rt::FormatDateTime(QStringLiteral("yyyy-mm-dd"), solicitud.processDate);
        if (m.processDate != fecha)
            throw rt::Exception(QStringLiteral("El archivo \"%1\" es de la fecha de proceso %2, no de la %3: no se envió")
                                    .arg(ruta, m.processDate, fecha));
    }
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return;  // the reading of the post says why
    const QByteArray bytes = f.read(limite + 1);
    if (empiezaConMarca(bytes)) return;  // the mark says how to read it
    if (cp.isUtf8() && !utf8Valido(bytes))
        throw rt::Exception(QStringLiteral("El archivo \"%1\" no está escrito en UTF-8, la página de códigos con que se lee "
                                           "(65001): parece estar en una página de códigos de un byte; no se envió")
                                .arg(ruta));
    // Pure ASCII reads alike either way, so it passes. "ó" as C3 B3 is valid UTF-8 and is refused
    // here; as the single byte F3 before an ASCII letter it is invalid UTF-8 and passes.
    if (!cp.isUtf8() && !soloAscii(bytes) && utf8Valido(bytes))
        throw rt::Exception(QStringLiteral("El archivo \"%1\" parece estar escrito en UTF-8 (65001), no en la página de códigos "
                                           "%2 con que se lee; no se envió")
                                .arg(ruta)
                                .arg(cp.number()));
}

QString ExtractoRespuesta(const QByteArray& cuerpo) {
    QStringDecoder utf8(QStringConverter::Utf8);
    QString texto = utf8.decode(cuerpo);
    // A reply that is not valid UTF-8 is decoded again from its bytes in the regional code page.
    if (utf8.hasError()) texto = rt::CodePage::current().decode(cuerpo);
    texto.truncate(kLargoRespuesta);
    return rt::BlankControls(texto).trimmed();
}

QStringList LineasEnviado(const QByteArray& cuerpo, const rt::CodePage& cp, const QString& direccion,
                          const http::HttpResponse& respuesta) {
    const rt::FormatSettings& fs = rt::formatSettings();
    int64_t registros = 0;
    rt::ExactDecimal debitos, creditos;
    // Field names count from 1 and column indexes from 0: index 12 gives CAMPO13.
    const std::string campoImporte = "CAMPO" + std::to_string(indice(Columna::Amount) + 1);
    const std::string campoIndicador = "CAMPO" + std::to_string(indice(Columna::DCInd) + 1);
    // With exceptions off, a text that does not parse gives a discarded value, and the summary
    // then reports 0 records.
    const nlohmann::json doc = nlohmann::json::parse(cp.decode(cuerpo).toStdString(), nullptr, false);
    const auto sumar = [&](const nlohmann::json& r) {
        // Counted before any check, so a record without a usable amount or indicator still counts
        // but adds to neither sum. Records of 100 S, 40 H and 5 with a blank indicator give 3
        // records, debits 100, credits 40.
        ++registros;
        if (!r.is_object() || !r.contains(campoImporte) || !r.contains(campoIndicador)) return;
        if (!r.at(campoImporte).is_string() || !r.at(campoIndicador).is_string()) return;
        rt::ExactDecimal v;
        if (!rt::ExactDecimal::parse(QString::fromStdString(r.at(campoImporte).get<std::string>()), fs.DecimalSeparator, v)) return;
        const std::string dc = r.at(campoIndicador).get<std::string>();
        if (dc == "S") debitos += v;
        else if (dc == "H") creditos += v;
    };
    if (doc.is_array()) {
        for (const nlohmann::json& r : doc) sumar(r);
    } else if (!doc.is_discarded()) {
        // A document that is not an array counts as one record.
        sumar(doc);
    }
    // The texts go in through one arg call, which fills them in a single pass, so a "%20" inside
    // the address is not taken for a placeholder.
    QStringList lineas{QStringLiteral("Enviado: %1 %2 a %3 (%4); débitos %5; créditos %6")
                           .arg(registros)
                           .arg(registros == 1 ? QStringLiteral("registro") : QStringLiteral("registros"), direccion,
                                respuesta.StatusLine, debitos.format(fs.DecimalSeparator, fs.ThousandSeparator),
                                creditos.format(fs.DecimalSeparator, fs.ThousandSeparator))};
    const QString extracto = ExtractoRespuesta(respuesta.Body);
    if (!extracto.isEmpty()) lineas << QStringLiteral("Respuesta del servicio: ") + extracto;
    return lineas;
}

} // namespace nmplimo
