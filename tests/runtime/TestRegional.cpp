/*
 * Checks which [Regional] settings rt::checkFormatSettings lets through before amounts are written
 * with them. Each case writes a complete settings text through SettingsDir, calls the check and
 * catches the EConvertError it may throw. An accepted case must leave no message; a refused one
 * must blame the expected key, the file and the section.
 */
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include "testmain/TestSupport.h"

#include <gtest/gtest.h>

// A separator that could be read as part of a number, or as no separator at all, would
// write amounts that say something else: refused, naming the file and the key.
TEST(Regional, SeparatorsThatCouldChangeAnAmountAreRefused) {
    // When both separators are equal the thousands key is blamed, not the decimal one. Code pages
    // are read with the integer syntax, so $4E4 is 4 * 256 + 14 * 16 + 4 = 1252 and is accepted,
    // while 6500l is refused as a whole instead of being read up to the letter.
    const struct {
        const char* name;
        // Kept as raw bytes because some cases need a byte that is not valid UTF-8 on its own,
        // such as \xF1 or \x81.
        QByteArray regional;  // lines of [Regional]; the file is in code page 1252
        const char* key;      // empty: accepted
    } cases[] = {
        {"point and comma", "SeparadorDecimal=.\r\nSeparadorMiles=,", ""},
        {"comma and point", "SeparadorDecimal=,\r\nSeparadorMiles=.", ""},
        {"quoted blank thousands", "SeparadorDecimal=,\r\nSeparadorMiles=\" \"", ""},
        {"apostrophe thousands", "SeparadorDecimal=.\r\nSeparadorMiles='", ""},
        {"digit", "SeparadorDecimal=5\r\nSeparadorMiles=,", "SeparadorDecimal"},
        {"minus", "SeparadorDecimal=-\r\nSeparadorMiles=,", "SeparadorDecimal"},
        {"plus", "SeparadorDecimal=.\r\nSeparadorMiles=+", "SeparadorMiles"},
        {"less than", "SeparadorDecimal=<\r\nSeparadorMiles=,", "SeparadorDecimal"},
        {"letter e", "SeparadorDecimal=e\r\nSeparadorMiles=,", "SeparadorDecimal"},
        {"accented letter", "SeparadorDecimal=.\r\nSeparadorMiles=\xF1", "SeparadorMiles"},
        {"quoted control", "SeparadorDecimal=.\r\nSeparadorMiles=\"\x01\"", "SeparadorMiles"},
        {"delete", "SeparadorDecimal=\x7F\r\nSeparadorMiles=,", "SeparadorDecimal"},
        {"undefined byte", "SeparadorDecimal=\x81\r\nSeparadorMiles=,", "SeparadorDecimal"},
        {"both the same", "SeparadorDecimal=,\r\nSeparadorMiles=,", "SeparadorMiles"},
        {"no code page", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=9999", "PaginaCodigos"},
        {"utf-8", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=65001", ""},
        // Only what the files can be written in: a single-byte code page the system has, or
        // 65001; never a silent 1252 in place of a value that is no number.
        {"utf-8 by name", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=UTF-8", "PaginaCodigos"},
        {"letter l for a one", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=6500l", "PaginaCodigos"},
        {"letters", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=abc", "PaginaCodigos"},
        {"japanese", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=932", "PaginaCodigos"},
        {"simplified chinese", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=936", "PaginaCodigos"},
        {"korean", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=949", "PaginaCodigos"},
        {"traditional chinese", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=950", "PaginaCodigos"},
        {"zero", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=0", "PaginaCodigos"},
        {"cyrillic", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1251", ""},
        {"hebrew", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=1255", ""},
        {"thai", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=874", ""},
        {"dos latin", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=850", ""},
        {"hexadecimal as integers are read", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=$4E4", ""},
        {"empty takes the default", "SeparadorDecimal=.\r\nSeparadorMiles=,\r\nPaginaCodigos=", ""},
    };
    // One directory serves the whole table, so the check has to see the newly written file each
    // time; values left from the previous case would give the wrong verdict.
    qvtest::SettingsDir settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The short date stays the same and valid in each case, so a refusal can only come from
        // the lines under test.
        settings.writeTextos("[Regional]\r\nFormatoFechaCorta=dd/mm/yyyy\r\n" + c.regional + "\r\n");
        // Declared inside the loop so that a message from one case cannot pass for the result of
        // the next.
        QString error;
        try {
            rt::checkFormatSettings();
        } catch (const rt::EConvertError& e) {
            error = e.Message();
        }
        if (!*c.key) {
            EXPECT_EQ(error, QString());
            continue;
        }
        // The blank after the key is part of the expected prefix, so a longer key that merely
        // begins with the same letters does not match.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid %1 ").arg(QLatin1String(c.key)))) << error.toStdString();
        EXPECT_TRUE(error.contains(rt::textosIniPath() + QStringLiteral(" [Regional]"))) << error.toStdString();
    }
}
