#include "AtomicFile.h"

#include "Exceptions.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

AtomicFile::AtomicFile(const QString& finalPath, int bufferSize)
    : mFinalPath(finalPath), mBufferSize(size_t(bufferSize > 0 ? bufferSize : 1 << 16)) {
    const QFileInfo fi(finalPath);
    if (fi.isDir())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(finalPath, reason(EISDIR)), EISDIR);
    // The temporary lives beside the final file so the rename never crosses file systems.
    QByteArray tmpl = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".tmp-XXXXXX"));
    mFd = ::mkstemp(tmpl.data());
    if (mFd < 0) {
        const int err = errno;
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(finalPath, reason(err)), err);
    }
    ::fchmod(mFd, 0644 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    mTempPath = QFile::decodeName(tmpl);
    mBuffer.reserve(qsizetype(mBufferSize));
}

AtomicFile::~AtomicFile() {
    if (mFd >= 0) ::close(mFd);
    if (!mCommitted && !mTempPath.isEmpty()) ::unlink(QFile::encodeName(mTempPath).constData());
}

void AtomicFile::fail(const char* what, int err) {
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    ::unlink(QFile::encodeName(mTempPath).constData());
    mTempPath.clear();
    throw EInOutError(QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(what), mFinalPath, reason(err)), err);
}

void AtomicFile::flushBuffer() {
    const char* p = mBuffer.constData();
    size_t left = size_t(mBuffer.size());
    while (left > 0) {
        const ssize_t n = ::write(mFd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write", errno);
        }
        p += n;
        left -= size_t(n);
    }
    mBuffer.resize(0);   // keeps its room: clear() would give it back and every flush grow it again
}

void AtomicFile::write(const char* data, size_t size) {
    if (mFd < 0) throw EInOutError(QStringLiteral("File \"%1\" is not open for writing").arg(mFinalPath));
    mBuffer.append(data, qsizetype(size));
    if (size_t(mBuffer.size()) >= mBufferSize) flushBuffer();
}

qsizetype AtomicFile::writeText(const QString& text, const CodePage& cp) {
    if (mFd < 0) throw EInOutError(QStringLiteral("File \"%1\" is not open for writing").arg(mFinalPath));
    const qsizetype replaced = cp.encodeAppend(text, mBuffer);
    if (size_t(mBuffer.size()) >= mBufferSize) flushBuffer();
    return replaced;
}

qsizetype AtomicFile::writeLine(const QString& text, const CodePage& cp) {
    const qsizetype replaced = writeText(text, cp);
    mBuffer.append("\r\n", 2);
    if (size_t(mBuffer.size()) >= mBufferSize) flushBuffer();
    return replaced;
}

void AtomicFile::commit() {
    if (mFd < 0) throw EInOutError(QStringLiteral("File \"%1\" is not open for writing").arg(mFinalPath));
    flushBuffer();
    if (::fsync(mFd) != 0) fail("write", errno);
    const int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0) {
        mFd = -1;
        const int err = errno;
        ::unlink(QFile::encodeName(mTempPath).constData());
        mTempPath.clear();
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(mFinalPath, reason(err)), err);
    }
    const QByteArray from = QFile::encodeName(mTempPath), to = QFile::encodeName(mFinalPath);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int err = errno;
        ::unlink(from.constData());
        mTempPath.clear();
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(mFinalPath, reason(err)), err);
    }
    mCommitted = true;
    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(mFinalPath).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace rt
