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
