#include "LoopbackServers.h"

#include "http/HttpClient.h"

#include <QElapsedTimer>
#include <QString>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using http::HttpClient;
using qvtest::RawServer;

namespace {

// Three times the 100 ms gap of the trickling server, so in that case body bytes are still
// arriving when the limit expires.
constexpr int kShortTimeoutMs = 300;
// Far above the 300 ms limit and far below the 10 s / 120 s defaults: passing shows the
// configured limit was the one applied.
constexpr qint64 kMustGiveUpWithinMs = 1900;

using Behaviour = RawServer::Behaviour;

// After a normal return statusCode is still -1, because post() does not keep the reply's status. A
// transport error stores 0, so the two cannot be confused.
struct Outcome {
    bool raised = false;
    bool statusError = false;
    int statusCode = -1;
    QString message;
    qint64 elapsedMs = 0;
};

Outcome post(HttpClient& client, const QString& url) {
    Outcome out;
    QElapsedTimer timer;
    timer.start();
    try {
        client.Post(url, "[{\"CAMPO1\":\"1\"}]");
    } catch (const http::EHttpStatusError& e) {
        // This handler must stand before the one for rt::EHttpError, which also catches status
        // errors; the other way round, statusError would never be set.
        out.raised = out.statusError = true;
        out.statusCode = e.StatusCode();
        out.message = e.Message();
    } catch (const rt::EHttpError& e) {
        out.raised = true;
        out.statusCode = e.StatusCode();
        out.message = e.Message();
    }
    out.elapsedMs = timer.elapsed();
    return out;
}

void expectTransportFailure(const Outcome& out, const QString& reason) {
    EXPECT_TRUE(out.raised) << "reported as success";
    EXPECT_FALSE(out.statusError);
    EXPECT_EQ(out.statusCode, 0);
    EXPECT_TRUE(out.message.contains(reason, Qt::CaseInsensitive))
        << "message: " << out.message.toStdString();
    EXPECT_LT(out.elapsedMs, kMustGiveUpWithinMs);
}

// Ends after the status line, without the blank line that closes the headers. Sent alone it leaves
// the client waiting for more; the other cases append their headers and the blank line.
const std::string kOkHead = "HTTP/1.1 200 OK\r\n";

} // namespace

// Servers that misbehave after accepting the connection. Each case must end in a transport
// error with libcurl's reason, promptly, and never as success.
TEST(HttpFaultTest, MisbehavingServerIsATransportFailure) {
    struct Case { const char* what; Behaviour behaviour; const char* reason; };
    const Case cases[] = {
        {"accepts and stays silent",
         [](int fd, const auto& stop) { RawServer::readRequest(fd, stop); RawServer::waitForClose(fd, stop); },
         "timed out"},
        {"status line, then the headers never come",
         [](int fd, const auto& stop) {
             RawServer::readRequest(fd, stop);
             RawServer::sendAll(fd, kOkHead);
             // Keeps the connection open, so it is the client's limit that ends the request and
             // not a close from this side.
             RawServer::waitForClose(fd, stop);
         },
         "timed out"},
        {"body trickles a byte every 100 ms",
         [](int fd, const auto& stop) {
             RawServer::readRequest(fd, stop);
             RawServer::sendAll(fd, kOkHead + "Content-Length: 1000\r\n\r\n");
             // Each byte would restart an idle timer, so only a limit on the whole request can end
             // this; the promised 1000 bytes would take about 100 s. The loop stops once the
             // client has gone and sendAll() returns false, or when the server is being destroyed.
             while (!stop && RawServer::sendAll(fd, "x"))
                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
         },
         "timed out"},
        {"Content-Length larger than the body, then close",
         [](int fd, const auto& stop) {
             // The request is read even though its content is ignored: closing a socket with
             // unread input can send a reset instead of an orderly end, and the client would
             // report a different reason.
             RawServer::readRequest(fd, stop);
             // The body sent is 6 bytes long, so 100 - 6 leaves the 94 named in the expected
             // reason.
             RawServer::sendAll(fd, kOkHead + "Content-Length: 100\r\n\r\n{\"ok\":");
         },
         "transfer closed with 94 bytes remaining"},
        {"chunked body cut off",
         [](int fd, const auto& stop) {
             RawServer::readRequest(fd, stop);
             // The chunk size is hexadecimal: 10 announces 16 bytes, of which 3 arrive before the
             // close.
             RawServer::sendAll(fd, kOkHead + "Transfer-Encoding: chunked\r\n\r\n10\r\nabc");
         },
         "transfer closed"},
        {"closes without a reply",
         [](int fd, const auto& stop) { RawServer::readRequest(fd, stop); },
         "Empty reply from server"},
        {"resets the connection",
         [](int fd, const auto& stop) {
             RawServer::readRequest(fd, stop);
             // Lingering switched on with a time of zero makes the close that follows this
             // behaviour send a reset instead of an orderly end.
             const linger hard{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
         },
         "reset"},
        {"answers something that is not HTTP",
         [](int fd, const auto& stop) {
             RawServer::readRequest(fd, stop);
             RawServer::sendAll(fd, "hola\r\n\r\n");
         },
         "HTTP/0.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawServer server(c.behaviour);
        HttpClient client;
        client.Request().RequestTimeoutMs = kShortTimeoutMs;
        expectTransportFailure(post(client, QString::fromStdString(server.url("/employees"))), c.reason);
        // A single accepted connection shows that the failed POST was not silently sent again.
        EXPECT_EQ(server.accepted(), 1);
    }
}

// Failures before any reply: nothing listening, a connection that never completes, a host
// that does not resolve, and addresses that are empty, malformed or of another scheme.
TEST(HttpFaultTest, NoServerOrBadAddressIsATransportFailure) {
    qvtest::RefusingPort refusing;
    const QString refusingUrl = QStringLiteral("http://127.0.0.1:%1/employees").arg(refusing.port());
    struct Case { const char* what; QString url; QString reason; };
    const Case cases[] = {
        // The operator's words first, libcurl's detail kept after them.
        {"nothing listening", refusingUrl,
         QStringLiteral("No se pudo conectar con el servidor 127.0.0.1, puerto %1: no responde (Failed to connect").arg(refusing.port())},
        {"empty address", QString(), "URL"},
        {"malformed address", QStringLiteral("http://[::1/employees"), "URL"},
        {"port out of range", QStringLiteral("http://127.0.0.1:99999/employees"), "URL"},
        {"line break in the address", refusingUrl + QStringLiteral("\r\nX-Injected: 1"), "URL"},
        {"NUL in the address", QStringLiteral("http://127.0.0.1:1/") + QChar(u'\0') + refusingUrl, "URL"},
        {"scheme other than http(s)", QStringLiteral("ftp://127.0.0.1:%1/employees").arg(refusing.port()),
         "not supported"},
        {"file scheme", QStringLiteral("file:///etc/passwd"), "not supported"},
        {"host that does not resolve", QStringLiteral("http://quorvat-no-existe.invalid/employees"),
         QStringLiteral("No se encontró el servidor quorvat-no-existe.invalid (Could not resolve")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpClient client;
        client.Request().ConnectTimeoutMs = kShortTimeoutMs;
        client.Request().RequestTimeoutMs = kShortTimeoutMs;
        expectTransportFailure(post(client, c.url), c.reason);
    }
}

// The connect limit applies on its own: a listener whose accept queue is full drops the
// handshake, so the connection never completes although the request limit is long.
TEST(HttpFaultTest, ConnectTimeoutApplies) {
    int port = 0;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Binding to port 0 lets the system choose; this writes the chosen port into addr, which the
    // fillers below connect to.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    port = ntohs(addr.sin_port);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a filler that finds the queue full would otherwise hang in
        // connect() just as the client is meant to.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    HttpClient client;
    client.Request().ConnectTimeoutMs = kShortTimeoutMs;
    // Far beyond kMustGiveUpWithinMs, so a prompt failure cannot come from the request limit.
    client.Request().RequestTimeoutMs = 20000;
    const Outcome out = post(client, QStringLiteral("http://127.0.0.1:%1/employees").arg(port));
    // libcurl words it by where it noticed the limit: "Timeout was reached", or "Connection
    // timeout after 300 ms" when its transfer loop gets there first (a slow or loaded machine).
    expectTransportFailure(out, "timeout");
    // The lower bound rules out an immediate refusal, which would mean the queue was not full; 50
    // ms are allowed for timer inaccuracy.
    EXPECT_GE(out.elapsedMs, kShortTimeoutMs - 50);

    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

// One client across a failure and a success: no trace of the failure is left behind.
TEST(HttpFaultTest, ClientStaysUsableAfterAFailure) {
    qvtest::RefusingPort refusing;
    qvtest::LoopbackHttpServer server;
    server.Post("/employees", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.start();

    HttpClient client;
    client.Request().ContentType = "/application/json";
    expectTransportFailure(post(client, QStringLiteral("http://127.0.0.1:%1/employees").arg(refusing.port())),
                           "Failed to connect");
    const auto reply = client.Post(QString::fromStdString(server.url("/employees")), "[]");
    EXPECT_EQ(reply.StatusCode, 200);
    EXPECT_EQ(reply.Body, "ok");
    ASSERT_EQ(server.seen().size(), 1u);
    // The content type was set once, before the failure, so finding it here shows that the
    // settings survive a failed request.
    EXPECT_EQ(server.seen()[0].value("Content-Type"), "/application/json");
}
