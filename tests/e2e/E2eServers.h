#pragma once

#include "LoopbackServers.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

/// One request as the service received it.
using Received = qvtest::SeenRequest;

/// A web service on 127.0.0.1 and a free port, answering every POST with `status` and
/// `body` after `delay`; it records what it received.
class WebService {
public:
    explicit WebService(int status = 200, std::string body = "{\"resultado\":\"ok\"}",
                        std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    int port() const { return mServer.port(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
    std::vector<Received> received() const { return mServer.seen(); }

private:
    qvtest::LoopbackHttpServer mServer;
};

/// A bare TCP server on 127.0.0.1: each accepted connection gets `behaviour`, then is
/// closed. For replies no well-behaved server sends.
class RawService {
public:
    using Behaviour = std::function<void(int fd)>;
    explicit RawService(Behaviour behaviour);

    int port() const { return mServer.port(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
    int accepted() const { return mServer.accepted(); }

    /// Reads the request head and its Content-Length body (or up to the peer's close).
    static std::string readRequest(int fd);
    static void sendAll(int fd, const std::string& bytes) { qvtest::RawServer::sendAll(fd, bytes); }

private:
    qvtest::RawServer mServer;
};

/// A port of 127.0.0.1 bound but not listening: connections to it are refused.
class RefusingPort {
public:
    std::string base() const { return "http://127.0.0.1:" + std::to_string(mPort.port()); }

private:
    qvtest::RefusingPort mPort;
};

} // namespace e2e
