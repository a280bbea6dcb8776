#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

/// One request as the service received it.
struct Received {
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

/// A web service on 127.0.0.1 and a free port (cpp-httplib), answering every POST with
/// `status` and `body` after `delay`; it records what it received.
class WebService {
public:
    explicit WebService(int status = 200, std::string body = "{\"resultado\":\"ok\"}",
                        std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    int port() const { return mPort; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    std::vector<Received> received() const;

private:
    httplib::Server mServer;
    int mPort = 0;
    std::thread mThread;
    mutable std::mutex mMutex;
    std::vector<Received> mReceived;
};

/// A bare TCP server on 127.0.0.1: each accepted connection gets `behaviour`, then is
/// closed. For replies no well-behaved server sends.
class RawService {
public:
    using Behaviour = std::function<void(int fd)>;
    explicit RawService(Behaviour behaviour);
    ~RawService();
    RawService(const RawService&) = delete;
    RawService& operator=(const RawService&) = delete;

    int port() const { return mPort; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    int accepted() const { return mAccepted; }

    /// Reads the request head and its Content-Length body (or up to the peer's close).
    static std::string readRequest(int fd);
    static void sendAll(int fd, const std::string& bytes);

private:
    Behaviour mBehaviour;
    int mFd = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mAccepted{0};
    std::thread mThread;
};

/// A port of 127.0.0.1 bound but not listening: connections to it are refused.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string base() const { return "http://127.0.0.1:" + std::to_string(mPort); }

private:
    int mFd = -1;
    int mPort = 0;
};

} // namespace e2e
