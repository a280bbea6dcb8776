#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace rt {

/// Size, line count and SHA-256 of a file.
struct FileFacts {
    int64_t bytes = 0;
    int64_t lines = 0;   ///< line feeds in the file
    QString sha256;      ///< 64 lower-case hexadecimal digits
};

/// Takes the facts of bytes as they pass (a file being written, or read back), so a file
/// is never read a second time to describe it. SHA-256 comes from OpenSSL, which uses the
/// processor's SHA instructions where it has them.
///
/// Threads: no locking; one thread at a time, and the hand-over between threads (an
/// output's writer thread adds, the caller finishes once the writer is done) must be
/// ordered by the caller, as rt::OrderedWorker's wait() does.
class FileDigest {
public:
    FileDigest();
    ~FileDigest();
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;

    void add(const char* data, size_t size);
    void add(const QByteArray& bytes) { add(bytes.constData(), size_t(bytes.size())); }
    /// The facts of everything added; the digest takes nothing more afterwards.
    FileFacts finish();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    int64_t mBytes = 0, mLines = 0;
};

/// Reads a file through and gives its facts. Raises EInOutError with the OS reason when it
/// cannot be opened or read ("Cannot open file \"...\". No such file or directory").
FileFacts digestFile(const QString& path);

/// Reads an open file from where it stands to its end and gives its facts; `path` names it
/// in the error ("Cannot read file ..."). The descriptor stays open.
FileFacts digestFile(int fd, const QString& path);

/// SHA-256 of bytes, as 64 lower-case hexadecimal digits.
QByteArray sha256Hex(const QByteArray& bytes);

/// The bytes of an open file or stream, read to its end but never beyond `limit`:
/// `tooBig` when more were there (at most limit + 1 bytes are read), `error` the errno of a
/// read that failed (0: none). `sizeHint` is where the buffer starts (the size the file says,
/// which a growing file or a pipe may not keep to).
struct BoundedBytes {
    QByteArray bytes;
    bool tooBig = false;
    int error = 0;
};
BoundedBytes readBounded(int fd, qsizetype sizeHint, qsizetype limit);

} // namespace rt
