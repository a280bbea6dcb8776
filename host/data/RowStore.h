#pragma once

#include "FieldTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace data {

/// Bytes meant as UTF-8, as text for a person: each byte of a sequence that is no UTF-8
/// shown as \xHH, the rest decoded.
QString escapeInvalidUtf8(const char* s, size_t n);

/// One value outside the compact store: edit buffers, calculated fields, bound values.
/// monostate is null; Float and DateTime both hold a double.
using Cell = std::variant<std::monostate, int64_t, double, bool, QString, QByteArray>;

inline bool cellIsNull(const Cell& c) { return std::holds_alternative<std::monostate>(c); }

/// Rows of a result or an in-memory table, kept compactly: each row is one block in an
/// arena: 8-byte slots for numbers, 1-byte slots for booleans, a null bitmap, then where
/// each text or bytes column's data ends, then that data in column order (texts that fit
/// Latin-1 take one byte a character). A row of less than 32 KB (nearly all) gives each
/// end in two bytes, a cell starting where the one before ended; a larger row has a 4-byte
/// offset and length per cell (the row's pointer says which). A million movement rows take
/// about 250 MB, in chunks of 2 MB.
///
/// Values are typed by the column's Storage; the caller converts. Row and column indexes
/// are not checked (callers check them). Move-only; clone() copies.
class RowStore {
public:
    explicit RowStore(std::vector<Storage> kinds = {});
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

    int columnCount() const { return int(mKinds.size()); }
    Storage kind(int col) const { return mKinds[size_t(col)]; }
    const std::vector<Storage>& kinds() const { return mKinds; }
    qsizetype rowCount() const { return qsizetype(mRows.size()); }

    bool isNull(qsizetype row, int col) const {
        const uint8_t* r = base(mRows[size_t(row)]);
        return (r[mFixed + size_t(col >> 3)] >> (col & 7)) & 1;
    }
    int64_t intAt(qsizetype row, int col) const;
    double floatAt(qsizetype row, int col) const;   // Float and DateTime columns
    bool boolAt(qsizetype row, int col) const;
    QString textAt(qsizetype row, int col) const;
    /// The text into `out`, in the room it has when it is its own (no allocation then).
    void textInto(qsizetype row, int col, QString& out) const;
    QByteArray bytesAt(qsizetype row, int col) const;
    /// Compares a text column with `s` without building a QString.
    int compareText(qsizetype row, int col, QStringView s, Qt::CaseSensitivity cs) const;
    qsizetype textLength(qsizetype row, int col) const;
    Cell cellAt(qsizetype row, int col) const;

    /// Builds one row; starts all null. Reusable: reset() between rows.
    class Builder {
    public:
        explicit Builder(const RowStore& store);
        void reset();
        void setNull(int col);
        void setInt(int col, int64_t v);
        void setFloat(int col, double v);   // Float and DateTime columns
        void setBool(int col, bool v);
        void setText(int col, QStringView s);
        /// UTF-8 bytes (ASCII is copied as is). False when they are not valid UTF-8: the
        /// cell then holds them with each bad sequence replaced (U+FFFD), and the caller
        /// decides whether that may stand.
        bool setTextUtf8(int col, const char* s, size_t n);
        void setBytes(int col, const char* s, size_t n);
        /// A cell of the column's own storage kind (others are rejected by the caller).
        void setCell(int col, const Cell& c);

    private:
        friend class RowStore;
        void markSet(int col) { mBuf[mStore.mFixed + size_t(col >> 3)] &= uint8_t(~(1u << (col & 7))); }
        uint8_t* slot(int col) { return mBuf.get() + mStore.mOffset[size_t(col)]; }
        /// Room for n bytes of data after the slots; returns its offset in the buffer.
        uint32_t reserveVar(size_t n, bool even) {
            const size_t at = mSize + (even ? (mSize & 1) : 0);
            if (at + n > mCap) grow(at + n);
            mSize = at + n;
            return uint32_t(at);
        }
        /// Where a text or bytes cell's data lies in the buffer: `len` characters of a
        /// text, bytes of a blob.
        void setVar(int col, uint32_t off, uint32_t len, bool utf16) {
            mVar[mStore.mOffset[size_t(col)]] = VarCell{off, len, utf16};
        }
        void grow(size_t need);
        const RowStore& mStore;
        // The row being built: number and boolean slots and the bitmap, then text and
        // byte data in the order the cells were set. Not zero-filled.
        std::unique_ptr<uint8_t[]> mBuf;
        size_t mSize = 0;
        size_t mCap = 0;
        struct VarCell {
            uint32_t off;
            uint32_t len;
            bool utf16;
        };
        std::vector<VarCell> mVar;   // by place among the text and bytes columns
    };

    void append(const Builder& b);
    void insert(qsizetype pos, const Builder& b);
    void replace(qsizetype pos, const Builder& b);
    void remove(qsizetype pos);
    void clear();
    /// Drops every row but keeps the memory for the rows of the next use (a batch of a
    /// read, handed back to its reader).
    void recycle();
    void reserve(qsizetype rows) { mRows.reserve(size_t(rows)); }

    /// Re-encodes one column to another storage kind; `convert` receives each non-null
    /// value and returns it in the new kind (or null). Used when a declared field's type
    /// differs from the column the result delivered.
    void retype(int col, Storage newKind, const std::function<Cell(const Cell&)>& convert);

    RowStore clone() const;
    /// Takes over the rows of `other` (of the same storage kinds) after this store's own,
    /// their memory with them: no row is copied. `other` is left empty.
    void splice(RowStore&& other);
    /// Copies the rows of `other` (of the same storage kinds) after this store's own, as
    /// they are stored. A load that gathers a read's batches this way lets each batch's
    /// memory go back to the reader for the next one: the pages the rows end up in are
    /// first touched here, on the thread that gathers, not on the one that reads.
    void appendCopy(const RowStore& other);
    /// Bytes held by the arena and the row index (for benchmarks).
    size_t memoryUsed() const;

private:
    // A narrow row's ends fit 15 bits; the top bit of an end marks UTF-16 data.
    static constexpr size_t kNarrowLimit = 0x7FFF;
    // A row's pointer with its lowest bit set: the row has 4-byte offsets and lengths.
    static const uint8_t* base(const uint8_t* tagged) {
        return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(tagged) & ~uintptr_t(1));
    }
    static bool wide(const uint8_t* tagged) { return reinterpret_cast<uintptr_t>(tagged) & 1; }
    struct Span {
        const uint8_t* data;
        uint32_t length;   // characters of a text, bytes of a blob
        bool utf16;
    };
    Span span(qsizetype row, int col) const;
    /// Bytes a stored row takes (its slots and its data).
    size_t rowBytes(const uint8_t* tagged) const;

    uint8_t* place(const Builder& b);
    uint8_t* allocate(size_t n);
    void layout();

    std::vector<Storage> mKinds;
    // Number and boolean columns: the slot's offset in the row; text and bytes columns:
    // their place among the offset/length slots.
    std::vector<uint32_t> mOffset;
    std::vector<uint8_t> mBlank;     // number and boolean slots and bitmap of an all-null row
    size_t mFixed = 0;               // bytes of number and boolean slots; the bitmap follows
    size_t mVarSlots = 0;            // where the ends (or offset/length slots) start (even)
    size_t mVarCount = 0;            // text and bytes columns
    size_t mHead = 0;                // the head of a narrow row: slots, bitmap and ends
    std::vector<uint8_t*> mRows;     // tagged (see wide())
    struct FreeChunk {
        void operator()(uint8_t* p) const noexcept;
    };
    struct Chunk {
        std::unique_ptr<uint8_t[], FreeChunk> data;
        size_t size = 0;
    };
    // Filled in order; those after mCurrent are kept from before a recycle(), for reuse.
    std::vector<Chunk> mChunks;
    size_t mCurrent = 0;
    size_t mChunkUsed = 0;
    size_t mArenaBytes = 0;
};

} // namespace data
