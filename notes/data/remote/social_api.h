#pragma once
// Calls that change or read the server's state directly, outside the local database and
// the sync: friend requests, unfriending, sharing notes and lists, the trash and restore.
// Each is one request on the notes ApiClient; failures arrive as ApiException. Calls may
// overlap: the object keeps no state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/http/request.h"

namespace notes {

class ApiClient;

class SocialApi {
public:
    explicit SocialApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<> sendFriendRequest(std::string usernameOrEmail);
    QCoro::Task<> acceptFriendRequest(std::int64_t id);
    QCoro::Task<> declineFriendRequest(std::int64_t id);
    QCoro::Task<> unfriend(std::string userUlid);
    QCoro::Task<> shareNote(std::string noteUlid, std::string userUlid, std::string permission);
    QCoro::Task<> unshareNote(std::string noteUlid, std::string userUlid);
    QCoro::Task<> shareTaskList(std::string listUlid, std::string userUlid, std::string permission);
    QCoro::Task<> unshareTaskList(std::string listUlid, std::string userUlid);
    QCoro::Task<> restoreNote(std::string noteUlid);
    // My deleted notes, most recently deleted first, exactly as the server sent them.
    // An element of "data" that is not an object fails with std::invalid_argument.
    QCoro::Task<std::vector<platform::http::Json>> trashedNotes();

private:
    std::shared_ptr<ApiClient> _client;
};

}  // namespace notes
