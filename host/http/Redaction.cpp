#include "http/Redaction.h"

#include "runtime/CodePage.h"

#include <QVarLengthArray>
#include <algorithm>

namespace http {

namespace {

// The text positions a partial match may have reached; rarely more than one or two.
using Positions = QVarLengthArray<qsizetype, 8>;

void addPosition(Positions& ps, qsizetype p) {
    if (std::find(ps.begin(), ps.end(), p) == ps.end()) ps.append(p);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The matching of one credential against a text from one position, character by
// character; `partial` turns true when the text ended while a form was still matching.
class Matcher {
public:
    Matcher(QByteArrayView text, bool& ranOut) : t(text), partial(ranOut) {}

    // One byte, raw or percent-encoded.
    void byte(const Positions& from, unsigned char b, Positions& to) {
        for (qsizetype p : from) {
            if (p >= t.size()) {
                partial = true;
                continue;
            }
            if (uchar(t[p]) == b) addPosition(to, p + 1);
            if (t[p] != '%') continue;
            if (p + 1 >= t.size()) {
                partial = true;
                continue;
            }
            if (hexValue(t[p + 1]) != b >> 4) continue;
            if (p + 2 >= t.size()) partial = true;
            else if (hexValue(t[p + 2]) == (b & 0xF)) addPosition(to, p + 3);
        }
    }

    void bytes(const Positions& from, QByteArrayView seq, Positions& to) {
        Positions at = from;
        for (char b : seq) {
            Positions next;
            byte(at, uchar(b), next);
            at = next;
            if (at.isEmpty()) return;
        }
        for (qsizetype p : at) addPosition(to, p);
    }

    // An ASCII escape of JSON; hex digits in either case.
    void literal(const Positions& from, QByteArrayView lit, Positions& to) {
        for (qsizetype p : from) {
            qsizetype k = 0;
            for (; k < lit.size(); ++k) {
                if (p + k >= t.size()) {
                    partial = true;
                    break;
                }
                const char c = t[p + k], want = lit[k];
                const bool same = c == want || (hexValue(want) >= 0 && hexValue(c) == hexValue(want) && k >= 2);
                if (!same) break;
            }
            if (k == lit.size()) addPosition(to, p + k);
        }
    }

private:
    QByteArrayView t;
    bool& partial;
};

QByteArray jsonEscapes(char32_t c) {
    auto unit = [](char16_t u) { return QByteArray("\\u") + QByteArray::number(u, 16).rightJustified(4, '0'); };
    if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        return unit(char16_t(0xD800 + (v >> 10))) + unit(char16_t(0xDC00 + (v & 0x3FF)));
    }
    return unit(char16_t(c));
}

const char* shortEscape(char32_t c) {
    switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '/': return "\\/";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
    }
}

} // namespace

UserInfoSpan userInfoSpan(const QString& url) {
    // The authority starts after "scheme://" (a scheme is a letter, then letters, digits,
    // "+", "-" or "."); an address without a scheme starts with it.
    qsizetype inicio = 0;
    const qsizetype esquema = url.indexOf(QLatin1String("://"));
    if (esquema > 0) {
        bool valido = url[0].isLetter() && url[0].unicode() < 128;
        for (qsizetype i = 1; valido && i < esquema; ++i) {
            const QChar c = url[i];
            valido = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.'));
        }
        if (valido) inicio = esquema + 3;
    }
    qsizetype fin = inicio;
    while (fin < url.size() && url[fin] != QLatin1Char('/') && url[fin] != QLatin1Char('?') && url[fin] != QLatin1Char('#') &&
           url[fin] != QLatin1Char('\\'))
        ++fin;
    if (fin == inicio) return {};
    const qsizetype arroba = url.lastIndexOf(QLatin1Char('@'), fin - 1);
    if (arroba < inicio) return {};
    return {inicio, arroba - inicio};
}

void Secrets::add(const QByteArray& secret) {
    if (secret.isEmpty() || mAdded.contains(secret)) return;
    mAdded.append(secret);
    QList<Char> chars;
    const QString text = QString::fromUtf8(secret);
    if (text.toUtf8() != secret) {
        // Not UTF-8: its bytes, each raw or percent-encoded, are all there is to find.
        for (char b : secret) chars.append(Char{QByteArray(1, b), -1, {}});
    } else {
        for (char32_t c : text.toUcs4()) {
            Char ch;
            ch.utf8 = QString::fromUcs4(&c, 1).toUtf8();
            if (c >= 0x80 && c < 0x10000 && mCodePage && !mCodePage->isUtf8()) {
                const QByteArray b = mCodePage->encode(QString(QChar(char16_t(c))));
                if (b.size() == 1 && b != "?") ch.codePageByte = uchar(b[0]);
            }
            ch.escapes.append(jsonEscapes(c));
            if (const char* e = shortEscape(c)) ch.escapes.append(e);
            if (c == ' ') ch.escapes.append("+");
            chars.append(ch);
        }
    }
    mSecrets.append(chars);
}

void Secrets::addBase64(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    add(bytes.toBase64());
    add(bytes.toBase64(QByteArray::OmitTrailingEquals));
    add(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

Secrets Secrets::of(const QString& url, const QByteArray& bearerToken, const rt::CodePage* codePage) {
    Secrets s(codePage);
    s.add(bearerToken);
    s.addBase64(bearerToken);
    const UserInfoSpan span = userInfoSpan(url);
    if (span.length >= 0) {
        const QString info = url.mid(span.start, span.length);
        const qsizetype colon = info.indexOf(QLatin1Char(':'));
        const QByteArray user = (colon < 0 ? info : info.left(colon)).toUtf8();
        const QByteArray password = colon < 0 ? QByteArray() : info.mid(colon + 1).toUtf8();
        // libcurl sends the percent-decoded pair as Basic authentication.
        const QByteArray& credential = password.isEmpty() ? user : password;
        if (!credential.isEmpty()) {
            s.add(credential);
            s.add(QByteArray::fromPercentEncoding(credential));
            s.addBase64(QByteArray::fromPercentEncoding(user) + ':' + QByteArray::fromPercentEncoding(password));
            s.addBase64(user + ':' + password);
        }
    }
    return s;
}

QByteArray redact(QByteArrayView text, const Secrets& secrets, bool cut) {
    if (secrets.mSecrets.isEmpty()) return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = -1;
        bool partial = false;
        for (const auto& secret : secrets.mSecrets) {
            Matcher m(text, partial);
            Positions at{i};
            for (const Secrets::Char& c : secret) {
                Positions next;
                m.bytes(at, c.utf8, next);
                if (c.codePageByte >= 0) m.byte(at, uchar(c.codePageByte), next);
                for (const QByteArray& e : c.escapes) m.literal(at, e, next);
                at = next;
                if (at.isEmpty()) break;
            }
            for (qsizetype p : at) end = std::max(end, p);
        }
        if (end > i) {
            out += "***";
            i = end;
        } else if (cut && partial) {
            // What follows was not read: this may be the start of a credential.
            out += "***";
            break;
        } else {
            out += text[i++];
        }
    }
    return out;
}

QString redact(const QString& text, const Secrets& secrets) {
    if (secrets.isEmpty()) return text;
    return QString::fromUtf8(redact(QByteArrayView(text.toUtf8()), secrets, false));
}

} // namespace http
