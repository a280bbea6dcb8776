#pragma once

#include <QString>
#include <memory>

class QFile;

namespace GnLibre {

/// A text file of the kind the library's callers keep open across calls (the error text
/// file, the flags text file): a name is assigned first, then the file is opened for
/// writing from scratch (Rewrite) or for appending (Append). Text is written in the
/// regional single-byte code page; WriteLn ends the line with carriage return and line
/// feed. Closing flushes; the destructor closes without raising.
///
/// Only a regular file is opened (created when missing): a pipe, device, socket or folder
/// is refused with rt::EInOutError "Cannot open file "X". Not a regular file", at once,
/// never by waiting for a reader.
///
/// Errors: rt::EInOutError naming the file, with the OS reason, when it cannot be opened,
/// written, flushed or closed; writing to a file that is not open raises rt::EInOutError
/// "File not open".
class TTextFile {
public:
    TTextFile();
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    void AssignFile(const QString& fileName);
    const QString& FileName() const { return mFileName; }
    void Rewrite();
    void Append();
    bool IsOpen() const;
    void Write(const QString& text);
    void WriteLn(const QString& line);
    void Flush();
    void CloseFile();

private:
    void open(bool append);
    void check(bool ok, const char* what);

    QString mFileName;
    std::unique_ptr<QFile> mFile;
};

} // namespace GnLibre
