/*
 * Checks turning text into the bytes of a code page and back, then reading files whose encoding
 * shows only in their first bytes, and splitting text into lines. CodePage::get hands out the
 * converter for a page number or throws EConvertError, and encode and decode are held against each
 * other on text the page can write. Expected bytes are mostly spelled out, so a mistake shared by
 * both directions still shows. Only the byte order mark test touches the disk, in a temporary
 * folder of its own.
 */
#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"

#include "testmain/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rt;

TEST(CodePage, SpanishTextRoundTripsIn1252) {
    const QString text = QStringLiteral("á é í ó ú ñ Ñ ¿ ¡ € ü");
    const QByteArray bytes = CodePage::get(1252).encode(text);
    EXPECT_EQ(bytes, QByteArray("\xE1 \xE9 \xED \xF3 \xFA \xF1 \xD1 \xBF \xA1 \x80 \xFC"));
    EXPECT_EQ(CodePage::get(1252).decode(bytes), text);
}

TEST(CodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
    // The emoji is two QChars but one character, so it costs one mark: a, ? for U+0101, b, ? for
    // U+4E2D, ? for the whole pair, c.
    const QString text = QStringLiteral("a\u0101b\u4E2D") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("c");
    EXPECT_EQ(CodePage::get(1252).encode(text), QByteArray("a?b??c"));
    // Another code page: the euro sign lives elsewhere in 1250 too, ą exists there.
    EXPECT_EQ(CodePage::get(1250).encode(QStringLiteral("ą€")), QByteArray("\xB9\x80"));
    EXPECT_THROW(CodePage::get(99999), EConvertError);
}

// A table of 256 characters holds only a code page whose every character is one byte; the
// letters 1255 and 1258 hold back for a combining mark are their own characters too.
TEST(CodePage, OnlySingleBytePagesGetATable) {
    for (int multiByte : {932, 936, 949, 950, 1361, 930}) {
        SCOPED_TRACE(multiByte);
        try {
            CodePage::get(multiByte);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Code page %1 is not a single-byte code page").arg(multiByte));
        }
    }
    const struct { int page; QByteArray bytes; QString text; } cases[] = {
        {1255, "\xE0\xF9\xEC\xE5\xED", QStringLiteral("\u05D0\u05E9\u05DC\u05D5\u05DD")},
        {1258, "Vi\xCAt Nam \xC3", QStringLiteral("Vi\u00CAt Nam \u0102")},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442")},
        {874, "\xA1\xD2\xC3", QStringLiteral("\u0E01\u0E32\u0E23")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(CodePage::get(c.page).decode(c.bytes), c.text);
        EXPECT_EQ(CodePage::get(c.page).encode(c.text), c.bytes);
    }
}

// UTF-8 lacks no character: nothing becomes "?" but half a surrogate pair, which is none.
TEST(CodePage, Utf8WritesEveryCharacterWithoutAMark) {
    const CodePage& utf8 = CodePage::get(65001);
    EXPECT_TRUE(utf8.isUtf8());
    const QString text = QStringLiteral("CESANTÍAS Ó € \u4E2D ") + QString::fromUcs4(U"\U0001F600");
    // Starts with a byte already in it to show that encodeAppend adds after the content and does
    // not replace it; the 0 it returns is the count of characters turned into "?".
    QByteArray bytes("x");
    EXPECT_EQ(utf8.encodeAppend(text, bytes), 0);
    EXPECT_EQ(bytes, "x" + text.toUtf8());
    EXPECT_EQ(utf8.decode(bytes.mid(1)), text);
    EXPECT_EQ(decodeText(text.toUtf8(), 65001), text);

    QByteArray halves;
    EXPECT_EQ(utf8.encodeAppend(QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00), halves), 2);
    EXPECT_EQ(halves, QByteArray("a?b?"));
}

TEST(CodePage, ReadingDetectsTheByteOrderMark) {
    QTemporaryDir dir;
    const QString text = QStringLiteral("Año ñ €");
    struct Case { const char* name; QByteArray bytes; };
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    // Each QChar goes out as two bytes, so the euro sign U+20AC becomes AC 20 in the first array
    // and 20 AC in the second.
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // The last case carries no mark and must still read back, as 1252.
    const Case cases[] = {
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf16le", le},
        {"utf16be", be},
        {"cp1252", CodePage::get(1252).encode(text)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.name);
        qvtest::writeFile(path, c.bytes);
        EXPECT_EQ(readTextFile(path), text);
    }
    EXPECT_THROW(readTextFile(dir.path() + QStringLiteral("/missing")), EInOutError);
}

TEST(CodePage, LinesSplitAtCrLfOrCrLf) {
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    // The empty line in the middle is kept, but the break that ends the text opens no further
    // line.
    EXPECT_EQ(splitLines(QStringLiteral("a\r\n\r\nb\r\n")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(splitLines(QString()), QStringList());
}
