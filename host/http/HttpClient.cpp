#include "http/HttpClient.h"

#include <QFile>
#include <QUrl>
#include <curl/curl.h>

#include <algorithm>

namespace http {
namespace {

// The one place a libcurl code becomes our error: the error buffer says what happened in
// this request (host, time spent); the generic text is only the fallback.
QString curlReason(CURLcode rc, const char* errorBuffer) {
    QByteArray reason = errorBuffer ? QByteArray(errorBuffer).trimmed() : QByteArray();
    if (reason.isEmpty())
        reason = curl_easy_strerror(rc);
    return QString::fromUtf8(reason);
}

[[noreturn]] void raiseCurl(CURLcode rc, const char* errorBuffer) { throw rt::EHttpError(curlReason(rc, errorBuffer)); }

void check(CURLcode rc, const char* errorBuffer) {
    if (rc != CURLE_OK)
        raiseCurl(rc, errorBuffer);
}

// What went wrong on the way to the service, as the operator reads it; libcurl's own text
// (host, port, time spent) follows in parentheses for whoever looks after the network.
QString motivoDelTransporte(CURLcode rc, const QUrl& url) {
    const QString servidor = url.host().isEmpty() ? QStringLiteral("del servicio") : url.host();
    const int puerto = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("No se pudo conectar con el servidor %1, puerto %2: no responde").arg(servidor).arg(puerto);
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("No se encontró el servidor %1").arg(servidor);
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("El servidor %1 no respondió a tiempo").arg(servidor);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return QStringLiteral("No se pudo establecer una conexión segura con el servidor %1").arg(servidor);
    case CURLE_GOT_NOTHING: return QStringLiteral("El servidor %1 cerró la conexión sin responder").arg(servidor);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("Se perdió la conexión con el servidor %1").arg(servidor);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("La dirección del servicio no es válida");
    default: return QStringLiteral("Falló la comunicación con el servidor %1").arg(servidor);
    }
}

// libcurl wants one global set-up per process before the first handle; a function-local
// static makes it once and thread-safe. No clean-up at exit: other users may remain.
void ensureGlobalInit() {
    static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    check(rc, nullptr);
}

struct CurlHandleDeleter {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

void append(HeaderList& list, const QByteArray& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        raiseCurl(CURLE_OUT_OF_MEMORY, nullptr);
    list.release();
    list.reset(grown);
}

bool isHeaderSafe(const QByteArray& text) {
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// Neither name nor value may end a header line early: that would let a setting smuggle in
// headers of its own. The value is left out of the message, it may be a credential.
void checkHeader(const QByteArray& name, const QByteArray& value) {
    const bool nameOk = !name.isEmpty() && isHeaderSafe(name) && !name.contains(':')
                        && !name.contains(' ') && !name.contains('\t');
    if (!nameOk)
        throw rt::EHttpError(QStringLiteral("Invalid HTTP header name"));
    if (!isHeaderSafe(value))
        throw rt::EHttpError(QStringLiteral("Invalid value of HTTP header %1").arg(QString::fromLatin1(name)));
}

// "Name:" with nothing after it tells libcurl to drop its own header of that name.
void addOrSuppress(HeaderList& list, const QByteArray& name, const QByteArray& value) {
    checkHeader(name, value);
    append(list, value.isEmpty() ? name + ':' : name + ": " + value);
}

void addIfSet(HeaderList& list, const QByteArray& name, const QByteArray& value) {
    checkHeader(name, value);
    if (!value.isEmpty())
        append(list, name + ": " + value);
}

HeaderList buildHeaders(const HttpRequest& request) {
    HeaderList list;
    addOrSuppress(list, "Accept", request.Accept);
    addIfSet(list, "User-Agent", request.UserAgent);
    // Sent verbatim: libcurl would otherwise put application/x-www-form-urlencoded on a POST.
    addOrSuppress(list, "Content-Type", request.ContentType);
    addIfSet(list, "Content-Encoding", request.ContentEncoding);
    for (const auto& [name, value] : request.CustomHeaders) {
        checkHeader(name, value);
        // "Name;" is libcurl's way of sending a header with an empty value.
        append(list, value.isEmpty() ? name + ';' : name + ": " + value);
    }
    // No 100-continue round trip: a server that ignores it would hold the body back.
    append(list, "Expect:");
    return list;
}

// Where the body goes while it arrives: at most `limit` bytes are kept. Nothing beyond is
// read at all: a service could answer with gigabytes, and reading them to the end would
// also spend the request's time limit on a reply already known.
struct BodySink {
    HttpResponse* response;
    qsizetype limit;
    bool stopped = false;  // ended by us once the limit was reached, not by a failure
};

size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto& sink = *static_cast<BodySink*>(user);
    const size_t n = size * count;
    try {
        QByteArray& body = sink.response->Body;
        const qsizetype room = sink.limit - body.size();
        if (qsizetype(n) <= room) {
            body.append(data, qsizetype(n));
            return n;
        }
        body.append(data, room);
        sink.response->BodyCut = true;
        sink.stopped = true;
        return 0;  // libcurl ends the transfer (a write error, which Post takes as the end)
    } catch (...) {
        return 0;  // libcurl ends the transfer with a write error
    }
}

size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept {
    try {
        auto& response = *static_cast<HttpResponse*>(user);
        QByteArray line(data, qsizetype(size * count));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            // A new status line starts a new reply; interim 1xx replies are forgotten.
            response.StatusLine = QString::fromLatin1(line);
            response.Headers.clear();
        } else if (line.isEmpty()) {
            // end of one reply's headers
        } else if ((line.front() == ' ' || line.front() == '\t') && !response.Headers.isEmpty()) {
            response.Headers.last().second += ' ' + line.trimmed();  // folded continuation
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            response.Headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        return size * count;
    } catch (...) {
        return 0;
    }
}

// Leaves the handle with no pointers into this request's buffers. The handle is not
// curl_easy_reset between requests: libcurl 7.88 loses the cookie store's file list there
// (a leak per request), and every option is set afresh by each request anyway.
struct ForgetRequestBuffers {
    CURL* handle;
    ~ForgetRequestBuffers() {
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    }
};

QByteArray infoText(CURL* handle, CURLINFO info) {
    char* text = nullptr;
    if (curl_easy_getinfo(handle, info, &text) != CURLE_OK || !text)
        return {};
    return QByteArray(text);
}

} // namespace

struct HttpClient::Impl {
    CurlHandle handle;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The build's own trust store, put back when a request has no CA bundle of its own.
    QByteArray defaultCaInfo;
    QByteArray defaultCaPath;
};

HttpClient::HttpClient() : mImpl(std::make_unique<Impl>()) {
    ensureGlobalInit();
    mImpl->handle.reset(curl_easy_init());
    if (!mImpl->handle)
        raiseCurl(CURLE_FAILED_INIT, nullptr);
    CURL* h = mImpl->handle.get();
    mImpl->defaultCaInfo = infoText(h, CURLINFO_CAINFO);
    mImpl->defaultCaPath = infoText(h, CURLINFO_CAPATH);
    // In-memory cookie store for the handle's lifetime: cookies come back on later requests.
    check(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""), nullptr);
}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Post(const QString& url, const QByteArray& body) {
    CURL* h = mImpl->handle.get();
    char* errorBuffer = mImpl->errorBuffer;
    errorBuffer[0] = '\0';

    // A NUL would cut the address short and send the post somewhere else.
    if (url.contains(QChar(u'\0')))
        raiseCurl(CURLE_URL_MALFORMAT, nullptr);

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caBundle = QFile::encodeName(mRequest.CaBundlePath);
    const HeaderList headers = buildHeaders(mRequest);
    HttpResponse response;
    BodySink sink{&response, mRequest.MaxReplyBody < 0 ? HttpRequest::kDefaultMaxReplyBody : mRequest.MaxReplyBody};
    ForgetRequestBuffers forgetOnExit{h};

    auto set = [&](CURLoption option, auto value) { check(curl_easy_setopt(h, option, value), errorBuffer); };
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_URL, urlBytes.constData());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PROXY, "");  // no proxy, also when http_proxy / https_proxy are set
    // To libcurl 0 means 300 s for the connection and no limit at all for the request.
    auto limit = [](int ms, int def) { return long(ms > 0 ? ms : def); };
    set(CURLOPT_CONNECTTIMEOUT_MS, limit(mRequest.ConnectTimeoutMs, HttpRequest::kDefaultConnectTimeoutMs));
    set(CURLOPT_TIMEOUT_MS, limit(mRequest.RequestTimeoutMs, HttpRequest::kDefaultRequestTimeoutMs));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    auto orNull = [](const QByteArray& path) { return path.isEmpty() ? nullptr : path.constData(); };
    if (caBundle.isEmpty()) {
        set(CURLOPT_CAINFO, orNull(mImpl->defaultCaInfo));
        set(CURLOPT_CAPATH, orNull(mImpl->defaultCaPath));
    } else {
        // A bundle of the caller's replaces the system's store rather than adding to it.
        set(CURLOPT_CAINFO, caBundle.constData());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    set(CURLOPT_POSTFIELDS, body.constData());
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&response));

    const CURLcode done = curl_easy_perform(h);
    if (done != CURLE_OK && !(done == CURLE_WRITE_ERROR && sink.stopped))
        throw rt::EHttpError(motivoDelTransporte(done, QUrl(url)) + QStringLiteral(" (") + curlReason(done, errorBuffer) +
                             QLatin1Char(')'));

    long code = 0;
    check(curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code), errorBuffer);
    response.StatusCode = int(code);
    if (response.StatusLine.isEmpty())
        response.StatusLine = QStringLiteral("HTTP/1.1 %1").arg(code);
    // A redirect is not followed, so the body has not reached the service: a failure too.
    if (code >= 300)
        throw EHttpStatusError(std::move(response));
    return response;
}

} // namespace http
