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
constexpr uint32_t kWideFlag = 0x80000000u;   // text slot: UTF-16 data (else Latin-1)

inline void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool isVar(Storage k) { return k == Storage::Text || k == Storage::Bytes; }


bool fitsLatin1(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

} // namespace

RowStore::RowStore(std::vector<Storage> kinds) : mKinds(std::move(kinds)) { layout(); }
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;
RowStore::~RowStore() = default;

void RowStore::layout() {
    mOffset.resize(mKinds.size());
    // Eight-byte slots first, then the one-byte ones, the bitmap, and the offset/length
    // slots: numbers, booleans and nulls sit at the same place in rows of either width.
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
    mHead = mVarSlots + 4 * mVarCount;
    mBlank.assign(mHead, 0);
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
        const uint32_t v = get32(r + mVarSlots + 4 * k);
        return {r + (v & 0xFFFF), (v >> 16) & kNarrowLength, (v & 0x80000000u) != 0};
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

RowStore::Builder::Builder(const RowStore& store) : mStore(store) {
    mCap = std::max<size_t>(store.mHead + 256, 512);
    mBuf.reset(new uint8_t[mCap]);
    reset();
}

void RowStore::Builder::reset() {
    if (mStore.mHead) std::memcpy(mBuf.get(), mStore.mBlank.data(), mStore.mHead);
    mSize = mStore.mHead;
    mWide = false;
}

void RowStore::Builder::setNull(int col) {
    mBuf[mStore.mFixed + size_t(col >> 3)] |= uint8_t(1u << (col & 7));
    const Storage k = mStore.kind(col);
    if (isVar(k)) setVar(col, 0, 0, false);
    else std::memset(slot(col), 0, k == Storage::Bool ? 1 : 8);
}

void RowStore::Builder::setWideVar(int col, uint32_t off, uint32_t len, bool utf16) {
    if (!mWide) {
        widen();
        off += uint32_t(4 * mStore.mVarCount);   // the cell's data moved with the rest
    }
    uint8_t* s = mBuf.get() + mStore.mVarSlots + 8 * size_t(mStore.mOffset[size_t(col)]);
    put32(s, off);
    put32(s + 4, len | (utf16 ? kWideFlag : 0u));
}

void RowStore::Builder::widen() {
    // The data moves up by the room the wider slots take, and each slot is rewritten from
    // the last down (a wide slot never covers a narrow one not yet read).
    const size_t delta = 4 * mStore.mVarCount;
    const size_t from = mStore.mHead;
    if (mSize + delta > mCap) grow(mSize + delta);
    uint8_t* buf = mBuf.get();
    std::memmove(buf + from + delta, buf + from, mSize - from);
    for (size_t k = mStore.mVarCount; k-- > 0;) {
        const uint32_t v = get32(buf + mStore.mVarSlots + 4 * k);
        const uint32_t off = v & 0xFFFF, len = v >> 16;
        uint8_t* w = buf + mStore.mVarSlots + 8 * k;
        put32(w, off ? uint32_t(off) + uint32_t(delta) : 0u);
        put32(w + 4, (len & kNarrowLength) | ((len & 0x8000) ? kWideFlag : 0u));
    }
    mSize += delta;
    mWide = true;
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
    std::unique_ptr<uint8_t[]> grown(new uint8_t[cap]);
    std::memcpy(grown.get(), mBuf.get(), mSize);
    mBuf = std::move(grown);
    mCap = cap;
}

void RowStore::Builder::setText(int col, QStringView s) {
    const size_t n = size_t(s.size());
    if (n > kNarrowLength && !mWide) widen();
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
    if (n > kNarrowLength && !mWide) widen();
    const uint32_t off = reserveVar(n, false);
    if (n) std::memcpy(mBuf.get() + off, s, n);
    setVar(col, off, uint32_t(n), false);
    markSet(col);
}

void RowStore::Builder::setCell(int col, const Cell& c) {
    if (cellIsNull(c)) { setNull(col); return; }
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
    uint8_t* p = allocate(b.mSize);
    std::memcpy(p, b.mBuf.get(), b.mSize);
    return b.mWide ? reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) | 1) : p;
}

void RowStore::append(const Builder& b) { mRows.push_back(place(b)); }

void RowStore::insert(qsizetype pos, const Builder& b) {
    uint8_t* p = place(b);
    mRows.insert(mRows.begin() + pos, p);
}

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
    size_t end;
    if (!wide(tagged)) {
        end = mHead;
        for (size_t k = 0; k < mVarCount; ++k) {
            const uint32_t v = get32(r + mVarSlots + 4 * k);
            const size_t off = v & 0xFFFF, len = v >> 16;
            if (off) end = std::max(end, off + (len & kNarrowLength) * ((len & 0x8000) ? 2 : 1));
        }
    } else {
        end = mHead + 4 * mVarCount;
        for (size_t k = 0; k < mVarCount; ++k) {
            const uint8_t* slot = r + mVarSlots + 8 * k;
            const size_t off = get32(slot), len = get32(slot + 4);
            if (off) end = std::max(end, off + (len & ~size_t(kWideFlag)) * ((len & kWideFlag) ? 2 : 1));
        }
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

size_t RowStore::memoryUsed() const { return mArenaBytes + mRows.capacity() * sizeof(uint8_t*); }

} // namespace data
