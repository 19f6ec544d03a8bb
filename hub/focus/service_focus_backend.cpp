/*
 * Turns each call into one request to the local service: a request:: builder makes it, send()
 * carries it over the shared pipe, and for a read a reply:: parser turns the JSON into models.
 * Writes drop the answer, so a caller learns of failure only by an exception. The pipe is the only
 * state, and no method touches a member after its co_await, so a call under way does not need the
 * backend to stay alive.
 */
#include "hub/focus/service_focus_backend.h"

#include <algorithm>

#include "hub/focus/focus_protocol.h"

namespace focus {

namespace {

// The transport is held by the coroutine itself, so a call outlives a backend that goes.
QCoro::Task<nlohmann::json> send(std::shared_ptr<FocusTransport> pipe, FocusRequest request) {
    co_return co_await pipe->call(std::move(request.method), std::move(request.params));
}

}  // namespace

// The pipe must not be null: send() calls through it without a check.
ServiceFocusBackend::ServiceFocusBackend(std::shared_ptr<FocusTransport> pipe) : _pipe(std::move(pipe)) {}

QCoro::Task<std::vector<FocusList>> ServiceFocusBackend::lists() {
    auto lists = reply::blocklists(co_await send(_pipe, request::blocklistList()));
    // Stable, so lists with the same sort order keep the service's order: orders 2, 1, 1 come out
    // as the two 1s as they were sent, then the 2.
    std::stable_sort(lists.begin(), lists.end(),
                     [](const FocusList& a, const FocusList& b) { return a.sortOrder < b.sortOrder; });
    co_return lists;
}

QCoro::Task<std::vector<FocusSchedule>> ServiceFocusBackend::schedules() {
    co_return reply::schedules(co_await send(_pipe, request::scheduleList()));
}

QCoro::Task<> ServiceFocusBackend::createList(std::string name) {
    co_await send(_pipe, request::blocklistCreate(std::move(name)));
}

QCoro::Task<> ServiceFocusBackend::renameList(std::string listId, std::string name) {
    co_await send(_pipe, request::blocklistRename(std::move(listId), std::move(name)));
}

QCoro::Task<> ServiceFocusBackend::deleteList(std::string listId) {
    co_await send(_pipe, request::blocklistDelete(std::move(listId)));
}

QCoro::Task<> ServiceFocusBackend::addItem(std::string listId, std::string pattern) {
    co_await send(_pipe, request::itemAdd(std::move(listId), std::move(pattern)));
}

QCoro::Task<> ServiceFocusBackend::removeItem(std::string listId, std::string itemId) {
    co_await send(_pipe, request::itemRemove(std::move(listId), std::move(itemId)));
}

QCoro::Task<> ServiceFocusBackend::saveSchedule(FocusSchedule schedule) {
    // Lists have separate calls to create and rename; a schedule has this one call, which sends
    // the whole of it, so a field left at its default is sent as that default.
    co_await send(_pipe, request::scheduleUpsert(schedule));
}

QCoro::Task<> ServiceFocusBackend::toggleSchedule(std::string scheduleId, bool enabled) {
    co_await send(_pipe, request::scheduleToggle(std::move(scheduleId), enabled));
}

QCoro::Task<> ServiceFocusBackend::deleteSchedule(std::string scheduleId) {
    co_await send(_pipe, request::scheduleDelete(std::move(scheduleId)));
}

QCoro::Task<FocusStatus> ServiceFocusBackend::status() {
    co_return reply::status(co_await send(_pipe, request::statusGet()));
}

QCoro::Task<ServiceAccount> ServiceFocusBackend::account() {
    co_return reply::account(co_await send(_pipe, request::accountStatus()));
}

QCoro::Task<> ServiceFocusBackend::setSession(nlohmann::ordered_json session) {
    // An ordered_json keeps its keys in the order they were inserted, so the order set by
    // serviceSession() is still there when the request is built.
    co_await send(_pipe, request::accountSetSession(std::move(session)));
}

// Finishing means only that the service answered; what it answered is dropped here.
QCoro::Task<> ServiceFocusBackend::syncNow() { co_await send(_pipe, request::syncNow()); }

QCoro::Task<> ServiceFocusBackend::startSession(std::vector<std::string> listIds, int minutes, bool strict) {
    // The request takes the minutes before the lists, the reverse of this method's own order.
    co_await send(_pipe, request::sessionStart(minutes, std::move(listIds), strict));
}

QCoro::Task<> ServiceFocusBackend::stopSession(std::string sessionId) {
    co_await send(_pipe, request::sessionStop(std::move(sessionId)));
}

QCoro::Task<std::vector<FocusSession>> ServiceFocusBackend::history() {
    co_return reply::history(co_await send(_pipe, request::historyList()));
}

QCoro::Task<std::vector<TopBlocked>> ServiceFocusBackend::topBlocked() {
    co_return reply::topBlocked(co_await send(_pipe, request::blockTop()));
}

QCoro::Task<std::vector<FocusPreset>> ServiceFocusBackend::presets() {
    co_return reply::presets(co_await send(_pipe, request::presetList()));
}

QCoro::Task<> ServiceFocusBackend::importPreset(std::string key) {
    co_await send(_pipe, request::presetImport(std::move(key)));
}

}  // namespace focus
