#pragma once

#include "CodePage.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace rt {

/// An output file written under a temporary name in the destination folder and renamed
/// over the final name only by commit(): a failed or abandoned write leaves any earlier
/// file untouched and no partial file behind (the destructor removes the temporary).
/// Every failure raises EInOutError naming the step that failed and the final file, with
/// the reason in the operator's words: "No se puede crear el archivo "F": la carpeta no
/// existe" ("escribir", "terminar de guardar en el disco" for the sync and close, "dar su
/// nombre" for the rename; "permiso denegado", "no queda espacio en el disco", ...).
///
/// - A final name that exists and is neither a regular file nor a symbolic link (a device,
///   a FIFO, a socket) is refused, and left as it is, with refuseSpecial's EInOutError; a
///   symbolic link is replaced by the new file, its target left as it was.
/// - The new file takes the permission bits (0777) of the file it replaces, and its owner
///   and group where the process may set them; a new name gets 0644 less the umask.
/// - The temporary is named ".<name>.tmp-<pid>-XXXXXX" and holds a lock while it lives. A
///   terminating signal the process does not otherwise handle (HUP, INT, QUIT, TERM, ALRM,
///   USR1, USR2, XCPU, XFSZ) removes the temporaries of the process before it dies, also
///   those other threads are creating at that moment (a temporary is created and registered
///   with those signals blocked, and the handler waits for such a step to end); the
///   temporaries of the same final name that a killed process left (its process gone and
///   its lock free) are removed when the next AtomicFile of that name is created.
/// - The mode is set on the open temporary (fchmod); the process umask is read, never
///   changed, so files other threads create meanwhile get their own modes.
///
/// Threads: no locking; one thread at a time. An output may create it on one thread and
/// write it on another (the export's writer thread) when the hand-over is ordered, as
/// rt::OrderedWorker orders it; commit() comes after the last write returned. Any number of
/// AtomicFiles may be written at once on different threads. After a failed write or commit
/// the temporary is gone: further writes and commit() raise EInOutError again, and the
/// final name keeps what it held.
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

    /// Hands what is buffered to the system (no sync): a full disk shows here.
    void flush() {
        if (mFd >= 0) flushBuffer();
    }
    /// Flush, fsync, close, rename over the final name, fsync the folder.
    void commit() {
        prepare();
        publish();
    }
    /// The first half of commit(): flush, fsync, close. The file is then whole on disk
    /// under its temporary name; several files may be prepared at once on different
    /// threads, so their syncs overlap, and published afterwards in the order wanted.
    void prepare();
    /// The second half of commit(), after prepare(): rename over the final name, fsync the
    /// folder.
    void publish();
    bool committed() const { return mCommitted; }
    /// Raises EInOutError "No se puede escribir "PATH": es una FIFO (un dispositivo, un
    /// socket), no un archivo regular; se deja como está" when `path` names such a node.
    static void refuseSpecial(const QString& path);
    const QString& finalPath() const { return mFinalPath; }
    const QString& tempPath() const { return mTempPath; }

private:
    void flushBuffer();
    void writeAll(const char* data, size_t size);
    void removeTemp();
    [[noreturn]] void fail(const char* what, int err);

    QString mFinalPath;
    QString mTempPath;
    int mFd = -1;
    int mSlot = -1;  // place in the list of temporaries removed on a signal
    QByteArray mBuffer;
    size_t mBufferSize;
    // Bytes written to the temporary, and up to where the system was asked to start
    // writing them out (so the sync at commit has little left to wait for).
    uint64_t mWritten = 0, mWriteBehind = 0;
    bool mCommitted = false;
    bool mPrepared = false;  // synced and closed, not yet renamed
};

} // namespace rt
