// Batch runs of process type 2 against a real web service on 127.0.0.1: what is posted,
// and how each failure of the service ends the run.
#include "E2eServers.h"
#include "E2eSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <cstdio>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

QStringList post(const QString& ruta) {
    QStringList a{QStringLiteral("--fecha"), kFecha, QStringLiteral("--tipo"), QStringLiteral("2")};
    if (!ruta.isNull()) a << QStringLiteral("--ruta") << ruta;
    return a;
}

// --- what is sent -------------------------------------------------------------------------

struct PostCase {
    const char* name;
    std::function<QByteArray()> file;   // the named file's bytes
    std::function<QByteArray()> body;   // the body the service must receive
};
void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

class BatchPost : public ::testing::TestWithParam<PostCase> {};

TEST_P(BatchPost, SendsTheNamedFileAsItsLines) {
    const PostCase& c = GetParam();
    Workspace ws;
    WebService service;
    // A base address with a path of its own: "/employees" is appended to it directly.
    ws.setWebService(q(service.base()) + QStringLiteral("/api"));
    const QString named = ws.out() + QStringLiteral("enviar.json");
    writeBytes(named, c.file());

    const RunResult r = ws.run(post(named));

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.describe().toStdString();
    EXPECT_EQ(r.outLines().value(0), kOk);
    EXPECT_TRUE(r.outLines().value(1).startsWith(QStringLiteral("Enviado: "))) << r.describe().toStdString();
    EXPECT_EQ(entries(ws.out()), QStringList{QStringLiteral("enviar.json")}) << "type 2 writes no file";
    const auto got = service.received();
    ASSERT_EQ(got.size(), 1u);
    const Received& req = got[0];
    const QByteArray body = c.body();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/api/employees");
    EXPECT_TRUE(req.body == body.toStdString()) << "body of " << req.body.size() << " bytes, expected " << body.size();
    const std::string key = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toStdString();
    const std::pair<const char*, std::string> headers[] = {
        {"Content-Type", "/application/json"},
        {"Content-Encoding", "utf-8"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
        {"Idempotency-Key", key},
        {"Content-Length", std::to_string(body.size())},
        {"Authorization", "Bearer " + kTokenSentinel.toStdString()},
    };
    for (const auto& [name, value] : headers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(req.count(name), 1u);
        EXPECT_EQ(req.value(name), value);
    }
    QV_EXPECT_NO_SECRET(ws, r);
}

INSTANTIATE_TEST_SUITE_P(
    Service, BatchPost,
    ::testing::Values(
        // a file an earlier type 1 run wrote: its bytes go out unchanged
        PostCase{"FileOfAJsonRun", [] { return readBytes(expectedPath(QStringLiteral("point"), QStringLiteral("Json_QNmPlimo_31102020.json"))); },
                 [] { return readBytes(expectedPath(QStringLiteral("point"), QStringLiteral("Json_QNmPlimo_31102020.json"))); }},
        // UTF-8 with a byte-order mark and LF: the lines, each + CR LF, in code page 1252
        PostCase{"Utf8FileWithBom", [] { return QByteArray("\xEF\xBB\xBF[{\n\"CAMPO25\":\"510530 - CESANT\xC3\x8D\x41S\"\n}]"); },
                 [] { return QByteArray("[{\r\n\"CAMPO25\":\"510530 - CESANT\xCD\x41S\"\r\n}]\r\n"); }}),
    caseName<PostCase>);

// --- what is never sent ---------------------------------------------------------------------

// A named file is posted only as its export wrote it: one changed since (its manifest beside
// it says so), one exported for another company or date, or one in another code page than it
// is read in never reaches the service, and the run ends with errors saying why.
TEST(BatchPostRefused, ATamperedOrMisreadFileIsNeverPosted) {
    struct Caso {
        const char* nombre;
        std::function<void(const Workspace&, const QString& json)> preparar;
        QStringList opciones;  // beyond the post's
        const char* motivo;
    };
    // The edge-case date's export ends with errors for its movements of no nature; its
    // file and manifest are written all the same.
    const auto exportar = [](const Workspace& ws) {
        const RunResult r = ws.run(batch(1, ws.out()));
        ASSERT_TRUE(QFile::exists(ws.out() + kJson + QStringLiteral(".manifest.json"))) << r.describe().toStdString();
    };
    const Caso casos[] = {
        {"a field changed after the export",
         [&](const Workspace& ws, const QString& json) {
             exportar(ws);
             QByteArray b = readBytes(json);
             const qsizetype at = b.indexOf("\"CAMPO8\":\"");
             ASSERT_GT(at, 0);
             b[at + 11] = b[at + 11] == '9' ? '8' : '9';
             writeBytes(json, b);
         },
         {}, "no corresponde a su manifiesto (cambiado: "},
        {"the export of another date",
         [&](const Workspace& ws, const QString&) { exportar(ws); }, {QStringLiteral("--fecha"), QStringLiteral("30/10/2020")},
         "es de la fecha de proceso 2020-10-31, no de la 2020-10-30"},
        {"the export of another company",
         [&](const Workspace& ws, const QString&) { exportar(ws); }, {QStringLiteral("--empresa"), QStringLiteral("2")},
         "es de la empresa 1, no de la empresa 2 de la sesión"},
        {"a file in UTF-8 read in 1252",
         [](const Workspace&, const QString& json) {
             writeBytes(json, QByteArray("[{\r\n\"CAMPO25\":\"510530 - CESANT\xC3\x8D\x41S\"\r\n}]\r\n"));
         },
         {}, "parece estar escrito en UTF-8 (65001), no en la página de códigos 1252"},
        {"a file in 1252 read in UTF-8",
         [](const Workspace& ws, const QString& json) {
             ws.setCodePage(65001);
             writeBytes(json, QByteArray("[{\r\n\"CAMPO25\":\"510530 - CESANT\xCD\x41S\"\r\n}]\r\n"));
         },
         {}, "no está escrito en UTF-8"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Workspace ws;
        WebService service;
        ws.setWebService(q(service.base()));
        const QString json = ws.out() + kJson;
        c.preparar(ws, json);
        QStringList args = post(json);
        for (qsizetype i = 0; i + 1 < c.opciones.size(); i += 2) {
            const qsizetype at = args.indexOf(c.opciones[i]);
            if (at >= 0) args[at + 1] = c.opciones[i + 1];
            else args << c.opciones[i] << c.opciones[i + 1];
        }
        const RunResult r = ws.run(args);
        ASSERT_TRUE(r.finished) << r.describe().toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
        EXPECT_EQ(r.outLines().value(0), kWithErrors);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.motivo))) << r.describe().toStdString();
        EXPECT_TRUE(service.received().empty());
    }
}

// --- the service fails --------------------------------------------------------------------

struct FailureCase {
    const char* name;
    const char* detail;  // part of the HTTP client's reason, after the prefix
    // Starts the misbehaving service; returns its base address and keeps it alive in `hold`.
    std::function<std::string(std::shared_ptr<void>& hold)> start;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BatchServiceFailure : public ::testing::TestWithParam<FailureCase> {};

// Every failure of the post ends the run with errors and one entry "Error on request:"
// followed by the HTTP client's reason.
TEST_P(BatchServiceFailure, EndsWithErrorOnRequest) {
    const FailureCase& c = GetParam();
    // Replies are waited for 1 s at most, the shortest limit the settings allow.
    Workspace ws(QLatin1Char('.'), qvtest::referenceEngine(), "[ServicioWeb]\r\nTiempoRespuesta=1000\r\n");
    std::shared_ptr<void> hold;
    ws.setWebService(q(c.start(hold)));
    const QString named = ws.out() + QStringLiteral("enviar.json");
    writeBytes(named, readBytes(expectedPath(QStringLiteral("point"), QStringLiteral("Json_QNmPlimo_31102020.json"))));
    const QString pdf = ws.path(QStringLiteral("errores.pdf"));

    const RunResult r = ws.run(post(named) << QStringLiteral("--errores") << pdf, {}, 60000);

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), QStringList{kWithErrors});
    ASSERT_TRUE(QFile::exists(pdf)) << r.describe().toStdString();
    const QString text = pdfText(pdf);
    const qsizetype at = text.indexOf(QStringLiteral("Error on request: "));
    EXPECT_GE(at, 0) << text.toStdString();
    EXPECT_GT(text.indexOf(QLatin1String(c.detail), at), at) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Error General:"))) << text.toStdString();
    // Standard error tells the same entry on one line, its line break made a blank.
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Error on request:  "))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(c.detail))) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_EQ(entries(ws.out()), QStringList{QStringLiteral("enviar.json")});
    QV_EXPECT_NO_SECRET(ws, r);
}

INSTANTIATE_TEST_SUITE_P(
    Service, BatchServiceFailure,
    ::testing::Values(
        FailureCase{"Refused", "Couldn't connect",
                    [](std::shared_ptr<void>& hold) {
                        auto p = std::make_shared<RefusingPort>();
                        hold = p;
                        return p->base();
                    }},
        // the service's own explanation reaches the operator
        FailureCase{"ServerError", "500 Internal Server Error; respuesta del servicio: {\"error\":\"fallo interno\"}",
                    [](std::shared_ptr<void>& hold) {
                        auto s = std::make_shared<WebService>(500, "{\"error\":\"fallo interno\"}");
                        hold = s;
                        return s->base();
                    }},
        // a redirect is not followed: the body never reached the service, and it says where
        FailureCase{"Redirect", "302 Found; redirige a http://127.0.0.1:1/otro (no se sigue)",
                    [](std::shared_ptr<void>& hold) {
                        auto s = std::make_shared<RawService>([](int fd) {
                            RawService::readRequest(fd);
                            RawService::sendAll(fd, "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/otro\r\n"
                                                    "Content-Length: 0\r\n\r\n");
                        });
                        hold = s;
                        return s->base();
                    }},
        FailureCase{"NotFound", "404",
                    [](std::shared_ptr<void>& hold) {
                        auto s = std::make_shared<WebService>(404, "no existe");
                        hold = s;
                        return s->base();
                    }},
        FailureCase{"TimeOut", "timed out",
                    [](std::shared_ptr<void>& hold) {
                        auto s = std::make_shared<WebService>(200, "tarde", std::chrono::milliseconds(2500));
                        hold = s;
                        return s->base();
                    }},
        FailureCase{"ReplyCutOff", "transfer closed",
                    [](std::shared_ptr<void>& hold) {
                        auto s = std::make_shared<RawService>([](int fd) {
                            RawService::readRequest(fd);
                            RawService::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                    "Content-Length: 1000\r\n\r\n{\"parcial\":");
                        });
                        hold = s;
                        return s->base();
                    }},
        FailureCase{"ClosedWithoutReply", "Empty reply",
                    [](std::shared_ptr<void>& hold) {
                        auto s = std::make_shared<RawService>([](int fd) { RawService::readRequest(fd); });
                        hold = s;
                        return s->base();
                    }}),
    caseName<FailureCase>);

// --- nothing to send, or nowhere to send it -------------------------------------------------

struct NotSentCase {
    const char* name;
    QStringList extra;   // more options
    bool named;          // the path names a ".json" file (else: @OUT@ folder or no path)
    bool folder;
    const char* message;
};
void PrintTo(const NotSentCase& c, std::ostream* os) { *os << c.name; }

class BatchNotSent : public ::testing::TestWithParam<NotSentCase> {};

TEST_P(BatchNotSent, ReportsWhyAndSendsNothing) {
    const NotSentCase& c = GetParam();
    Workspace ws;
    WebService service;
    ws.setWebService(q(service.base()));
    QString ruta;
    if (c.named) {
        ruta = ws.out() + QStringLiteral("enviar.json");
        writeBytes(ruta, "[{\r\n\"CAMPO1\":\"31.10.2020\"\r\n}]\r\n");
    } else if (c.folder) {
        ruta = ws.out();
    }
    const QString pdf = ws.path(QStringLiteral("errores.pdf"));

    const RunResult r = ws.run(post(ruta) << c.extra << QStringLiteral("--errores") << pdf);

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    EXPECT_EQ(r.outLines(), QStringList{kWithErrors});
    EXPECT_TRUE(service.received().empty()) << "a request was made";
    ASSERT_TRUE(QFile::exists(pdf)) << r.describe().toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << text.toStdString();
    QV_EXPECT_NO_SECRET(ws, r);
}

INSTANTIATE_TEST_SUITE_P(
    Service, BatchNotSent,
    ::testing::Values(
        // company 2 has no row of type "C"
        NotSentCase{"CompanyWithoutService", {"--empresa", "2"}, true, false,
                    "No se encuentra parametrizado el tipo de servicio \"Interfaz Contable\" en el programa QGnWebse"},
        NotSentCase{"NoPath", {}, false, false, "Seleccione el archivo JSON a enviar"},
        NotSentCase{"FolderPath", {}, false, true, "Seleccione el archivo JSON a enviar"}),
    caseName<NotSentCase>);

} // namespace

// --- a service that echoes the credentials --------------------------------------------------

namespace {

std::string everyCharEscaped(const std::string& text, const char* format) {
    std::string out;
    char piece[8];
    for (unsigned char c : text) {
        std::snprintf(piece, sizeof piece, format, c);
        out += piece;
    }
    return out;
}

} // namespace

// The service echoes the token it got and the password of the address, as they are,
// escaped as JSON, percent-encoded and in base64: none of it reaches standard output,
// standard error, the error report or the record of posts, which still tell why the post
// failed.
TEST(BatchPostEcho, AnEchoingServiceLeavesNoFormOfTheCredentialsAnywhere) {
    const std::string password = "Clave-Web-55";
    const std::string token = kTokenSentinel.toStdString();
    const QByteArray basic = QByteArray::fromStdString("usuario:" + password).toBase64();
    const std::string forms[] = {
        token,
        everyCharEscaped(token, "\\u%04x"),
        everyCharEscaped(token, "%%%02X"),
        QByteArray::fromStdString(token).toBase64().toStdString(),
        password,
        everyCharEscaped(password, "%%%02x"),
        basic.toStdString(),
    };
    RawService service([&](int fd) {
        const std::string request = RawService::readRequest(fd);
        const size_t at = request.find("\r\nAuthorization: ");
        const std::string auth = at == std::string::npos ? std::string() : request.substr(at + 17, request.find("\r\n", at + 2) - at - 17);
        std::string body = "{\"recibido\":\"" + everyCharEscaped(auth, "\\u%04X") + "\",\"url\":\"" + everyCharEscaped(auth, "%%%02X") +
                           "\",\"clave\":\"" + password + "\",\"basica\":\"Basic " + basic.toStdString() + "\"}";
        RawService::sendAll(fd, "HTTP/1.1 401 Bad credentials " + auth + " " + password + "\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    Workspace ws;
    ws.setWebService(QStringLiteral("http://usuario:%1@127.0.0.1:%2").arg(q(password)).arg(service.port()));
    const QString named = ws.out() + QStringLiteral("enviar.json");
    writeBytes(named, "[{\"CAMPO1\":\"1\"}]");
    const QString pdf = ws.path(QStringLiteral("errores.pdf"));

    const RunResult r = ws.run(post(named) << QStringLiteral("--errores") << pdf);

    ASSERT_TRUE(r.finished) << r.describe().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.describe().toStdString();
    const QString why = QStringLiteral("Error on request:  HTTP/1.1 401 Bad credentials Bearer *** ***; respuesta del servicio: "
                                       "{\"recibido\":\"\\u0042\\u0065\\u0061\\u0072\\u0065\\u0072\\u0020***\",\"url\":\"%42%65%61%72%65%72%20***\",\"clave\":\"***\",\"basica\":\"Basic ***\"}");
    EXPECT_EQ(QString::fromUtf8(r.err), why + QLatin1Char('\n'));
    const QByteArray journal = readBytes(ws.path(QStringLiteral("BitacoraEnvios.jsonl")));
    EXPECT_TRUE(journal.contains("\"error\":\"Error on request:\\r\\nHTTP/1.1 401 Bad credentials Bearer *** ***"))
        << journal.toStdString();
    const QString report = pdfText(pdf);
    EXPECT_TRUE(report.contains(QStringLiteral("Bearer *** ***"))) << report.toStdString();
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        const QByteArray bytes = QByteArray::fromStdString(form);
        EXPECT_FALSE(r.out.contains(bytes));
        EXPECT_FALSE(r.err.contains(bytes));
        EXPECT_FALSE(journal.contains(bytes));
        EXPECT_FALSE(report.contains(q(form)));
        // The database holds the address as the operator set it; nothing else may hold any of it.
        for (const QString& f : filesUnder(ws.root())) {
            if (!f.endsWith(QLatin1String(".db"))) {
                EXPECT_FALSE(readBytes(f).contains(bytes)) << f.toStdString();
            }
        }
    }
    QV_EXPECT_NO_SECRET(ws, r);
}
