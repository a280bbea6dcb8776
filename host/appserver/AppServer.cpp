/*
 * Serves named providers and two remote methods over one database session. A request finds its
 * provider, gets a cached statement with fresh parameters, and returns a whole packet, a stream of
 * rows or a count of affected rows. Requests on the session take Held, and functions with Held in
 * their name expect the caller to have it already. At most one stream is tracked, in mStream, and
 * it is finished before Held is taken for another stream or a write. A database failure ends the
 * server's own read and may close the session.
 */
#include "AppServer.h"

#include "RowReader.h"

#include "data/Dialect.h"
#include "data/Driver.h"
#include "data/SqlText.h"

#include "runtime/Exceptions.h"

#include <thread>

namespace appserver {

namespace {

// The limit of each statement cache, not of the server. It must stay at two or more: OpenRecords
// still uses its query while the count statement is added to the same cache, and with a limit of
// one that would destroy the query.
constexpr size_t kStatementsPerProvider = 8;

// Raises the type the request methods catch, so a refusal from inside their try blocks also passes
// through dropBrokenSession.
[[noreturn]] void fail(const QString& message) { throw rt::EDatabaseError(message); }

bool sameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Every parameter of `to` is set afresh from `from` (by name, or by position): one `from`
// lacks is NULL, never the value of an earlier request.
void setParamsFrom(data::TParams& to, const data::TParams& from) {
    for (int i = 0; i < to.Count(); ++i) {
        if (const data::TParam* v = findParam(from, to[i].Name(), i)) to[i].AssignValue(*v);
        else to[i].Clear();
    }
}

// The rows `c`'s statement gives: `c` counts them (countStatement), with the parameters
// of the statement it counts.
QString countStatement(const QString& sql) { return QStringLiteral("SELECT COUNT(*) FROM (\n%1\n) qv_cuenta").arg(sql); }
// The counted statement is wrapped unchanged, so it takes the same parameters. The line breaks
// countStatement puts around it keep a final line comment from swallowing the closing parenthesis.
// No row or a null gives 0.
int64_t countRows(data::SQuery& c, const data::TParams& params) {
    setParamsFrom(c.Params(), params);
    const data::DataPacket n = c.FetchPacket();
    return n.Rows.rowCount() > 0 && !n.Rows.isNull(0, 0) ? n.Rows.intAt(0, 0) : 0;
}

} // namespace

// Also used for the extra sessions OpenRecords opens, so they get the same settings as the main
// one. With an unknown driver only DriverID and Database are set.
void applyAlias(data::SDatabase& db, const ConnectionAlias& alias, const QString& user, const QString& password) {
    db.SetParamValue(QStringLiteral("DriverID"), alias.Driver);
    db.SetParamValue(QStringLiteral("Database"), alias.Database);
    // Each engine gets the settings it takes (Dialect::takesSetting), none it would not know.
    const data::Dialect* dialect = data::Dialect::find(alias.Driver);
    auto give = [&](const QString& setting, const QString& value) {
        if (!value.isEmpty() && dialect && dialect->takesSetting(setting)) db.SetParamValue(setting, value);
    };
    give(QStringLiteral("User_Name"), user);
    give(QStringLiteral("Password"), password);
    // A negative BusyTimeout becomes an empty text, which give skips; 0 is a real value and is
    // passed on as "0".
    give(QStringLiteral("BusyTimeout"), alias.BusyTimeout >= 0 ? QString::number(alias.BusyTimeout) : QString());
    give(QStringLiteral("JournalMode"), alias.JournalMode);
}

AppServer::AppServer(const ConnectionAlias& alias, const QString& user, const QString& password)
    : mAlias(alias), mUser(user), mPassword(password) {
    mDb.Name(QStringLiteral("AppServer_") + alias.Alias);
    applyAlias(mDb, alias, user, password);
    // No OpenMode: an SQLite file that is not there is an error, never a new empty database.
    mDb.Open();
    mDialect = &mDb.dialect();
    for (const ProviderSpec& s : providerSpecs()) {
        Provider& p = mProviders[QString::fromLatin1(s.Name).toUpper()];
        p.spec = &s;
        // mByName holds addresses of entries in mProviders, so those entries must stay in place as
        // long as the server lives.
        mByName.insert(QString::fromLatin1(s.Name), &p);
    }
}

// An open reader's callbacks use this object's session and mutex, so it is finished while they
// still exist.
AppServer::~AppServer() { endStream(); }

// The exact spelling is found directly; any other casing falls back to the upper-case key.
AppServer::Provider& AppServer::provider(const QString& name) {
    if (Provider* p = mByName.value(name)) return *p;
    auto it = mProviders.find(name.toUpper());
    if (it == mProviders.end()) fail(QStringLiteral("Provider '%1' not found").arg(name));
    return it->second;
}

// Keeps the most recently used statement at the front, matched by its exact text. Splicing moves
// the list node without copying it, so references to cached queries hold until their entry is
// evicted.
data::SQuery& AppServer::statement(std::list<std::pair<QString, std::unique_ptr<data::SQuery>>>& cache,
                                   const QString& sql) {
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == sql) {
            if (it != cache.begin()) cache.splice(cache.begin(), cache, it);
            return *cache.front().second;
        }
    }
    // Evicts the least recently used entry before inserting, so a cache never exceeds eight.
    if (cache.size() >= kStatementsPerProvider) cache.pop_back();
    auto q = std::make_unique<data::SQuery>();
    q->Connection = &mDb;
    q->SQL = QStringList{sql};
    cache.emplace_front(sql, std::move(q));
    return *cache.front().second;
}

// A blank command text counts as none, and the provider then builds its own statement from the
// parameters. A provider that does not take statement text refuses one instead of ignoring it.
data::SQuery& AppServer::prepared(Provider& p, const QString& commandText, const data::TParams& params) {
    QString sql;
    if (!commandText.trimmed().isEmpty()) {
        if (!p.spec->TakesCommandText)
            fail(QStringLiteral("Provider '%1' runs its own statement and takes no statement text")
                     .arg(QLatin1String(p.spec->Name)));
        sql = commandText;
    } else {
        sql = p.spec->Statement(params);
        if (sql.isEmpty()) fail(QStringLiteral("Provider '%1' needs a statement text").arg(QLatin1String(p.spec->Name)));
    }
    data::SQuery& q = statement(p.queries, sql);
    data::TParams& qp = q.Params();
    setParamsFrom(qp, params);
    // Runs after the caller's values are set, so what it changes prevails over them.
    if (p.spec->Adjust) p.spec->Adjust(qp);
    return q;
}

void AppServer::BeginRead() {
    Held held(*this);
    beginReadHeld();
}

void AppServer::beginReadHeld() {
    if (mReading || mDb.InTransaction()) return;  // a caller's own transaction is left alone
    try {
        // False means that no read was begun; mReading then stays false and endReadHeld has
        // nothing to commit.
        if (!mDialect->beginConsistentRead(mDb)) return;
    } catch (const rt::EDatabaseError&) {
        dropBrokenSession();
        throw;
    }
    // Set only for a read this server began itself, which is what keeps endReadHeld from
    // committing a caller's own transaction.
    mReading = true;
}

// EndRead, OpenRecords, Execute and Call run this before taking Held. Keep that order, because a
// reader's work on the session locks mSession.
void AppServer::endStream() noexcept {
    if (RowReader* r = mStream) r->finish();
}

void AppServer::EndRead() noexcept {
    endStream();
    Held held(*this);
    endReadHeld();
}

void AppServer::endReadHeld() noexcept {
    if (!mReading) return;
    // Cleared before the COMMIT, so a failed one is not tried again later.
    mReading = false;
    try {
        if (mDb.InTransaction()) mDb.ExecSQL(QStringLiteral("COMMIT"));
    } catch (...) {
        // A read has nothing to keep: a session that cannot end it is of no further use.
        mDb.Close();
    }
}

// Called from catch blocks that then rethrow or report the first error; its own failures are
// swallowed so they cannot replace it. A session inside a transaction is neither probed nor closed
// here.
void AppServer::dropBrokenSession() noexcept {
    // No read is left open behind a failed request (it may have been the one that opens
    // the run's rows).
    endReadHeld();
    // A session whose server went away fails every later request; probing it after a
    // failure lets the next request connect again instead.
    if (!mDialect->sessionMayBreak() || !mDb.Connected() || mDb.InTransaction()) return;
    try {
        mDb.ExecSQL(QStringLiteral("SELECT 1"));
    } catch (...) {
        mDb.Close();
    }
}

data::DataPacket AppServer::GetRecords(const QString& name, const QString& commandText, const data::TParams& params) {
    Held held(*this);
    // Looked up outside the try: an unknown provider name says nothing about the session, so it
    // leaves the session and any open read alone.
    Provider& p = provider(name);
    try {
        return prepared(p, commandText, params).FetchPacket();
    } catch (const rt::EDatabaseError&) {
        dropBrokenSession();
        throw;
    }
}

// Streams the rows by one of two routes. If the engine reads beside and the server holds its own
// read, the rows get a second session and the main one counts them. Otherwise the cursor stays on
// the main session, and the count comes from the first batch, a second session or the main one.
std::unique_ptr<data::RecordStream> AppServer::OpenRecords(const QString& name, const QString& commandText,
                                                           const data::TParams& params) {
    endStream();
    Held held(*this);
    Provider& p = provider(name);
    try {
        data::SQuery& q = prepared(p, commandText, params);
        const QString sql = q.SQL.join(QLatin1Char('\n'));
        // Run only where a count is needed; its statement goes into the provider's cache next to
        // the query itself.
        auto counted = [&] { return countRows(statement(p.queries, countStatement(sql)), q.Params()); };
        // A session of its own with the server's settings, for the rows or their count.
        auto session = [this](const char* role) {
            auto db = std::make_unique<data::SDatabase>();
            db->Name(mDb.Name() + QLatin1String(role));
            applyAlias(*db, mAlias, mUser, mPassword);
            db->Open();
            return db;
        };
        auto handOut = [this](std::unique_ptr<RowReader> reader) -> std::unique_ptr<data::RecordStream> {
            // The comparison keeps an older reader that ends late from clearing the pointer to a
            // newer one.
            reader->Gone = [this](RowReader* r) {
                if (mStream == r) mStream = nullptr;
            };
            mStream = reader.get();
            return reader;
        };
        if (mDialect->readsBeside()) {
            beginReadHeld();
            // False when a caller's own transaction is open, or when no consistent read was begun;
            // the single-session route below then serves the request.
            if (mReading) {
                // The rows stream on a session of their own that sees this read's state;
                // the count is taken here meanwhile.
                const QString id = mDialect->exportRead(mDb);
                std::unique_ptr<data::SDatabase> beside = session("_Lectura");
                // The new session must join the exported read before its cursor opens, or rows and
                // count could come from different states.
                mDialect->joinRead(*beside, id);
                std::unique_ptr<data::driver::RowCursor> cursor;
                {
                    // The query object ends here, on this thread: its own statement lives on
                    // the rows' session, which the reading thread owns once it starts.
                    data::SQuery rq;
                    rq.Connection = beside.get();
                    rq.SQL = q.SQL;
                    setParamsFrom(rq.Params(), q.Params());
                    cursor = rq.OpenCursor(true);
                }
                auto reader = std::make_unique<RowReader>(std::move(cursor), std::move(beside));
                reader->setCount(counted());
                return handOut(std::move(reader));
            }
        }
        // Where the engine allows, a second session begins its read together with the
        // cursor's, while nobody can commit, and counts the rows there as they are read
        // (a result of one batch needs no count).
        std::unique_ptr<data::SDatabase> counter;
        // Held from before the cursor opens until the second session has begun its read, so no
        // commit can fall between the two. It may be null, and then no second session is tried.
        std::unique_ptr<data::driver::Connection> gate = mDialect->holdCommits(mDb);
        std::unique_ptr<data::driver::RowCursor> cursor = q.OpenCursor();
        std::vector<data::Storage> kinds;
        for (const data::TFieldDef& f : cursor->fields()) kinds.push_back(data::storageOf(f.DataType));
        data::RowBatch first{data::RowStore(std::move(kinds)), {}};
        // Fetched here to learn whether there is more: if everything fits in this batch, its row
        // count is the answer and no count statement runs.
        const bool more = cursor->fetch(first, RowReader::kBatchRows);
        if (gate && more) {
            try {
                counter = session("_Cuenta");
                if (!mDialect->readAlike(mDb, *counter)) counter.reset();
            } catch (const rt::EDatabaseError&) {
                counter.reset();  // counted on the one session, as otherwise
            }
        }
        // Released as soon as both reads stand, so other writers wait no longer than needed.
        gate.reset();
        // Counted while the cursor holds its read (the same state of the database).
        const int64_t count = !more ? first.rows.rowCount() : counter ? 0 : counted();
        auto reader = std::make_unique<RowReader>(std::move(cursor), std::move(first), !more, count,
                                                  [this](const std::function<void()>& body) {
                                                      while (mWaiting.load() > 0) std::this_thread::yield();
                                                      // The lock is taken for one piece of work at a time,
                                                      // and only once mWaiting is down to zero, so other
                                                      // requests can use the session between two pieces.
                                                      std::lock_guard<std::mutex> l(mSession);
                                                      body();
                                                  });
        if (more && counter) {
            // The plain pointer is taken before ownership moves to the reader. The text and
            // parameters are captured by copy, since the count may run after this function
            // returns.
            data::SDatabase* on = counter.get();
            reader->countBeside(std::move(counter), [on, sql, params = q.Params()] {
                data::SQuery c;
                c.Connection = on;
                c.SQL = QStringList{countStatement(sql)};
                const int64_t n = countRows(c, params);
                // Ends the read that readAlike began on this session.
                on->ExecSQL(QStringLiteral("COMMIT"));
                return n;
            });
        }
        return handOut(std::move(reader));
    } catch (const rt::EDatabaseError&) {
        dropBrokenSession();
        throw;
    }
}

// The stream and the server's read both end first, so the statement does not run inside that read.
// The read is not begun again afterwards.
int AppServer::Execute(const QString& name, const QString& commandText, const data::TParams& params) {
    endStream();
    Held held(*this);
    Provider& p = provider(name);
    endReadHeld();
    try {
        data::SQuery& q = prepared(p, commandText, params);
        q.ExecSQL();
        return q.RowsAffected();
    } catch (const rt::EDatabaseError&) {
        dropBrokenSession();
        throw;
    }
}

// An unknown method or a wrong number of arguments throws; failures inside a method come back
// through args instead. Only EjecutarSQL ends an open stream, because it may write, while DiviPol
// just reads.
rt::Variant AppServer::Call(const QString& method, std::vector<rt::Variant>& args) {
    const bool ejecutar = sameName(method, "EjecutarSQL");
    if (!ejecutar && !sameName(method, "DiviPol"))
        fail(QStringLiteral("Method '%1' not supported by the application server").arg(method));
    if (args.size() != 3)
        fail(QStringLiteral("Method '%1' takes 3 arguments (%2 given)").arg(method).arg(args.size()));
    if (ejecutar) endStream();
    Held held(*this);
    return ejecutar ? EjecutarSQL(args) : DiviPol(args);
}

// The shared reply: 0 with the result in args[1] and an empty args[2], or 1 with the message in
// args[2] and args[1] left as it was.
rt::Variant AppServer::methodResult(std::vector<rt::Variant>& args, const std::function<rt::Variant()>& body) {
    try {
        args[1] = body();
        args[2] = rt::Variant(QString());
        return rt::Variant(int32_t(0));
    } catch (const rt::Exception& e) {
        // Only a database error calls for checking the session; a failed conversion, for one, does
        // not.
        if (dynamic_cast<const rt::EDatabaseError*>(&e)) dropBrokenSession();
        args[2] = rt::Variant(e.Message());
        return rt::Variant(int32_t(1));
    }
}

rt::Variant AppServer::EjecutarSQL(std::vector<rt::Variant>& args) {
    return methodResult(args, [&] {
        const rt::Variant& in = args[0];
        if (!in.IsArray() || in.Count() == 0 || !in[0].IsText() || in[0].AsString().trimmed().isEmpty())
            fail(QStringLiteral("EjecutarSQL: the first argument must be an array whose element 0 is the statement text"));
        const QString sql = in[0].AsString();
        std::vector<rt::Variant> values;
        for (int i = 1; i < in.Count(); ++i) values.push_back(in[i]);
        // Dialect blocks are resolved first, so only the parameters in this engine's form of the
        // statement count. A statement with :A and :B needs an array of three: the text and two
        // values.
        const qsizetype names = data::parameterNames(data::applyDialectBlocks(sql, mDb.DriverID())).size();
        if (qsizetype(values.size()) != names)
            fail(QStringLiteral("EjecutarSQL: the statement has %1 parameters and %2 values were given")
                     .arg(names)
                     .arg(values.size()));
        endReadHeld();
        return rt::Variant(int32_t(mDb.ExecSQL(sql, values)));
    });
}

// Answers with one name per code given. For the codes {57, 11, 0} it looks up the country by 57
// and the department by 57 and 11, and gives an empty text for the municipality.
rt::Variant AppServer::DiviPol(std::vector<rt::Variant>& args) {
    static const char* const kLevels[] = {
        "SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :P",
        "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P AND COD_DPTO = :D AND COD_MPIO = 0 AND COD_LOCA = 0",
        "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P AND COD_DPTO = :D AND COD_MPIO = :M AND COD_LOCA = 0",
        "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P AND COD_DPTO = :D AND COD_MPIO = :M AND COD_LOCA = :L",
    };
    static const char* const kNames[] = {"P", "D", "M", "L"};
    return methodResult(args, [&] {
        const rt::Variant& in = args[0];
        if (!in.IsArray() || in.Count() < 1 || in.Count() > 4)
            fail(QStringLiteral("DiviPol: the codes must be an array of one to four values "
                                "(country, department, municipality, locality)"));
        std::vector<int32_t> codes;
        for (int i = 0; i < in.Count(); ++i) {
            try {
                codes.push_back(in[i].AsInteger());
            } catch (const rt::Exception&) {
                fail(QStringLiteral("DiviPol: code %1 ('%2') is not a whole number").arg(i + 1).arg(rt::VarToStr(in[i])));
            }
        }
        std::vector<rt::Variant> names;
        for (size_t level = 0; level < codes.size(); ++level) {
            if (codes[level] == 0) {
                names.emplace_back(QString());
                continue;
            }
            // The four possible texts fit within the cache limit of eight, so these statements are
            // not evicted.
            data::SQuery& q = statement(mMethodQueries, QString::fromLatin1(kLevels[level]));
            // Each level's statement uses the codes down to its own level: level 1 binds P and D
            // only.
            for (size_t k = 0; k <= level; ++k) q.ParamByName(QLatin1String(kNames[k]))->AsInteger(codes[k]);
            const data::DataPacket found = q.FetchPacket();
            // A missing row and a null name both read NO EXISTE, so one unknown code does not fail
            // the whole call.
            names.emplace_back(found.Rows.rowCount() > 0 && !found.Rows.isNull(0, 0) ? found.Rows.textAt(0, 0)
                                                                                    : QStringLiteral("NO EXISTE"));
        }
        return rt::Variant::Array(std::move(names));
    });
}

} // namespace appserver
