/*
 * Checks the JSON manifest that lists the files of one run with their sizes, line counts and
 * SHA-256, and the later check of a folder against it. The fixture writes two files, digests them,
 * lets the test adjust the manifest in memory and only then writes it. From there a test reads the
 * manifest back, looks at the raw JSON, or changes the folder and calls verifyManifest, whose
 * results are compared as the lines the operator would see. Totals come from a RunSummary that is
 * filled, confirmed and closed before it is copied into the manifest. Each fixture has its own
 * temporary folder, so no state passes between tests.
 */
#include "runtime/Exceptions.h"
#include "runtime/FileDigest.h"
#include "runtime/Manifest.h"
#include "runtime/RunSummary.h"
#include "runtime/Timestamp.h"

#include "testmain/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

using namespace rt;

namespace {

// A folder with the files of one run and its manifest.
struct Conjunto {
    // Deleted with its contents when the fixture goes out of scope, so the links, FIFOs and
    // changed files of one case do not reach the next.
    QTemporaryDir dir;
    QString manifest;

    // The set is a name pattern that tells which unlisted files of the folder count as extra ones
    // of this run. The tweak sees the manifest after both files are listed and before it is
    // written, so it can add or clear entries without touching the files on disk.
    explicit Conjunto(const QString& set = QString(), const std::function<void(Manifest&)>& tweak = {}) {
        manifest = dir.filePath(QStringLiteral("Comprobantes.manifest.json"));
        Manifest m;
        m.program = QStringLiteral("QNmPlimo");
        m.company = 1;
        m.user = QStringLiteral("OPERADOR");
        m.processDate = QStringLiteral("2020-10-31");
        m.type = QStringLiteral("Generar Comprobantes");
        m.start = m.end = isoNow();
        m.set = set;
        for (const char* name : {"01-Comprobantes", "02-Comprobantes"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            // With a 15-character name this is 9 + 11 + 15 + 2 = 37 bytes and 2 lines, the figures
            // other tests expect; changing the text means changing them too.
            qvtest::writeFile(path, QByteArray("linea 1\r\nlinea 2 de ") + name + "\r\n");
            m.files << Manifest::File{QString::fromLatin1(name), digestFile(path)};
        }
        if (tweak) tweak(m);
        writeManifest(manifest, m);
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Runs the check anew at each call, so it reports the folder as the test has left it by then.
    QStringList lines() const {
        QStringList r;
        for (const ManifestCheck& c : verifyManifest(manifest)) r << c.line();
        return r;
    }
};

} // namespace

TEST(Manifest, WritesWhatTheRunDidAndReadsItBack) {
    // One debit, one credit and one failure out of the 4 movements given to close leave 4 - 2 - 1
    // = 1 omitted, which is how "omitidos" comes out as 1 below.
    RunSummary s;
    s.written(u"1234567.89", QLatin1Char('.'), true, QString());
    s.written(u"1234567.8", QLatin1Char('.'), false, QString());
    s.failed();
    s.confirm();
    s.close(4);
    Conjunto c;
    // Starts from the fixture's manifest and writes over it, so the file entries stay true to the
    // files on disk.
    Manifest m = readManifest(c.manifest);
    m.summary = Manifest::summaryOf(s);
    m.codePage = 1252;
    m.decimalSeparator = QStringLiteral(",");
    writeManifest(c.manifest, m);

    // Parsed with the JSON library and not with readManifest: a key misspelled alike in writing
    // and reading would otherwise go unseen.
    const auto j = nlohmann::json::parse(qvtest::readFile(c.manifest).toStdString());
    EXPECT_EQ(j["programa"], "QNmPlimo");
    EXPECT_EQ(j["paginaCodigos"], 1252);
    EXPECT_EQ(j["separadorDecimal"], ",");
    // No test sets the version; the manifest code has to supply it.
    EXPECT_EQ(QString::fromStdString(j["version"].get<std::string>()), productVersion());
    EXPECT_EQ(j["empresa"], 1);
    EXPECT_EQ(j["fechaProceso"], "2020-10-31");
    // Milliseconds and a numeric offset are both required, so a time ending in "Z" would not
    // match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"))
                    .match(QString::fromStdString(j["inicio"].get<std::string>()))
                    .hasMatch())
        << j["inicio"];
    // Amounts are text with two decimals: 1234567.8 becomes "1234567.80", and the difference is
    // 1234567.89 - 1234567.80 = "0.09". The whole object is compared, so an unexpected key, such
    // as "sinNaturaleza" in a run that has no such movements, fails too.
    const nlohmann::json resumen = {{"escritos", 2},          {"omitidos", 1},           {"conErrores", 1},
                                    {"debitos", "1234567.89"}, {"creditos", "1234567.80"}, {"diferencia", "0.09"}};
    EXPECT_EQ(j["resumen"], resumen);
    ASSERT_EQ(j["archivos"].size(), 2u);
    EXPECT_EQ(j["archivos"][1]["nombre"], "02-Comprobantes");
    EXPECT_EQ(j["archivos"][1]["bytes"], 37);
    EXPECT_EQ(j["archivos"][1]["lineas"], 2);

    const Manifest back = readManifest(c.manifest);
    ASSERT_TRUE(back.summary.has_value());
    EXPECT_EQ(back.summary->difference, QStringLiteral("0.09"));
    EXPECT_EQ(back.files.size(), 2);
    EXPECT_EQ(back.files[0].facts.sha256, digestFile(c.file("01-Comprobantes")).sha256);
    EXPECT_EQ(back.version, productVersion());
    EXPECT_EQ(back.codePage, 1252);
    EXPECT_EQ(back.decimalSeparator, QStringLiteral(","));

    // A manifest from before the version (or how to read its files) was recorded reads as
    // it did, without them.
    nlohmann::json older = j;
    // Taking keys out of a manifest just written leaves everything else valid, so the empty
    // version and separator and the code page 0 can only come from their absence.
    older.erase("version");
    older.erase("paginaCodigos");
    older.erase("separadorDecimal");
    const Manifest antiguo = parseManifest(QByteArray::fromStdString(older.dump()), c.manifest);
    EXPECT_TRUE(antiguo.version.isEmpty());
    EXPECT_EQ(antiguo.codePage, 0);
    EXPECT_TRUE(antiguo.decimalSeparator.isEmpty());
}

TEST(Manifest, KeepsTheBalancePerAccountAndTheExportItReplaced) {
    RunSummary s;
    // 0.1 + 0.2 has to come out as exactly "0.30", which a sum in binary floating point would not
    // guarantee. Account 5105 is written first but listed after 2370, because the balance is
    // ordered by account.
    s.written(u"0.1", QLatin1Char('.'), true, QStringLiteral("5105"));
    s.written(u"0.2", QLatin1Char('.'), true, QStringLiteral("5105"));
    s.written(u"0.3", QLatin1Char('.'), false, QStringLiteral("2370"));
    s.confirm();
    s.close(3);
    Conjunto c;
    Manifest m = readManifest(c.manifest);
    EXPECT_FALSE(m.accounts.has_value());  // written before there was a balance
    EXPECT_FALSE(m.previous.has_value());
    m.summary = Manifest::summaryOf(s);
    m.accounts = Manifest::accountsOf(s);
    // The last member is the earlier export's own balance. Without one, "anterior" must hold just
    // its end time and digests, with no "cuentas" key.
    m.previous = Manifest::Previous{QStringLiteral("2020-11-01T08:15:03.020-05:00"), {QStringLiteral("ab"), QStringLiteral("cd")}, std::nullopt};
    writeManifest(c.manifest, m);

    const auto j = nlohmann::json::parse(qvtest::readFile(c.manifest).toStdString());
    EXPECT_EQ(j["cuentas"], nlohmann::json::parse(R"([{"cuenta": "2370", "movimientos": 1, "debitos": "0.00", "creditos": "0.30"},
                                                      {"cuenta": "5105", "movimientos": 2, "debitos": "0.30", "creditos": "0.00"}])"));
    EXPECT_EQ(j["anterior"], nlohmann::json::parse(R"({"fin": "2020-11-01T08:15:03.020-05:00", "sha256": ["ab", "cd"]})"));

    const Manifest back = readManifest(c.manifest);
    ASSERT_TRUE(back.accounts.has_value());
    QList<AccountTotals> totals;
    // Turns the amounts from text back into decimals and returns false when it cannot, so the list
    // is used only after this holds.
    ASSERT_TRUE(Manifest::accountTotals(*back.accounts, totals));
    ASSERT_EQ(totals.size(), 2);
    EXPECT_EQ(totals[1].account, QStringLiteral("5105"));
    EXPECT_EQ(totals[1].movements, 2);
    // All debits of the run are in 5105, so the account's total must equal that of the whole run.
    EXPECT_EQ(totals[1].debits, s.debits());
    ASSERT_TRUE(back.previous.has_value());
    EXPECT_EQ(back.previous->end, m.previous->end);
    EXPECT_EQ(back.previous->sha256, m.previous->sha256);

    // Amounts that are no decimal text, or an account listed twice, are no balance of ours.
    for (const QList<Manifest::Account>& bad :
         {QList<Manifest::Account>{{QStringLiteral("1"), 1, QStringLiteral("1,5"), QStringLiteral("0"), {}, {}, false}},
          QList<Manifest::Account>{{QStringLiteral("1"), 1, QStringLiteral("1"), QStringLiteral("0"), {}, {}, false},
                                   {QStringLiteral("1"), 1, QStringLiteral("2"), QStringLiteral("0"), {}, {}, false}}})
        EXPECT_FALSE(Manifest::accountTotals(bad, totals));
}

// Movements of no nature ("sinNaturaleza") go in the summary and in each account that has
// any, and in the accounts an earlier export carries on; all of them read back, and the
// balance read back holds their amounts.
TEST(Manifest, KeepsTheMovementsOfNoNature) {
    RunSummary s;
    s.written(u"0.3", QLatin1Char('.'), RunSummary::Nature::Debit, QStringLiteral("5105"));
    // The two movements without a nature add up to 0.05 + 0.2 = 0.25. They count among the 4
    // written but enter neither debits nor credits, so the difference stays 0.30 - 0.30 = 0.00.
    s.written(u"0.05", QLatin1Char('.'), RunSummary::Nature::None, QStringLiteral("2505"));
    s.written(u"0.2", QLatin1Char('.'), RunSummary::Nature::None, QStringLiteral("2505"));
    s.written(u"0.3", QLatin1Char('.'), RunSummary::Nature::Credit, QStringLiteral("2370"));
    s.confirm();
    s.close(4);
    Conjunto c;
    Manifest m = readManifest(c.manifest);
    m.summary = Manifest::summaryOf(s);
    m.accounts = Manifest::accountsOf(s);
    // The earlier export is given the same balance as this one, so a single expected list serves
    // for both places in the JSON.
    m.previous = Manifest::Previous{QStringLiteral("2020-11-01T08:15:03.020-05:00"), {QStringLiteral("ab")}, m.accounts};
    writeManifest(c.manifest, m);

    const auto j = nlohmann::json::parse(qvtest::readFile(c.manifest).toStdString());
    EXPECT_EQ(j["resumen"], nlohmann::json::parse(R"({"escritos": 4, "omitidos": 0, "conErrores": 0, "debitos": "0.30",
        "creditos": "0.30", "diferencia": "0.00", "sinNaturaleza": {"movimientos": 2, "importe": "0.25"}})"));
    const nlohmann::json cuentas = nlohmann::json::parse(R"([
        {"cuenta": "2370", "movimientos": 1, "debitos": "0.00", "creditos": "0.30"},
        {"cuenta": "2505", "movimientos": 2, "debitos": "0.00", "creditos": "0.00", "sinNaturaleza": {"movimientos": 2, "importe": "0.25"}},
        {"cuenta": "5105", "movimientos": 1, "debitos": "0.30", "creditos": "0.00"}])");
    EXPECT_EQ(j["cuentas"], cuentas);
    EXPECT_EQ(j["anterior"]["cuentas"], cuentas);

    const Manifest back = readManifest(c.manifest);
    const Manifest::Unsigned two{2, QStringLiteral("0.25")};
    // Stops the test here if any part is absent, since the lines below dereference all of them.
    ASSERT_TRUE(back.summary && back.accounts && back.previous && back.previous->accounts);
    EXPECT_EQ(back.summary->unsignedTotals, two);
    for (const QList<Manifest::Account>& accounts : {*back.accounts, *back.previous->accounts}) {
        ASSERT_EQ(accounts.size(), 3);
        // An account without such movements reads back as having no entry, not as an entry of
        // zero.
        EXPECT_EQ(accounts[0].unsignedTotals, std::nullopt);
        EXPECT_EQ(accounts[1].unsignedTotals, two);
    }
    QList<AccountTotals> totals;
    ASSERT_TRUE(Manifest::accountTotals(*back.accounts, totals));
    EXPECT_EQ(totals[1].unsignedMovements, 2);
    EXPECT_EQ(totals[1].unsignedAmount, s.unsignedAmount());
    // A summary without them reads as none.
    Manifest none = back;
    // Starts from a manifest that had the entry, so this also shows that a rewrite leaves nothing
    // of the earlier content behind.
    none.summary->unsignedTotals.reset();
    writeManifest(c.manifest, none);
    EXPECT_FALSE(readManifest(c.manifest).summary->unsignedTotals.has_value());

    // One that is not an object with its count and amount is no manifest of ours, and an
    // amount that is no decimal text no balance.
    for (const char* bad : {R"("sinNaturaleza": 2)", R"("sinNaturaleza": {"movimientos": 2})",
                            R"("sinNaturaleza": {"movimientos": "2", "importe": "0.25"})"}) {
        SCOPED_TRACE(bad);
        // A fresh copy for each case, in which only "sinNaturaleza" is replaced; every other key
        // stays valid, so the exception can come from nothing else.
        nlohmann::json doc = j;
        doc["resumen"].update(nlohmann::json::parse(std::string("{") + bad + "}"));
        EXPECT_THROW(parseManifest(QByteArray::fromStdString(doc.dump()), c.manifest), Exception);
    }
    QList<Manifest::Account> badAmount = *back.accounts;
    // With a decimal comma the text is no amount: the file form uses a point whatever separator
    // the exported files have.
    badAmount[1].unsignedTotals->amount = QStringLiteral("0,25");
    EXPECT_FALSE(Manifest::accountTotals(badAmount, totals));
}

TEST(Manifest, VerifyNamesEveryFileThatDiffers) {
    struct Case {
        const char* name;
        QString set;
        // Applied to the folder after the manifest is written, so the manifest still describes the
        // files as they were.
        std::function<void(const Conjunto&)> change;
        // In the order printed: the listed files in manifest order, then the extra ones.
        QStringList lines;
    };
    const Case cases[] = {
        {"all match", {}, [](const Conjunto&) {},
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("correcto: 02-Comprobantes")}},
        {"a changed byte",
         {},
         [](const Conjunto& c) {
             // Overwrites one byte of the first line without touching a line break. Size and line
             // count still match, so only the digest can tell, and the message names nothing else.
             QByteArray b = qvtest::readFile(c.file("02-Comprobantes"));
             b[3] = 'X';
             qvtest::writeFile(c.file("02-Comprobantes"), b);
         },
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("cambiado: 02-Comprobantes (SHA-256 distinto)")}},
        {"a line more",
         {},
         [](const Conjunto& c) { qvtest::writeFile(c.file("01-Comprobantes"), qvtest::readFile(c.file("01-Comprobantes")) + "\n"); },
         {QStringLiteral("cambiado: 01-Comprobantes (38 bytes, se esperaban 37; 3 líneas, se esperaban 2; SHA-256 distinto)"),
          QStringLiteral("correcto: 02-Comprobantes")}},
        {"a missing file", {}, [](const Conjunto& c) { QFile::remove(c.file("01-Comprobantes")); },
         {QStringLiteral("falta: 01-Comprobantes"), QStringLiteral("correcto: 02-Comprobantes")}},
        // A link would let the check confirm a guessed digest of a file outside the folder.
        {"a link in place of a file",
         {},
         [](const Conjunto& c) {
             // The target keeps the very bytes the manifest describes. Following the link would
             // report "correcto", so the expected line proves that the link itself is refused.
             QDir().mkpath(c.dir.filePath(QStringLiteral("otra")));
             const QString outside = c.dir.filePath(QStringLiteral("otra/02-Comprobantes"));
             QFile::rename(c.file("02-Comprobantes"), outside);
             QFile::link(outside, c.file("02-Comprobantes"));
         },
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("cambiado: 02-Comprobantes (es un enlace simbólico)")}},
        {"a FIFO in place of a file",
         {},
         [](const Conjunto& c) {
             // The name has to be free first, as mkfifo fails on an existing one. Opening a FIFO
             // to read normally waits for a writer, and here none ever comes.
             QFile::remove(c.file("02-Comprobantes"));
             ::mkfifo(QFile::encodeName(c.file("02-Comprobantes")).constData(), 0600);
         },
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("cambiado: 02-Comprobantes (no es un archivo)")}},
        {"a folder in place of a file",
         {},
         [](const Conjunto& c) {
             QFile::remove(c.file("02-Comprobantes"));
             QDir().mkpath(c.file("02-Comprobantes"));
         },
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("cambiado: 02-Comprobantes (no es un archivo)")}},
        // A stale file of an earlier, longer run is not one of this run's.
        {"an extra file of the set",
         QStringLiteral("[0-9][0-9]-Comprobantes"),
         [](const Conjunto& c) {
             // Only this name fits the pattern, which asks for two digits: "3-Comprobantes" has
             // one and "otro.txt" none, so neither is reported.
             qvtest::writeFile(c.file("03-Comprobantes"), "de ayer\r\n");
             qvtest::writeFile(c.file("3-Comprobantes"), "no es del conjunto");
             qvtest::writeFile(c.file("otro.txt"), "no es del conjunto");
         },
         {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("correcto: 02-Comprobantes"),
          QStringLiteral("sobra: 03-Comprobantes (no figura en el manifiesto)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because the changes remove and replace files that the next
        // case needs whole.
        Conjunto set(c.set);
        c.change(set);
        // A FIFO must not hold the check up.
        auto lines = std::async(std::launch::async, [&] { return set.lines(); });
        // The limit only has to tell a check that waits forever from a slow one, so it is set far
        // above the time three small files take.
        ASSERT_EQ(lines.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the check hangs";
        EXPECT_EQ(lines.get(), c.lines);
    }
}

// Names come from the manifest and the folder: printed raw, a line break would forge a
// "correcto:" line of its own, and an escape sequence would reach the terminal.
TEST(Manifest, ControlCharactersInNamesArePrintedAsEscapes) {
    // Mixes a line break, an escape sequence, a tab, U+009B (the one-character form of ESC [) and
    // DEL. The backslash at the end is no control character and is expected to print as it stands,
    // not doubled.
    const QString forged = QStringLiteral("x\ncorrecto: 03-Comprobantes\x1b[2J\t\u009b\u007f\\");
    // The entry is listed but no such file is created, so its facts can stay empty: the result is
    // "falta" before any of them matter.
    Conjunto c(QString(), [&](Manifest& m) { m.files << Manifest::File{forged, FileFacts()}; });
    EXPECT_EQ(c.lines(), (QStringList{QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("correcto: 02-Comprobantes"),
                                      QStringLiteral("falta: x\\ncorrecto: 03-Comprobantes\\x1b[2J\\t\\x9b\\x7f\\")}));
}

// A run that did not write every movement leaves whole files that are not the whole date;
// the check says so after the files, whatever they match.
TEST(Manifest, AnIncompleteRunIsToldAfterItsFiles) {
    // The number is the summary's count of omitted movements, or 0 when the manifest has no
    // summary.
    const QString incompleto = QStringLiteral("incompleto: Comprobantes.manifest.json (%1 movimientos omitidos)");
    const QStringList both = {QStringLiteral("correcto: 01-Comprobantes"), QStringLiteral("correcto: 02-Comprobantes")};
    const struct Case {
        const char* name;
        std::function<void(Manifest&)> tweak;
        QStringList lines;
        const char* completo;  // the key as written
    } cases[] = {
        {"complete", [](Manifest& m) { m.complete = true; }, both, "true"},
        {"movements left out",
         [](Manifest& m) {
             m.complete = false;
             // The second figure is the omitted count, the one that must reach the message: 2268,
             // not the 1984 written.
             m.summary = Manifest::Summary{1984, 2268, 0, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), {}};
         },
         both + QStringList{incompleto.arg(2268)}, "false"},
        // written before the key existed: verified as it always was
        {"an older manifest", [](Manifest&) {}, both, nullptr},
        {"no file listed",
         [](Manifest& m) {
             // A manifest that lists no file is told as incomplete even when it claims to be
             // complete, since otherwise the check would print nothing at all.
             m.files.clear();
             m.complete = true;
         },
         {incompleto.arg(0)}, "true"},
        {"no file listed, older", [](Manifest& m) { m.files.clear(); }, {incompleto.arg(0)}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Conjunto set(QString(), c.tweak);
        EXPECT_EQ(set.lines(), c.lines);
        const auto j = nlohmann::json::parse(qvtest::readFile(set.manifest).toStdString());
        // Three states are kept apart: true, false and no key. A null here means the key must be
        // absent, not written as null or false.
        if (c.completo) EXPECT_EQ(j.at("completo").dump(), c.completo);
        else EXPECT_FALSE(j.contains("completo"));
        const std::optional<bool> read = readManifest(set.manifest).complete;
        // Puts the optional into words, with empty text for "not recorded", so that an older
        // manifest read as false would fail.
        EXPECT_EQ(read.has_value() ? (*read ? "true" : "false") : "", std::string(c.completo ? c.completo : ""));
    }
}

TEST(Manifest, AFileThatIsNoManifestIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.json"));
    // Each "why" is a fragment to be found in the message. Some of them, such as "type must be
    // string", are the JSON library's own wording, so changing that library can change them.
    const struct { const char* name; QByteArray content; const char* why; } cases[] = {
        {"not JSON", "{\"programa\":", "no es un documento JSON"},
        {"a key missing", "{\"programa\":\"QNmPlimo\"}", "key 'empresa' not found"},
        // no type of ours holds it: converting would be undefined
        {"a company out of range", "{\"programa\":\"QNmPlimo\",\"empresa\":44444444444444444444}", "\"empresa\" no es un número entero"},
        // its files live beside it: a name that reaches elsewhere is refused, not read
        {"a path for a name",
         "{\"programa\":\"Q\",\"empresa\":1,\"usuario\":\"U\",\"fechaProceso\":\"\",\"tipo\":\"\",\"inicio\":\"\",\"fin\":\"\","
         "\"archivos\":[{\"nombre\":\"../../etc/passwd\",\"bytes\":1,\"lineas\":1,\"sha256\":\"\"}]}",
         "no es el de un archivo de su carpeta"},
        {"accounts that are no list",
         "{\"programa\":\"Q\",\"empresa\":1,\"usuario\":\"U\",\"fechaProceso\":\"\",\"tipo\":\"\",\"inicio\":\"\",\"fin\":\"\","
         "\"cuentas\":{\"cuenta\":\"1\"},\"archivos\":[]}",
         "\"cuentas\" no es una lista"},
        {"an amount that is a number",
         "{\"programa\":\"Q\",\"empresa\":1,\"usuario\":\"U\",\"fechaProceso\":\"\",\"tipo\":\"\",\"inicio\":\"\",\"fin\":\"\","
         "\"cuentas\":[{\"cuenta\":\"1\",\"movimientos\":1,\"debitos\":1.5,\"creditos\":\"0\"}],\"archivos\":[]}",
         "type must be string"},
        {"an earlier export without its digests",
         "{\"programa\":\"Q\",\"empresa\":1,\"usuario\":\"U\",\"fechaProceso\":\"\",\"tipo\":\"\",\"inicio\":\"\",\"fin\":\"\","
         "\"anterior\":{\"fin\":\"x\",\"sha256\":\"ab\"},\"archivos\":[]}",
         "\"anterior\" no lista sus SHA-256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::writeFile(path, c.content);
        try {
            // Goes through verifyManifest to show that a manifest that cannot be read ends in an
            // error, and not in a list of results that might pass for a finished check.
            verifyManifest(path);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // Every refusal opens with the same sentence and names the path, whether the reason
            // comes from our checks or from the JSON library.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El manifiesto \"%1\" no se puede leer: ").arg(path))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.why))) << e.Message().toStdString();
        }
    }
    // A path where nothing exists is an error as well, not an empty manifest.
    EXPECT_THROW(readManifest(dir.filePath(QStringLiteral("falta.json"))), Exception);
}

// Only a regular file of bounded size is read as a manifest, and however its members nest
// it is read without the stack or memory growing with them.
TEST(Manifest, OnlyARegularFileOfBoundedSizeIsRead) {
    // Head and tail together are a complete manifest. The head ends in a comma, so a case can put
    // a member of its own between them and leave the rest valid.
    const QByteArray head = "{\"programa\":\"Q\",\"empresa\":1,\"usuario\":\"U\",\"fechaProceso\":\"\",\"tipo\":\"\",\"inicio\":\"\",\"fin\":\"\",";
    // Describes a file holding "abc": 3 bytes, that digest, and 0 lines, because lines are counted
    // by their breaks and this text has none.
    const QByteArray tail = "\"archivos\":[{\"nombre\":\"f\",\"bytes\":3,\"lineas\":0,"
                            "\"sha256\":\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"}]}";
    // Deep enough that code calling itself once per level would be likely to exhaust the stack; at
    // two brackets a level it is still only 400,000 bytes, well under the size limit.
    const int deep = 200000;
    const QByteArray nested = head + "\"extra\":" + QByteArray(deep, '[') + QByteArray(deep, ']') + "," + tail;
    // In the case over 16 MB the filler alone is as long as kMaxManifestBytes, so the keys around
    // it take the file past the limit. The list given as a document has balanced brackets: it is
    // refused for not being an object, not for broken syntax.
    const struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* why;  // nullptr: read, and its one file checked
    } cases[] = {
        {"a member nested 200,000 deep", [&](const QString& p) { qvtest::writeFile(p, nested); }, nullptr},
        {"a member nested deep inside the files",
         [&](const QString& p) {
             // Each opening brace becomes {"a": so the result is 200,000 objects one inside the
             // other, with a 1 in the innermost. The entry's real keys come after it, so the
             // reader has to skip the whole nest and then carry on with the same entry.
             qvtest::writeFile(p, head + "\"archivos\":[{\"x\":" + QByteArray(deep, '{').replace("{", "{\"a\":") + "1" +
                                      QByteArray(deep, '}') + ",\"nombre\":\"f\",\"bytes\":3,\"lineas\":0,\"sha256\":"
                                      "\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"}]}");
         },
         nullptr},
        {"a symbolic link",
         [&](const QString& p) {
             // The target is a manifest that would read without error, so the refusal can only be
             // due to the link.
             qvtest::writeFile(p + QStringLiteral(".real"), head + tail);
             QFile::link(p + QStringLiteral(".real"), p);
         },
         "es un enlace simbólico"},
        {"a FIFO", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, "no es un archivo"},
        {"a folder", [](const QString& p) { QDir().mkpath(p); }, "no es un archivo"},
        {"over 16 MB",
         [&](const QString& p) { qvtest::writeFile(p, head + "\"x\":\"" + QByteArray(kMaxManifestBytes, 'a') + "\"," + tail); },
         "tiene más de 16 MB"},
        {"files that are no list",
         [&](const QString& p) { qvtest::writeFile(p, head + "\"archivos\":{\"nombre\":\"f\"}}"); },
         "\"archivos\" no es una lista"},
        {"a list for a document", [](const QString& p) { qvtest::writeFile(p, "[" + QByteArray(deep, '[') + QByteArray(deep + 1, ']')); },
         "no es un documento JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The one file the tail lists, so that a manifest that is read gives exactly "correcto:
        // f".
        qvtest::writeFile(dir.filePath(QStringLiteral("f")), "abc");
        const QString path = dir.filePath(QStringLiteral("m.json"));
        c.make(path);
        // The error is turned into its message inside the task, so a result and a refusal come
        // back as the same type and are compared alike below.
        auto run = std::async(std::launch::async, [&] {
            try {
                QStringList lines;
                for (const ManifestCheck& k : verifyManifest(path)) lines << k.line();
                return lines;
            } catch (const Exception& e) {
                return QStringList{e.Message()};
            }
        });
        // A read that waits on the FIFO shows up here as a failure with a name.
        ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the read hangs";
        const QStringList got = run.get();
        if (!c.why) {
            EXPECT_EQ(got, QStringList{QStringLiteral("correcto: f")});
        } else {
            // The whole message is compared, and as the only line: a refused manifest must yield
            // no file results beside it.
            EXPECT_EQ(got, QStringList{QStringLiteral("El manifiesto \"%1\" no se puede leer: %2").arg(path, QString::fromUtf8(c.why))});
        }
    }
}
