#pragma once

#include "CodePage.h"

#include <QByteArray>
#include <QString>

namespace rt {

/// An output file written under a temporary name in the destination folder and renamed
/// over the final name only by commit(): a failed or abandoned write leaves any earlier
/// file untouched and no partial file behind (the destructor removes the temporary).
/// Every failure (create, write, flush, fsync, close, rename) raises EInOutError with the
/// OS reason, naming the final file.
class AtomicFile {
public:
    explicit AtomicFile(const QString& finalPath, int bufferSize = 1 << 16);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const char* data, size_t size);
    void write(const QByteArray& bytes) { write(bytes.constData(), static_cast<size_t>(bytes.size())); }
    /// The text in the given code page followed by CR LF. Returns how many characters the
    /// code page lacks (written as "?").
    qsizetype writeLine(const QString& text, const CodePage& cp);
    /// The text in the given code page, no line ending; returns as writeLine.
    qsizetype writeText(const QString& text, const CodePage& cp);

    /// Flush, fsync, close, rename over the final name, fsync the folder.
    void commit();
    bool committed() const { return mCommitted; }
    const QString& finalPath() const { return mFinalPath; }
    const QString& tempPath() const { return mTempPath; }

private:
    void flushBuffer();
    [[noreturn]] void fail(const char* what, int err);

    QString mFinalPath;
    QString mTempPath;
    int mFd = -1;
    QByteArray mBuffer;
    size_t mBufferSize;
    bool mCommitted = false;
};

} // namespace rt
