#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace rt {
class CodePage;
}

namespace http {

/// Where the user information of `url` lies ("user:password" of "http://user:password@host/"):
/// the characters after "scheme://" (or from the start, without a scheme) up to the last
/// "@" of the authority, which ends at the first "/", "?", "#" or "\". `length` is -1 when
/// there is none.
struct UserInfoSpan {
    qsizetype start = 0;
    qsizetype length = -1;
};
UserInfoSpan userInfoSpan(const QString& url);

/// The credentials a request carries, to be kept out of everything shown or stored about
/// its reply, whatever form a service echoes them in.
///
/// A credential is found raw and with any of its characters escaped as JSON writes them
/// ("\/", "\"", "\\", "\n", "\u002F" in either case of hex, a surrogate pair for a
/// character beyond the BMP), percent-encoded (its UTF-8 bytes as "%2F" or "%2f", a blank
/// as "+" too), or as its byte in the single-byte code page given (a reply in that code
/// page); every character may take a form of its own. Base64 forms are credentials of
/// their own (see of()). A credential is matched whole and exactly (letter case counts).
class Secrets {
public:
    /// `codePage`: the code page a reply may be written in besides UTF-8 (none: null).
    explicit Secrets(const rt::CodePage* codePage = nullptr) : mCodePage(codePage) {}

    /// The credentials of a request to `url` that carries `bearerToken` (empty: none): the
    /// token, as sent and as base64; from the user information of the URL
    /// ("user:password@"), the password as written and percent-decoded, and "user:password"
    /// as base64 (standard with and without padding, and URL-safe), which is what Basic
    /// authentication sends. Without a password the user name is the credential.
    static Secrets of(const QString& url, const QByteArray& bearerToken, const rt::CodePage* codePage = nullptr);

    /// Adds one credential, as the bytes sent (UTF-8); an empty one is ignored.
    void add(const QByteArray& secret);
    /// Adds the base64 forms of `bytes`: standard with and without padding, and URL-safe.
    void addBase64(const QByteArray& bytes);

    bool isEmpty() const { return mSecrets.isEmpty(); }

private:
    friend QByteArray redact(QByteArrayView text, const Secrets& secrets, bool cut);
    // One character of a credential and the byte sequences it may be written as.
    struct Char {
        QByteArray utf8;           // its bytes as sent, each raw or percent-encoded
        int codePageByte = -1;     // its byte in the code page, -1 none
        QList<QByteArray> escapes; // JSON's escapes of it, and "+" for a blank
    };
    QList<QByteArray> mAdded;
    QList<QList<Char>> mSecrets;
    const rt::CodePage* mCodePage = nullptr;
};

/// `text` with every credential of `secrets`, in any of the forms Secrets lists, replaced by
/// "***". `cut`: the text is the start of a longer one (a reply body read only so far), so a
/// credential's beginning at its very end is replaced too. This is the one place the
/// sender's outgoing texts (status line, headers, body excerpt, failure reasons) pass.
QByteArray redact(QByteArrayView text, const Secrets& secrets, bool cut = false);
inline QByteArray redact(const QByteArray& text, const Secrets& secrets, bool cut = false) {
    return redact(QByteArrayView(text), secrets, cut);
}
/// The same on text: matched on its UTF-8 bytes.
QString redact(const QString& text, const Secrets& secrets);

} // namespace http
