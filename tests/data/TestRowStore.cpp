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

// A row holds where each cell ends in two bytes, its data in column order, until it is too
// large for them; however the cells were set (out of order, twice, set and then null), every
// cell reads back as it was last set.
TEST(RowStore, EveryCellReadsBackHoweverItsRowWasBuilt) {
    const QString latin = QStringLiteral("Peña ");
    const QString euro = QStringLiteral("€ ");
    enum Order { InOrder, Reversed, SetTwice, ThenNull };
    struct Case {
        const char* name;
        QString first;   // column 1
        QString second;  // column 2
        bool utf8;       // set from UTF-8 bytes (else from the text itself)
        qsizetype blob;  // bytes in column 3
        Order order;
    };
    const Case cases[] = {
        {"short cells", QStringLiteral("x"), euro, true, 3, InOrder},
        {"an empty text before UTF-16", QString(), euro.repeated(5), false, 0, InOrder},
        {"two texts that together pass 32 KB", latin.repeated(4000), latin.repeated(4000), false, 0, InOrder},
        {"a text of more than 32767 characters from UTF-8", QStringLiteral("x"), QStringLiteral("a").repeated(40000), true, 0, InOrder},
        {"a UTF-16 text of more than 32767 characters", QStringLiteral("x"), euro.repeated(17000), false, 0, InOrder},
        {"a blob of more than 32 KB", QStringLiteral("x"), QStringLiteral("y"), false, 40000, InOrder},
        {"cells set last column first", QStringLiteral("uno"), euro.repeated(3), true, 5, Reversed},
        {"a large row set last column first", latin.repeated(7000), euro, false, 9, Reversed},
        {"a cell set twice", QStringLiteral("dos"), QStringLiteral("tres"), true, 2, SetTwice},
        {"a cell set, then made null", QStringLiteral("cuatro"), euro, false, 4, ThenNull},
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
        const QByteArray blob(c.blob, 'z');
        auto setBlob = [&] {
            if (c.blob) b.setBytes(3, blob.constData(), size_t(blob.size()));
        };
        if (c.order == Reversed) {
            b.setFloat(5, 2.5);
            setBlob();
            setText(2, c.second, c.utf8);
            setText(1, c.first, c.utf8);
            b.setInt(0, 7);
        } else {
            b.setInt(0, 7);
            if (c.order == SetTwice) setText(1, QStringLiteral("antes"), c.utf8);
            setText(1, c.first, c.utf8);
            if (c.order == ThenNull) setText(4, QStringLiteral("luego nada"), c.utf8);
            setText(2, c.second, c.utf8);
            setBlob();
            if (c.order == ThenNull) b.setNull(4);
            b.setFloat(5, 2.5);
        }
        store.append(b);
    }
    auto check = [&](const RowStore& rows, const char* what) {
        for (qsizetype r = 0; r < qsizetype(std::size(cases)); ++r) {
            const Case& c = cases[r];
            SCOPED_TRACE(std::string(c.name) + what);
            EXPECT_EQ(rows.intAt(r, 0), 7);
            EXPECT_EQ(rows.textAt(r, 1), c.first);
            EXPECT_EQ(rows.textAt(r, 2), c.second);
            EXPECT_EQ(rows.textLength(r, 2), c.second.size());
            EXPECT_EQ(rows.compareText(r, 2, c.second, Qt::CaseSensitive), 0);
            QString into;
            rows.textInto(r, 1, into);
            EXPECT_EQ(into, c.first);
            if (c.blob) EXPECT_EQ(rows.bytesAt(r, 3), QByteArray(c.blob, 'z'));
            else EXPECT_TRUE(rows.isNull(r, 3));
            EXPECT_TRUE(rows.isNull(r, 4));
            EXPECT_EQ(rows.floatAt(r, 5), 2.5);
        }
    };
    check(store, "");
    // Re-encoded cell by cell, and copied as stored.
    check(store.clone(), " (cloned)");
    RowStore copied(store.kinds());
    copied.appendCopy(store);
    check(copied, " (copied)");
}
