#pragma once

#include "runtime/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace http {

/// The final reply to a request (interim 1xx replies are dropped).
struct HttpResponse {
    /// Status code, e.g. 200 or 404.
    int StatusCode = 0;
    /// Status line as the server sent it, without the line end: "HTTP/1.1 404 Not Found".
    QString StatusLine;
    /// Reply headers in the order received; values without surrounding blanks.
    QList<QPair<QByteArray, QByteArray>> Headers;
    /// Reply body bytes as received (after any transfer decoding), at most the request's
    /// MaxReplyBody of them.
    QByteArray Body;
    /// The body went on beyond Body: the rest was not read (the connection was closed).
    bool BodyCut = false;

    /// Value of the first header named `name` (compared without letter case), or a null
    /// QByteArray when there is none.
    QByteArray header(const QByteArray& name) const {
        for (const auto& h : Headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

/// A reply arrived with an error status (400 or above). Message() is the status line
/// ("HTTP/1.1 500 Internal Server Error"), StatusCode() its code, and Response() the reply,
/// its body as far as it was read.
class EHttpStatusError : public rt::EHttpError {
public:
    explicit EHttpStatusError(HttpResponse response)
        : rt::EHttpError(response.StatusLine, response.StatusCode), mResponse(std::move(response)) {}
    const HttpResponse& Response() const noexcept { return mResponse; }

private:
    HttpResponse mResponse;
};

} // namespace http
