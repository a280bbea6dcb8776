#include "Verify.h"

#include "runtime/Exceptions.h"
#include "runtime/Manifest.h"

namespace runner {

namespace {

void print(std::FILE* out, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fputc('\n', out);
}

} // namespace

int verifyCommand(const QString& manifest, std::FILE* out) {
    int status = 0;
    try {
        const QList<rt::ManifestCheck> checks = rt::verifyManifest(manifest);
        for (const rt::ManifestCheck& c : checks) {
            print(out, c.line());
            if (c.status != rt::ManifestCheck::Status::Ok) status = 1;
        }
    } catch (const rt::Exception& e) {
        print(out, e.Message());
        status = 1;
    }
    std::fflush(out);
    return status;
}

} // namespace runner
