#include "ArchivoTexto.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GnLibre {

TTextFile::TTextFile() = default;

TTextFile::~TTextFile() {
    try {
        CloseFile();
    } catch (...) {
        // A destructor never raises; whoever cared about the last write closed the file.
    }
}

void TTextFile::AssignFile(const QString& fileName) {
    CloseFile();
    mFileName = fileName;
}

bool TTextFile::IsOpen() const { return mFile && mFile->isOpen(); }

void TTextFile::check(bool ok, const char* what) {
    if (!ok)
        throw rt::EInOutError(QStringLiteral("Cannot %1 file \"%2\". %3")
                                  .arg(QString::fromLatin1(what), mFileName, mFile ? mFile->errorString() : QString()));
}

void TTextFile::open(bool append) {
    CloseFile();
    auto falla = [this](const QString& reason) {
        throw rt::EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(mFileName, reason));
    };
    // Opened without blocking and checked before it is used: a pipe would make the open
    // wait for a reader for ever, and a device or socket is no text file of ours. The
    // truncation of Rewrite only ever meets a regular file.
    const QByteArray ruta = QFile::encodeName(mFileName);
    if (ruta.isEmpty()) falla(QStringLiteral("No file name"));
    const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0),
                          0666);
    if (fd < 0) {
        // A pipe without a reader refuses a non-blocking open with ENXIO.
        if (errno == ENXIO) falla(QStringLiteral("Not a regular file"));
        falla(rt::SystemReason(errno));
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        falla(QStringLiteral("Not a regular file"));
    }
    if (!append && ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        falla(rt::SystemReason(e));
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    mFile = std::make_unique<QFile>();
    const QIODevice::OpenMode mode = append ? (QIODevice::WriteOnly | QIODevice::Append) : QIODevice::WriteOnly;
    if (!mFile->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        const QString reason = mFile->errorString();
        mFile.reset();
        ::close(fd);
        falla(reason);
    }
}

void TTextFile::Rewrite() { open(false); }
void TTextFile::Append() { open(true); }

void TTextFile::Write(const QString& text) {
    if (!IsOpen()) throw rt::EInOutError(QStringLiteral("File not open"));
    const QByteArray bytes = rt::CodePage::current().encode(text);
    check(mFile->write(bytes) == bytes.size(), "write");
}

void TTextFile::WriteLn(const QString& line) { Write(line + QStringLiteral("\r\n")); }

void TTextFile::Flush() {
    if (IsOpen()) check(mFile->flush(), "flush");
}

void TTextFile::CloseFile() {
    if (!mFile) return;
    std::unique_ptr<QFile> file = std::move(mFile);
    if (!file->isOpen()) return;
    const bool flushed = file->flush();
    const QString reason = file->errorString();
    file->close();
    if (!flushed || file->error() != QFileDevice::NoError)
        throw rt::EInOutError(QStringLiteral("Cannot close file \"%1\". %2").arg(mFileName, reason));
}

} // namespace GnLibre
