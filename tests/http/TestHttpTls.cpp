#include "LoopbackServers.h"

#include "http/HttpClient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using http::HttpClient;

namespace {

// Self-signed certificates made for this run only; a self-signed certificate is its own CA.
class TlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = new QTemporaryDir;
        makeCertificate("loopback", "IP:127.0.0.1");
        makeCertificate("otherhost", "DNS:otro.example");
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the folder with the certificates and private
        // keys.
        delete sDir;
        sDir = nullptr;
    }

    static std::string cert(const char* name) { return (sDir->path() + "/" + name + ".crt").toStdString(); }
    static std::string key(const char* name) { return (sDir->path() + "/" + name + ".key").toStdString(); }

    // Has to return void, because the ASSERT macros leave the function with a plain return.
    static void makeCertificate(const char* name, const char* altName) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        // The address is matched against subjectAltName, where an IP needs an IP: entry; the
        // common name would not do. With -nodes the key is stored unencrypted, so the server can
        // load it without a passphrase.
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-days", "2", "-subj", QStringLiteral("/CN=%1").arg(name),
                                  "-addext", QStringLiteral("subjectAltName=%1").arg(altName),
                                  "-keyout", QString::fromStdString(key(name)),
                                  "-out", QString::fromStdString(cert(name))});
        ASSERT_TRUE(openssl.waitForFinished(20000)) << "openssl did not run";
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAll().toStdString();
    }

    // Here statusCode also holds the status of a successful reply; 0 still means that no reply
    // came.
    struct Outcome {
        bool raised = false;
        int statusCode = -1;
        QString message;
    };

    // Sets only the two time limits on the client, so a CaBundlePath chosen by the caller stays in
    // force.
    static Outcome post(HttpClient& client, const qvtest::LoopbackHttpServer& server) {
        client.Request().ConnectTimeoutMs = 1500;
        client.Request().RequestTimeoutMs = 1500;
        Outcome out;
        try {
            out.statusCode = client.Post(QString::fromStdString(server.url("/employees")), "[]").StatusCode;
        } catch (const rt::EHttpError& e) {
            out.raised = true;
            out.statusCode = e.StatusCode();
            out.message = e.Message();
        }
        return out;
    }

    // The caller owns the running server and must keep it for as long as it sends requests, since
    // destroying it ends the listening.
    static std::unique_ptr<qvtest::LoopbackHttpServer> serverWith(const char* serverCert) {
        auto server = std::make_unique<qvtest::LoopbackHttpServer>(cert(serverCert), key(serverCert));
        server->Post("/employees", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        server->start();
        return server;
    }

    // Uses a new client each time, so no connection or trust setting from an earlier case can
    // influence the result.
    static Outcome postTo(const char* serverCert, const QString& caBundle) {
        const auto server = serverWith(serverCert);
        HttpClient client;
        client.Request().CaBundlePath = caBundle;
        return post(client, *server);
    }

    static QTemporaryDir* sDir;
};

QTemporaryDir* TlsTest::sDir = nullptr;

} // namespace

// The trusted case proves the TLS path works, so the failures below are verification
// failures and not a broken set-up.
TEST_F(TlsTest, TrustedCertificateWithMatchingNameSucceeds) {
    // The same file serves as server certificate and as CA bundle, which works because a
    // self-signed certificate is its own issuer.
    const Outcome out = postTo("loopback", QString::fromStdString(cert("loopback")));
    EXPECT_FALSE(out.raised) << out.message.toStdString();
    EXPECT_EQ(out.statusCode, 200);
}

// In the first two cases the chain cannot be verified. In the third it can, since the bundle holds
// the very certificate served, which leaves the host name as the only ground for refusal.
TEST_F(TlsTest, UnverifiablePeerIsRefused) {
    struct Case { const char* what; const char* serverCert; QString caBundle; const char* reason; };
    const Case cases[] = {
        {"certificate from an unknown CA", "loopback", QString(), "SSL certificate problem"},
        {"certificate signed by another CA than the trusted one", "loopback",
         QString::fromStdString(cert("otherhost")), "SSL certificate problem"},
        {"trusted certificate for another host name", "otherhost", QString::fromStdString(cert("otherhost")),
         "no alternative certificate subject name matches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = postTo(c.serverCert, c.caBundle);
        EXPECT_TRUE(out.raised) << "reported as success";
        // Verification fails during the handshake, before any HTTP reply, so there is no status to
        // report.
        EXPECT_EQ(out.statusCode, 0);
        EXPECT_TRUE(out.message.contains(QLatin1String(c.reason))) << "message: " << out.message.toStdString();
    }
}

// One client, the trust setting changed between requests: each request uses the store it
// names, so dropping the bundle takes the client back to the system's store.
TEST_F(TlsTest, TrustSettingAppliesPerRequest) {
    const auto server = serverWith("loopback");
    HttpClient client;
    client.Request().CaBundlePath = QString::fromStdString(cert("loopback"));
    EXPECT_EQ(post(client, *server).statusCode, 200);

    client.Request().CaBundlePath.clear();
    // This client has just had a 200 from this server, so a reused connection or a remembered
    // bundle would let the request through and fail the test.
    const Outcome out = post(client, *server);
    EXPECT_TRUE(out.raised) << "reported as success";
    EXPECT_TRUE(out.message.contains(QLatin1String("SSL certificate problem"))) << out.message.toStdString();
}
