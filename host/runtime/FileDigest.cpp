/*
 * Counts bytes and line feeds and feeds SHA-256 with data that comes in pieces, and reads open
 * descriptors to their end. A FileDigest takes add calls and then one finish, which frees the
 * OpenSSL context; from then on a null mImpl marks the digest as closed and add does nothing.
 * digestFile by path opens and closes around the descriptor form, which runs the same digest as
 * sha256Hex.
 */
#include "FileDigest.h"

#include "Exceptions.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace rt {

struct FileDigest::Impl {
    EVP_MD_CTX* ctx = nullptr;
    Impl() : ctx(EVP_MD_CTX_new()) {
        if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) throw Exception(QStringLiteral("SHA-256 is not available"));
    }
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

FileDigest::FileDigest() : mImpl(std::make_unique<Impl>()) {}
FileDigest::~FileDigest() = default;

void FileDigest::add(const char* data, size_t size) {
    if (!mImpl || size == 0) return;
    EVP_DigestUpdate(mImpl->ctx, data, size);
    mBytes += int64_t(size);
    mLines += std::count(data, data + size, '\n');
}

FileFacts FileDigest::finish() {
    FileFacts f;
    f.bytes = mBytes;
    f.lines = mLines;
    // After an earlier finish the counts still come back, but sha256 stays empty.
    if (!mImpl) return f;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(mImpl->ctx, md, &n);
    mImpl.reset();
    f.sha256 = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex());
    return f;
}

FileFacts digestFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Kept before the message is built, since calls made for it may change errno.
        const int err = errno;
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, SystemReason(err)), err);
    }
    try {
        const FileFacts f = digestFile(fd, path);
        ::close(fd);
        return f;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

FileFacts digestFile(int fd, const QString& path) {
    FileDigest digest;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, SystemReason(err)), err);
        }
        if (n == 0) break;
        digest.add(buffer.constData(), size_t(n));
    }
    return digest.finish();
}

QByteArray sha256Hex(const QByteArray& bytes) {
    FileDigest d;
    d.add(bytes);
    return d.finish().sha256.toLatin1();
}

BoundedBytes readBounded(int fd, qsizetype sizeHint, qsizetype limit) {
    BoundedBytes r;
    // One byte over the hint lets a file of the stated size reach its end without growing the
    // buffer: under a larger limit, 10000 gives 10001. The cap of limit + 1 leaves room for the
    // one byte that proves there was more.
    r.bytes.resize(qMin(qMax<qsizetype>(sizeHint + 1, 4096), limit + 1));
    qsizetype got = 0;
    for (;;) {
        if (got == r.bytes.size()) {
            if (r.bytes.size() > limit) {
                r.tooBig = true;
                break;
            }
            r.bytes.resize(qMin<qsizetype>(r.bytes.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + got, size_t(r.bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes read before the failure are kept, so the caller has to look at error before
            // using them.
            r.error = errno;
            break;
        }
        if (n == 0) break;
        got += n;
    }
    r.bytes.truncate(got);
    return r;
}

} // namespace rt
