#include "LoopbackServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace qvtest {
namespace {

int bindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so parallel tests don't collide; getsockname()
    // then reads the choice back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("bind() on 127.0.0.1 failed");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// Waits up to 50 ms for `fd` to become readable; the short slice keeps stop requests prompt.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 50) > 0;
}

std::string loopbackUrl(const char* scheme, int port, const std::string& path) {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace

// --- LoopbackHttpServer ---

LoopbackHttpServer::LoopbackHttpServer() : mServer(std::make_unique<httplib::Server>()) {}

LoopbackHttpServer::LoopbackHttpServer(const std::string& certPath, const std::string& keyPath)
    : mServer(std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str())), mTls(true) {
    if (!mServer->is_valid())
        throw std::runtime_error("TLS server cannot load its certificate");
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // If start() was never called there is no thread, and nothing to stop or join.
    if (mThread.joinable()) {
        mServer->stop();
        mThread.join();
    }
}

void LoopbackHttpServer::Post(const std::string& pattern, httplib::Server::Handler handler) {
    mServer->Post(pattern, [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        {
            // The lock covers only the recording. It is released before the handler runs, so a
            // slow handler doesn't block seen().
            std::lock_guard<std::mutex> lock(mMutex);
            mSeen.push_back({req.method, req.path, req.headers, req.body});
        }
        handler(req, res);
    });
}

void LoopbackHttpServer::start() {
    // A client that keeps its connection open must not hold the server's shutdown for long.
    mServer->set_keep_alive_timeout(1);
    // Binding happens on the caller's thread, so mPort is set before start() returns and url() can
    // be used from then on.
    mPort = mServer->bind_to_any_port("127.0.0.1");
    if (mPort <= 0)
        throw std::runtime_error("cannot bind the test server");
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    // stop() before the loop runs would be lost and join() would hang.
    while (!mServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return loopbackUrl(mTls ? "https" : "http", mPort, path);
}

std::vector<SeenRequest> LoopbackHttpServer::seen() const {
    // Handlers append on server threads, so the caller gets a copy taken under the lock.
    std::lock_guard<std::mutex> lock(mMutex);
    return mSeen;
}

// --- RawServer ---

RawServer::RawServer(Behaviour behaviour) : mBehaviour(std::move(behaviour)) {
    mListenFd = bindLoopback(mPort);
    if (::listen(mListenFd, 8) != 0) {
        ::close(mListenFd);
        throw std::runtime_error("listen() failed");
    }
    mThread = std::thread([this] { run(); });
}

RawServer::~RawServer() {
    // The flag must be set before the join, as run() loops until it sees it. The socket is closed
    // last because the thread polls it until it ends.
    mStopping = true;
    mThread.join();
    ::close(mListenFd);
}

std::string RawServer::url(const std::string& path) const { return loopbackUrl("http", mPort, path); }

void RawServer::run() {
    while (!mStopping) {
        if (!readable(mListenFd))
            continue;
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++mAccepted;
        // Connections are served one at a time, and later ones wait in the backlog. The descriptor
        // is closed here, so the behaviour must not close it.
        mBehaviour(fd, mStopping);
        ::close(fd);
    }
}

std::string RawServer::readRequest(int fd, const std::atomic<bool>& stopping) {
    std::string data;
    // Until the headers are complete the target is npos, which no size reaches, so the loop keeps
    // reading.
    size_t wanted = std::string::npos;
    char buf[4096];
    while (!stopping && data.size() < wanted) {
        if (!readable(fd))
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        data.append(buf, size_t(n));
        if (wanted == std::string::npos) {
            const size_t end = data.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            size_t length = 0;
            const size_t at = data.find("Content-Length: ");
            if (at != std::string::npos && at < end)
                length = std::stoul(data.substr(at + 16));
            // With the blank line at offset 100 and a Content-Length of 20, reading stops at 100 +
            // 4 + 20 = 124 bytes. Without that header the length stays 0 and the request ends with
            // its headers.
            wanted = end + 4 + length;
        }
    }
    return data;
}

void RawServer::waitForClose(int fd, const std::atomic<bool>& stopping) {
    char buf[4096];
    while (!stopping) {
        // Received bytes are discarded; 0 means the peer closed, a negative value an error.
        if (readable(fd) && ::recv(fd, buf, sizeof buf, 0) <= 0)
            return;
    }
}

bool RawServer::sendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // kill the test process. send() may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// --- RefusingPort ---

RefusingPort::RefusingPort() { mFd = bindLoopback(mPort); }

RefusingPort::~RefusingPort() { ::close(mFd); }

} // namespace qvtest
