#pragma once

#include "http/HttpRequest.h"
#include "http/HttpResponse.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace http {

/// Synchronous HTTP/HTTPS client over libcurl, standing in for the platform's HTTP component.
///
/// Only the http and https schemes are allowed; redirects are not followed (a 3xx reply is
/// a failure: the body did not reach the service); no proxy is used, whatever the environment says; the TLS peer and
/// host name are always verified. Cookies the server sets are kept and sent back on later
/// requests of the same client, which also keeps its connections open for reuse. It never writes headers or bodies anywhere (no verbose output).
///
/// Not thread-safe: one client serves one thread at a time.
///
/// Error contract of Post():
/// - rt::EHttpError when no reply could be had (refused, time-out, unknown host, TLS
///   failure, reply cut off, empty or malformed address, unsupported scheme, a header that
///   holds CR, LF or NUL): Message() is libcurl's human-readable reason, StatusCode() 0.
/// - http::EHttpStatusError (an rt::EHttpError) when the reply has status 300 or above:
///   Message() is the status line, StatusCode() the code, Response() the reply.
/// A reply whose body is longer than Request().MaxReplyBody is no failure: its body is read
/// that far and the connection closed (HttpResponse::BodyCut).
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Settings used by the next request; change them freely between requests.
    HttpRequest& Request() noexcept { return mRequest; }
    const HttpRequest& Request() const noexcept { return mRequest; }

    /// POSTs `body` (any bytes, NULs included) to `url` and waits for the reply: its status,
    /// headers and body as far as Request().MaxReplyBody.
    /// Returns the reply when its status is 2xx; raises as the class says otherwise.
    HttpResponse Post(const QString& url, const QByteArray& body);

private:
    struct Impl;
    HttpRequest mRequest;
    std::unique_ptr<Impl> mImpl;
};

} // namespace http
