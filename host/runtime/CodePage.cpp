/*
 * Converts text between UTF-16 strings and the bytes of a single-byte code page or UTF-8, and
 * reads whole text files into strings or lines. The constructor asks iconv for the character of
 * each byte and derives a sorted reverse table, so later conversions are table lookups without
 * iconv. UTF-8 bypasses these tables in both directions. File reading runs from readTextFile
 * through decodeText, where a byte-order mark outranks the code page asked for, and then, for
 * lines, through splitLines.
 */
#include "CodePage.h"

#include "Exceptions.h"
#include "Regional.h"

#include <QFile>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace rt {

namespace {

// Tries two spellings of the name, for 1252 "CP1252" and then "WINDOWS-1252", and returns
// iconv_t(-1) when iconv knows neither. The caller closes the descriptor.
iconv_t openConverter(int number) {
    const QByteArray names[] = {"CP" + QByteArray::number(number), "WINDOWS-" + QByteArray::number(number)};
    for (const QByteArray& n : names) {
        iconv_t cd = iconv_open("UTF-16LE", n.constData());
        if (cd != iconv_t(-1)) return cd;
    }
    return iconv_t(-1);
}

} // namespace

CodePage::CodePage(int number) : mNumber(number) {
    if (number == kUtf8) {
        // Identity table for toUnicode only; mFromUnicode stays empty, because encoding and
        // decoding branch on isUtf8() first.
        for (int b = 0; b < 256; ++b) mToUnicode[b] = char16_t(b);
        mAsciiSame = true;
        return;
    }
    iconv_t cd = openConverter(number);
    if (cd == iconv_t(-1))
        throw EConvertError(QStringLiteral("Code page %1 is not available").arg(number));
    bool singleByte = true;
    for (int b = 0; b < 256 && singleByte; ++b) {
        char in = char(b);
        char out[8];
        char* ip = &in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        // Returns the converter to its initial state, so that nothing held back from the previous
        // byte leaks into this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Bytes the code page leaves undefined map to the same code point, as Windows does.
        char16_t u = char16_t(b);
        if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1)) {
            // 1255 and 1258 hold a letter back in case a combining mark follows: the flush
            // gives it.
            if (ol == sizeof out) iconv(cd, nullptr, nullptr, &op, &ol);
            // Two bytes are exactly one UTF-16 unit, low byte first: in 1252, byte 0x80 gives AC
            // 20, hence 0x20AC.
            if (sizeof out - ol == 2) u = char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
            // No character even then: a shift byte of a stateful code page.
            else singleByte = false;
        } else if (errno == EINVAL) {
            singleByte = false;  // the lead byte of a multi-byte character
        }
        mToUnicode[b] = u;
    }
    // Closed before the check below, so the throw leaks no descriptor.
    iconv_close(cd);
    // A one-byte table would write such a code page's text wrong without a word.
    if (!singleByte)
        throw EConvertError(QStringLiteral("Code page %1 is not a single-byte code page").arg(number));
    mAsciiSame = true;
    for (int b = 0; b < 0x80; ++b) mAsciiSame = mAsciiSame && mToUnicode[b] == char16_t(b);
    // The reverse table leaves out ASCII bytes that map below 0x80; encodeAppend handles those
    // that stand for themselves without a search.
    for (int b = 0; b < 256; ++b)
        if (mToUnicode[b] >= 0x80 || b >= 0x80) mFromUnicode.emplace_back(mToUnicode[b], uint8_t(b));
    // Pairs sort by character, then byte, so if two bytes share a character the lower byte comes
    // first and is the one written.
    std::sort(mFromUnicode.begin(), mFromUnicode.end());
}

const CodePage& CodePage::get(int number) {
    static std::mutex m;
    static std::map<int, std::unique_ptr<CodePage>> pages;
    // Held while a page is built too, so two threads asking for the same number build it once. A
    // constructor that throws adds no entry, and the next call tries again.
    std::lock_guard<std::mutex> lock(m);
    auto it = pages.find(number);
    if (it == pages.end()) it = pages.emplace(number, std::make_unique<CodePage>(number)).first;
    return *it->second;
}

const CodePage& CodePage::current() { return get(formatSettings().CodePage); }

namespace {

qsizetype appendUtf8(const QString& text, QByteArray& out) {
    const qsizetype base = out.size();
    // Worst case: one UTF-16 unit needs at most three bytes, and a surrogate pair takes four for
    // its two units. The final resize cuts the excess.
    out.resize(base + text.size() * 3);
    char* dst = out.data() + base;
    qsizetype n = 0, replaced = 0;
    const char16_t* src = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len; ++i) {
        const char32_t c = src[i];
        if (c < 0x80) {
            dst[n++] = char(c);
        } else if (c < 0x800) {
            dst[n++] = char(0xC0 | (c >> 6));
            dst[n++] = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c < 0xE000) {
            if (c < 0xDC00 && i + 1 < len && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000) {
                // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
                // The ++i consumes the second half.
                const char32_t u = 0x10000 + ((c - 0xD800) << 10) + (src[++i] - 0xDC00);
                dst[n++] = char(0xF0 | (u >> 18));
                dst[n++] = char(0x80 | ((u >> 12) & 0x3F));
                dst[n++] = char(0x80 | ((u >> 6) & 0x3F));
                dst[n++] = char(0x80 | (u & 0x3F));
            } else {
                dst[n++] = '?';  // half a pair is no character at all
                ++replaced;
            }
        } else {
            dst[n++] = char(0xE0 | (c >> 12));
            dst[n++] = char(0x80 | ((c >> 6) & 0x3F));
            dst[n++] = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(base + n);
    return replaced;
}

} // namespace

qsizetype CodePage::encodeAppend(const QString& text, QByteArray& out) const {
    if (isUtf8()) return appendUtf8(text, out);
    const qsizetype base = out.size();
    qsizetype replaced = 0;
    // No UTF-16 unit yields more than one byte here; a surrogate pair yields one "?" for two
    // units, so the end is trimmed afterwards.
    out.resize(base + text.size());
    char* dst = out.data() + base;
    qsizetype n = 0;
    const char16_t* src = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype len = text.size();
    qsizetype i = 0;
    // The shifts below take the first character from the low 16 bits, which holds only on
    // little-endian machines, and copying bytes unchanged needs an ASCII-identical page.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian && mAsciiSame) {
        // Four ASCII characters at a time: most of a file is plain text.
        while (i + 4 <= len) {
            uint64_t w;
            std::memcpy(&w, src + i, 8);
            // The mask finds any unit of 0x80 or more: "é" is 0x00E9, and 0x00E9 & 0xFF80 is 0x80.
            // The loop below then takes over for the rest of the text.
            if (w & 0xFF80FF80FF80FF80ull) break;
            dst[n] = char(w);
            dst[n + 1] = char(w >> 16);
            dst[n + 2] = char(w >> 32);
            dst[n + 3] = char(w >> 48);
            n += 4;
            i += 4;
        }
    }
    for (; i < len; ++i) {
        const char16_t c = src[i];
        if (c < 0x80 && mToUnicode[c] == c) {
            dst[n++] = char(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < len && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000) {
            ++i;  // one character outside the code page: one "?"
            dst[n++] = '?';
            ++replaced;
            continue;
        }
        // Byte 0 makes the key the smallest possible pair for c, so the search lands on the first
        // entry of that character, if there is one.
        auto it = std::lower_bound(mFromUnicode.begin(), mFromUnicode.end(), std::make_pair(c, uint8_t(0)));
        if (it != mFromUnicode.end() && it->first == c) {
            dst[n++] = char(it->second);
        } else {
            dst[n++] = '?';
            ++replaced;
        }
    }
    out.resize(base + n);
    return replaced;
}

QByteArray CodePage::encode(const QString& text) const {
    QByteArray out;
    encodeAppend(text, out);
    return out;
}

QString CodePage::decode(const QByteArray& bytes) const {
    if (isUtf8()) return QString::fromUtf8(bytes);
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    for (qsizetype i = 0; i < bytes.size(); ++i) dst[i] = mToUnicode[uint8_t(bytes[i])];
    return out;
}

QString decodeText(const QByteArray& bytes, int codePage) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        // An odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2 characters.
        const qsizetype n = (bytes.size() - 2) / 2;
        QString s(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            s[i] = QChar(char16_t(uint8_t(bytes[2 + 2 * i]) | (uint8_t(bytes[3 + 2 * i]) << 8)));
        return s;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        const qsizetype n = (bytes.size() - 2) / 2;
        QString s(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            s[i] = QChar(char16_t((uint8_t(bytes[2 + 2 * i]) << 8) | uint8_t(bytes[3 + 2 * i])));
        return s;
    }
    return (codePage > 0 ? CodePage::get(codePage) : CodePage::current()).decode(bytes);
}

QString readTextFile(const QString& path, int codePage) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll returns what it got even when reading fails midway, so the error state is what tells
    // a truncated read from a complete one.
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    return decodeText(bytes, codePage);
}

// Empty lines inside the text are kept: "a\r\n\r\nb" gives "a", "" and "b". Empty text gives an
// empty list.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            // Skips the LF of a CRLF pair, which would otherwise count as a second, empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            start = i + 1;
        }
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

QStringList readTextLines(const QString& path, int codePage) { return splitLines(readTextFile(path, codePage)); }

} // namespace rt
