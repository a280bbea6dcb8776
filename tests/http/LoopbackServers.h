#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

/// What a loopback server saw of one request.
struct SeenRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;

    size_t count(const std::string& name) const { return headers.count(name); }
    std::string value(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

/// A cpp-httplib server (plain or TLS) on 127.0.0.1 and a free port, listening on its own
/// thread from construction to destruction. Every request that reaches a handler is recorded.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    /// TLS server with the given PEM certificate and key files.
    LoopbackHttpServer(const std::string& certPath, const std::string& keyPath);
    ~LoopbackHttpServer();

    /// Routes POST `pattern` to `handler`; call before start().
    void Post(const std::string& pattern, httplib::Server::Handler handler);
    void start();

    int port() const { return mPort; }
    std::string url(const std::string& path) const;
    std::vector<SeenRequest> seen() const;

private:
    std::unique_ptr<httplib::Server> mServer;
    bool mTls = false;
    int mPort = 0;
    std::thread mThread;
    mutable std::mutex mMutex;
    std::vector<SeenRequest> mSeen;
};

/// A bare TCP server on 127.0.0.1 that runs `behaviour` on each accepted connection, one at
/// a time, then closes it: for replies no well-behaved server would send.
class RawServer {
public:
    /// `stopping` turns true when the server is being destroyed; long behaviours poll it.
    using Behaviour = std::function<void(int fd, const std::atomic<bool>& stopping)>;

    explicit RawServer(Behaviour behaviour);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return mPort; }
    std::string url(const std::string& path) const;
    int accepted() const { return mAccepted; }

    /// Reads one request (headers and a Content-Length body) or until the peer closes.
    static std::string readRequest(int fd, const std::atomic<bool>& stopping);
    /// Waits until the peer closes the connection (or the server stops).
    static void waitForClose(int fd, const std::atomic<bool>& stopping);
    /// Sends everything; false when the peer has gone.
    static bool sendAll(int fd, const std::string& bytes);

private:
    void run();

    Behaviour mBehaviour;
    int mListenFd = -1;
    int mPort = 0;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mAccepted{0};
    std::thread mThread;
};

/// A port on 127.0.0.1 that refuses connections: bound (so no one else takes it) but not
/// listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return mPort; }

private:
    int mFd = -1;
    int mPort = 0;
};

} // namespace qvtest
