#pragma once
// The notes pane with a second account for friends, sharing, activity and the trash;
// shared by their tests and their pictures.

#include <cstdlib>
#include <set>

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>

#include "notes/core/ulid.h"
#include "notes/data/remote/social_api.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/task_list_repository.h"
#include "notes/features/router.h"
#include "pages_support.h"

namespace notestest {
namespace {

constexpr const char* kCleo = "01HC1E0000000000000000000C";

class SocialPages : public NotesPages {
protected:
    std::shared_ptr<SessionStore> otherTokens = std::make_shared<SessionStore>();
    std::set<std::string> otherBearers;

    SocialPages() { server.addAccount({kCleo, "cleo@example.com", "cleo", "Cleo Park", "secret-c", std::nullopt}); }

    notes::Router* router() { return paneModel()->property("router").value<notes::Router*>(); }
    void openPage(const std::string& location) {
        ASSERT_TRUE(router());
        router()->pushTo(location);
    }
    // Someone else's calls, as their own app makes them.
    void asUser(const char* ulid, const std::function<QCoro::Task<>(notes::SocialApi&)>& call) {
        otherTokens->session = sessionFrom(server.grantFor(ulid));
        otherBearers.insert("Bearer " + otherTokens->session->accessToken);
        auto client = std::make_shared<notes::ApiClient>([] {}, otherTokens, server.apiBase());
        notes::SocialApi social(client);
        runTask(call(social));
    }
    // A pass that surely started after whatever the test did on the server.
    void syncAfter() {
        runTask(scope().sync().syncNow());
        runTask(scope().sync().syncNow());
    }
    std::string friendId(const char* userUlid) {
        return storedText(*db, "SELECT id FROM friends WHERE user_ulid = ?1", userUlid);
    }
    QString key(const char* prefix, const std::string& id) { return QString::fromStdString(prefix + id); }
    bool enabled(const QString& name) {
        QQuickItem* found = shownItem(name);
        return found && found->isEnabled();
    }
    QObject* pageModel(const QString& pageKey) {
        // The first item above the page's view that holds a view-model.
        for (QQuickItem* i = shownItem(pageKey); i; i = i->parentItem())
            if (QObject* model = i->property("model").value<QObject*>()) return model;
        return nullptr;
    }
    // Rows are made anew when a row's state changes: let them be laid out before a tap.
    void tap(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        std::vector<QQuickItem*> chain;
        for (QQuickItem* i = shownItem(name); i; i = i->parentItem()) chain.push_back(i);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->ensurePolished();
        testkit::drainEvents();
        click(name);
    }
    void type(const QString& field, const char* text) {
        click(field);
        typeText(text);
    }
    // Requests Anna's app made (the other accounts' calls go to the same server).
    std::vector<testkit::RecordedRequest> annas(const std::string& method, const std::string& path) {
        std::vector<testkit::RecordedRequest> out;
        for (auto& r : server.http().requests(method, path))
            if (!otherBearers.count(r.header("Authorization").value_or(""))) out.push_back(std::move(r));
        return out;
    }
    std::size_t trashFetches() {
        std::size_t n = 0;
        // The sync's pulls after its first carry their cursor.
        for (const auto& r : server.http().requests("GET", "/api/v1/notes"))
            if (r.param("include_deleted") == "1" && !r.param("updated_since")) ++n;
        return n;
    }
    // A note of Anna's that the server keeps in its trash.
    std::string trashedNote(const std::string& title, const std::string& deletedAt) {
        const std::string ulid = notes::newUlid();
        server.putNote(kAnna, {{"ulid", ulid}, {"title", title}, {"body", nlohmann::json::array()},
                               {"deleted_at", deletedAt}, {"created_at", testkit::FakeNotesServer::nowText()}});
        return ulid;
    }
};

}  // namespace
}  // namespace notestest
