#include "ModuloPrueba.h"

#include "LoopbackServers.h"

#include "interface/DNmPlimo.h"
#include "interface/ServicioWeb.h"
#include "library/DemoServer.h"

#include "testmain/TestSupport.h"

#include "data/SDatabase.h"
#include "runtime/Exceptions.h"

#include <QCryptographicHash>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qvtest::LoopbackHttpServer;

// The sender against a real HTTP server on 127.0.0.1, over a private copy of the demo
// database whose web-service row points at that server.
class EnviarJsonTest : public qvtest::ModuloInterfazTest {
protected:
    void SetUp() override { montar(copiaDemo()); }

    QString enviarYCapturar(const QString& json) {
        try {
            module->EnviarJson(json);
            return QString();
        } catch (const rt::Exception& e) {
            return e.Message();
        }
    }
};

TEST_F(EnviarJsonTest, PostsTheDocumentExactlyAsTheServiceExpects) {
    LoopbackHttpServer http;
    http.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    http.start();
    // A base address with a final slash keeps it: two slashes before employees.
    direccion(QString::fromStdString(http.url("/api/")));
    const QString doc = QStringLiteral("[{\r\n\"CAMPO1\":\"Peña €\"\r\n}]\r\n");
    EXPECT_EQ(enviarYCapturar(doc), QString());
    const auto seen = http.seen();
    ASSERT_EQ(seen.size(), 1u);
    const QByteArray body("[{\r\n\"CAMPO1\":\"Pe\xF1" "a \x80\"\r\n}]\r\n");
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/api//employees");
    EXPECT_EQ(seen[0].value("Content-Type"), "/application/json");
    EXPECT_EQ(seen[0].value("Content-Encoding"), "utf-8");
    EXPECT_EQ(seen[0].value("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(seen[0].value("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(seen[0].value("Idempotency-Key"),
              QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(QByteArray::fromStdString(seen[0].body), body);
}

TEST_F(EnviarJsonTest, FailuresCarryThePrefixAndTheClientsReason) {
    LoopbackHttpServer http;
    http.Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("fallo", "text/plain");
    });
    http.start();
    direccion(QString::fromStdString(http.url("")));
    EXPECT_EQ(enviarYCapturar(QStringLiteral("[]")),
              QStringLiteral("Error on request:\r\nHTTP/1.1 500 Internal Server Error; respuesta del servicio: fallo"));

    // Nothing listens there, and an empty address is no address at all.
    direccion(QStringLiteral("http://127.0.0.1:9"));
    EXPECT_TRUE(enviarYCapturar(QStringLiteral("[]")).startsWith(QStringLiteral("Error on request:\r\n")));
    direccion(QString());
    const QString vacia = enviarYCapturar(QStringLiteral("[]"));
    EXPECT_TRUE(vacia.startsWith(QStringLiteral("Error on request:\r\n"))) << vacia.toStdString();
}

// A refused post tells why as the service put it: its status line, where a redirect points
// (never followed), and the start of its body on one line, without the credential it got.
TEST_F(EnviarJsonTest, ARefusedPostCarriesTheServicesReply) {
    qputenv("QUORVAT_TOKEN", "tok-Secreto-91");
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* location;
        QString expected;
    };
    const Case cases[] = {
        {"body", 400, "{\"error\":\"CAMPO17\r\n\tno es un n\xC3\xBAmero\"}", nullptr,
         QStringLiteral("HTTP/1.1 400 Bad Request; respuesta del servicio: {\"error\":\"CAMPO17   no es un número\"}")},
        {"long body", 422, std::string(600, 'x'), nullptr,
         QStringLiteral("HTTP/1.1 422 Unprocessable Content; respuesta del servicio: ") + QString(500, QLatin1Char('x'))},
        {"echoed token", 401, "token tok-Secreto-91 no vale", nullptr,
         QStringLiteral("HTTP/1.1 401 Unauthorized; respuesta del servicio: token *** no vale")},
        {"redirect", 302, "", "https://otro.example/employees",
         QStringLiteral("HTTP/1.1 302 Found; redirige a https://otro.example/employees (no se sigue)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer http;
        http.Post(".*", [&c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            if (c.location) res.set_header("Location", c.location);
            if (!c.body.empty()) res.set_content(c.body, "application/json");
        });
        http.start();
        direccion(QString::fromStdString(http.url("")));
        QString got = enviarYCapturar(QStringLiteral("[]"));
        // The reason phrase of 422 differs between server libraries; the code is what counts.
        if (c.status == 422) got.replace(QStringLiteral("Unprocessable Entity"), QStringLiteral("Unprocessable Content"));
        EXPECT_EQ(got, QStringLiteral("Error on request:\r\n") + c.expected);
        EXPECT_EQ(http.seen().size(), 1u);
    }
    qunsetenv("QUORVAT_TOKEN");
}

// A service that echoes what it got (in its status line, or in a body that escapes it as
// JSON or encodes it as a URL does) shows none of the credentials in the message that the
// error list, standard error and the record of posts take: not the token, not the password
// of the address, not the Basic authentication libcurl sends for it. A reply of hundreds of
// megabytes gives the same 500 characters as a short one.
TEST_F(EnviarJsonTest, AnEchoingServiceShowsNoFormOfTheCredentials) {
    using qvtest::RawServer;
    const std::string token = "S3CR3T/tok+en=";
    struct Case {
        const char* name;
        bool withToken;
        bool passwordInAddress;
        // The reply, from the Authorization header the service received.
        std::function<std::string(const std::string&)> reply;
        QString expected;
    };
    auto withBody = [](const std::string& statusLine, const std::string& body) {
        return statusLine + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    auto jsonEscaped = [](std::string v) {
        for (size_t at = 0; (at = v.find('/', at)) != std::string::npos; at += 2) v.insert(at, "\\");
        return v;
    };
    auto urlEncoded = [](const std::string& v) {
        std::string encoded;
        for (unsigned char c : v) {
            static const char* hex = "0123456789ABCDEF";
            if (std::isalnum(c)) encoded += char(c);
            else encoded += std::string("%") + hex[c >> 4] + hex[c & 15];
        }
        return encoded;
    };
    const Case cases[] = {
        {"token in the status line", true, false,
         [&](const std::string& auth) { return withBody("HTTP/1.1 401 Bad credentials " + auth, ""); },
         QStringLiteral("HTTP/1.1 401 Bad credentials Bearer ***")},
        {"token json-escaped", true, false,
         [&](const std::string& auth) { return withBody("HTTP/1.1 400 Bad Request", "{\"Authorization\":\"" + jsonEscaped(auth) + "\"}"); },
         QStringLiteral("HTTP/1.1 400 Bad Request; respuesta del servicio: {\"Authorization\":\"Bearer ***\"}")},
        {"token url-encoded", true, false,
         [&](const std::string& auth) { return withBody("HTTP/1.1 400 Bad Request", "auth=" + urlEncoded(auth)); },
         QStringLiteral("HTTP/1.1 400 Bad Request; respuesta del servicio: auth=Bearer%20***")},
        {"basic authentication of the address", false, true,
         [&](const std::string& auth) { return withBody("HTTP/1.1 401 Unauthorized", "Authorization: " + auth + " (pa55w0rd)"); },
         QStringLiteral("HTTP/1.1 401 Unauthorized; respuesta del servicio: Authorization: Basic *** (***)")},
        {"hundreds of megabytes", false, false,
         [&](const std::string&) { return std::string(); },
         QStringLiteral("HTTP/1.1 500 Internal Server Error; respuesta del servicio: ") + QString(500, QLatin1Char('x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withToken) qputenv("QUORVAT_TOKEN", QByteArray::fromStdString(token));
        std::string received;  // read once the service's thread has ended
        {
            RawServer servicio([&](int fd, const std::atomic<bool>& stop) {
                const std::string request = RawServer::readRequest(fd, stop);
                const size_t at = request.find("\r\nAuthorization: ");
                if (at != std::string::npos) received = request.substr(at + 17, request.find("\r\n", at + 2) - at - 17);
                if (const std::string reply = c.reply(received); !reply.empty()) {
                    RawServer::sendAll(fd, reply);
                    return;
                }
                // Sent until the client stops reading and closes.
                RawServer::sendAll(fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 314572800\r\n\r\n");
                const std::string chunk(1 << 16, 'x');
                for (int i = 0; i < 4800 && !stop && RawServer::sendAll(fd, chunk); ++i) {}
            });
            const std::string base = servicio.url("");
            direccion(QString::fromStdString(c.passwordInAddress ? "http://user:pa55w0rd@" + base.substr(7) : base));
            EXPECT_EQ(enviarYCapturar(QStringLiteral("[]")), QStringLiteral("Error on request:\r\n") + c.expected);
        }
        qunsetenv("QUORVAT_TOKEN");
        if (c.withToken) {
            EXPECT_EQ(received, "Bearer " + token);
        } else if (c.passwordInAddress) {
            EXPECT_EQ(received, "Basic dXNlcjpwYTU1dzByZA==");
        }
    }
}

// Cabeceras=estandar: UTF-8 and the media type standard services accept, whatever the
// files' code page; the token, when set, goes as a bearer credential. Without the setting
// the headers stay as the firm's existing service knows them, and no token means no header.
TEST_F(EnviarJsonTest, StandardHeadersSendUtf8AndTheToken) {
    struct Case {
        const char* name;
        QByteArray textos;
        const char* token;
        std::string type, encoding, authorization;
        QByteArray body;
    };
    const QString doc = QStringLiteral("[{\"CAMPO25\":\"510530 - CESANTÍAS \u4E2D\"}]");
    const Case cases[] = {
        {"standard at 1252", "[ServicioWeb]\r\nCabeceras=estandar\r\n", "abc.DEF-123", "application/json; charset=utf-8", "",
         "Bearer abc.DEF-123", doc.toUtf8()},
        {"standard at 65001", "[Regional]\r\nPaginaCodigos=65001\r\n[ServicioWeb]\r\nCabeceras=Estandar\r\n", nullptr,
         "application/json; charset=utf-8", "", "", doc.toUtf8()},
        {"as before", "[ServicioWeb]\r\nCabeceras=otra\r\n", nullptr, "/application/json", "utf-8", "",
         "[{\"CAMPO25\":\"510530 - CESANT\xCD" "AS ?\"}]"},
        {"as before at 65001", "[Regional]\r\nPaginaCodigos=65001\r\n", nullptr, "/application/json", "utf-8", "",
         doc.toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.writeTextos(c.textos);
        if (c.token) qputenv("QUORVAT_TOKEN", c.token);
        LoopbackHttpServer http;
        http.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        http.start();
        direccion(QString::fromStdString(http.url("")));
        EXPECT_EQ(enviarYCapturar(doc), QString());
        qunsetenv("QUORVAT_TOKEN");
        const auto seen = http.seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].value("Content-Type"), c.type);
        EXPECT_EQ(seen[0].count("Content-Encoding"), c.encoding.empty() ? 0u : 1u);
        EXPECT_EQ(seen[0].value("Content-Encoding"), c.encoding);
        EXPECT_EQ(seen[0].count("Authorization"), c.authorization.empty() ? 0u : 1u);
        EXPECT_EQ(seen[0].value("Authorization"), c.authorization);
        EXPECT_EQ(QByteArray::fromStdString(seen[0].body), c.body);
    }
}

TEST_F(EnviarJsonTest, ACompanyWithoutSettingsSendsNothing) {
    ui::Application()->setTag(2);
    EXPECT_EQ(enviarYCapturar(QStringLiteral("[]")),
              QStringLiteral("No se encuentra parametrizado el tipo de servicio \"Interfaz Contable\" en el programa QGnWebse"));
    ui::Application()->setTag(1);
}

// No setting can switch a limit off: 0, negative, tiny or unreadable values take the
// default (10 s to connect, 120 s for the reply, 64 MB for a named file).
TEST(AjustesServicioWeb, LimitsBelowTheirMinimumTakeTheDefault) {
    const struct { QByteArray lines; int conexion, respuesta, megas; } casos[] = {
        {"", 10000, 120000, 64},
        {"TiempoConexion=2500\nTiempoRespuesta=30000\nTamanoMaximoJson=8", 2500, 30000, 8},
        {"TiempoConexion=1000\nTiempoRespuesta=1000\nTamanoMaximoJson=1", 1000, 1000, 1},
        {"TiempoConexion=0\nTiempoRespuesta=0\nTamanoMaximoJson=0", 10000, 120000, 64},
        {"TiempoConexion=-1\nTiempoRespuesta=-1\nTamanoMaximoJson=-5", 10000, 120000, 64},
        {"TiempoConexion=999\nTiempoRespuesta=1", 10000, 120000, 64},
        {"TiempoConexion=diez\nTiempoRespuesta=1e9\nTamanoMaximoJson=", 10000, 120000, 64},
    };
    qvtest::SettingsDir settings;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lines.toStdString());
        settings.writeTextos("[ServicioWeb]\n" + c.lines + "\n");
        const nmplimo::AjustesServicioWeb a = nmplimo::leerAjustesServicioWeb();
        EXPECT_EQ(a.TiempoConexionMs, c.conexion);
        EXPECT_EQ(a.TiempoRespuestaMs, c.respuesta);
        EXPECT_EQ(a.TamanoMaximoJson, int64_t(c.megas) << 20);
    }
}

} // namespace
