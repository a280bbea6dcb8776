// The one table of options: --help and the manual page are written from it, and the
// parser knows an option only through it.

#include "runner/RunnerOptions.h"
#include "runner/StartError.h"
#include "runner/Usage.h"

#include <gtest/gtest.h>

namespace {

// An option documented but not handled by the parser (or handled under another spelling)
// would be refused as unknown here.
TEST(Usage, TheParserTakesEveryOptionTheTableDocuments) {
    int options = 0;
    for (const runner::UsageEntry& e : runner::usageEntries()) {
        if (e.kind != runner::UsageEntry::Kind::Option) continue;
        ++options;
        const QString term = QString::fromUtf8(e.term);
        const QString name = term.section(QLatin1Char(' '), 0, 0);
        SCOPED_TRACE(term.toStdString());
        EXPECT_EQ(runner::optionTakesValue(name.toStdString()), term.contains(QLatin1Char(' ')));
        QStringList args{name};
        const bool number = name == QLatin1String("--tipo") || name == QLatin1String("--empresa");
        const bool columns = name == QLatin1String("--columnas");
        if (runner::optionTakesValue(name.toStdString()))
            args << (number ? QStringLiteral("1") : columns ? QStringLiteral("cuenta,saldo") : QStringLiteral("x"));
        // --conciliar takes two values, and its options need it in place of --batch.
        if (name == QLatin1String("--conciliar")) args << QStringLiteral("s.csv");
        else if (columns || name == QLatin1String("--prefijo") || name == QLatin1String("--conciliacion")) args << QStringLiteral("--conciliar") << QStringLiteral("m") << QStringLiteral("s");
        else if (name != QLatin1String("--verificar")) args << QStringLiteral("--batch") << QStringLiteral("QNmPlimo");
        try {
            runner::parseOptions(args);
        } catch (const runner::StartError& err) {
            ADD_FAILURE() << err.Message().toStdString();
        }
    }
    EXPECT_GT(options, 0);
    EXPECT_FALSE(runner::isDocumentedOption("--clave"));
}

} // namespace
