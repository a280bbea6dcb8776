#include "E2eServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace e2e {

namespace {

int boundSocket(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    *port = ntohs(a.sin_port);
    return fd;
}

} // namespace

WebService::WebService(int status, std::string body, std::chrono::milliseconds delay) {
    mServer.Post(".*", [this, status, body, delay](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mReceived.push_back({req.method, req.path, req.headers, req.body});
        }
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        res.status = status;
        res.set_content(body, "application/json");
    });
    mPort = mServer.bind_to_any_port("127.0.0.1");
    if (mPort <= 0) throw std::runtime_error("cannot bind the web service");
    mThread = std::thread([this] { mServer.listen_after_bind(); });
}

WebService::~WebService() {
    mServer.stop();
    if (mThread.joinable()) mThread.join();
}

std::vector<Received> WebService::received() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReceived;
}

RawService::RawService(Behaviour behaviour) : mBehaviour(std::move(behaviour)) {
    mFd = boundSocket(&mPort);
    if (::listen(mFd, 8) != 0) {
        ::close(mFd);
        throw std::runtime_error("listen failed");
    }
    mThread = std::thread([this] {
        while (!mStop) {
            pollfd p{mFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int c = ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            ++mAccepted;
            mBehaviour(c);
            ::close(c);
        }
    });
}

RawService::~RawService() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    ::close(mFd);
}

std::string RawService::readRequest(int fd) {
    std::string data;
    char buf[8192];
    size_t want = std::string::npos;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, size_t(n));
        const size_t head = data.find("\r\n\r\n");
        if (head != std::string::npos && want == std::string::npos) {
            size_t length = 0;
            std::string lower = data.substr(0, head);
            for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            const size_t at = lower.find("content-length:");
            if (at != std::string::npos) length = std::stoul(lower.substr(at + 15));
            want = head + 4 + length;
        }
        if (want != std::string::npos && data.size() >= want) break;
    }
    return data;
}

void RawService::sendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += size_t(n);
    }
}

RefusingPort::RefusingPort() { mFd = boundSocket(&mPort); }

RefusingPort::~RefusingPort() { ::close(mFd); }

} // namespace e2e
