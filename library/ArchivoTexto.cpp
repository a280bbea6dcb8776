#include "ArchivoTexto.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"

#include <QFile>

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
    mFile = std::make_unique<QFile>(mFileName);
    const QIODevice::OpenMode mode = append ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate);
    const bool ok = mFile->open(mode);
    if (!ok) {
        const QString reason = mFile->errorString();
        mFile.reset();
        throw rt::EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(mFileName, reason));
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
