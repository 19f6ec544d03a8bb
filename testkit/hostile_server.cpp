/*
 * Builds the hostile replies: nested texts are assembled with plain loops or fills, never
 * recursion, and the reply makers start from an ordinary text reply and then set its mode and
 * limits.
 */
#include "testkit/hostile_server.h"

namespace testkit {

std::string HostileServer::deepArray(std::size_t levels) {
    return std::string(levels, '[') + "0" + std::string(levels, ']');
}

std::string HostileServer::deepObject(const std::string& key, std::size_t levels) {
    std::string open;
    // Each level adds the key and four characters: for key "a", {"a": is 5 bytes, so 60000 levels
    // reserve 300000.
    open.reserve(levels * (key.size() + 4));
    for (std::size_t i = 0; i < levels; ++i) open += "{\"" + key + "\":";
    return open + "{}" + std::string(levels, '}');
}

Reply HostileServer::json(int status, std::string body) {
    return Reply::text(status, std::move(body), "application/json");
}

Reply HostileServer::awayTo(int status, const std::string& path) const {
    // The absolute address of the capture server makes a client that follows it change origin.
    return Reply::redirect(status, _capture.baseUrl() + path);
}

Reply HostileServer::drip(std::chrono::milliseconds every, std::string body) {
    Reply reply = Reply::text(200, std::move(body), "application/json");
    reply.mode = Reply::Mode::Drip;
    reply.dripEvery = every;
    reply.endless = true;
    return reply;
}

Reply HostileServer::huge(std::uint64_t bytes, std::string contentType) {
    Reply reply = Reply::text(200, {}, std::move(contentType));
    reply.mode = Reply::Mode::Stream;
    reply.streamBytes = bytes;
    // Unlike endless(), which sets neither a byte count nor this flag.
    reply.announceLength = true;
    return reply;
}

Reply HostileServer::endless(std::string contentType) {
    Reply reply = Reply::text(200, {}, std::move(contentType));
    reply.mode = Reply::Mode::Stream;
    return reply;
}

}  // namespace testkit
