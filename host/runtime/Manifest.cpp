/*
 * Writes, reads and checks the JSON manifest that describes the files a run leaves in a folder.
 * writeManifest builds the document from a Manifest; readManifest opens the file and hands its
 * bytes to parseManifest, where ManifestSax follows the parser's events and passes file and
 * account entries to callbacks, while the plain members wait in its root until the parse ends.
 * verifyManifest starts from readManifest and compares the folder with what it got. Writer and
 * reader share the member names only as literals, so a renamed member has to change on both sides.
 */
#include "Manifest.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "FileDigest.h"
#include "RunSummary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rt {

namespace {

using json = nlohmann::ordered_json;

std::string u8(const QString& s) { return s.toStdString(); }
// A value that is not a string makes get raise a json exception, which parseManifest turns into
// its own message with the manifest's path.
QString qs(const json& j) { return QString::fromStdString(j.get<std::string>()); }

// verifyManifest joins these names to the manifest's folder, so a name that could lead out of it,
// such as "../x" or "a/b", must not get through.
bool plainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QChar(0));
}

// Keeps of a document only what a manifest holds: the members of the top object, those of
// "resumen" and the objects of "archivos" with their members. Anything else is passed over
// with a depth count, so a member nested a million deep costs neither stack nor memory (the
// parser itself keeps one bit per level). A container where a value was expected is kept as
// an empty one, so reading it fails with the type it has.
class ManifestSax : public nlohmann::json_sax<json> {
public:
    // While parsing, holds the plain members and at most the current entry of each file or account
    // list. Afterwards those lists stand here as empty arrays, which still tells parseManifest
    // that the member was there and was a list.
    json root = json::object();
    // Set when the document is an array or a bare value. That is valid JSON and the parser reports
    // success, so the caller has to test this as well.
    bool notAnObject = false;
    /// Takes each entry of "archivos" as soon as it is whole, with the number of the
    /// "archivos" member it belongs to (a later one replaces an earlier), so the document
    /// never holds more than one of them.
    std::function<void(const json& file, int list)> onFile;
    /// The same for the entries of "cuentas": onAccounts at the start of each "cuentas"
    /// list (a later one replaces an earlier), then onAccount with each entry once whole.
    std::function<void()> onAccounts;
    std::function<void(const json& account)> onAccount;
    /// The same for the accounts of "anterior" (the last complete export's, which a run
    /// that did not complete carries on).
    std::function<void()> onPreviousAccounts;
    std::function<void(const json& account)> onPreviousAccount;

    bool null() override { return value(json()); }
    bool boolean(bool v) override { return value(json(v)); }
    bool number_integer(number_integer_t v) override { return value(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(json(v)); }
    bool string(string_t& v) override { return value(json(std::move(v))); }
    bool binary(binary_t&) override { return value(json()); }
    bool key(string_t& k) override {
        // The last name read at a kept level. Leaving a nested container does not restore it, and
        // need not: inside an object the next value is always preceded by its own key.
        if (mSkip == 0) mKey = std::move(k);
        return true;
    }
    bool start_object(std::size_t) override {
        if (mSkip > 0) return deeper();
        if (mAt.empty()) {
            mAt.push_back(At::Root);
            return true;
        }
        // An object is entered only where a manifest has one, by pushing the state that end()
        // later pops. In every other place it goes to placeholder(), which leaves an empty object
        // there and passes over its content.
        switch (mAt.back()) {
        case At::Root:
            if (mKey == "resumen" || mKey == "anterior") {
                // Starts from an empty object, so a repeated "resumen" or "anterior" replaces the
                // earlier one instead of mixing its members with it.
                root[mKey] = json::object();
                mAt.push_back(mKey == "resumen" ? At::Summary : At::Previous);
                return true;
            }
            break;
        case At::Accounts:
            root["cuentas"].push_back(json::object());
            mAt.push_back(At::Account);
            return true;
        case At::PreviousAccounts:
            root["anterior"]["cuentas"].push_back(json::object());
            mAt.push_back(At::PreviousAccount);
            return true;
        case At::Summary:
        case At::Account:
        case At::PreviousAccount:
            // The one object a summary or an account holds: its movements of no nature.
            if (mKey == "sinNaturaleza") {
                json* s = slot();
                *s = json::object();
                // The pointer goes into root, whose ordered objects keep their members in a
                // vector, so adding a sibling could move the target. It holds because, until end()
                // pops Unsigned, values go only into this object; it must not be used after that.
                mNested = s;
                mAt.push_back(At::Unsigned);
                return true;
            }
            break;
        case At::Files:
            files().push_back(json::object());
            mAt.push_back(At::File);
            return true;
        default: break;
        }
        return placeholder(json::object());
    }
    bool start_array(std::size_t) override {
        if (mSkip > 0) return deeper();
        if (mAt.empty()) {
            // The whole array is passed over and mAt stays empty; the depth count started here
            // keeps end() from reaching mAt.back() on an empty stack.
            notAnObject = true;
            return deeper();
        }
        if (mAt.back() == At::Root && mKey == "archivos") {
            root[mKey] = json::array();
            // Numbers the list so that the receiver of onFile can tell entries of a second
            // "archivos" from those of the first.
            ++mList;
            mAt.push_back(At::Files);
            return true;
        }
        if (mAt.back() == At::Root && mKey == "cuentas") {
            root[mKey] = json::array();
            if (onAccounts) onAccounts();
            mAt.push_back(At::Accounts);
            return true;
        }
        if (mAt.back() == At::Previous && mKey == "cuentas") {
            root["anterior"][mKey] = json::array();
            if (onPreviousAccounts) onPreviousAccounts();
            mAt.push_back(At::PreviousAccounts);
            return true;
        }
        if (mAt.back() == At::Previous && mKey == "sha256") {
            root["anterior"][mKey] = json::array();
            // Unlike files and accounts, the digests are not handed out one by one: they collect
            // in root, and parseManifest reads them there after the parse.
            mAt.push_back(At::Digests);
            return true;
        }
        return placeholder(json::array());
    }
    bool end_object() override { return end(); }
    bool end_array() override { return end(); }
    // Returning false ends the parse and makes sax_parse return false, which parseManifest reports
    // as not being a JSON document.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    /// How many "archivos" members the document had.
    int lists() const { return mList; }

private:
    // The kinds of container that are kept. mAt is the stack of those now open, outermost first,
    // and its top decides where the next value goes; containers that are passed over are never
    // pushed and count in mSkip instead.
    enum class At { Root, Summary, Files, File, Accounts, Account, Previous, Digests, PreviousAccounts, PreviousAccount, Unsigned };

    json& files() { return root["archivos"]; }
    // The place a value goes, or null when it is not one a manifest has.
    json* slot() {
        // Calling this has an effect: it creates the member or appends the list entry that it
        // returns. For a repeated member it returns the existing place, so the later value
        // overwrites the earlier.
        switch (mAt.back()) {
        // Unknown names are dropped only at the top level. Within the inner objects they are
        // stored too, and parseManifest simply does not ask for them.
        case At::Root: return kRootKeys.count(mKey) ? &root[mKey] : nullptr;
        case At::Summary: return &root["resumen"][mKey];
        case At::Files: return &files().emplace_back();
        case At::File: return &files().back()[mKey];
        case At::Accounts: return &root["cuentas"].emplace_back();
        case At::Account: return &root["cuentas"].back()[mKey];
        case At::Previous: return &root["anterior"][mKey];
        case At::Digests: return &root["anterior"]["sha256"].emplace_back();
        case At::PreviousAccounts: return &root["anterior"]["cuentas"].emplace_back();
        case At::PreviousAccount: return &root["anterior"]["cuentas"].back()[mKey];
        case At::Unsigned: return &(*mNested)[mKey];
        }
        return nullptr;
    }
    bool deeper() {
        ++mSkip;
        return true;
    }
    bool value(json v) {
        if (mSkip > 0) return true;
        if (mAt.empty()) {
            notAnObject = true;
            return true;
        }
        if (json* s = slot()) *s = std::move(v);
        // A bare value inside a list counts as a whole entry, so "archivos": [5] hands 5 to
        // onFile, where looking up "nombre" raises the type error that rejects the manifest.
        if (mAt.back() == At::Files) fileDone();
        if (mAt.back() == At::Accounts) accountDone();
        if (mAt.back() == At::PreviousAccounts) previousAccountDone();
        return true;
    }
    // Stands in for a container that is not entered. mSkip starts at 1 for the container itself,
    // so its own end brings the count back to 0: for "version": [1, [2]] an empty array is stored,
    // the inner bracket raises the count to 2, and the two closing ones lower it to 1 and 0.
    bool placeholder(json empty) {
        if (json* s = slot()) *s = std::move(empty);
        if (mAt.back() == At::Files) fileDone();
        if (mAt.back() == At::Accounts) accountDone();
        if (mAt.back() == At::PreviousAccounts) previousAccountDone();
        mSkip = 1;
        return true;
    }
    bool end() {
        if (mSkip > 0) {
            --mSkip;
            return true;
        }
        // Only containers that were pushed get here. Leaving a File, Account or PreviousAccount
        // means that the entry is whole, so this is the moment to hand it to its callback.
        const At was = mAt.back();
        mAt.pop_back();
        if (was == At::File) fileDone();
        if (was == At::Account) accountDone();
        if (was == At::PreviousAccount) previousAccountDone();
        return true;
    }
    void fileDone() {
        if (onFile) onFile(files().back(), mList);
        // Drops the entry but keeps the array itself, so memory stays at one entry and
        // parseManifest still finds a list under "archivos".
        files().clear();
    }
    void accountDone() {
        json& accounts = root["cuentas"];
        if (onAccount) onAccount(accounts.back());
        accounts.clear();
    }
    void previousAccountDone() {
        json& accounts = root["anterior"]["cuentas"];
        if (onPreviousAccount) onPreviousAccount(accounts.back());
        accounts.clear();
    }

    // A top-level member missing from this set is dropped without an error when it holds a plain
    // value, so a name newly written by writeManifest has to be added here before parseManifest
    // can read it.
    inline static const std::set<std::string> kRootKeys = {"programa", "version", "empresa", "usuario", "fechaProceso", "tipo",
                                                           "inicio",   "fin",     "conjunto", "completo", "resumen", "archivos", "paginaCodigos", "separadorDecimal",
                                                           "cuentas",  "anterior"};
    std::vector<At> mAt;
    std::string mKey;
    int mList = 0;
    int64_t mSkip = 0;  // depth inside a passed-over value
    json* mNested = nullptr;  // the "sinNaturaleza" object being read
};

} // namespace

QString escapeControls(const QString& text) {
    QString r;
    r.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Printable characters pass unchanged; the controls below 0x20, 0x7F and 0x80 to 0x9F are
        // written out, so 0x1B becomes \x1b. A backslash is not escaped, so the result is for
        // reading and cannot be turned back into the original with certainty.
        if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u <= 0x9F)) {
            r += c;
        } else if (u == '\n') {
            r += QLatin1String("\\n");
        } else if (u == '\r') {
            r += QLatin1String("\\r");
        } else if (u == '\t') {
            r += QLatin1String("\\t");
        } else {
            r += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        }
    }
    return r;
}

// Amounts are written with a point and without grouping, whatever the regional format, and with at
// least two places: 1500 becomes "1500.00". An amount out of range is stored as format's fixed
// words instead of a number.
Manifest::Summary Manifest::summaryOf(const RunSummary& s) {
    Summary m;
    m.written = s.writtenCount();
    m.leftOut = s.leftOutCount();
    m.failed = s.failedCount();
    m.debits = s.debits().format(QLatin1Char('.'), QChar());
    m.credits = s.credits().format(QLatin1Char('.'), QChar());
    m.difference = s.difference().format(QLatin1Char('.'), QChar());
    // The optional stays unset when there are no such movements, and writeManifest then leaves
    // "sinNaturaleza" out altogether.
    if (s.unsignedCount() > 0) m.unsignedTotals = Unsigned{s.unsignedCount(), s.unsignedAmount().format(QLatin1Char('.'), QChar())};
    return m;
}

QList<Manifest::Account> Manifest::accountsOf(const RunSummary& s) {
    QList<Account> list;
    for (const AccountTotals& a : s.accounts()) {
        // The fields are given by position, so this list follows the declaration order of Account,
        // as do the two in parseManifest. The name stays empty and the third-party mark false,
        // since the totals are all that is copied here.
        list << Account{a.account, a.movements, a.debits.format(QLatin1Char('.'), QChar()), a.credits.format(QLatin1Char('.'), QChar()),
                        std::nullopt, QString(), false};
        if (a.unsignedMovements > 0)
            list.back().unsignedTotals = Unsigned{a.unsignedMovements, a.unsignedAmount.format(QLatin1Char('.'), QChar())};
    }
    return list;
}

// Turns the stored texts back into numbers, all or nothing: on false, out keeps what it had. An
// empty amount reads as 0, while the words written for an amount out of range are no number and
// make the whole call fail.
bool Manifest::accountTotals(const QList<Account>& accounts, QList<AccountTotals>& out) {
    QList<AccountTotals> list;
    for (const Account& a : accounts) {
        AccountTotals t;
        t.account = a.account;
        t.movements = a.movements;
        if (!ExactDecimal::parse(a.debits, QLatin1Char('.'), t.debits) || !ExactDecimal::parse(a.credits, QLatin1Char('.'), t.credits))
            return false;
        if (a.unsignedTotals) {
            t.unsignedMovements = a.unsignedTotals->movements;
            if (!ExactDecimal::parse(a.unsignedTotals->amount, QLatin1Char('.'), t.unsignedAmount)) return false;
        }
        list << t;
    }
    std::sort(list.begin(), list.end(), accountBefore);
    // Compares neighbours only, so it relies on the sort just above to bring equal accounts
    // together. An account listed twice makes the list unusable, because its totals would be
    // ambiguous.
    for (qsizetype i = 1; i < list.size(); ++i)
        if (list[i - 1].account == list[i].account) return false;
    out = list;
    return true;
}

void writeManifest(const QString& path, const Manifest& m) {
    // The ordered json type keeps members in the order they are assigned, so the order of the
    // statements below is the order in the written file. Optional members that are unset or empty
    // are left out, not written as null.
    json j;
    j["programa"] = u8(m.program);
    if (!m.version.isEmpty()) j["version"] = u8(m.version);
    j["empresa"] = m.company;
    j["usuario"] = u8(m.user);
    j["fechaProceso"] = u8(m.processDate);
    j["tipo"] = u8(m.type);
    j["inicio"] = u8(m.start);
    j["fin"] = u8(m.end);
    if (m.summary) {
        j["resumen"] = {{"escritos", m.summary->written},   {"omitidos", m.summary->leftOut},
                        {"conErrores", m.summary->failed}, {"debitos", u8(m.summary->debits)},
                        {"creditos", u8(m.summary->credits)}, {"diferencia", u8(m.summary->difference)}};
        if (m.summary->unsignedTotals)
            j["resumen"]["sinNaturaleza"] = {{"movimientos", m.summary->unsignedTotals->movements},
                                             {"importe", u8(m.summary->unsignedTotals->amount)}};
    }
    // The run's accounts and those an earlier export carries on read alike.
    const auto accountsJson = [](const QList<Manifest::Account>& list) {
        // Created as an array explicitly, because a json value that received no entry would be
        // written as null, and parseManifest accepts nothing but a list here. The digests and
        // files below are created in the same way.
        json accounts = json::array();
        for (const Manifest::Account& a : list) {
            accounts.push_back({{"cuenta", u8(a.account)}, {"movimientos", a.movements}, {"debitos", u8(a.debits)}, {"creditos", u8(a.credits)}});
            if (a.unsignedTotals)
                accounts.back()["sinNaturaleza"] = {{"movimientos", a.unsignedTotals->movements}, {"importe", u8(a.unsignedTotals->amount)}};
            // A third party's account is marked but its name is not written, even when the entry
            // has one.
            if (a.thirdParty) accounts.back()["tercero"] = true;
            else if (!a.name.isEmpty()) accounts.back()["nombre"] = u8(a.name);
        }
        return accounts;
    };
    if (m.accounts) j["cuentas"] = accountsJson(*m.accounts);
    if (!m.set.isEmpty()) j["conjunto"] = u8(m.set);
    if (m.codePage > 0) j["paginaCodigos"] = m.codePage;
    if (!m.decimalSeparator.isEmpty()) j["separadorDecimal"] = u8(m.decimalSeparator);
    if (m.complete) j["completo"] = *m.complete;
    if (m.previous) {
        json digests = json::array();
        for (const QString& d : m.previous->sha256) digests.push_back(u8(d));
        j["anterior"] = {{"fin", u8(m.previous->end)}, {"sha256", digests}};
        if (m.previous->accounts) j["anterior"]["cuentas"] = accountsJson(*m.previous->accounts);
    }
    json files = json::array();
    for (const Manifest::File& f : m.files)
        files.push_back({{"nombre", u8(f.name)}, {"bytes", f.facts.bytes}, {"lineas", f.facts.lines}, {"sha256", u8(f.facts.sha256)}});
    j["archivos"] = files;

    AtomicFile out(path);
    out.write(QByteArray::fromStdString(j.dump(2) + "\n"));
    out.commit();
}

Manifest readManifest(const QString& path) {
    const auto bad = [&](const QString& why) {
        return Exception(QStringLiteral("El manifiesto \"%1\" no se puede leer: %2").arg(path, why));
    };
    // Opened without following a link and without waiting on a FIFO; what it is comes from
    // the open file itself, so nothing can be swapped in between the check and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) throw bad(QStringLiteral("no existe"));
        // O_NOFOLLOW makes open fail with ELOOP when the manifest's own name is a symbolic link.
        if (err == ELOOP) throw bad(QStringLiteral("es un enlace simbólico"));
        throw bad(SystemReason(err));
    }
    QByteArray bytes;
    try {
        struct stat st{};
        if (::fstat(fd, &st) != 0) throw bad(SystemReason(errno));
        if (!S_ISREG(st.st_mode)) throw bad(QStringLiteral("no es un archivo"));
        const QString tooBig = QStringLiteral("tiene más de %1 MB").arg(kMaxManifestBytes >> 20);
        // Turns away a file by its stated size before any buffer is set up. The tooBig result of
        // readBounded covers one that grows past the limit after this check.
        if (st.st_size > kMaxManifestBytes) throw bad(tooBig);
        // Read to the bound, whatever the size said: the file may still be growing.
        BoundedBytes leido = readBounded(fd, qsizetype(st.st_size), kMaxManifestBytes);
        if (leido.error) throw bad(SystemReason(leido.error));
        if (leido.tooBig) throw bad(tooBig);
        bytes = std::move(leido.bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return parseManifest(bytes, path);
}

Manifest parseManifest(const QByteArray& bytes, const QString& path) {
    const auto bad = [&](const QString& why) {
        return Exception(QStringLiteral("El manifiesto \"%1\" no se puede leer: %2").arg(path, why));
    };
    // A count or a company is a whole number its type can hold; a number outside that is no
    // manifest of ours, and converting it would be undefined.
    const auto whole = [&](const json& parent, const char* key, auto limit) {
        using T = decltype(limit);
        // The argument limit serves only for its type: int() holds the value to the range of int,
        // int64_t() to that of 64 bits. A missing member makes at() raise, which the catch at the
        // end of parseManifest turns into the manifest's message.
        const json& v = parent.at(key);
        // Tested first because is_number_integer() is true for unsigned values too; taken there, a
        // number above the int64_t maximum would come out wrong instead of being refused.
        if (v.is_number_unsigned()) {
            if (v.get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max())) return T(v.get<uint64_t>());
        } else if (v.is_number_integer()) {
            const int64_t n = v.get<int64_t>();
            if (n >= int64_t(std::numeric_limits<T>::min()) && n <= int64_t(std::numeric_limits<T>::max())) return T(n);
        } else if (v.is_number_float()) {
            const double d = v.get<double>();
            // Accepts 1500.0 and refuses 1500.5. The upper bound is written as minus the minimum
            // because the int64_t maximum, 2^63 - 1, has no exact double and rounds up to 2^63;
            // comparing with that by <= would let 2^63 through to an undefined conversion.
            if (std::isfinite(d) && d == std::trunc(d) && d >= double(std::numeric_limits<T>::min()) &&
                d < -double(std::numeric_limits<T>::min()))
                return T(d);
        } else {
            return v.get<T>();  // raises the type it has
        }
        throw bad(QStringLiteral("\"%1\" no es un número entero que se pueda leer").arg(QLatin1String(key)));
    };
    Manifest m;
    int list = 0;
    ManifestSax sax;
    sax.onFile = [&](const json& f, int of) {
        // The first entry of a new list discards what an earlier "archivos" had given, so only the
        // last list counts.
        if (of != list) {
            m.files.clear();
            list = of;
        }
        Manifest::File file;
        file.name = qs(f.at("nombre"));
        file.facts.bytes = whole(f, "bytes", int64_t());
        file.facts.lines = whole(f, "lineas", int64_t());
        // The digest's form is not checked here; a malformed one shows up in verifyManifest as a
        // SHA-256 that differs.
        file.facts.sha256 = qs(f.at("sha256"));
        if (!plainName(file.name)) throw bad(QStringLiteral("el nombre \"%1\" no es el de un archivo de su carpeta").arg(file.name));
        m.files << file;
    };
    QList<Manifest::Account> accounts;
    // Runs when a list starts, not at its first entry, so a later empty "cuentas" also clears the
    // accounts of an earlier one.
    sax.onAccounts = [&] { accounts.clear(); };
    // "sinNaturaleza" of a summary or an account, when present.
    const auto sinNaturaleza = [&](const json& parent) -> std::optional<Manifest::Unsigned> {
        if (!parent.contains("sinNaturaleza")) return std::nullopt;
        const json& u = parent.at("sinNaturaleza");
        return Manifest::Unsigned{whole(u, "movimientos", int64_t()), qs(u.at("importe"))};
    };
    sax.onAccount = [&](const json& a) {
        // "nombre" and "tercero" may be absent. A "tercero" that is not a boolean counts as false,
        // whereas a "nombre" that is not a string rejects the manifest.
        accounts << Manifest::Account{qs(a.at("cuenta")), whole(a, "movimientos", int64_t()), qs(a.at("debitos")), qs(a.at("creditos")),
                                      sinNaturaleza(a), a.contains("nombre") ? qs(a.at("nombre")) : QString(),
                                      a.contains("tercero") && a.at("tercero").is_boolean() && a.at("tercero").get<bool>()};
    };
    QList<Manifest::Account> previousAccounts;
    sax.onPreviousAccounts = [&] { previousAccounts.clear(); };
    sax.onPreviousAccount = [&](const json& a) {
        previousAccounts << Manifest::Account{qs(a.at("cuenta")), whole(a, "movimientos", int64_t()), qs(a.at("debitos")),
                                              qs(a.at("creditos")), sinNaturaleza(a), a.contains("nombre") ? qs(a.at("nombre")) : QString(),
                                              a.contains("tercero") && a.at("tercero").is_boolean() && a.at("tercero").get<bool>()};
    };
    try {
        // The callbacks above run inside this call. A json exception raised in one of them reaches
        // the catch below and gets the manifest's message; one made by bad() is of another type
        // and passes through as it is.
        if (!json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &sax) || sax.notAnObject)
            throw bad(QStringLiteral("no es un documento JSON"));
        // With two lists, the first holding one file and the second empty, lists() is 2 while list
        // is still 1, because onFile never ran for the second; the first list's file must go.
        if (sax.lists() != list) m.files.clear();  // the last "archivos" listed nothing
        const json& j = sax.root;
        // Members read without a contains() test are required: a missing one raises and the
        // manifest is refused. The ones tested first are optional and leave their field empty or
        // unset.
        m.program = qs(j.at("programa"));
        m.version = j.contains("version") ? qs(j.at("version")) : QString();
        m.company = whole(j, "empresa", int());
        m.user = qs(j.at("usuario"));
        m.processDate = qs(j.at("fechaProceso"));
        m.type = qs(j.at("tipo"));
        m.start = qs(j.at("inicio"));
        m.end = qs(j.at("fin"));
        if (j.contains("resumen")) {
            const json& r = j.at("resumen");
            m.summary = Manifest::Summary{whole(r, "escritos", int64_t()), whole(r, "omitidos", int64_t()),
                                          whole(r, "conErrores", int64_t()), qs(r.at("debitos")), qs(r.at("creditos")),
                                          qs(r.at("diferencia")), sinNaturaleza(r)};
        }
        if (j.contains("conjunto")) m.set = qs(j.at("conjunto"));
        if (j.contains("paginaCodigos")) m.codePage = whole(j, "paginaCodigos", int());
        if (j.contains("separadorDecimal")) m.decimalSeparator = qs(j.at("separadorDecimal"));
        if (j.contains("completo")) m.complete = j.at("completo").get<bool>();
        if (j.contains("cuentas")) {
            if (!j.at("cuentas").is_array()) throw bad(QStringLiteral("\"cuentas\" no es una lista"));
            // An empty list gives accounts that are set but empty, which differs from a manifest
            // without "cuentas", where they stay unset. The check before it refuses a "cuentas"
            // that is a plain value or an object.
            m.accounts = accounts;
        }
        if (j.contains("anterior")) {
            const json& p = j.at("anterior");
            // Once "anterior" is present, its "fin" and "sha256" are required and only its
            // accounts are optional.
            Manifest::Previous previous{qs(p.at("fin")), {}, std::nullopt};
            if (!p.at("sha256").is_array()) throw bad(QStringLiteral("\"anterior\" no lista sus SHA-256"));
            for (const json& d : p.at("sha256")) previous.sha256 << qs(d);
            if (p.contains("cuentas")) {
                if (!p.at("cuentas").is_array()) throw bad(QStringLiteral("\"anterior\" no lista sus cuentas"));
                previous.accounts = previousAccounts;
            }
            m.previous = previous;
        }
        if (!j.at("archivos").is_array()) throw bad(QStringLiteral("\"archivos\" no es una lista"));
    } catch (const json::exception& e) {
        throw bad(QString::fromUtf8(e.what()));
    }
    return m;
}

// Name and detail may hold text taken from the manifest or the file system, so both are escaped; a
// file name with a line feed in it still gives a single line.
QString ManifestCheck::line() const {
    const QString n = escapeControls(name);
    switch (status) {
    case Status::Ok: return QStringLiteral("correcto: ") + n;
    case Status::Changed: return QStringLiteral("cambiado: %1 (%2)").arg(n, escapeControls(detail));
    case Status::Missing: return QStringLiteral("falta: ") + n;
    case Status::Extra: return QStringLiteral("sobra: %1 (no figura en el manifiesto)").arg(n);
    case Status::Incomplete: return QStringLiteral("incompleto: %1 (%2)").arg(n, escapeControls(detail));
    }
    return n;
}

// Trouble with the manifest itself is raised, while trouble with a file it lists becomes an entry
// of the result. The entries come in a fixed order: the listed files as the manifest has them,
// then extra files by name, then the entry for an incomplete run.
QList<ManifestCheck> verifyManifest(const QString& path) {
    const Manifest m = readManifest(path);
    const QDir folder = QFileInfo(path).absoluteDir();
    QList<ManifestCheck> checks;
    QStringList listed;
    for (const Manifest::File& f : m.files) {
        ManifestCheck c;
        c.name = f.name;
        listed << f.name;
        const QString file = folder.filePath(f.name);
        // Only the regular file that stands under the name is read: a link could make the
        // check confirm the digest of a file elsewhere, and a FIFO would never end.
        struct stat st{};
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // Taken right after open, before building a text or another call can change errno.
        const int err = fd < 0 ? errno : 0;
        if (fd < 0 && (err == ENOENT)) {
            c.status = ManifestCheck::Status::Missing;
        } else if (fd < 0 && err == ELOOP) {
            c.status = ManifestCheck::Status::Changed;
            c.detail = QStringLiteral("es un enlace simbólico");
        } else if (fd < 0) {
            // Only a file that does not exist counts as missing. One that is there but cannot be
            // opened, for want of permission for instance, is reported as changed with the
            // system's reason.
            c.status = ManifestCheck::Status::Changed;
            c.detail = QStringLiteral("Cannot open file \"%1\". %2").arg(file, SystemReason(err));
        } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            c.status = ManifestCheck::Status::Changed;
            c.detail = QStringLiteral("no es un archivo");
        } else {
            // Collects every difference instead of stopping at the first, so the detail can name
            // bytes, lines and digest together.
            QStringList diffs;
            try {
                const FileFacts got = digestFile(fd, file);
                if (got.bytes != f.facts.bytes) diffs << QStringLiteral("%1 bytes, se esperaban %2").arg(got.bytes).arg(f.facts.bytes);
                if (got.lines != f.facts.lines) diffs << QStringLiteral("%1 líneas, se esperaban %2").arg(got.lines).arg(f.facts.lines);
                if (got.sha256.compare(f.facts.sha256, Qt::CaseInsensitive) != 0) diffs << QStringLiteral("SHA-256 distinto");
            } catch (const Exception& e) {
                // A read that fails midway is noted as a difference, so one unreadable file does
                // not stop the check of the others.
                diffs << e.Message();
            }
            if (!diffs.isEmpty()) {
                c.status = ManifestCheck::Status::Changed;
                c.detail = diffs.join(QStringLiteral("; "));
            }
        }
        // digestFile leaves the descriptor open, so it is closed here, for the files that were
        // read and for the ones refused by fstat alike.
        if (fd >= 0) ::close(fd);
        checks << c;
    }
    if (!m.set.isEmpty()) {
        const QRegularExpression set(QRegularExpression::wildcardToRegularExpression(m.set, QRegularExpression::UnanchoredWildcardConversion),
                                     QRegularExpression::NoPatternOption);
        // The whole name has to match, not a part of it: with a set of "A*.txt", "A1.txt" belongs
        // to it and "A1.txt.bak" does not. Letter case counts, as no pattern option is given.
        const QRegularExpression anchored(QRegularExpression::anchoredPattern(set.pattern()));
        // Hidden and system entries are asked for too, since the listing would otherwise leave out
        // a matching name that starts with a dot.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (listed.contains(name) || !anchored.match(name).hasMatch()) continue;
            ManifestCheck c;
            c.name = name;
            c.status = ManifestCheck::Status::Extra;
            checks << c;
        }
    }
    // Files that match are no use when the run left movements out of them. A manifest from
    // before "completo" existed is taken as complete unless it lists nothing.
    if (m.complete == false || m.files.isEmpty()) {
        ManifestCheck c;
        // This entry bears the manifest's own name, because what it reports concerns the run and
        // not one of its files.
        c.name = QFileInfo(path).fileName();
        c.status = ManifestCheck::Status::Incomplete;
        // What is missing from the files: movements left out, and movements that failed.
        const int64_t omitidos = m.summary ? m.summary->leftOut : 0, fallidos = m.summary ? m.summary->failed : 0;
        QStringList faltan;
        // Keeps the detail from being empty: with both counts at 0, as when there is no summary,
        // it says "0 movimientos omitidos"; with 0 left out and 3 failed it says only "3 con
        // errores".
        if (omitidos > 0 || fallidos == 0) faltan << QStringLiteral("%1 movimientos omitidos").arg(omitidos);
        if (fallidos > 0) faltan << QStringLiteral("%1 con errores").arg(fallidos);
        c.detail = faltan.join(QStringLiteral(", "));
        checks << c;
    }
    return checks;
}

} // namespace rt
