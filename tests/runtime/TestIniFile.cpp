/*
 * Writes a small INI file to a temporary folder, opens it with TIniFile and checks lookups,
 * defaults and the list of keys.
 */
#include "runtime/IniFile.h"

#include "testmain/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rt;

TEST(IniFile, SectionsAndKeysIgnoreCaseAndMissingGivesDefault) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/t.ini");
    // Line ends are mixed and spaces surround a key and its value; both must vanish, so "Formato =
    // yyyymmdd \r\n" reads as "yyyymmdd".
    qvtest::writeFile(path, "; comment\r\n[FormatoFechaServidor]\r\nFormato = yyyymmdd \r\n\r\n[Otra]\nN=12\nB=1\nBad=x\nFormato=first\nFormato=second\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("formatofechaservidor"), QStringLiteral("FORMATO"), QStringLiteral("-")), QStringLiteral("yyyymmdd"));
    // Of two equal keys in a section the first one wins.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Otra"), QStringLiteral("formato"), QString()), QStringLiteral("first"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("OTRA"), QStringLiteral("n"), 0), 12);
    // "x" is no number, so the default comes back instead of an error.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Otra"), QStringLiteral("Bad"), 5), 5);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Otra"), QStringLiteral("B"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nada"), QStringLiteral("Formato"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Otra"), QStringLiteral("Nada"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("otra")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("otra"), QStringLiteral("zz")));
    // Keys come in file order with their own spelling, and the repeated Formato once.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("otra")), (QStringList{"N", "B", "Bad", "Formato"}));

    // With no file on disk the constructor does not throw, and reads give the default.
    const TIniFile missing(dir.path() + QStringLiteral("/none.ini"));
    EXPECT_EQ(missing.ReadString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("def")), QStringLiteral("def"));
}
