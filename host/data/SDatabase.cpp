/*
 * Holds one engine session, opened by the first call that needs it with the dialect named in
 * Params. The ExecSQL overloads with values get the session, apply the dialect blocks, turn named
 * parameters into the engine's placeholders and bind; a text without parameters is run directly,
 * unprepared. Each connect raises the generation, by which queries notice that their prepared
 * statement belongs to an earlier session.
 */
#include "SDatabase.h"

#include "DataErrors.h"
#include "Dialect.h"
#include "Driver.h"
#include "SqlText.h"

namespace data {

SDatabase::SDatabase(QObject* parent) : QObject(parent) {}
SDatabase::~SDatabase() = default;

QString SDatabase::ParamValue(const QString& name) const {
    for (const QString& line : Params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without a name before the "=" are skipped, and the first match wins. The name is
        // trimmed but the value is not: "DriverID = PG" yields " PG" with its leading space.
        if (eq > 0 && QStringView(line).left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void SDatabase::SetParamValue(const QString& name, const QString& value) {
    for (QString& line : Params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && QStringView(line).left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            line = name + QLatin1Char('=') + value;
            return;
        }
    }
    Params.append(name + QLatin1Char('=') + value);
}

QString SDatabase::DriverID() const {
    // Sharing the list's data means Params has not been touched since (a change detaches it).
    if (mParamsSeen.isEmpty() || Params.constData() != mParamsSeen.constData() || Params.size() != mParamsSeen.size()) {
        // The copy also keeps the old buffer alive, so a changed list cannot land on the same
        // address and pass for the old one.
        mParamsSeen = Params;
        mDriverId = ParamValue(QStringLiteral("DriverID"));
    }
    return mDriverId;
}

void SDatabase::Open() {
    if (mConn) return;
    const QString id = DriverID();
    const Dialect* dialect = Dialect::find(id);
    if (!dialect)
        databaseError(QStringLiteral("Driver '%1' is not supported (use %2)").arg(id, Dialect::names().join(QStringLiteral(" or "))));
    mConn = dialect->open(*this);
    mDialect = dialect;
    // Raised before AfterConnect, so statements a handler prepares are already recorded under the
    // new generation. mConn is set by then too, which lets the handler use the session without
    // opening it again.
    ++mGeneration;
    if (AfterConnect) {
        try {
            AfterConnect(this);
        } catch (...) {
            mConn.reset();
            throw;
        }
    }
}

void SDatabase::Close() { mConn.reset(); }

driver::Connection* SDatabase::session() {
    Open();
    return mConn.get();
}

const Dialect& SDatabase::dialect() {
    Open();
    return *mDialect;
}

void SDatabase::StartTransaction() { session()->execDirect(QStringLiteral("BEGIN")); }
void SDatabase::Commit() { session()->execDirect(QStringLiteral("COMMIT")); }
void SDatabase::Rollback() { session()->execDirect(QStringLiteral("ROLLBACK")); }
bool SDatabase::InTransaction() const { return mConn && mConn->inTransaction(); }

int SDatabase::ExecSQL(const QString& sql) { return ExecSQL(sql, TParams()); }

int SDatabase::ExecSQL(const QString& sql, const std::vector<rt::Variant>& values) {
    // Must come first: connecting sets mDialect, which the next line dereferences.
    driver::Connection* c = session();
    const ParsedStatement p = parseParameters(applyDialectBlocks(sql, DriverID()), mDialect->placeholders());
    TParams params;
    for (size_t i = 0; i < p.names.size(); ++i) {
        TParam& prm = params.CreateParam(ftUnknown, p.names[i]);
        // Names beyond the end of values keep the parameter as created, and surplus values are
        // ignored.
        if (i < values.size()) prm.Value(values[i]);
    }
    if (p.names.empty()) return int(c->execDirect(p.text));
    std::vector<const TParam*> binds;
    for (int i = 0; i < params.Count(); ++i) binds.push_back(&params[i]);
    return int(c->prepare(p.text, int(p.names.size()))->execute(binds));
}

int SDatabase::ExecSQL(const QString& sql, const TParams& params) {
    driver::Connection* c = session();
    const ParsedStatement p = parseParameters(applyDialectBlocks(sql, DriverID()), mDialect->placeholders());
    if (p.names.empty()) return int(c->execDirect(p.text));
    std::vector<const TParam*> binds;
    // A name that params lacks enters as a null pointer, which keeps one entry for each name the
    // statement expects.
    for (const QString& n : p.names) binds.push_back(params.FindParam(n));
    return int(c->prepare(p.text, int(p.names.size()))->execute(binds));
}

} // namespace data
