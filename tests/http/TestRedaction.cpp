#include "http/Redaction.h"

#include "runtime/CodePage.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

const QByteArray kToken = "S3CR3T/tok+en=";
const QString kUrl = QStringLiteral("https://user:pa55w0rd@servicio.example/api/employees");

struct Case {
    const char* name;
    QByteArray text;
    QByteArray redacted;
    bool cut = false;
};

void expectRedacted(const http::Secrets& secrets, const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(http::redact(c->text, secrets, c->cut), c->redacted);
    }
}

} // namespace

// No form a service may echo a credential in survives: the token and the password of the
// address, raw, JSON-escaped, percent-encoded, and as Basic authentication sends them.
TEST(Redaction, EveryFormOfTheCredentialsOfAPostIsReplaced) {
    const http::Secrets secrets = http::Secrets::of(kUrl, kToken);
    const Case cases[] = {
        {"status line", "HTTP/1.1 401 Bad credentials Bearer S3CR3T/tok+en=", "HTTP/1.1 401 Bad credentials Bearer ***"},
        {"json, slash escaped", R"({"Authorization":"Bearer S3CR3T\/tok+en="})", R"({"Authorization":"Bearer ***"})"},
        {"json, unicode escapes in both cases", R"(S3CR3T\u002ftok\u002Ben\u003D)", "***"},
        {"percent-encoded, upper-case hex", "Bearer%20S3CR3T%2Ftok%2Ben%3D", "Bearer%20***"},
        {"percent-encoded, lower-case hex", "S3CR3T%2ftok%2ben%3d", "***"},
        {"every byte percent-encoded", "%53%33%43%52%33%54%2F%74%6F%6B%2B%65%6E%3D", "***"},
        {"token as base64", "UzNDUjNUL3Rvaytlbj0=", "***"},
        {"basic authentication", "Authorization: Basic dXNlcjpwYTU1dzByZA==", "Authorization: Basic ***"},
        {"basic authentication without padding", "dXNlcjpwYTU1dzByZA.", "***."},
        {"password", "clave pa55w0rd rechazada", "clave *** rechazada"},
        {"password in an address", "Location: http://user:pa55w0rd@otro/", "Location: http://user:***@otro/"},
        {"twice", "S3CR3T/tok+en=S3CR3T/tok+en=", "******"},
        // Only the whole credential, exactly: near misses are the service's own text.
        {"a start of the token", "S3CR3T/tok", "S3CR3T/tok"},
        {"another letter case", "s3cr3t/tok+en=", "s3cr3t/tok+en="},
        {"the user name alone", "usuario user", "usuario user"},
        // A body read only so far: what may be a credential's start at its end goes too.
        {"cut in the token", "motivo: S3CR3T%2", "motivo: ***", true},
        {"cut in an escape", "motivo: S3CR3T\\u00", "motivo: ***", true},
        {"cut after text", "motivo: S3CR3T%2", "motivo: S3CR3T%2", false},
    };
    expectRedacted(secrets, std::begin(cases), std::end(cases));
    EXPECT_EQ(http::redact(QStringLiteral("Could not resolve host: pa55w0rd"), secrets), QStringLiteral("Could not resolve host: ***"));
}

// A password beyond ASCII is found as sent (UTF-8), in the code page of the files, and
// escaped; a blank also as "+". Without a password the user name is the credential.
TEST(Redaction, PasswordsBeyondAsciiBlanksAndUserNamesAlone) {
    const http::Secrets secrets =
        http::Secrets::of(QStringLiteral("http://yo:contrase%C3%B1a%20nueva%F0%9F%98%80@h/"), QByteArray(), &rt::CodePage::get(1252));
    const Case cases[] = {
        {"utf-8", "contrase\xC3\xB1" "a nueva\xF0\x9F\x98\x80", "***"},
        {"code page 1252", "contrase\xF1" "a nueva\xF0\x9F\x98\x80", "***"},
        {"json", R"(contrase\u00f1a nueva\ud83d\ude00)", "***"},
        {"form encoding", "contrase%C3%B1a+nueva%F0%9F%98%80", "***"},
        {"without the last character", "contrase\xC3\xB1" "a nueva", "contrase\xC3\xB1" "a nueva"},
    };
    expectRedacted(secrets, std::begin(cases), std::end(cases));

    const http::Secrets userOnly = http::Secrets::of(QStringLiteral("https://tok-de-usuario@h/x"), QByteArray());
    EXPECT_EQ(http::redact(QByteArray("usuario tok-de-usuario"), userOnly), QByteArray("usuario ***"));
    const http::Secrets none = http::Secrets::of(QStringLiteral("https://h/x@y"), QByteArray());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(http::redact(QByteArray("sin credenciales"), none), QByteArray("sin credenciales"));
}
