#include "runtime/ExactDecimal.h"
#include "runtime/RunSummary.h"

#include <gtest/gtest.h>

using namespace rt;

namespace {

ExactDecimal dec(const char* text, QChar sep = QLatin1Char('.')) {
    ExactDecimal d;
    EXPECT_TRUE(ExactDecimal::parse(QString::fromLatin1(text), sep, d)) << text;
    return d;
}

} // namespace

TEST(RunSummary, CountsOnlyMovementsOfCompletedFiles) {
    RunSummary s;
    s.written(u"100,10", QLatin1Char(','), true);
    s.written(u"100,1", QLatin1Char(','), false);
    s.failed();
    s.confirm();  // the first file is complete
    s.written(u"5", QLatin1Char(','), true);  // in a file that is never completed
    s.close(5);
    EXPECT_EQ(s.writtenCount(), 2);
    EXPECT_EQ(s.failedCount(), 1);
    EXPECT_EQ(s.leftOutCount(), 2);  // the pending one and the one never reached
    EXPECT_EQ(s.debits(), dec("100.1"));
    EXPECT_EQ(s.line(QLatin1Char(','), QLatin1Char('.')),
              QStringLiteral("Resumen: 2 movimientos escritos, 2 omitidos, 1 con errores; débitos 100,10; créditos 100,10; "
                             "diferencia 0,00"));
}

TEST(RunSummary, TheLineNamesAnUnbalancedRunAndADryRun) {
    struct Case { const char* debit; const char* credit; bool dryRun; const char* line; int replaced = 0; };
    const Case cases[] = {
        {"1234567.89", "1234567.94", false,
         "Resumen: 2 movimientos escritos, 0 con errores; débitos 1,234,567.89; créditos 1,234,567.94; descuadre -0.05"},
        {"10", "9.999", false,
         "Resumen: 2 movimientos escritos, 0 con errores; débitos 10.00; créditos 9.999; descuadre 0.001"},
        {"10", "10", true,
         "Resumen (ensayo): 2 movimientos a escribir, 0 con errores; débitos 10.00; créditos 10.00; diferencia 0.00"},
        // characters written as "?" end the run with errors: the line says so
        {"10", "10", false,
         "Resumen: 2 movimientos escritos, 0 con errores; débitos 10.00; créditos 10.00; diferencia 0.00; "
         "3 caracteres escritos como ?", 3},
        {"10", "10", false,
         "Resumen: 2 movimientos escritos, 0 con errores; débitos 10.00; créditos 10.00; diferencia 0.00; "
         "1 carácter escrito como ?", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RunSummary s;
        s.written(QString::fromLatin1(c.debit), QLatin1Char('.'), true);
        s.written(QString::fromLatin1(c.credit), QLatin1Char('.'), false);
        s.confirm();
        s.replaced(c.replaced);
        s.close(2);
        EXPECT_EQ(s.line(QLatin1Char('.'), QLatin1Char(','), c.dryRun), QString::fromUtf8(c.line));
    }
    RunSummary one;
    one.written(u"", QLatin1Char('.'), false);  // no amount adds nothing
    one.confirm();
    one.close(1);
    EXPECT_EQ(one.line(QLatin1Char('.'), QLatin1Char(',')),
              QStringLiteral("Resumen: 1 movimiento escrito, 0 con errores; débitos 0.00; créditos 0.00; diferencia 0.00"));
}
