#include "Verify.h"

#include "runtime/Exceptions.h"
#include "runtime/Manifest.h"
#include "runtime/StandardStreams.h"


namespace runner {

namespace {

void print(std::FILE* out, const QString& line) { rt::writeLine(out, line.toUtf8()); }

} // namespace

bool outputFailed(std::FILE* out) {
    const int err = rt::streamFailure(out);
    if (err == 0) return false;
    // Told on the other stream: the failed one cannot carry its own reason.
    const bool isError = out == stderr;
    const QString text = QStringLiteral("quorvat-run: standard %1 could not be written: %2")
                             .arg(isError ? QStringLiteral("error") : QStringLiteral("output"), rt::SystemReason(err));
    rt::writeLine(isError ? stdout : stderr, text.toLocal8Bit());
    return true;
}

int verifyCommand(const QString& manifest, std::FILE* out) {
    int status = 0;
    try {
        const QList<rt::ManifestCheck> checks = rt::verifyManifest(manifest);
        for (const rt::ManifestCheck& c : checks) {
            print(out, c.line());
            // One bad entry settles the status, yet the loop goes on so the remaining entries are
            // still printed.
            if (c.status != rt::ManifestCheck::Status::Ok) status = 1;
        }
    } catch (const rt::Exception& e) {
        print(out, rt::escapeControls(e.Message()));
        status = 1;
    }
    // A script that reads the lines must not take silence for success.
    if (outputFailed(out)) status = 1;
    return status;
}

} // namespace runner
