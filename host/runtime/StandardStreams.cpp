/*
 * Writes flushed lines to stdio streams and keeps the errno of the first failure on standard
 * output and standard error, each in its own atomic slot.
 */
#include "StandardStreams.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/stat.h>

namespace rt {

namespace {

std::atomic<int> gOutputFailure{0};
std::atomic<int> gErrorFailure{0};

std::atomic<int>* slotOf(std::FILE* stream) noexcept {
    if (stream == stdout) return &gOutputFailure;
    if (stream == stderr) return &gErrorFailure;
    return nullptr;
}

void record(std::FILE* stream, int err) noexcept {
    if (std::atomic<int>* slot = slotOf(stream)) {
        int none = 0;
        // The exchange succeeds only while the slot holds 0, so a later failure does not replace
        // the first. An errno of 0 is stored as EIO, because 0 means no failure.
        slot->compare_exchange_strong(none, err ? err : EIO);
    }
}

// A writer that did not come through here left no reason; a pipe or socket still tells
// whether its reader has gone.
int probe(std::FILE* stream) noexcept {
    const int fd = ::fileno(stream);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return EIO;
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) ? EPIPE : EIO;
}

} // namespace

bool writeLine(std::FILE* stream, QByteArrayView line) noexcept {
    // Cleared first, so that an errno left by an earlier call is not recorded as the reason.
    errno = 0;
    const size_t n = size_t(line.size());
    const bool ok = (n == 0 || std::fwrite(line.data(), 1, n, stream) == n) && std::fputc('\n', stream) != EOF &&
                    std::fflush(stream) == 0;
    if (!ok) record(stream, errno);
    return ok;
}

int streamFailure(std::FILE* stream) noexcept {
    errno = 0;
    int now = 0;
    if (std::fflush(stream) != 0) {
        now = errno ? errno : EIO;
        record(stream, now);
    }
    const std::atomic<int>* slot = slotOf(stream);
    // The recorded failure wins over one met by this flush, which may be only its consequence.
    if (const int first = slot ? slot->load() : 0) return first;
    if (now) return now;
    return std::ferror(stream) ? probe(stream) : 0;
}

} // namespace rt
