#pragma once

#include "ConnectionAlias.h"
#include "Providers.h"

#include "data/DataPacket.h"
#include "data/Param.h"
#include "data/SDatabase.h"
#include "data/SQuery.h"

#include "runtime/Variant.h"

#include <QString>
#include <QHash>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace data { class Dialect; class RecordStream; }

namespace appserver {

class RowReader;

/// The application server of one connection alias, in process: one database session for
/// its whole life, the providers of Providers.h by name, and the late-bound methods.
/// Statements are prepared once per text and reused.
///
/// Methods (names compare without regard to letter case; every argument by reference):
///
/// "EjecutarSQL" (args[0], args[1], args[2]) runs one statement that returns no rows.
/// - args[0]: variant array; element 0 the statement text, then one value per parameter,
///   in the order the parameters first stand in the text (":NAME"; a name used twice
///   takes one value). The values are bound, never put into the text.
/// - args[1]: not read; receives the number of rows the statement changed.
/// - args[2]: receives the error message ("" when the statement ran).
/// - returns 1 when the statement failed (database error, no statement text, a value
///   count that does not match the parameters), 0 when it ran.
///
/// "DiviPol" (args[0], args[1], args[2]) names a political division.
/// - args[0]: variant array of one to four codes: country, department, municipality,
///   locality (null codes arrive as 0).
/// - args[1]: receives a variant array with one text per code given, in the same order:
///   the name of the country (GN_PAISE.NOM_PAIS), of the department, municipality and
///   locality (GN_DIVIP.NOM_MPIO of the rows (country, department, 0, 0),
///   (country, department, municipality, 0) and (country, department, municipality,
///   locality)). A code 0 gives "" (nothing asked at that level); a code without a row
///   gives "NO EXISTE".
/// - args[2]: receives the error message ("" on success).
/// - returns 0 on success, 1 on failure (codes that are not an array of one to four
///   whole numbers, a database error).
///
/// Errors (rt::EDatabaseError): constructing connects, and a database that cannot be
/// opened (a missing SQLite file is never created) or a server that cannot be reached
/// raises the server's message; "Provider 'X' not found"; "Provider 'X' runs its own
/// statement and takes no statement text"; "Provider 'X' needs a statement text";
/// "Method 'X' not supported by the application server"; "Method 'X' takes 3 arguments
/// (n given)"; a provider's statement that fails raises the server's message. After a
/// failure on PostgreSQL a broken session is dropped, and the next request connects anew.
/// The password is handed to the driver only; it is in no message.
///
/// Consistent reads (BeginRead / EndRead), as the engine's dialect gives them
/// (Dialect::beginConsistentRead): on PostgreSQL one REPEATABLE READ READ ONLY
/// transaction; on SQLite in WAL mode one read transaction (readers there never hold a
/// writer back); on SQLite in any other journal mode none at all, since a long read
/// would make every writer wait and fail after its busy time-out. A statement that
/// writes (Execute, EjecutarSQL) ends the read first; a failed request ends it too (on
/// PostgreSQL the transaction could run nothing more, and the failure may have been the
/// query that would have opened the run).
///
/// Forward-only reads (OpenRecords): the provider's statement is read through a cursor of
/// the one session (RowReader) on a thread of its own, and the count is taken in the same
/// read: on PostgreSQL inside the REPEATABLE READ transaction (the cursor's own one when no
/// read is under way); on SQLite, for a result of more than one batch, on a second
/// connection whose read began with the cursor's while nobody could commit
/// (Dialect::holdCommits, readAlike), on a thread of its own while the rows are read, else
/// on the same connection while the cursor's statement holds its read. Other requests
/// share the session with it and go first; one read is live at a time (opening another
/// ends the first), and ending the read or writing ends it.
///
/// Threads: the methods are called from one thread (the user-interface thread); only a
/// forward-only read steps its cursor on a thread of its own, under the session lock, and
/// counts on another.
class AppServer {
public:
    AppServer(const ConnectionAlias& alias, const QString& user, const QString& password);
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    data::DataPacket GetRecords(const QString& provider, const QString& commandText, const data::TParams& params);
    int Execute(const QString& provider, const QString& commandText, const data::TParams& params);
    rt::Variant Call(const QString& method, std::vector<rt::Variant>& args);

    /// The provider's rows read forward only (data::IAppServer::AS_OpenRecords). Raises as
    /// GetRecords.
    std::unique_ptr<data::RecordStream> OpenRecords(const QString& provider, const QString& commandText,
                                                    const data::TParams& params);

    void BeginRead();
    void EndRead() noexcept;
    /// Whether a consistent read holds a transaction open now.
    bool Reading() const { return mReading; }

    const ConnectionAlias& alias() const { return mAlias; }
    /// Whether this server was opened with `password` (servers are shared per session).
    bool openedWith(const QString& password) const { return mPassword == password; }

private:
    struct Provider {
        const ProviderSpec* spec = nullptr;
        // Statements by text, most recently used first.
        std::list<std::pair<QString, std::unique_ptr<data::SQuery>>> queries;
    };

    Provider& provider(const QString& name);
    data::SQuery& prepared(Provider& p, const QString& commandText, const data::TParams& params);
    data::SQuery& statement(std::list<std::pair<QString, std::unique_ptr<data::SQuery>>>& cache, const QString& sql);
    void dropBrokenSession() noexcept;
    void endReadHeld() noexcept;
    void beginReadHeld();
    /// Ends the live forward-only read, if any; the session lock must not be held.
    void endStream() noexcept;
    /// Holds the session for one request; a request that waits goes before the reader.
    class Held {
    public:
        explicit Held(AppServer& s) : mS(s) {
            ++mS.mWaiting;
            mS.mSession.lock();
            --mS.mWaiting;
        }
        ~Held() { mS.mSession.unlock(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        AppServer& mS;
    };
    /// Runs a method's body: its result into args[1] and "" into args[2], status 0; or,
    /// when it raises, the message into args[2], status 1 (and a broken session dropped).
    rt::Variant methodResult(std::vector<rt::Variant>& args, const std::function<rt::Variant()>& body);
    rt::Variant EjecutarSQL(std::vector<rt::Variant>& args);
    rt::Variant DiviPol(std::vector<rt::Variant>& args);

    ConnectionAlias mAlias;
    QString mUser;
    QString mPassword;
    const data::Dialect* mDialect = nullptr;   // the engine of mDb, resolved when it opened
    bool mReading = false;   // our read transaction is open
    data::SDatabase mDb;
    std::map<QString, Provider> mProviders;   // by upper-cased name
    QHash<QString, Provider*> mByName;        // as spelled in Providers.h: the usual request
    std::list<std::pair<QString, std::unique_ptr<data::SQuery>>> mMethodQueries;
    std::mutex mSession;              // the database session, between requests and the reader
    std::atomic<int> mWaiting{0};     // requests waiting for it
    RowReader* mStream = nullptr;     // the live forward-only read
};

} // namespace appserver
