// Friends, sharing, the trash and attachments: each call's request and answer rules,
// and identifiers that can never change the path they are put in.

#include <gtest/gtest.h>

#include "notes/data/remote/attachments_api.h"
#include "notes/data/remote/social_api.h"
#include "notes_sync_support.h"

namespace notestest {
namespace {

using notes::ApiException;
using testkit::FakeNotesServer;
using testkit::Reply;
using Json = nlohmann::json;

// Calls the social and attachment clients against the fake server, then checks the request it
// recorded and what the call returned or threw. Both clients are built over the fixture's one api,
// so they share its session and options: replacing the stored session makes later calls another
// user's, and changing the base address moves both. Where a test scripts a route, that answer
// stands in for the server's own, which suits malformed or slow replies. Elsewhere the server's
// stored state is checked as well. The identifiers are fixed so that expected paths can be spelled
// out.
constexpr const char* kNote = "01HN0TE0000000000000000000";
constexpr const char* kList = "01HT0STS000000000000000000";

struct SocialTest : NotesServerFixture {
    notes::SocialApi social{api};
    notes::AttachmentsApi attachments{api};

    // Needs at least one recorded request. A later call through the same api takes its place, so
    // read it before making another.
    testkit::RecordedRequest last() { return server.http().requests().back(); }
};

TEST_F(SocialTest, FriendRequestsFromSendToAccept) {
    // The spaces and the tab are there to be trimmed: the body below holds just "ben".
    runTask(social.sendFriendRequest("  ben \t"));
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(last().path, "/api/v1/friends/requests");
    EXPECT_EQ(last().body, R"({"username_or_email":"ben"})");

    // Ben accepts with the id from his friends list.
    tokens->session = sessionFrom(server.grantFor(kBen));
    const auto list = runTask(api->http().get("/friends", {{"status", "all"}})).json->at("data");
    // The request's number is learned from the list, and accepting or declining uses it; users are
    // named by their ulid instead.
    const std::int64_t id = list.at(0)["id"].get<std::int64_t>();
    runTask(social.acceptFriendRequest(id));
    EXPECT_EQ(last().rawPath, "/api/v1/friends/requests/" + std::to_string(id) + "/accept");
    EXPECT_TRUE(last().body.empty());
    EXPECT_EQ(runTask(api->http().get("/friends", {{"status", "all"}})).json->at("data").at(0)["status"], "accepted");

    // Unfriending names the user, not the request.
    runTask(social.unfriend(kAnna));
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().rawPath, std::string("/api/v1/friends/") + kAnna);

    // Declining an unknown request is the server's 404.
    try {
        runTask(social.declineFriendRequest(99));
        // Reached only when the call does not throw; without it, a call that wrongly succeeds
        // would pass unnoticed.
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 404);
    }
    EXPECT_EQ(last().rawPath, "/api/v1/friends/requests/99/decline");
    // A user nobody can find: the field's message.
    try {
        runTask(social.sendFriendRequest("nobody"));
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 422);
        EXPECT_EQ(e.firstError(), "No one with that username or e-mail address was found.");
    }
}

TEST_F(SocialTest, SharingNotesAndListsSendsTheTwoKeysInOrder) {
    server.befriend(kAnna, kBen);
    server.putNote(kAnna, {{"ulid", kNote}, {"title", "Trip"}});
    server.putTaskList(kAnna, {{"ulid", kList}, {"title", "Packing"}});
    runTask(social.shareNote(kNote, kBen, "read"));
    EXPECT_EQ(last().rawPath, std::string("/api/v1/notes/") + kNote + "/shares");
    // Compared as raw text, so a changed key order or an extra key fails; comparing parsed JSON
    // would not notice the order.
    EXPECT_EQ(last().body, std::string(R"({"user_ulid":")") + kBen + R"(","permission":"read"})");
    runTask(social.shareTaskList(kList, kBen, "write"));
    EXPECT_EQ(last().rawPath, std::string("/api/v1/task-lists/") + kList + "/shares");
    EXPECT_EQ(server.taskList(kList)->at("shares").at(0)["permission"], "write");

    runTask(social.unshareNote(kNote, kBen));
    EXPECT_EQ(last().method, "DELETE");
    // Sharing names the user in the body, unsharing in the path, where the ulid becomes the last
    // segment.
    EXPECT_EQ(last().rawPath, std::string("/api/v1/notes/") + kNote + "/shares/" + kBen);
    runTask(social.unshareTaskList(kList, kBen));
    EXPECT_EQ(last().rawPath, std::string("/api/v1/task-lists/") + kList + "/shares/" + kBen);
    EXPECT_TRUE(server.note(kNote)->at("shares").empty());
}

TEST_F(SocialTest, TrashedNotesAreMineDeletedNewestFirstAndRestoreBringsOneBack) {
    server.script("GET", "/notes",
                  Reply::json(200, {{"data",
                                     {{{"ulid", "A"}, {"permission", "owner"}, {"deleted_at", "2025-05-01T10:00:00Z"}},
                                      {{"ulid", "B"}, {"permission", "owner"}, {"deleted_at", nullptr}},
                                      {{"ulid", "C"}, {"permission", "write"}, {"deleted_at", "2025-05-04T10:00:00Z"}},
                                      {{"ulid", "D"}, {"permission", "owner"}},
                                      {{"ulid", "E"}, {"permission", "owner"}, {"deleted_at", "2025-05-03T10:00:00Z"}}}}}));
    const auto trash = runTask(social.trashedNotes());
    // Of the five, B has a null deletion time, D has none and C is only shared with write
    // permission. E of 3 May comes before A of 1 May; C, of 4 May, would be first if it were let
    // through.
    ASSERT_EQ(trash.size(), 2u);
    EXPECT_EQ(trash[0]["ulid"], "E");
    EXPECT_EQ(trash[1]["ulid"], "A");
    // The query only asks for deleted notes to be included; picking out the trash is the client's
    // work, as the mixed answer above shows.
    EXPECT_EQ(last().query, "include_deleted=1");

    // An empty list, no data at all, and data that is an object instead of a list: each counts as
    // an empty trash, not as an error.
    for (const Json& answer : {Json{{"data", Json::array()}}, Json::object(), Json{{"data", {{"x", 1}}}}}) {
        server.script("GET", "/notes", Reply::json(200, answer));
        EXPECT_TRUE(runTask(social.trashedNotes()).empty()) << answer.dump();
    }
    server.script("GET", "/notes", Reply::json(200, {{"data", {1}}}));
    // A list is taken seriously, though: an element that is not an object makes the call throw.
    EXPECT_THROW(runTask(social.trashedNotes()), std::invalid_argument);
    // From here the server answers from its own notes again, so the restore can be checked in its
    // state.
    server.clearScripts();

    server.putNote(kAnna, {{"ulid", kNote}, {"title", "Gone"}, {"deleted_at", "2025-05-01T10:00:00Z"}});
    runTask(social.restoreNote(kNote));
    EXPECT_EQ(last().rawPath, std::string("/api/v1/notes/") + kNote + "/restore");
    EXPECT_TRUE(server.note(kNote)->at("deleted_at").is_null());
}

TEST_F(SocialTest, IdentifiersNeverChangeThePath) {
    for (const std::string crafted : {"../../friends/x", "x?admin=1", "a/b", "%2e%2e"}) {
        SCOPED_TRACE(crafted);
        // Cleared for each value, so that the indexes below match the three calls of this round.
        server.http().clearRequests();
        // ApiException here means that the request went out and was answered with an error; the
        // count of three below confirms that it was sent.
        EXPECT_THROW(runTask(social.unfriend(crafted)), ApiException);
        EXPECT_THROW(runTask(social.unshareNote(crafted, crafted)), ApiException);
        EXPECT_THROW(runTask(attachments.remove(kNote, crafted)), ApiException);
        const auto requests = server.http().requests();
        ASSERT_EQ(requests.size(), 3u);
        // Each identifier stays one segment: the paths keep their shape.
        const std::vector<std::size_t> shape{4, 6, 6};
        // Expected counts: api, v1, friends and the user make 4; api, v1, notes, the note, shares
        // and the user make 6, and an attachment's path has as many.
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const auto& raw = requests[i].rawPath;
            // A "?" in an identifier must not begin a query, as "x?admin=1" would if it were put
            // in unescaped.
            EXPECT_EQ(requests[i].query, "");
            std::vector<std::string> segments;
            // Starts at 1 to skip the leading slash. A slash at the end still yields one empty
            // segment, so "/a/" gives "a" and "" and a stray slash changes the count.
            for (std::size_t start = 1, end; start <= raw.size(); start = end + 1) {
                end = raw.find('/', start);
                if (end == std::string::npos) end = raw.size();
                segments.push_back(raw.substr(start, end - start));
            }
            EXPECT_EQ(segments.size(), shape[i]) << raw;
            for (const auto& segment : segments) EXPECT_NE(segment, "..") << raw;
        }
    }
    // The coroutine swallows the server's refusal, as only the recorded path matters here. The
    // lambda is a temporary that lives to the end of the whole expression, so its captures outlast
    // runTask.
    EXPECT_EQ(runTask([&]() -> QCoro::Task<std::string> {
                  try {
                      co_await social.unfriend("a/b");
                  } catch (const ApiException&) {
                  }
                  co_return server.http().requests().back().rawPath;
              }()),
              "/api/v1/friends/a%2Fb");
    // Names that would leave the path are refused before anything is sent.
    server.http().clearRequests();
    // Percent-encoding leaves dots as they are, so "." and ".." cannot be kept as plain segments
    // the way "a/b" can. They throw another type than a server's refusal does.
    EXPECT_THROW(runTask(social.unfriend("..")), std::invalid_argument);
    EXPECT_THROW(runTask(social.restoreNote(".")), std::invalid_argument);
    EXPECT_EQ(server.http().requestCount(), 0u);
}

TEST_F(SocialTest, CallsWithoutTheServerFailWithoutAStatus) {
    // Changed after both clients were built; they read the shared options at each call, so it
    // reaches them.
    api->http().options().baseUrl = testkit::FakeAccountServer::unreachableOrigin() + "/api/v1";
    try {
        runTask(social.restoreNote(kNote));
        FAIL();
    } catch (const ApiException& e) {
        // No answer came, so there is no status to report; callers tell this case from a refusal
        // by its absence.
        EXPECT_FALSE(e.statusCode());
        EXPECT_EQ(e.message(), notes::kOfflineMessage);
    }
    EXPECT_THROW(runTask(attachments.list(kNote)), ApiException);
}

TEST_F(SocialTest, CallsMayOverlap) {
    server.befriend(kAnna, kBen);
    for (const char* ulid : {"01HN0TE1000000000000000000", "01HN0TE2000000000000000000", "01HN0TE3000000000000000000"})
        server.putNote(kAnna, {{"ulid", ulid}, {"deleted_at", "2025-05-01T10:00:00Z"}});
    // Each answer is held back for 200 ms, so the first request is still open when the others go
    // out.
    server.script("POST", "/notes/.*/restore", Reply::text(204, "").after(std::chrono::milliseconds(200)));
    // A QCoro task runs from its creation to its first suspension, so all three are under way
    // before the first is waited for.
    auto a = social.restoreNote("01HN0TE1000000000000000000");
    auto b = social.restoreNote("01HN0TE2000000000000000000");
    auto c = social.restoreNote("01HN0TE3000000000000000000");
    runTask(std::move(a));
    runTask(std::move(b));
    runTask(std::move(c));
    EXPECT_EQ(server.http().requests().size(), 3u);
}

TEST_F(SocialTest, AttachmentsUploadListAndDelete) {
    server.putNote(kAnna, {{"ulid", kNote}, {"title", "With files"}});
    // The quotes would end the quoted file name in the multipart header, so each is sent as %22,
    // and the server hands the name back in that form.
    const auto uploaded = runTask(attachments.upload(kNote, "PNGDATA", "photo \"1\".png"));
    EXPECT_EQ(last().rawPath, std::string("/api/v1/notes/") + kNote + "/attachments");
    // Kept in a variable because the part is a pointer into the request; a temporary would be gone
    // before the next lines read it.
    const auto sent = last();
    const auto* part = sent.part("file");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->content, "PNGDATA");
    EXPECT_EQ(part->fileName, "photo %221%22.png");
    // The length of "PNGDATA" in bytes.
    EXPECT_EQ(uploaded.sizeBytes, 7);
    EXPECT_EQ(uploaded.originalName, "photo %221%22.png");

    const auto listed = runTask(attachments.list(kNote));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], uploaded);
    // Listing reads the note itself and takes the attachments out of its answer; there is no
    // separate list request.
    EXPECT_EQ(last().rawPath, std::string("/api/v1/notes/") + kNote);

    runTask(attachments.remove(kNote, uploaded.ulid));
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().rawPath, std::string("/api/v1/notes/") + kNote + "/attachments/" + uploaded.ulid);
    EXPECT_TRUE(server.attachments(kNote).empty());

    try {
        runTask(attachments.upload("01HN0TE9000000000000000000", "x", "a.txt"));
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 404);
    }
}

TEST_F(SocialTest, AttachmentAnswersAreReadLeniently) {
    const std::string ok = "01HATT00000000000000000001";
    server.script("GET", "/notes/.*",
                  Reply::json(200, {{"data",
                                     {{"attachments",
                                       {7,
                                        {{"ulid", ok}, {"url", "https://x/1"}, {"size_bytes", 12.7}},
                                        {{"ulid", "../x"}, {"url", "https://x/2"}},
                                        // Bad elements: each is skipped, the rest still listed.
                                        {{"ulid", "01HATT00000000000000000002"}},
                                        {{"ulid", "01HATT00000000000000000003"}, {"url", "https://x/3"}, {"size_bytes", 1e300}},
                                        {{"ulid", "01HATT00000000000000000004"}, {"url", "https://x/4"}, {"size_bytes", -5.5}},
                                        {{"ulid", "01HATT00000000000000000005"}, {"url", "https://x/5"},
                                         {"size_bytes", 18446744073709551615ull}},
                                        {{"ulid", "01HATT00000000000000000006"}, {"url", "https://x/6"}, {"mime", 3}}}}}}}));
    const auto listed = runTask(attachments.list(kNote));
    // Only the second element survives. The others are a bare number, an identifier with a path in
    // it, one without a url, sizes too large (1e300 and 18446744073709551615) or negative, and a
    // mime that is not text.
    ASSERT_EQ(listed.size(), 1u);
    // Absent fields get defaults, while a mime of the wrong type drops the element. The size 12.7
    // is cut to 12, not rounded to 13.
    EXPECT_EQ(listed[0].originalName, "Attachment");
    EXPECT_EQ(listed[0].sizeBytes, 12);
    EXPECT_EQ(listed[0].mime, "");

    // No attachments, attachments that are text, and an answer that is not an object all read as
    // an empty list.
    for (const Json& answer : {Json{{"data", Json::object()}}, Json{{"data", {{"attachments", "no"}}}}, Json::array()}) {
        server.script("GET", "/notes/.*", Reply::json(200, answer));
        EXPECT_TRUE(runTask(attachments.list(kNote)).empty()) << answer.dump();
    }
    server.script("POST", "/notes/.*/attachments", Reply::json(201, {{"ok", true}}));
    // Uploading is stricter than listing: a success status without a readable attachment is an
    // error, as there is nothing to return.
    EXPECT_THROW(runTask(attachments.upload(kNote, "x", "a.txt")), notes::AttachmentFormatError);
}

}  // namespace
}  // namespace notestest
