// The row arena: rows keep their values whole however the chunks that hold them are cut.

#include "data/RowStore.h"

#include <gtest/gtest.h>

using namespace data;

namespace {

QString textOf(qsizetype row) { return QStringLiteral("movement %1 ").arg(row).leftJustified(60, QLatin1Char('.')); }

// A blob larger than any chunk, its bytes telling its row apart.
QByteArray bigBlob(qsizetype row) {
    QByteArray b(3 * 1024 * 1024, char(row & 0x7f));
    b[0] = 'A';
    b[b.size() - 1] = 'Z';
    return b;
}

} // namespace

TEST(RowStore, RowsStayWholeFromSmallChunksToLargeOnesAndRowsLargerThanAChunk) {
    // Past a few megabytes the store changes to large chunks; rows with a blob larger than
    // a chunk fall before and after that change.
    constexpr qsizetype kRows = 150000;
    const auto hasBigBlob = [](qsizetype r) { return r == 3 || r == 4 || r == 90000 || r == kRows - 1; };
    RowStore store({Storage::Int, Storage::Text, Storage::Bytes});
    RowStore::Builder b(store);
    for (qsizetype r = 0; r < kRows; ++r) {
        b.reset();
        b.setInt(0, r * 7);
        const QByteArray text = textOf(r).toUtf8();
        b.setTextUtf8(1, text.constData(), size_t(text.size()));
        if (hasBigBlob(r)) {
            const QByteArray blob = bigBlob(r);
            b.setBytes(2, blob.constData(), size_t(blob.size()));
        } else if (r % 3 == 0) {
            b.setBytes(2, "xy", 2);
        }
        store.append(b);
    }
    ASSERT_EQ(store.rowCount(), kRows);
    EXPECT_GT(store.memoryUsed(), size_t(20) * 1024 * 1024);
    for (qsizetype r = 0; r < kRows; ++r) {
        ASSERT_EQ(store.intAt(r, 0), r * 7) << "row " << r;
        ASSERT_EQ(store.textAt(r, 1), textOf(r)) << "row " << r;
        if (hasBigBlob(r)) ASSERT_EQ(store.bytesAt(r, 2), bigBlob(r)) << "row " << r;
        else if (r % 3 == 0) ASSERT_EQ(store.bytesAt(r, 2), QByteArray("xy")) << "row " << r;
        else ASSERT_TRUE(store.isNull(r, 2)) << "row " << r;
    }
}

// UTF-8 as stored: what is no UTF-8 is told apart, and shown with its bytes.
TEST(RowStore, TextThatIsNoUtf8IsToldApart) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool valid;
        QString shown;  // escapeInvalidUtf8
    };
    const Case cases[] = {
        {"ascii", "Cuenta 510506", true, QStringLiteral("Cuenta 510506")},
        {"latin letters", "Jos\xC3\xA9 Pe\xC3\xB1" "a", true, QStringLiteral("José Peña")},
        {"four bytes", "\xF0\x9F\x98\x80", true, QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"a single-byte code page", "Jos\xE9", false, QStringLiteral("Jos\\xE9")},
        {"an overlong form", "a\xC0\x80", false, QStringLiteral("a\\xC0\\x80")},
        {"a surrogate", "\xED\xA0\x80", false, QStringLiteral("\\xED\\xA0\\x80")},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, QStringLiteral("\\xF4\\x90\\x80\\x80")},
        {"cut short at the end", "1234567\xE2\x82", false, QStringLiteral("1234567\\xE2\\x82")},
    };
    RowStore store({Storage::Text});
    RowStore::Builder b(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.reset();
        EXPECT_EQ(b.setTextUtf8(0, c.bytes.constData(), size_t(c.bytes.size())), c.valid);
        EXPECT_EQ(escapeInvalidUtf8(c.bytes.constData(), size_t(c.bytes.size())), c.shown);
    }
}

// A row holds its offsets in two bytes until its data, or one text, is too long for them;
// the cells set before the change keep their values, and the next row starts narrow again.
TEST(RowStore, RowsThatOutgrowShortOffsetsKeepEveryCell) {
    const QString latin = QStringLiteral("Peña ");
    const QString euro = QStringLiteral("€ ");
    struct Case {
        const char* name;
        QString first;   // column 1, set before column 2
        QString second;  // column 2
        bool utf8;       // set from UTF-8 bytes (else from the text itself)
        qsizetype blob;  // bytes in column 3
    };
    const Case cases[] = {
        {"two texts that together pass 64 KB", latin.repeated(8000), latin.repeated(8000), false, 0},
        {"a text of more than 32767 characters from UTF-8", QStringLiteral("x"), QStringLiteral("a").repeated(40000), true, 0},
        {"a long Latin-1 text, then UTF-16", latin.repeated(14000), euro.repeated(3), true, 0},
        {"a UTF-16 text of more than 32767 characters", QStringLiteral("x"), euro.repeated(17000), false, 0},
        {"a blob of more than 32767 bytes", QStringLiteral("x"), QStringLiteral("y"), false, 40000},
        {"short cells", QStringLiteral("x"), euro, true, 3},
    };
    RowStore store({Storage::Int, Storage::Text, Storage::Text, Storage::Bytes, Storage::Text, Storage::Float});
    RowStore::Builder b(store);
    auto setText = [&](int col, const QString& s, bool utf8) {
        if (!utf8) return b.setText(col, s);
        const QByteArray bytes = s.toUtf8();
        ASSERT_TRUE(b.setTextUtf8(col, bytes.constData(), size_t(bytes.size())));
    };
    for (const Case& c : cases) {
        b.reset();
        b.setInt(0, 7);
        setText(1, c.first, c.utf8);
        setText(2, c.second, c.utf8);
        if (c.blob) b.setBytes(3, QByteArray(c.blob, 'z').constData(), size_t(c.blob));
        b.setFloat(5, 2.5);
        store.append(b);
    }
    for (qsizetype r = 0; r < qsizetype(std::size(cases)); ++r) {
        const Case& c = cases[r];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.intAt(r, 0), 7);
        EXPECT_EQ(store.textAt(r, 1), c.first);
        EXPECT_EQ(store.textAt(r, 2), c.second);
        EXPECT_EQ(store.textLength(r, 2), c.second.size());
        EXPECT_EQ(store.compareText(r, 2, c.second, Qt::CaseSensitive), 0);
        QString into;
        store.textInto(r, 1, into);
        EXPECT_EQ(into, c.first);
        if (c.blob) EXPECT_EQ(store.bytesAt(r, 3), QByteArray(c.blob, 'z'));
        else EXPECT_TRUE(store.isNull(r, 3));
        EXPECT_TRUE(store.isNull(r, 4));
        EXPECT_EQ(store.floatAt(r, 5), 2.5);
    }
    // A copy re-encodes every row the same way.
    const RowStore copy = store.clone();
    for (qsizetype r = 0; r < copy.rowCount(); ++r) EXPECT_EQ(copy.textAt(r, 2), store.textAt(r, 2)) << cases[r].name;
}
