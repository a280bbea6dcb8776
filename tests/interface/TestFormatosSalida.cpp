// The exact sums of a run written in the general number form.
#include "interface/FinDeCorrida.h"
#include "interface/FormatoSalida.h"

#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

namespace {

rt::ExactDecimal leer(const char* texto) {
    rt::ExactDecimal d;
    EXPECT_TRUE(rt::ExactDecimal::parse(QString::fromLatin1(texto), QLatin1Char('.'), d)) << texto;
    return d;
}

TEST(TextoGeneral, ExactDigitsWhileTheyFitThenTheGeneralFormsRounding) {
    const struct {
        const char* suma;
        QChar sep;
        const char* texto;
    } casos[] = {
        {"0", QLatin1Char('.'), "0"},
        {"0.00", QLatin1Char(','), "0"},
        {"116947099671.09", QLatin1Char('.'), "116947099671.09"},
        {"7991369.35", QLatin1Char(','), "7991369,35"},
        {"-250.50", QLatin1Char('.'), "-250.5"},
        {"0.00001", QLatin1Char('.'), "0.00001"},
        {"0.000001", QLatin1Char('.'), "1E-6"},
        {"123456789012345", QLatin1Char('.'), "123456789012345"},       // 15 digits
        {"1234567890123.456", QLatin1Char('.'), "1234567890123.46"},    // 16 significant: rounded
        {"1000000000000000", QLatin1Char('.'), "1E15"},                 // 16 integer digits
        {"12234568397431667.364458", QLatin1Char(','), "1,22345683974317E16"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.suma);
        EXPECT_EQ(nmplimo::textoGeneral(leer(c.suma), c.sep), QLatin1String(c.texto));
    }
}

// A sum beyond what the exact arithmetic holds is no number a line may carry.
TEST(TextoGeneral, ASumOutOfRangeIsRefused) {
    EXPECT_THROW(nmplimo::textoGeneral(leer("1") + rt::ExactDecimal::outOfRangeValue(), QLatin1Char('.')), rt::EConvertError);
}

} // namespace

// An amount the file does not carry exactly is told: written with an exponent, or half a
// cent or more away from what payroll holds; more digits rounding to the same cent are not.
TEST(ImporteInexacto, FlagsWhatTheFileDoesNotCarry) {
    const struct {
        double valor;
        const char* escrito;
        char sep;
        bool inexacto;
    } casos[] = {
        {1234567890123456.0, "1.23456789012346E15", '.', true},
        {1e16, "1E16", '.', true},
        {1e-6, "1E-6", ',', true},
        {12345678901234.567, "12345678901234.6", '.', true},
        {-12345678901234.567, "-12345678901234,6", ',', true},
        {123456789.12345679, "123456789.123457", '.', false},
        {83333.33333333333, "83333.3333333333", '.', false},
        {150.0, "150", '.', false},
        {0.1, "0,1", ',', false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escrito);
        EXPECT_EQ(nmplimo::ImporteInexacto(c.valor, QString::fromLatin1(c.escrito), QLatin1Char(c.sep)), c.inexacto);
    }
    EXPECT_EQ(nmplimo::MensajeImporteInexacto(83, 1234567890123456.0, QStringLiteral("1.23456789012346E15")),
              QStringLiteral("Movimiento 83: el importe 1234567890123456 se escribe como 1.23456789012346E15"));
}
