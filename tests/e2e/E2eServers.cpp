/*
 * Sets up the loopback servers of the end-to-end tests: the web service registers its canned reply
 * before it starts listening, and the raw service hands each connection's descriptor to the test's
 * own function.
 */
#include "E2eServers.h"

#include <atomic>
#include <thread>

namespace e2e {

WebService::WebService(int status, std::string body, std::chrono::milliseconds delay) {
    mServer.Post(".*", [status, body, delay](const httplib::Request&, httplib::Response& res) {
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        res.status = status;
        res.set_content(body, "application/json");
    });
    mServer.start();
}

RawService::RawService(Behaviour behaviour)
    : mServer([b = std::move(behaviour)](int fd, const std::atomic<bool>&) { b(fd); }) {}

std::string RawService::readRequest(int fd) {
    static const std::atomic<bool> never{false};
    return qvtest::RawServer::readRequest(fd, never);
}

} // namespace e2e
