#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace http {

/// Request settings of the HTTP client. Header values are sent byte for byte as set: no
/// case folding, no trimming, no completion of a media type. An empty Accept, UserAgent,
/// ContentType or ContentEncoding sends no such header at all (libcurl's own "Accept: */*"
/// and "Content-Type: application/x-www-form-urlencoded" are suppressed too).
struct HttpRequest {
    QByteArray Accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
    QByteArray UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    QByteArray ContentType;
    QByteArray ContentEncoding;
    /// Further headers, in order, after the ones above. A header whose value is empty is
    /// sent as "Name:" with nothing after it. Names and values must not hold CR, LF or NUL.
    QList<QPair<QByteArray, QByteArray>> CustomHeaders;

    /// Limit for setting up the connection (TCP and TLS), in milliseconds; 0 or less takes
    /// the default below (never libcurl's own 300 s).
    int ConnectTimeoutMs = kDefaultConnectTimeoutMs;
    /// Limit for the whole request, from start to the last byte of the reply, in
    /// milliseconds; 0 or less takes the default below: a request always has a limit.
    int RequestTimeoutMs = kDefaultRequestTimeoutMs;
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    static constexpr int kDefaultRequestTimeoutMs = 120000;

    /// Most bytes of a reply's body that are kept (HttpResponse::Body). The body is read
    /// only that far: once that much is in, the rest is not read and the connection is
    /// closed, so a reply of any size takes no more memory than this. Below 0 takes the
    /// default; 0 keeps none of it.
    qsizetype MaxReplyBody = kDefaultMaxReplyBody;
    static constexpr qsizetype kDefaultMaxReplyBody = 64 * 1024;

    /// File of trusted CA certificates (PEM) that replaces the system's store; empty uses
    /// the system's store. Peer and host name are always verified.
    QString CaBundlePath;
};

} // namespace http
