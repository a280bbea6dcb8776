#pragma once

#include <QString>
#include <QByteArray>
#include <cstring>
#include <exception>

namespace rt {

/// Root of every error the system raises. The message is the system's own text, shown to
/// the operator as it stands (Spanish fixed texts, or a driver's message behind a prefix).
class Exception : public std::exception {
public:
    explicit Exception(QString message) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}
    const QString& Message() const noexcept { return mMessage; }
    const char* what() const noexcept override { return mUtf8.constData(); }

private:
    QString mMessage;
    QByteArray mUtf8;
};

/// A check of a form's input that stops its handler before the run starts (an empty process
/// date, a date the regional format does not read, a missing destination): the message is
/// the check's fixed text, shown to the operator as it stands. The form records
/// RunOutcome::StoppedByCheck in the run report (RunState.h) as it raises one, so callers
/// tell a stopped run from its outcome, never from this type.
class ECheckError : public Exception { using Exception::Exception; };

/// A text, number or date that cannot be read or built: bad integer text, impossible date,
/// hour 24 or more, a mask the reader cannot read back.
class EConvertError : public Exception { using Exception::Exception; };

/// A variant that cannot take the requested kind (null to a number, text that is no number).
class EVariantError : public Exception { using Exception::Exception; };

/// Arithmetic faults the platform raises: division by zero.
class EMathError : public Exception { using Exception::Exception; };
class EZeroDivide : public EMathError { using EMathError::EMathError; };

/// A database or application-server failure; the message carries the server's own text.
class EDatabaseError : public Exception { using Exception::Exception; };

/// A file that cannot be created, written, flushed or renamed; carries the OS reason.
/// The system's text for an errno value ("No space left on device"), for messages.
inline QString SystemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

class EInOutError : public Exception {
public:
    EInOutError(QString message, int errorCode = 0) : Exception(std::move(message)), mErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return mErrorCode; }

private:
    int mErrorCode;
};

/// HTTP transport or protocol failure (connection refused, time-out, an error status).
class EHttpError : public Exception {
public:
    EHttpError(QString message, int statusCode = 0) : Exception(std::move(message)), mStatusCode(statusCode) {}
    int StatusCode() const noexcept { return mStatusCode; }

private:
    int mStatusCode;
};

/// A list index outside its bounds.
class EListError : public Exception { using Exception::Exception; };

/// Silent abort: stops an operation without a message to show.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

/// The text of any error as the operator is shown it: an Exception's own message, or what()
/// of another error read as UTF-8.
inline QString messageOf(const std::exception& e) {
    if (auto* qe = dynamic_cast<const Exception*>(&e)) return qe->Message();
    return QString::fromUtf8(e.what());
}

} // namespace rt
