#include "LoopbackServers.h"

#include "http/HttpClient.h"

#include <QString>
#include <mutex>
#include <gtest/gtest.h>

using http::EHttpStatusError;
using http::HttpClient;
using qvtest::LoopbackHttpServer;

namespace {

QString qurl(const std::string& url) { return QString::fromStdString(url); }

std::string bytes(const QByteArray& b) { return b.toStdString(); }

} // namespace

// The request the interface module makes: every header and every body byte must reach the
// server exactly as set, including the leading slash of the content type and bytes of a
// single-byte code page that are no valid UTF-8.
TEST(HttpClientTest, PostSendsHeadersAndBodyExactly) {
    LoopbackHttpServer server;
    server.Post("/api/employees", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_header("X-Reply", "uno");
        res.set_content("recibido", "text/plain");
    });
    server.start();

    HttpClient client;
    client.Request().ContentType = "/application/json";
    client.Request().ContentEncoding = "utf-8";
    client.Request().CustomHeaders = {{"X-Quorvat-Empresa", "7"}};
    // "[{"CAMPO1":"Más añadido"}]" in code page 1252, plus a NUL and a 0xFF byte.
    QByteArray body = "[{\"CAMPO1\":\"M\xE1s a\xF1" "adido\"}]";
    body.append('\0').append('\xFF');

    const http::HttpResponse reply = client.Post(qurl(server.url("/api/employees")), body);

    EXPECT_EQ(reply.StatusCode, 201);
    EXPECT_EQ(reply.StatusLine, "HTTP/1.1 201 Created");
    EXPECT_EQ(reply.header("x-reply"), "uno");
    EXPECT_EQ(reply.Body, "recibido");

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    const auto& req = seen[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/api/employees");
    EXPECT_EQ(req.body, bytes(body));
    EXPECT_EQ(req.value("Content-Length"), std::to_string(body.size()));
    struct Expected { const char* name; const char* value; };
    const Expected expected[] = {
        {"Content-Type", "/application/json"},
        {"Content-Encoding", "utf-8"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
        {"X-Quorvat-Empresa", "7"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(req.count(e.name), 1u);
        EXPECT_EQ(req.value(e.name), e.value);
    }
    EXPECT_EQ(req.count("Expect"), 0u);
    EXPECT_EQ(req.count("Proxy-Authorization") + req.count("Authorization"), 0u);
}

// A custom header with an empty value still goes out, as "Name:" (cpp-httplib drops such
// headers, so the raw request is read here).
TEST(HttpClientTest, CustomHeaderWithEmptyValueIsSent) {
    std::mutex mutex;
    std::string raw;
    qvtest::RawServer server([&](int fd, const std::atomic<bool>& stop) {
        const std::string request = qvtest::RawServer::readRequest(fd, stop);
        {
            std::lock_guard<std::mutex> lock(mutex);
            raw = request;
        }
        qvtest::RawServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    HttpClient client;
    client.Request().CustomHeaders = {{"X-Vacio", ""}, {"X-Lleno", "1"}};
    client.Post(qurl(server.url("/employees")), "[]");

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_NE(raw.find("\r\nX-Vacio:\r\nX-Lleno: 1\r\n"), std::string::npos) << raw;
}

// Empty settings send no header: libcurl's own "Accept: */*" and form content type must not
// appear in their place. An empty body goes out as a zero-length POST.
TEST(HttpClientTest, EmptySettingsAndBodySendNothingOfTheirOwn) {
    LoopbackHttpServer server;
    server.Post("/x", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.start();

    HttpClient client;
    client.Request().Accept.clear();
    client.Request().UserAgent.clear();
    client.Request().ContentType.clear();
    client.Request().ContentEncoding.clear();
    client.Post(qurl(server.url("/x")), QByteArray());

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    for (const char* name : {"Accept", "User-Agent", "Content-Type", "Content-Encoding", "Expect"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(seen[0].count(name), 0u);
    }
    EXPECT_EQ(seen[0].value("Content-Length"), "0");
    EXPECT_EQ(seen[0].body, "");
}

// An error status is a failure even though a reply arrived: the message is the status line,
// and the code and the body stay available to the caller.
TEST(HttpClientTest, ErrorStatusRaisesWithStatusLine) {
    struct Case { int status; const char* line; };
    const Case cases[] = {
        {302, "HTTP/1.1 302 Found"},
        {307, "HTTP/1.1 307 Temporary Redirect"},
        {400, "HTTP/1.1 400 Bad Request"},
        {401, "HTTP/1.1 401 Unauthorized"},
        {404, "HTTP/1.1 404 Not Found"},
        {500, "HTTP/1.1 500 Internal Server Error"},
        {503, "HTTP/1.1 503 Service Unavailable"},
    };
    LoopbackHttpServer server;
    server.Post(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        if (res.status < 400)
            res.set_header("Location", "/elsewhere");
        res.set_content("detalle " + std::string(req.matches[1]), "text/plain");
    });
    server.Post("/elsewhere", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.start();

    HttpClient client;  // one client throughout: a failure must not spoil the next request
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const QString url = qurl(server.url("/status/" + std::to_string(c.status)));
        try {
            client.Post(url, "{}");
            ADD_FAILURE() << "no error raised";
        } catch (const EHttpStatusError& e) {
            EXPECT_EQ(e.Message(), c.line);
            EXPECT_EQ(e.StatusCode(), c.status);
            EXPECT_EQ(e.Response().Body, "detalle " + QByteArray::number(c.status));
        }
    }
    // Callers that only know the runtime's error see the same message.
    try {
        client.Post(qurl(server.url("/status/500")), "{}");
        ADD_FAILURE() << "no error raised";
    } catch (const rt::EHttpError& e) {
        EXPECT_EQ(e.Message(), "HTTP/1.1 500 Internal Server Error");
        EXPECT_EQ(e.StatusCode(), 500);
    }
    EXPECT_EQ(client.Post(qurl(server.url("/status/200")), "{}").StatusCode, 200);
    // A redirect is never followed: the body must not travel on to an address the settings
    // do not name.
    for (const auto& req : server.seen())
        EXPECT_NE(req.path, "/elsewhere");
}

// 2xx is success.
TEST(HttpClientTest, SuccessStatusesAreReturned) {
    struct Case { int status; const char* line; };
    const Case cases[] = {
        {200, "HTTP/1.1 200 OK"},
        {201, "HTTP/1.1 201 Created"},
        {204, "HTTP/1.1 204 No Content"},
    };
    LoopbackHttpServer server;
    server.Post(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
    });
    server.start();

    HttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const auto reply = client.Post(qurl(server.url("/status/" + std::to_string(c.status))), "{}");
        EXPECT_EQ(reply.StatusCode, c.status);
        EXPECT_EQ(reply.StatusLine, c.line);
    }
}

// Cookies are accepted: what the server sets comes back on the client's next request.
TEST(HttpClientTest, CookiesAreKeptBetweenRequests) {
    LoopbackHttpServer server;
    server.Post("/login", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sesion=abc123; Path=/");
    });
    server.Post("/employees", [](const httplib::Request&, httplib::Response&) {});
    server.start();

    HttpClient client;
    client.Post(qurl(server.url("/login")), "");
    client.Post(qurl(server.url("/employees")), "[]");

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].count("Cookie"), 0u);
    EXPECT_EQ(seen[1].value("Cookie"), "sesion=abc123");
}

// No proxy is used: a proxy named in the environment must not receive the post.
TEST(HttpClientTest, EnvironmentProxyIsIgnored) {
    qvtest::RefusingPort deadProxy;
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(deadProxy.port());
    const QByteArray old = qgetenv("http_proxy");
    const bool hadOld = qEnvironmentVariableIsSet("http_proxy");
    qputenv("http_proxy", proxy);
    qputenv("HTTP_PROXY", proxy);

    LoopbackHttpServer server;
    server.Post("/employees", [](const httplib::Request&, httplib::Response&) {});
    server.start();
    HttpClient client;
    EXPECT_NO_THROW(client.Post(qurl(server.url("/employees")), "[]"));
    EXPECT_EQ(server.seen().size(), 1u);

    qunsetenv("HTTP_PROXY");
    if (hadOld)
        qputenv("http_proxy", old);
    else
        qunsetenv("http_proxy");
}

// A header setting that holds a line break would add headers of its own choosing: refused
// before anything is sent, and the value (maybe a credential) is not in the message.
TEST(HttpClientTest, HeaderWithLineBreakIsRefused) {
    struct Case { const char* what; QByteArray name; QByteArray value; bool asContentType; };
    const Case cases[] = {
        {"CRLF in value", "X-Token", "secreto\r\nX-Injected: 1", false},
        {"LF in value", "X-Token", "secreto\nX-Injected: 1", false},
        {"NUL in value", "X-Token", QByteArray("secreto\0x", 9), false},
        {"colon in name", "X-Token: 1\r\nX", "secreto", false},
        {"empty name", "", "secreto", false},
        {"CRLF in content type", "", "/application/json\r\nX-Injected: secreto", true},
    };
    LoopbackHttpServer server;
    server.Post("/employees", [](const httplib::Request&, httplib::Response&) {});
    server.start();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpClient client;
        if (c.asContentType)
            client.Request().ContentType = c.value;
        else
            client.Request().CustomHeaders = {{c.name, c.value}};
        try {
            client.Post(qurl(server.url("/employees")), "[]");
            ADD_FAILURE() << "no error raised";
        } catch (const rt::EHttpError& e) {
            EXPECT_FALSE(e.Message().contains("secreto"));
            EXPECT_EQ(e.StatusCode(), 0);
        }
    }
    EXPECT_TRUE(server.seen().empty());
}

// A reply is read only as far as its body is kept: a service answering with hundreds of
// megabytes costs the client MaxReplyBody bytes and no more, with an accepting status as
// with a refusing one, and the next request on the same client gets a connection of its own.
TEST(HttpClientTest, AReplyIsReadOnlyAsFarAsItsBodyIsKept) {
    constexpr size_t kChunk = 1 << 16;
    constexpr size_t kReply = size_t(256) << 20;
    const std::string chunk(kChunk, 'x');
    LoopbackHttpServer server;
    server.Post(R"(/grande/(\d+))", [&chunk](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_chunked_content_provider("text/plain", [&chunk, sent = size_t(0)](size_t, httplib::DataSink& sink) mutable {
            if (sent >= kReply) {
                sink.done();
                return true;
            }
            sent += chunk.size();
            return sink.write(chunk.data(), chunk.size());
        });
    });
    server.Post(R"(/corto/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.matches[1]), 'y'), "text/plain");
    });
    server.start();

    HttpClient client;
    const qsizetype kept = http::HttpRequest::kDefaultMaxReplyBody;
    const http::HttpResponse accepted = client.Post(qurl(server.url("/grande/200")), "{}");
    EXPECT_EQ(accepted.StatusCode, 200);
    EXPECT_EQ(accepted.Body, QByteArray(kept, 'x'));
    EXPECT_TRUE(accepted.BodyCut);
    try {
        client.Post(qurl(server.url("/grande/500")), "{}");
        ADD_FAILURE() << "no error raised";
    } catch (const EHttpStatusError& e) {
        EXPECT_EQ(e.StatusCode(), 500);
        EXPECT_EQ(e.Response().Body, QByteArray(kept, 'x'));
        EXPECT_TRUE(e.Response().BodyCut);
    }

    // The bound is exact, and 0 keeps nothing.
    const struct { qsizetype limit; int length; bool cut; } cases[] = {{10, 10, false}, {10, 11, true}, {0, 0, false}, {0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " of " + std::to_string(c.length));
        client.Request().MaxReplyBody = c.limit;
        const http::HttpResponse r = client.Post(qurl(server.url("/corto/" + std::to_string(c.length))), "{}");
        EXPECT_EQ(r.Body, QByteArray(std::min<qsizetype>(c.limit, c.length), 'y'));
        EXPECT_EQ(r.BodyCut, c.cut);
    }
    EXPECT_EQ(server.seen().size(), 6u);
}
