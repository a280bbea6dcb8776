/*
 * Runs the manifest check, prints each result as a UTF-8 line, and folds mismatches, a thrown
 * rt::Exception and failed output into an exit status of 0 or 1.
 */
#include "Verify.h"

#include "runtime/Exceptions.h"
#include "runtime/Manifest.h"

#include <cerrno>
#include <cstring>

namespace runner {

namespace {

void print(std::FILE* out, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fputc('\n', out);
}

} // namespace

bool outputFailed(std::FILE* out) {
    // Cleared so that a failure ferror remembers from an earlier write is not explained with a
    // stale, unrelated errno.
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return false;
    const int err = errno;
    std::fprintf(stderr, "quorvat-run: standard output could not be written%s%s\n", err ? ": " : "", err ? std::strerror(err) : "");
    std::fflush(stderr);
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
