// The one table of options: --help and the manual page are written from it and from the
// plug-ins' batch steps, and the parser knows an option only through them.

#include "runner/PluginSteps.h"
#include "runner/RunnerOptions.h"
#include "runner/StartError.h"
#include "runner/Usage.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

namespace {

using proce::BatchAction;
using proce::BatchActionKind;
using proce::BatchPhase;
using proce::BatchStep;

// Reads the batch steps out of the plug-in file the build names in QV_PLUGIN_FILE, as a list
// holding that one plug-in. An empty result marks the test failed with the reader's reason, but
// the caller still runs on with no steps.
runner::KnownSteps builtPlugin() {
    std::string why;
    const auto steps = runner::readBatchSteps(QV_PLUGIN_FILE, &why);
    EXPECT_FALSE(steps.empty()) << why;
    return {{"QNmPlimo", steps}};
}

// An option documented but not handled by the parser (or handled under another spelling)
// would be refused as unknown here.
TEST(Usage, TheParserTakesEveryOptionTheTableDocuments) {
    const runner::KnownSteps known = builtPlugin();
    // The host's options and the plug-in's steps go into one list, so both are put through the
    // same parse below. The flag keeps them apart for the one check that holds for host options
    // alone.
    std::vector<std::pair<std::string, bool>> options;  // the option's term, whether a step
    for (const runner::UsageEntry& e : runner::usageEntries())
        if (e.kind == runner::UsageEntry::Kind::Option) options.emplace_back(e.term, false);
    for (const BatchStep& s : known.front().steps) options.emplace_back(runner::stepTerm(s), true);
    for (const auto& [termText, isStep] : options) {
        const QString term = QString::fromStdString(termText);
        // The term is the option as documented, so "--tipo 0|1|2" gives the name "--tipo", and the
        // space after it is what says that a value follows.
        const QString name = term.section(QLatin1Char(' '), 0, 0);
        SCOPED_TRACE(term.toStdString());
        const bool takesValue = term.contains(QLatin1Char(' '));
        // optionTakesValue is given a name and no plug-in steps, so it is asked only about the
        // options of the host's table.
        if (!isStep) {
            EXPECT_EQ(runner::optionTakesValue(name.toStdString()), takesValue);
        }
        QStringList args{name};
        const bool number = name == QLatin1String("--tipo") || name == QLatin1String("--empresa");
        const bool columns = name == QLatin1String("--columnas");
        // The value must be one the option accepts, or the parser would refuse it for a reason
        // other than the spelling: 1 for the numeric ones, a list of column names for --columnas,
        // and "x" for the rest.
        if (takesValue) args << (number ? QStringLiteral("1") : columns ? QStringLiteral("cuenta,saldo") : QStringLiteral("x"));
        // --conciliar takes two values, and its options need it in place of --batch.
        if (name == QLatin1String("--conciliar")) args << QStringLiteral("s.csv");
        else if (columns || name == QLatin1String("--prefijo") || name == QLatin1String("--conciliacion")) args << QStringLiteral("--conciliar") << QStringLiteral("m") << QStringLiteral("s");
        else if (name != QLatin1String("--verificar")) args << QStringLiteral("--batch") << QStringLiteral("QNmPlimo");
        // A refusal is recorded without ending the test, so one run names each option that the
        // parser turns down.
        try {
            runner::parseOptions(args, known);
        } catch (const runner::StartError& err) {
            ADD_FAILURE() << err.Message().toStdString();
        }
    }
    // The reverse check: a name that is not in the table must not pass for a documented one.
    EXPECT_FALSE(runner::isDocumentedOption("--clave"));
}

// The plug-in's steps stand where the host's table keeps them: those of no section of their
// own under batch mode, in the plug-in's order, each section once with all of its steps.
TEST(Usage, ThePlugInsStepsStandInTheirPlaceInBothRenderings) {
    const runner::KnownSteps known = builtPlugin();
    const QString help = QString::fromStdString(runner::usageText(known));
    // Both headings are sought with their leading line break, so the same words inside a help text
    // do not match. A heading that is not found gives -1, and the two assertions then stop the
    // test before the text between them is cut out.
    const qsizetype from = help.indexOf(QStringLiteral("\nBatch mode (--batch)")), to = help.indexOf(QStringLiteral("\nOutput:\n"));
    ASSERT_GE(from, 0);
    ASSERT_GT(to, from);
    QStringList shown;
    // Group 1 takes a whole line: an option whose help is not beside it, or an unindented heading
    // ending in a colon. Group 2 takes an option followed by at least two spaces and its help, so
    // the help itself is left out. The multiline option lets the anchors match at each line.
    const QRegularExpression line(QStringLiteral("^(  --\\S+(?: \\S+)?|\\S.*:)$|^  (--\\S+(?: \\S+)?)  "),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(help.mid(from, to - from)); it.hasNext();) {
        const auto m = it.next();
        // Group 1 includes the two spaces of indent, which are trimmed so that both forms of an
        // option compare alike.
        shown << (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1).trimmed());
    }
    // The whole list is compared, so a step that is missing, repeated or out of order fails, and
    // so does an extra heading.
    EXPECT_EQ(shown, (QStringList{"Batch mode (--batch), steps in this order, each as a person would do it:", "--batch",
                                  "--fecha TEXT", "--ruta TEXT", "--tipo 0|1|2", "--errores FILE", "--balance FILE",
                                  "Ledger posting file (batch mode):", "--puente TEXT", "--comprobantes"}));

    const std::string page = runner::manPage("1.0", known);
    // The positions form a chain: the batch heading, --tipo, the ledger heading, --comprobantes,
    // then the output heading. The strings are roff source, with hyphens escaped, the option in
    // bold and its value in italics.
    const auto at = [&](const char* s) { return page.find(s); };
    EXPECT_LT(at(".SH BATCH MODE\n"), at("\\fB\\-\\-tipo\\fR \\fI0|1|2\\fR\n"));
    EXPECT_LT(at("\\fB\\-\\-tipo\\fR \\fI0|1|2\\fR\n"), at(".SH LEDGER POSTING FILE\n"));
    EXPECT_LT(at(".SH LEDGER POSTING FILE\n"), at("\\fB\\-\\-comprobantes\\fR\n"));
    EXPECT_LT(at("\\fB\\-\\-comprobantes\\fR\n"), at(".SH OUTPUT\n"));
}

// Two plug-ins of a command line, each with steps of every kind: the parser reads each
// step as its table says, and PROGRAM takes only its own.
constexpr BatchAction kEscribir[] = {{BatchActionKind::Type, "Caja"}};
// Two actions for one step, so actionCount must be 2 where this array is used.
constexpr BatchAction kElegir[] = {{BatchActionKind::Choose, "Grupo"}, {BatchActionKind::Press, "Aceptar"}};
constexpr BatchAction kPulsar[] = {{BatchActionKind::Press, "Boton"}};
constexpr proce::BatchSection kAparte = {"APART", "Apart"};
// The steps differ in how they take a value: --texto and --informe name one, --llave has none, and
// --modo has no value name but two choices, so it takes 0 or 1 and the help shows it as "0|1".
constexpr BatchStep kUno[] = {
    {.option = "--texto", .value = "TEXT", .help = "typed", .phase = BatchPhase::Input, .actions = kEscribir, .actionCount = 1},
    {.option = "--llave", .value = nullptr, .help = "pressed", .phase = BatchPhase::Run, .actions = kPulsar, .actionCount = 1,
     .section = &kAparte},
    {.option = "--modo", .value = nullptr, .help = "chosen", .phase = BatchPhase::Run, .actions = kElegir, .actionCount = 2,
     .choices = 2, .byDefault = "0"},
    {.option = "--informe", .value = "FILE", .help = "written", .phase = BatchPhase::Report, .actions = kPulsar,
     .actionCount = 1},
    // A host option is the host's, whatever a plug-in says of it.
    {.option = "--alias", .value = nullptr, .help = "a plug-in alias", .phase = BatchPhase::Run, .actions = kPulsar, .actionCount = 1},
};
// --texto repeats a step of the first plug-in with other words, to show that the help tells it
// once. --ajeno belongs to this plug-in alone.
constexpr BatchStep kOtro[] = {
    {.option = "--texto", .value = "OTHER", .help = "told once", .phase = BatchPhase::Input, .actions = kEscribir,
     .actionCount = 1},
    {.option = "--ajeno", .value = "TEXT", .help = "another's", .phase = BatchPhase::Input, .actions = kEscribir,
     .actionCount = 1},
};
// The order matters to the help checks: QUno comes first, and its wording of --texto is the one
// expected.
const runner::KnownSteps kDos = {{"QUno", kUno}, {"QOtro", kOtro}};

TEST(Usage, EachStepIsReadAsItsPlugInsTableSays) {
    using Steps = QMap<QString, QString>;
    // Each case is a command line with either the steps it must yield or the exact message of its
    // refusal. An empty value is kept for --texto but refused for --informe, and a step without a
    // value is stored with an empty string.
    const struct {
        QStringList args;
        std::optional<Steps> steps;  // none: refused with `error`
        const char* error;
    } cases[] = {
        {{"--batch", "--texto", "a b", "--llave", "QUno"}, Steps{{"--texto", "a b"}, {"--llave", ""}}, nullptr},
        {{"--batch", "--llave", "QUno", "--modo=1", "--informe", "i.pdf"},
         Steps{{"--llave", ""}, {"--modo", "1"}, {"--informe", "i.pdf"}}, nullptr},
        {{"--batch", "--texto=", "QUno"}, Steps{{"--texto", ""}}, nullptr},
        {{"--batch", "--alias", "KIT", "QUno"}, Steps{}, nullptr},
        {{"--batch", "--modo", "2", "QUno"}, std::nullopt, "Invalid value '2' for --modo (expected an integer from 0 to 1)"},
        {{"--batch", "--informe=", "QUno"}, std::nullopt, "Option --informe needs a file name"},
        {{"--batch", "--llave=x", "QUno"}, std::nullopt, "Unknown option '--llave'"},
        {{"--batch", "QUno", "--texto"}, std::nullopt, "Option --texto needs a value"},
        {{"--texto", "a", "QUno"}, std::nullopt, "Option --texto is a batch step: it needs --batch"},
        {{"--batch", "--ajeno", "a", "QUno"}, std::nullopt, "Unknown option '--ajeno'"},
        {{"--batch", "--ajeno", "a", "QOtro"}, Steps{{"--ajeno", "a"}}, nullptr},
        {{"--batch", "--nadie", "QUno"}, std::nullopt, "Unknown option '--nadie'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        try {
            const runner::RunnerOptions o = runner::parseOptions(c.args, kDos);
            // Reaching this line means the command line was accepted, so a case that expects a
            // refusal ends the test here.
            ASSERT_TRUE(c.steps.has_value()) << "taken";
            // The maps must match whole. For --alias that means no step at all, since the option
            // is the host's and KIT is its value.
            EXPECT_EQ(o.steps, *c.steps);
        } catch (const runner::StartError& e) {
            // Checked before the message, because a case that should be accepted has a null error
            // text.
            ASSERT_FALSE(c.steps.has_value()) << e.Message().toStdString();
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
        }
    }

    // The expected lines also fix the layout: the help starts after 22 characters, as in two
    // spaces, the 12 of "--texto TEXT" and 8 more spaces.
    const QString help = QString::fromStdString(runner::usageText(kDos));
    for (const char* told : {"  --texto TEXT        typed\n", "  --modo 0|1          chosen\n", "\nApart:\n  --llave             pressed\n",
                             "  --ajeno TEXT        another's\n"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(told))) << told;
    // Neither the second plug-in's wording of --texto nor a plug-in's wording of a host option may
    // appear.
    for (const char* untold : {"told once", "a plug-in alias"}) EXPECT_FALSE(help.contains(QString::fromUtf8(untold))) << untold;
}

} // namespace
