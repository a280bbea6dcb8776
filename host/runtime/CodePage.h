#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace rt {

/// A single-byte Windows code page (1252 by default), or UTF-8 (65001, for firms whose
/// tools read UTF-8). Characters the code page lacks are written as "?"; UTF-8 lacks none,
/// only an unpaired surrogate, which holds no character. Tables are built once per code
/// page (through iconv) and shared.
///
/// Threads: get() may be called from any thread (the table of pages is locked); a page is
/// never changed once built, so its encode and decode calls are safe from many threads at
/// once. current() reads the regional settings, which only the user-interface thread sets.
class CodePage {
public:
    /// Raises EConvertError "Code page <n> is not available" when the system lacks it, and
    /// "Code page <n> is not a single-byte code page" for one whose characters may take more
    /// than one byte or that shifts between character sets (932, 936, 949, 950, ...), which
    /// a table of 256 characters cannot write.
    static const CodePage& get(int codePage);
    /// The regional code page (settings), 1252 unless configured.
    static const CodePage& current();

    static constexpr int kUtf8 = 65001;

    int number() const { return mNumber; }
    /// UTF-8: a character may take several bytes, so text is decoded by sequences, not
    /// byte by byte (toUnicode then gives ASCII bytes as they are and any other byte as
    /// itself, which keeps the structure of a JSON document readable).
    bool isUtf8() const { return mNumber == kUtf8; }
    QByteArray encode(const QString& text) const;
    /// Appends the text's bytes; returns how many characters were written as "?" because
    /// the code page lacks them.
    qsizetype encodeAppend(const QString& text, QByteArray& out) const;
    /// The text of the bytes; in UTF-8 an invalid sequence reads as U+FFFD.
    QString decode(const QByteArray& bytes) const;
    /// The character of one byte.
    char16_t toUnicode(unsigned char byte) const { return mToUnicode[byte]; }

    explicit CodePage(int number);   // use get()

private:
    int mNumber;
    char16_t mToUnicode[256];
    bool mAsciiSame = false;  // bytes 0..127 are ASCII itself (every Windows code page)
    std::vector<std::pair<char16_t, unsigned char>> mFromUnicode; // sorted, for chars >= 0x80
};

/// Reads a whole text file: a UTF-8 or UTF-16 (LE/BE) byte-order mark selects that
/// encoding, else the single-byte code page `codePage` (0: the regional one). Raises
/// EInOutError with the OS reason when the file cannot be read.
QString readTextFile(const QString& path, int codePage = 0);
/// As readTextFile, split into lines at CR, LF or CRLF (a final line ending adds no line).
QStringList readTextLines(const QString& path, int codePage = 0);
/// Decodes bytes as readTextFile does.
QString decodeText(const QByteArray& bytes, int codePage = 0);
/// Splits text into lines at CR, LF or CRLF.
QStringList splitLines(const QString& text);

} // namespace rt
