/*
 * Builds a throwaway folder with settings and a database of its own, runs the program under test
 * there as a child process, and hands its exit code and output to the tests. The Workspace
 * constructor lays out the folder, the setters and sql() then adjust it, and run() starts the
 * program on it. After each completed or killed run, the manifests just written are added up again
 * and compared with their own totals. Trouble in the setup is thrown as std::runtime_error, while
 * sums that do not match are recorded as test failures.
 */
#include "E2eSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <sys/stat.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace e2e {

namespace {

// Fixed at compile time, so scripts and expected files are found whatever the working directory
// is.
const QString kSource = QStringLiteral(QV_SOURCE_DIR);

// Throws because the ASSERT macros cannot be used in constructors or in functions that return a
// value. Being noreturn, it can also end a branch that has nothing to return.
[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

// For steps a test cannot go on without: any exit code but 0 throws, with both outputs in the
// message.
void mustRun(const QString& program, const QStringList& args) {
    QByteArray out, err;
    if (runCommand(program, args, &out, &err) != 0)
        fail(QStringLiteral("%1 %2 failed: %3%4").arg(program, args.join(QLatin1Char(' ')),
                                                       QString::fromLocal8Bit(out), QString::fromLocal8Bit(err)));
}

// Loads the data set into an empty database of the engine.
void createDemo(const qvtest::Engine& engine, const QString& database, Workspace::Data data) {
    QStringList args{engine.toolOption, database};
    if (data == Workspace::Data::Cases) args << QStringLiteral("--casos");
    mustRun(kSource + QStringLiteral("/db/create-demo"), args);
}

// For an engine whose database is a file: one of each data set per test process, copied
// for every workspace.
QString demoFile(const qvtest::Engine& engine, Workspace::Data data) {
    // Both statics last until the process ends. The folder is declared first and so is destroyed
    // last, after the databases kept inside it.
    static QTemporaryDir dir;
    static std::map<std::pair<const qvtest::Engine*, Workspace::Data>, std::unique_ptr<qvtest::TestDatabase>> made;
    // For a new key the map inserts a null pointer, which marks a data set not built yet. The key
    // holds the engine's address, so the same Engine object must be passed each time for the file
    // to be reused.
    std::unique_ptr<qvtest::TestDatabase>& db = made[{&engine, data}];
    if (!db) {
        db = engine.create(dir.path(), QStringLiteral("%1-%2").arg(engine.driver, data == Workspace::Data::Cases
                                                                                      ? QStringLiteral("casos")
                                                                                      : QStringLiteral("demo")),
                           QString());
        createDemo(engine, db->database(), data);
    }
    return db->database();
}

// Runs one statement on `database` through the engine's shell; its output goes to `out`.
void shell(const qvtest::Engine& engine, const QString& database, const QString& statement, bool rows, QByteArray* out) {
    // The engine returns the whole command line, with the program as its first element.
    QStringList args = engine.shell(database, statement, rows);
    const QString program = args.takeFirst();
    QByteArray err;
    if (runCommand(program, args, out, &err) != 0)
        fail(QStringLiteral("%1 %2 failed: %3").arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(err)));
}

} // namespace

QStringList RunResult::outLines() const {
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    // Output that ends in a newline leaves one empty piece after the split, and just that one is
    // dropped: "a\n\n" gives "a" and an empty line. Empty output gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

QString RunResult::describe() const {
    // Both outputs go into the same arg() call, so a "%4" printed by the program is not taken for
    // a placeholder.
    return QStringLiteral("exit %1%2\n--- stdout\n%3--- stderr\n%4")
        .arg(exitCode)
        .arg(finished ? QString() : QStringLiteral(" (did not finish)"))
        .arg(QString::fromUtf8(out), QString::fromUtf8(err));
}

// The order matters: the database must exist before Conexiones.ini can name it, and it must be
// loaded before the engine's settling statements run.
Workspace::Workspace(QChar decimal, const qvtest::Engine& engine, const QByteArray& extraTextos, Data data) : mEngine(engine) {
    if (!mDir.isValid()) fail(QStringLiteral("cannot create a temporary folder"));
    QDir(root()).mkpath(QStringLiteral("Version"));
    QDir(root()).mkpath(QStringLiteral("salida"));
    // The thousands separator is the opposite of the decimal sign, so the two cannot be the same.
    const QByteArray miles = decimal == QLatin1Char(',') ? "." : ",";
    // The extra text follows the last line of [Regional], so keys without a section header of
    // their own belong to that section. setCodePage() later looks for the exact text
    // "PaginaCodigos=1252".
    writeBytes(path(QStringLiteral("Version/Textos.ini")),
               "[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\nSeparadorDecimal=" + QString(decimal).toLatin1() +
                   "\r\nSeparadorMiles=" + miles + "\r\nPaginaCodigos=1252\r\n" + extraTextos);
    // A database of its own: tests run in parallel and some change rows.
    mDb = engine.create(root(), engine.fileDatabase ? QStringLiteral("demo") : QStringLiteral("e2e"), QString());
    if (engine.fileDatabase) {
        const QString file = mDb->database();
        // QFile::copy does not overwrite, so the target must not exist yet. Copying a finished
        // file spares each workspace a run of the loading script.
        if (!QFile::copy(demoFile(engine, data), file)) fail(QStringLiteral("cannot copy the demo database"));
        // A copy takes over the permissions of its source; these are set outright so that the
        // owner can write to the database.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    } else {
        createDemo(engine, mDb->database(), data);
        // Settled now (PostgreSQL's statistics), so that the plans and the row order of the
        // movement query do not change under the test when autovacuum gets to the new tables.
        for (const QString& s : engine.settle) sql(s);
    }
    writeBytes(path(QStringLiteral("Conexiones.ini")),
               "[DEMO]\r\nDriver=" + engine.driver.toUtf8() + "\r\nDatabase=" + mDb->database().toUtf8() + "\r\n");
}

Workspace::~Workspace() = default;

// Output is dropped, but a statement that fails throws.
void Workspace::sql(const QString& statement) const { shell(mEngine, database(), statement, false, nullptr); }

// Returns one entry for each line the shell prints. Empty lines are skipped, so a row that prints
// as nothing does not appear in the list.
QStringList Workspace::query(const QString& select) const {
    QByteArray out;
    shell(mEngine, database(), select, true, &out);
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Adds decimal texts exactly, as one integer and a count of decimal places, with no floating
// point. For "1.5" and "2.25" the sum goes from 15 with one place to 150 with two, then 375, and
// the result is "3.75". An empty list gives "0".
QString decimalSum(const QStringList& amounts) {
    __extension__ typedef __int128 Int;
    Int sum = 0;
    int places = 0;
    for (const QString& a : amounts) {
        // Accepts an optional minus, digits, and a point followed by digits. A plus sign, a
        // thousands separator or a bare ".5" is reported as a failure and left out of the sum.
        static const QRegularExpression number(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d+))?$"));
        const QRegularExpressionMatch m = number.match(a);
        if (!m.hasMatch()) {
            ADD_FAILURE() << "not a decimal: " << a.toStdString();
            continue;
        }
        const QString digits = m.captured(2) + m.captured(3);
        const int p = int(m.captured(3).size());
        Int v = 0;
        for (const QChar c : digits) v = v * 10 + (c.unicode() - '0');
        if (!m.captured(1).isEmpty()) v = -v;
        // Brings both numbers to the same number of places. At most one of the two loops runs: the
        // sum grows when the new amount has more places, the amount when it has fewer.
        for (; places < p; ++places) sum *= 10;
        for (int i = p; i < places; ++i) v *= 10;
        sum += v;
    }
    // Trailing zeros go, so that equal amounts give equal texts: "1.50" and "0.50" add up to 200
    // with two places, which becomes "2".
    for (; places > 0 && sum % 10 == 0; --places) sum /= 10;
    const bool negative = sum < 0;
    Int u = negative ? -sum : sum;
    QString digits;
    // The body runs at least once, so a sum of zero still yields the digit 0.
    do {
        digits.prepend(QChar(char16_t('0' + int(u % 10))));
        u /= 10;
    } while (u != 0);
    while (digits.size() <= places) digits.prepend(QLatin1Char('0'));
    // The padding above leaves at least one digit before the point: 5 with two places becomes
    // "005" and then "0.05".
    if (places > 0) digits.insert(digits.size() - places, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + digits;
}

// Checks the manifests in dir changed at or after sinceMs, in milliseconds since the epoch, so
// files left by earlier runs are not judged again. Subfolders are not searched.
void expectAccountsAddUp(const QString& dir, qint64 sinceMs) {
    for (const QFileInfo& f : QDir(dir).entryInfoList({QStringLiteral("*.manifest.json")}, QDir::Files)) {
        // The file's time straight from stat: a QDateTime of it is local time, whose
        // conversion goes through the C library's zone state, and runs of several threads
        // at once call this together.
        struct stat st {};
        if (::stat(QFile::encodeName(f.filePath()).constData(), &st) != 0) continue;
        if (qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 < sinceMs) continue;
        // With exceptions turned off, a file that is not valid JSON gives a discarded value. It is
        // passed over, as is a manifest without a summary, because there are no totals to compare.
        const nlohmann::json m = nlohmann::json::parse(readBytes(f.filePath()).toStdString(), nullptr, false);
        if (m.is_discarded() || !m.contains("resumen")) continue;
        SCOPED_TRACE(f.fileName().toStdString());
        if (!m.contains("cuentas")) {
            ADD_FAILURE() << "a manifest with a summary lists no accounts";
            continue;
        }
        // Movements of no nature ("sinNaturaleza", only where there are any) add up alike.
        const auto unsignedOf = [](const nlohmann::json& o, int64_t& movements, QStringList& amounts) {
            // Without this entry nothing is added, so when accounts and summary both lack it the
            // comparison is 0 with 0.
            if (!o.contains("sinNaturaleza")) return;
            movements += o["sinNaturaleza"]["movimientos"].get<int64_t>();
            amounts << QString::fromStdString(o["sinNaturaleza"]["importe"].get<std::string>());
        };
        int64_t movements = 0, unsignedMovements = 0;
        QStringList debits, credits, unsignedAmounts;
        for (const auto& a : m["cuentas"]) {
            movements += a["movimientos"].get<int64_t>();
            debits << QString::fromStdString(a["debitos"].get<std::string>());
            credits << QString::fromStdString(a["creditos"].get<std::string>());
            unsignedOf(a, unsignedMovements, unsignedAmounts);
        }
        const auto& r = m["resumen"];
        EXPECT_EQ(movements, r["escritos"].get<int64_t>());
        // The summary's single amount goes through decimalSum as well, which puts both sides in
        // the same form: "10.50" and "10.5" compare equal.
        EXPECT_EQ(decimalSum(debits), decimalSum({QString::fromStdString(r["debitos"].get<std::string>())}));
        EXPECT_EQ(decimalSum(credits), decimalSum({QString::fromStdString(r["creditos"].get<std::string>())}));
        int64_t summaryUnsigned = 0;
        QStringList summaryUnsignedAmount;
        unsignedOf(r, summaryUnsigned, summaryUnsignedAmount);
        EXPECT_EQ(unsignedMovements, summaryUnsigned);
        EXPECT_EQ(decimalSum(unsignedAmounts), decimalSum(summaryUnsignedAmount));
    }
}

// Works by replacing the text written by the constructor, so it takes effect while the file still
// says 1252. Once another number is there, a further call finds nothing to replace.
void Workspace::setCodePage(int codePage) const {
    const QString ini = path(QStringLiteral("Version/Textos.ini"));
    writeBytes(ini, readBytes(ini).replace("PaginaCodigos=1252", "PaginaCodigos=" + QByteArray::number(codePage)));
}

void Workspace::setWebService(const QString& baseUrl) const {
    QString url = baseUrl;
    // A quote inside an SQL literal is written twice, so the address cannot end the literal early.
    url.replace(QLatin1Char('\''), QStringLiteral("''"));
    sql(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = '%1' WHERE COD_EMPR = 1 AND TIP_SERV = 'C'").arg(url));
}

// Runs the program in the workspace and waits for it. A prefix, such as a tracing tool with its
// options, goes in front and becomes the process that is started, with the program as its
// argument.
RunResult Workspace::run(const QStringList& args, const QStringList& prefix, int timeoutMs, const QStringList& extraEnv) const {
    QStringList all = prefix;
    all << QStringLiteral(QV_QUORVAT_RUN) << QStringLiteral("--batch") << args << QStringLiteral("QNmPlimo");
    const QString program = all.takeFirst();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVAT_DIR"), root());
    env.insert(QStringLiteral("QUORVAT_CLAVE"), QString::fromLatin1(kSentinel));
    env.insert(QStringLiteral("QUORVAT_TOKEN"), QString::fromLatin1(kTokenSentinel));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Comes after the fixed variables, so a test can override them. The split is at the first
    // equals sign: "A=b=c" sets A to "b=c".
    for (const QString& e : extraEnv) env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    // In a sanitized build the leak check cannot run under strace (ptrace); the other
    // checks still do.
    if (!prefix.isEmpty() && env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root());
    // File times have a coarser grain than the clock: a second back keeps a manifest
    // written at once from passing for an older one.
    const qint64 started = QDateTime::currentMSecsSinceEpoch() - 1000;
    p.start(program, all);
    RunResult r;
    // Nothing ran, so there are no manifests to check, and the reason is returned in place of the
    // error output.
    if (!p.waitForStarted(30000)) {
        r.err = "cannot start " + program.toLocal8Bit();
        return r;
    }
    // Closes the child's standard input, so a program that tries to read from it sees the end of
    // input and does not wait until the timeout.
    p.closeWriteChannel();
    // After a kill, the second wait lets the process end so that what it had printed can still be
    // read below.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
    } else {
        // A process ended by a signal counts as not finished, and its exit code is then reported
        // as -1.
        r.finished = p.exitStatus() == QProcess::NormalExit;
    }
    r.exitCode = r.finished ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // Runs after a timeout too, on the files changed since the start. The out() here is the
    // workspace's own function, not the output in r.
    expectAccountsAddUp(out(), started);
    return r;
}

QString expectedPath(const QString& variant, const QString& name) {
    return kSource + QStringLiteral("/tests/e2e/expected/") + variant + QLatin1Char('/') + name;
}

// Has a separate Python script work out the expected files from the same database, and returns
// their folder. Exit code 3 gives a null string, which the caller must check for; any other
// failure throws.
QString runOracle(const Workspace& ws, const QString& fecha, QChar decimal, const QString& folder) {
    const QString dir = ws.path(folder);
    QDir().mkpath(dir);
    // The script has to come first, since python3 takes what follows it as the script's own
    // arguments.
    QStringList args = QStringList{kSource + QStringLiteral("/tests/oracle/expected.py")} + oracleDatabase(ws);
    args << QStringLiteral("--fecha") << fecha << QStringLiteral("--decimal") << QString(decimal) << QStringLiteral("--outdir") << dir;
    QByteArray out, err;
    const int rc = runCommand(QStringLiteral("python3"), args, &out, &err);
    if (rc == 3) return QString();
    if (rc != 0) fail(QStringLiteral("the oracle failed: ") + QString::fromLocal8Bit(err));
    return dir;
}

QStringList oracleDatabase(const Workspace& ws) { return {ws.engine().toolOption, ws.database()}; }

// Throws when the file cannot be opened, so an empty result here is not a sign of a missing file.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read ") + path);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The flush is part of the check because writes are buffered, and a full disk may not show
    // until then.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        fail(QStringLiteral("cannot write ") + path);
}

// Hidden and system entries are listed too, so a stray dot file is noticed. Names come sorted and
// without their folder, ready to compare with a fixed list.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Returns paths that start with dir, from all levels below it. The iterator promises no order, so
// sort the list before comparing it.
QStringList filesUnder(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

QString pdfText(const QString& path) {
    QByteArray out, err;
    // The final "-" sends the text to standard output. A failure is returned as text and not
    // thrown, so the reason appears in the comparison that then fails.
    if (runCommand(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}, &out, &err) != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(err));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Runs of white space become one blank, so a phrase is found even where the page breaks it
    // over two lines.
    return QString::fromUtf8(out).replace(blanks, QStringLiteral(" ")).trimmed();
}

// Returns the exit code, or -1 when the program does not start, runs out of time or is ended by a
// signal. In the first two cases out and err are left as they were; a null pointer for either
// discards that output.
int runCommand(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000)) return -1;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
        return -1;
    }
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace e2e
