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
