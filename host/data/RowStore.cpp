#include "RowStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace data {

namespace {

// Chunks start small (a lookup of one row must not pay for a large block) and double up
// to the largest size.
constexpr size_t kFirstChunk = 1024;
constexpr size_t kChunk = 256 * 1024;
// A large result (past kLargeStore) takes 2 MB chunks. They are not advised onto
// transparent huge pages: the kernel clears a huge page whole when it is first touched, and
// on a virtual machine whose free memory goes back to the host that costs about four times
// the small pages the rows fill (a million movements: over a second more to load).
constexpr size_t kLargeChunk = 2 * 1024 * 1024;
constexpr size_t kLargeStore = 8 * 1024 * 1024;
// The flag takes the top bit of the length word, leaving 31 bits for the length itself. The length
// counts UTF-16 units when the flag is set, not bytes.
constexpr uint32_t kWideFlag = 0x80000000u;   // text slot: UTF-16 data (else Latin-1)

inline void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool isVar(Storage k) { return k == Storage::Text || k == Storage::Bytes; }

inline uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}


// Surrogates lie above 0xFF, so a character outside the basic plane makes the whole text wide. An
// empty text passes.
bool fitsLatin1(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

} // namespace

RowStore::RowStore(std::vector<Storage> kinds) : mKinds(std::move(kinds)) { layout(); }
// The chunks change owner but stay where they are in memory, so the row pointers moved along with
// them remain valid.
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;
RowStore::~RowStore() = default;

void RowStore::layout() {
    mOffset.resize(mKinds.size());
    // Eight-byte slots first, then the one-byte ones, the bitmap, and the ends of the text
    // and bytes cells: numbers, booleans and nulls sit at the same place in rows of either
    // width.
    size_t off = 0;
    for (size_t i = 0; i < mKinds.size(); ++i)
        if (!isVar(mKinds[i]) && mKinds[i] != Storage::Bool) { mOffset[i] = uint32_t(off); off += 8; }
    for (size_t i = 0; i < mKinds.size(); ++i)
        if (mKinds[i] == Storage::Bool) { mOffset[i] = uint32_t(off); off += 1; }
    mFixed = off;
    mVarSlots = mFixed + (mKinds.size() + 7) / 8;
    mVarSlots += mVarSlots & 1;
    mVarCount = 0;
    for (size_t i = 0; i < mKinds.size(); ++i)
        if (isVar(mKinds[i])) mOffset[i] = uint32_t(mVarCount++);
    mHead = mVarSlots + 2 * mVarCount;
    mBlank.assign(mVarSlots, 0);
    for (size_t i = 0; i < mKinds.size(); ++i) mBlank[mFixed + i / 8] |= uint8_t(1u << (i % 8));
}

int64_t RowStore::intAt(qsizetype row, int col) const {
    int64_t v;
    std::memcpy(&v, base(mRows[size_t(row)]) + mOffset[size_t(col)], 8);
    return v;
}

double RowStore::floatAt(qsizetype row, int col) const {
    double v;
    std::memcpy(&v, base(mRows[size_t(row)]) + mOffset[size_t(col)], 8);
    return v;
}

bool RowStore::boolAt(qsizetype row, int col) const { return base(mRows[size_t(row)])[mOffset[size_t(col)]] != 0; }

RowStore::Span RowStore::span(qsizetype row, int col) const {
    const uint8_t* tagged = mRows[size_t(row)];
    const uint8_t* r = base(tagged);
    const size_t k = mOffset[size_t(col)];
    if (!wide(tagged)) {
        // A cell starts where the one before it ends (UTF-16 data on an even byte).
        const uint8_t* ends = r + mVarSlots;
        const uint16_t e = get16(ends + 2 * k);
        size_t start = k ? (get16(ends + 2 * (k - 1)) & kNarrowLimit) : mHead;
        const bool utf16 = (e & 0x8000) != 0;
        start += utf16 ? (start & 1) : 0;
        const size_t bytes = (e & kNarrowLimit) - start;
        return {r + start, uint32_t(utf16 ? bytes / 2 : bytes), utf16};
    }
    const uint8_t* slot = r + mVarSlots + 8 * k;
    const uint32_t len = get32(slot + 4);
    return {r + get32(slot), len & ~kWideFlag, (len & kWideFlag) != 0};
}

QString RowStore::textAt(qsizetype row, int col) const {
    const Span s = span(row, col);
    if (s.utf16) return QString(reinterpret_cast<const QChar*>(s.data), qsizetype(s.length));
    return QString::fromLatin1(reinterpret_cast<const char*>(s.data), qsizetype(s.length));
}

void RowStore::textInto(qsizetype row, int col, QString& out) const {
    const Span s = span(row, col);
    const qsizetype n = qsizetype(s.length);
    out.resize(n);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    if (s.utf16) {
        if (n) std::memcpy(dst, s.data, size_t(n) * 2);
        return;
    }
    for (qsizetype i = 0; i < n; ++i) dst[i] = char16_t(s.data[i]);
}

qsizetype RowStore::textLength(qsizetype row, int col) const { return qsizetype(span(row, col).length); }

int RowStore::compareText(qsizetype row, int col, QStringView s, Qt::CaseSensitivity cs) const {
    const Span t = span(row, col);
    if (t.utf16) return QStringView(reinterpret_cast<const QChar*>(t.data), qsizetype(t.length)).compare(s, cs);
    return QLatin1StringView(reinterpret_cast<const char*>(t.data), qsizetype(t.length)).compare(s, cs);
}

QByteArray RowStore::bytesAt(qsizetype row, int col) const {
    const Span s = span(row, col);
    return QByteArray(reinterpret_cast<const char*>(s.data), qsizetype(s.length));
}

Cell RowStore::cellAt(qsizetype row, int col) const {
    if (isNull(row, col)) return {};
    switch (kind(col)) {
    case Storage::Int: return intAt(row, col);
    case Storage::Float: case Storage::DateTime: return floatAt(row, col);
    case Storage::Bool: return boolAt(row, col);
    case Storage::Text: return textAt(row, col);
    case Storage::Bytes: return bytesAt(row, col);
    }
    return {};
}

// ---- Builder ----

RowStore::Builder::Builder(const RowStore& store) : mStore(store), mVar(store.mVarCount) {
    mCap = std::max<size_t>(store.mHead + 256, 512);
    mBuf.reset(new uint8_t[mCap]);
    reset();
}

void RowStore::Builder::reset() {
    if (mStore.mVarSlots) std::memcpy(mBuf.get(), mStore.mBlank.data(), mStore.mVarSlots);
    mSize = mStore.mVarSlots;
}

void RowStore::Builder::setNull(int col) {
    mBuf[mStore.mFixed + size_t(col >> 3)] |= uint8_t(1u << (col & 7));
    const Storage k = mStore.kind(col);
    if (!isVar(k)) std::memset(slot(col), 0, k == Storage::Bool ? 1 : 8);
}

void RowStore::Builder::setInt(int col, int64_t v) {
    std::memcpy(slot(col), &v, 8);
    markSet(col);
}

void RowStore::Builder::setFloat(int col, double v) {
    std::memcpy(slot(col), &v, 8);
    markSet(col);
}

void RowStore::Builder::setBool(int col, bool v) {
    *slot(col) = v ? 1 : 0;
    markSet(col);
}

void RowStore::Builder::grow(size_t need) {
    size_t cap = mCap * 2;
    while (cap < need) cap *= 2;
    // Only the mSize bytes in use are copied; reserveVar raises mSize afterwards. Pointers into
    // the old buffer die here, so the setters take theirs after reserving.
    std::unique_ptr<uint8_t[]> grown(new uint8_t[cap]);
    std::memcpy(grown.get(), mBuf.get(), mSize);
    mBuf = std::move(grown);
    mCap = cap;
}

void RowStore::Builder::setText(int col, QStringView s) {
    const size_t n = size_t(s.size());
    if (fitsLatin1(s)) {
        const uint32_t off = reserveVar(n, false);
        uint8_t* out = mBuf.get() + off;
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(s[qsizetype(i)].unicode());
        setVar(col, off, uint32_t(n), false);
    } else {
        const uint32_t off = reserveVar(n * 2, true);
        std::memcpy(mBuf.get() + off, s.data(), n * 2);
        setVar(col, off, uint32_t(n), true);
    }
    markSet(col);
}

namespace {

// The length of the UTF-8 sequence at p (at most n bytes), 0 when it is none: no overlong
// form, no surrogate, nothing past U+10FFFF.
size_t utf8Sequence(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else return 0;
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return len;
}

bool validUtf8(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n;) {
        const size_t len = utf8Sequence(p + i, n - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

} // namespace

QString escapeInvalidUtf8(const char* s, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    QByteArray good;
    QString out;
    for (size_t i = 0; i < n;) {
        const size_t len = utf8Sequence(p + i, n - i);
        if (len > 0) {
            good.append(s + i, qsizetype(len));
            i += len;
            continue;
        }
        out += QString::fromUtf8(good);
        good.clear();
        out += QStringLiteral("\\x") + QString::number(uint(p[i]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++i;
    }
    return out + QString::fromUtf8(good);
}

bool RowStore::Builder::setTextUtf8(int col, const char* s, size_t n) {
    // UTF-8 whose characters all fit Latin-1 (ASCII, Spanish accents) is decoded straight
    // into the row; anything else goes through QString. Room for eight bytes more lets the
    // ASCII run be copied a word at a time, the last word overlapping the one before.
    const uint32_t off = reserveVar(n + 8, false);
    uint8_t* out = mBuf.get() + off;
    const auto* in = reinterpret_cast<const unsigned char*>(s);
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    size_t i = 0;
    uint64_t w;
    while (i + 8 <= n) {
        std::memcpy(&w, in + i, 8);
        if (w & kHigh) break;
        std::memcpy(out + i, &w, 8);
        i += 8;
    }
    if (i + 8 > n && n >= 8) {
        // The last, partial word: read again from n - 8, which is ASCII up to i already.
        std::memcpy(&w, in + n - 8, 8);
        if (!(w & kHigh)) {
            std::memcpy(out + n - 8, &w, 8);
            i = n;
        }
    }
    while (i < n && in[i] < 0x80) {
        out[i] = in[i];
        ++i;
    }
    size_t k = i;
    for (; i < n; ++i) {
        const unsigned char c = in[i];
        if (c < 0x80) {
            out[k++] = c;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
            out[k++] = uint8_t(((c & 0x03) << 6) | (in[i + 1] & 0x3F));
            ++i;
        } else {
            mSize = off;
            setText(col, QString::fromUtf8(s, qsizetype(n)));
            return validUtf8(in + i, n - i);
        }
    }
    mSize = off + k;
    setVar(col, off, uint32_t(k), false);
    markSet(col);
    return true;
}

void RowStore::Builder::setBytes(int col, const char* s, size_t n) {
    const uint32_t off = reserveVar(n, false);
    if (n) std::memcpy(mBuf.get() + off, s, n);
    setVar(col, off, uint32_t(n), false);
    markSet(col);
}

void RowStore::Builder::setCell(int col, const Cell& c) {
    if (cellIsNull(c)) { setNull(col); return; }
    // Nothing is converted: a cell of another kind is stored as null, even an int64_t meant for a
    // Float column.
    switch (mStore.kind(col)) {
    case Storage::Int:
        if (auto p = std::get_if<int64_t>(&c)) setInt(col, *p);
        else setNull(col);
        break;
    case Storage::Float: case Storage::DateTime:
        if (auto p = std::get_if<double>(&c)) setFloat(col, *p);
        else setNull(col);
        break;
    case Storage::Bool:
        if (auto p = std::get_if<bool>(&c)) setBool(col, *p);
        else setNull(col);
        break;
    case Storage::Text:
        if (auto p = std::get_if<QString>(&c)) setText(col, *p);
        else setNull(col);
        break;
    case Storage::Bytes:
        if (auto p = std::get_if<QByteArray>(&c)) setBytes(col, p->constData(), size_t(p->size()));
        else setNull(col);
        break;
    }
}

// ---- rows ----

void RowStore::FreeChunk::operator()(uint8_t* p) const noexcept { std::free(p); }

uint8_t* RowStore::allocate(size_t n) {
    // Rows start on even addresses: the lowest bit of their pointer is free for the tag.
    n = (n + 1) & ~size_t(1);
    // A kept chunk too small for the row is passed over.
    while (!mChunks.empty() && mChunkUsed + n > mChunks[mCurrent].size && mCurrent + 1 < mChunks.size()) {
        ++mCurrent;
        mChunkUsed = 0;
    }
    if (mChunks.empty() || mChunkUsed + n > mChunks[mCurrent].size) {
        const size_t next = mArenaBytes >= kLargeStore ? kLargeChunk
                            : mChunks.empty()          ? kFirstChunk
                                                       : std::min(kChunk, mChunks.back().size * 2);
        const size_t size = std::max(next, n);
        void* block = std::malloc(size);   // no zero fill
        if (!block) throw std::bad_alloc();
        mChunks.push_back(Chunk{std::unique_ptr<uint8_t[], FreeChunk>(static_cast<uint8_t*>(block)), size});
        mCurrent = mChunks.size() - 1;
        mChunkUsed = 0;
        mArenaBytes += size;
    }
    uint8_t* p = mChunks[mCurrent].data.get() + mChunkUsed;
    mChunkUsed += n;
    return p;
}

uint8_t* RowStore::place(const Builder& b) {
    // The data in column order, where each cell starts: as the builder holds it when the
    // cells were set in column order, each once (what the drivers do); else laid anew.
    const uint8_t* buf = b.mBuf.get();
    const uint8_t* bitmap = buf + mFixed;
    const size_t dataFrom = mVarSlots;
    bool inOrder = true;
    size_t pos = dataFrom;   // in the builder's buffer
    size_t k = 0;
    for (size_t c = 0; c < mKinds.size(); ++c) {
        if (!isVar(mKinds[c])) continue;
        const Builder::VarCell& v = b.mVar[k++];
        if ((bitmap[c >> 3] >> (c & 7)) & 1) continue;
        const size_t at = pos + (v.utf16 ? (pos & 1) : 0);
        if (v.off != at) { inOrder = false; break; }
        pos = at + size_t(v.len) * (v.utf16 ? 2 : 1);
    }
    inOrder = inOrder && pos == b.mSize;
    // Laid in column order in a narrow row: its size (the head and the data with the pads
    // before UTF-16 cells).
    size_t narrowSize = mHead;
    k = 0;
    for (size_t c = 0; c < mKinds.size(); ++c) {
        if (!isVar(mKinds[c])) continue;
        const Builder::VarCell& v = b.mVar[k++];
        if ((bitmap[c >> 3] >> (c & 7)) & 1) continue;
        narrowSize += v.utf16 ? (narrowSize & 1) : 0;
        narrowSize += size_t(v.len) * (v.utf16 ? 2 : 1);
    }
    if (narrowSize <= kNarrowLimit) {
        uint8_t* p = allocate(narrowSize);
        std::memcpy(p, buf, mVarSlots);
        uint8_t* ends = p + mVarSlots;
        size_t at = mHead;
        k = 0;
        for (size_t c = 0; c < mKinds.size(); ++c) {
            if (!isVar(mKinds[c])) continue;
            const Builder::VarCell& v = b.mVar[k];
            uint16_t end;
            if ((bitmap[c >> 3] >> (c & 7)) & 1) {
                end = uint16_t(at);
            } else {
                at += v.utf16 ? (at & 1) : 0;
                const size_t bytes = size_t(v.len) * (v.utf16 ? 2 : 1);
                if (!inOrder && bytes) std::memcpy(p + at, buf + v.off, bytes);
                at += bytes;
                end = uint16_t(at | (v.utf16 ? 0x8000u : 0u));
            }
            std::memcpy(ends + 2 * k, &end, 2);
            ++k;
        }
        // In column order already: the data as it is (it moves by an even count of bytes,
        // so UTF-16 cells stay on even bytes).
        if (inOrder && b.mSize > dataFrom) std::memcpy(p + mHead, buf + dataFrom, b.mSize - dataFrom);
        return p;
    }
    // A large row: an offset and a length per cell, the data as the builder holds it.
    const size_t shift = 8 * mVarCount;
    uint8_t* p = allocate(b.mSize + shift);
    std::memcpy(p, buf, mVarSlots);
    k = 0;
    for (size_t c = 0; c < mKinds.size(); ++c) {
        if (!isVar(mKinds[c])) continue;
        const Builder::VarCell& v = b.mVar[k];
        uint8_t* slot = p + mVarSlots + 8 * k;
        ++k;
        if ((bitmap[c >> 3] >> (c & 7)) & 1) {
            put32(slot, 0);
            put32(slot + 4, 0);
            continue;
        }
        put32(slot, uint32_t(v.off + shift));
        put32(slot + 4, v.len | (v.utf16 ? kWideFlag : 0u));
    }
    if (b.mSize > dataFrom) std::memcpy(p + mVarSlots + shift, buf + dataFrom, b.mSize - dataFrom);
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) | 1);
}

void RowStore::append(const Builder& b) { mRows.push_back(place(b)); }

void RowStore::insert(qsizetype pos, const Builder& b) {
    // Placed first, so a failed allocation leaves the row index untouched. `pos` may equal
    // rowCount(), which appends.
    uint8_t* p = place(b);
    mRows.insert(mRows.begin() + pos, p);
}

// The old block stays in the arena, as it does after remove(), so repeated edits grow the memory
// until clear(). A clone() carries over only the live rows.
void RowStore::replace(qsizetype pos, const Builder& b) { mRows[size_t(pos)] = place(b); }

void RowStore::remove(qsizetype pos) { mRows.erase(mRows.begin() + pos); }

void RowStore::clear() {
    mRows.clear();
    mRows.shrink_to_fit();
    mChunks.clear();
    mCurrent = mChunkUsed = mArenaBytes = 0;
}

void RowStore::recycle() {
    mRows.clear();
    mCurrent = mChunkUsed = 0;
}

// Changing one kind can shift the other columns' slots, so every row is rebuilt in a second store;
// both are in memory until the end. This store changes only at the final move, so an exception
// from `convert` leaves it as it was.
void RowStore::retype(int col, Storage newKind, const std::function<Cell(const Cell&)>& convert) {
    std::vector<Storage> kinds = mKinds;
    kinds[size_t(col)] = newKind;
    RowStore out(kinds);
    out.reserve(rowCount());
    Builder b(out);
    for (qsizetype r = 0; r < rowCount(); ++r) {
        b.reset();
        for (int c = 0; c < columnCount(); ++c) {
            if (isNull(r, c)) continue;
            if (c == col) b.setCell(c, convert(cellAt(r, c)));
            else b.setCell(c, cellAt(r, c));
        }
        out.append(b);
    }
    *this = std::move(out);
}

// Rows are decoded and encoded again one by one, which packs them without the blocks that replaced
// or removed rows left behind.
RowStore RowStore::clone() const {
    RowStore out(mKinds);
    out.reserve(rowCount());
    Builder b(out);
    for (qsizetype r = 0; r < rowCount(); ++r) {
        b.reset();
        for (int c = 0; c < columnCount(); ++c)
            if (!isNull(r, c)) b.setCell(c, cellAt(r, c));
        out.append(b);
    }
    return out;
}

void RowStore::splice(RowStore&& other) {
    if (other.mRows.empty()) return;
    if (mRows.empty() && mChunks.empty()) {
        *this = std::move(other);
        other = RowStore(mKinds);
        return;
    }
    mRows.insert(mRows.end(), other.mRows.begin(), other.mRows.end());
    // Later rows go on in the chunk the other store was filling (what this store's own
    // one had left is not used again).
    const size_t current = mChunks.size() + other.mCurrent;
    for (auto& chunk : other.mChunks) mChunks.push_back(std::move(chunk));
    mCurrent = current;
    mChunkUsed = other.mChunkUsed;
    mArenaBytes += other.mArenaBytes;
    other.mRows.clear();
    other.mChunks.clear();
    other.mCurrent = other.mChunkUsed = other.mArenaBytes = 0;
}

size_t RowStore::rowBytes(const uint8_t* tagged) const {
    const uint8_t* r = base(tagged);
    if (!wide(tagged)) return mVarCount ? (get16(r + mVarSlots + 2 * (mVarCount - 1)) & kNarrowLimit) : mHead;
    size_t end = mVarSlots + 8 * mVarCount;
    for (size_t k = 0; k < mVarCount; ++k) {
        const uint8_t* slot = r + mVarSlots + 8 * k;
        const size_t off = get32(slot), len = get32(slot + 4);
        if (off) end = std::max(end, off + (len & ~size_t(kWideFlag)) * ((len & kWideFlag) ? 2 : 1));
    }
    return end;
}

void RowStore::appendCopy(const RowStore& other) {
    const size_t need = mRows.size() + other.mRows.size();
    if (need > mRows.capacity()) mRows.reserve(std::max(need, 2 * mRows.capacity()));
    for (const uint8_t* tagged : other.mRows) {
        const size_t n = other.rowBytes(tagged);
        uint8_t* p = allocate(n);
        std::memcpy(p, base(tagged), n);
        mRows.push_back(wide(tagged) ? reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) | 1) : p);
    }
}

// Counts whole chunks, with their unfilled tails and abandoned blocks, and the row index by
// capacity rather than by rows.
size_t RowStore::memoryUsed() const { return mArenaBytes + mRows.capacity() * sizeof(uint8_t*); }

} // namespace data
