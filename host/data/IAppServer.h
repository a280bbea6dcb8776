#pragma once

#include "DataPacket.h"
#include "PacketStream.h"
#include "Param.h"
#include "RecordStream.h"

#include "runtime/Variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace data {

/// The application server as the client side sees it: providers reached by name, and
/// late-bound methods. host/appserver implements it; SDCOMConnection hands it out
/// (see setAppServerFactory). All calls are synchronous, on the caller's thread.
///
/// Errors: every failure (unknown provider or method, a database error of the provider's
/// statement) is raised as rt::EDatabaseError carrying the server's message; the client
/// data set that called stays closed.
class IAppServer {
public:
    virtual ~IAppServer() = default;

    /// Runs provider `providerName` and returns all its rows with their field metadata.
    /// `commandText` empty: the provider's own statement; otherwise this statement text
    /// (which may hold `:NAME` parameters). `params`: the client's parameters, applied to
    /// the statement's parameters of the same name (value and data type; a null one is
    /// bound as NULL); parameters the statement lacks are ignored.
    virtual DataPacket AS_GetRecords(const QString& providerName, const QString& commandText,
                                     const TParams& params) = 0;

    /// Same rows as AS_GetRecords, read forward only (RecordStream.h): the count comes from
    /// the same consistent read as the rows, which arrive a batch at a time, read ahead
    /// while the caller works, in memory that does not grow with the result. A stored value
    /// a column cannot hold is a RowFault of its row, not a failure of the request. The
    /// read ends with the stream, or earlier with AS_EndRead or a statement that writes
    /// (Next then raises). A server that cannot read forward hands out all the rows as one
    /// batch.
    virtual std::unique_ptr<RecordStream> AS_OpenRecords(const QString& providerName, const QString& commandText,
                                                         const TParams& params) {
        return std::make_unique<PacketStream>(AS_GetRecords(providerName, commandText, params));
    }

    /// Runs a statement that returns no rows through provider `providerName` (same rules
    /// for `commandText` and `params`); returns the number of rows it affected.
    virtual int AS_Execute(const QString& providerName, const QString& commandText, const TParams& params) = 0;

    /// Late-bound method call ("EjecutarSQL", "DiviPol"): `args` are passed by reference,
    /// so the method may replace any element (output arguments); the result is the method's
    /// return value. An unknown method raises rt::EDatabaseError
    /// "Method 'X' not supported by the application server".
    virtual rt::Variant Call(const QString& methodName, std::vector<rt::Variant>& args) = 0;

    /// Starts a consistent read: until AS_EndRead the providers' statements see one state
    /// of the database, where the engine can give that without making any writer wait.
    /// A second call while one is under way changes nothing. A statement that writes ends
    /// the read first, so a write is never refused for it. Errors: the server's message
    /// when the read cannot be started.
    virtual void AS_BeginRead() {}
    /// Ends the consistent read, if one is under way; never raises.
    virtual void AS_EndRead() noexcept {}
};

} // namespace data
