// Attachments (size labels, the list only while online, the add flow with its limit and
// 404 retry, opening only web links, removal) and the share sheet (candidates, footers,
// the permission sent, failures and answers after closing) against the fake server.

#include <fstream>

#include <gtest/gtest.h>

#include "notes/data/sync/sync_notifier.h"
#include "notes/features/note_attachments_model.h"
#include "notes/features/share_sheet_model.h"
#include "screens_support.h"

namespace notestest {
namespace {

using notes::NoteAttachmentsModel;
using notes::ShareSheetModel;
using notes::ShareSubject;
using testkit::FakeNotesServer;
using testkit::Reply;

// Kilobytes are rounded to the nearest whole number, so 1535 bytes (1.499 KB) give 1 KB and 1536
// (1.5) give 2 KB. The unit is chosen before rounding, which is why 1048575 bytes read 1024 KB and
// not 1.0 MB. Megabytes keep one decimal.
TEST(NoteAttachmentSize, Labels) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},       {1024, "1 KB"},     {1535, "1 KB"},
        {1536, "2 KB"},      {1048575, "1024 KB"},   {1048576, "1.0 MB"}, {10485760, "10.0 MB"},
        {1572864, "1.5 MB"},
    };
    for (const auto& [bytes, label] : cases) EXPECT_EQ(notes::attachmentSizeLabel(bytes), label) << bytes;
}

// Runs the real add flow against the fake server with a scripted file picker. The tests judge it
// by the notice shown, the number of upload requests and the attachments the server holds in the
// end.
struct AttachmentsTest : ScreensFixture {
    std::string file(const std::string& name, std::size_t size) {
        const std::string path = dir.file(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the file has its full size when the flow looks at it.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
    notes::PickFile picks(std::optional<std::string> path) {
        // The coroutine reads path out of the closure, so the PickFile must stay alive until its
        // task has finished. An empty optional plays a dialog that was cancelled.
        return [path]() -> QCoro::Task<std::optional<std::string>> { co_return path; };
    }
    // Counts every attachment POST the server received, including those it refused, so a retry
    // shows up as a second upload.
    std::size_t uploads() {
        std::size_t n = 0;
        for (const auto& r : server.http().requests())
            if (r.method == "POST" && r.path.find("/attachments") != std::string::npos) ++n;
        return n;
    }
    // A note the server knows too.
    std::string pushedNote(const std::string& title) {
        const std::string ulid = addNote(title);
        // addNote alone leaves the note local. Without this sync the first upload would be
        // answered with 404 and go through the retry, which would upset the tests that count
        // requests.
        runTask(scope->sync().syncNow());
        return ulid;
    }
    // Waits until the whole flow is over, so the notices and counts can be checked right after it.
    // The optional counter records how often the flow calls its callback for a changed list.
    void add(const std::string& ulid, notes::PickFile pick, int* added = nullptr) {
        runTask(notes::addAttachment(scope.get(), &notices, std::move(pick), ulid, [added] {
            if (added) ++*added;
        }, {}));
    }
};

TEST_F(AttachmentsTest, TheLimitIsCheckedBeforeAnyRequest) {
    const std::string ulid = pushedNote("Scans");
    add(ulid, picks(file("big.pdf", notes::kAttachmentLimit + 1)));
    EXPECT_EQ(notices.text(), "That file is over 10 MB.");
    EXPECT_TRUE(notices.error());
    // The notice alone would also fit a refusal by the server. Zero requests show that the size
    // was checked locally, with one byte above the limit being enough.
    EXPECT_EQ(uploads(), 0u);

    int added = 0;
    add(ulid, picks(file("exact.pdf", notes::kAttachmentLimit)), &added);
    EXPECT_EQ(notices.text(), "Attached exact.pdf");
    EXPECT_EQ(added, 1);
    ASSERT_EQ(server.attachments(ulid).size(), 1u);
    EXPECT_EQ(server.attachments(ulid)[0]["size_bytes"], notes::kAttachmentLimit);

    // Cancelling the dialog shows nothing new.
    notices.hide();
    // The notice of the previous upload was hidden first, so a visible one here could only come
    // from the cancelled dialog.
    add(ulid, picks(std::nullopt));
    EXPECT_FALSE(notices.visible());
    // A picker that fails.
    add(ulid, []() -> QCoro::Task<std::optional<std::string>> {
        throw std::runtime_error("no dialog");
        // Not reached, yet needed: without a co_return the lambda would be a plain function, and
        // the exception would leave the call itself instead of arriving through the awaited task.
        co_return std::nullopt;
    });
    EXPECT_EQ(notices.text(), "Couldn’t open that file.");
}

TEST_F(AttachmentsTest, ANoteNotYetOnTheServerSyncsAndRetriesOnce) {
    const std::string ulid = addNote("Local only");
    add(ulid, picks(file("photo.jpg", 2000)));
    EXPECT_EQ(notices.text(), "Attached photo.jpg");
    EXPECT_FALSE(notices.error());
    // The first POST meets a 404 because the server does not know the note, the flow syncs, and
    // the second POST succeeds. The user sees just the final success.
    EXPECT_EQ(uploads(), 2u);
    EXPECT_EQ(server.attachments(ulid).size(), 1u);

    // A second 404 after the sync is the server's answer.
    server.script("POST", "/notes/[^/]+/attachments", FakeNotesServer::refusal(404, "Note not found."));
    add(ulid, picks(file("again.jpg", 10)));
    EXPECT_EQ(notices.text(), "Note not found.");
    // The script stays in force, so both tries get a 404: two uploads from before plus two now. A
    // fifth would mean that the flow retries more than once.
    EXPECT_EQ(uploads(), 4u);
}

TEST_F(AttachmentsTest, OfflineAndRefusedUploads) {
    const std::string ulid = pushedNote("Scans");
    // No answer at all (the client may try a dropped request again).
    server.script("POST", "/notes/[^/]+/attachments", Reply::drop());
    add(ulid, picks(file("a.pdf", 10)));
    EXPECT_EQ(notices.text(), "Attachments need a connection.");
    EXPECT_TRUE(server.attachments(ulid).empty());
    // The drop was scripted to last, not to happen once, because a repeated request would
    // otherwise have got through. It has to be removed before the next answer is scripted.
    server.clearScripts();
    server.scriptOnce("POST", "/notes/[^/]+/attachments",
                      FakeNotesServer::refusal(422, "Invalid.", {{"file", {"That type is not allowed."}}}));
    add(ulid, picks(file("a.exe", 10)));
    // The message given for the file field is preferred over the general "Invalid." of the same
    // answer.
    EXPECT_EQ(notices.text(), "That type is not allowed.");
    EXPECT_TRUE(notices.error());
}

// An upload answered in a form that cannot be read is shown as a failure, and the list is
// read again: the server may have stored the file.
TEST_F(AttachmentsTest, AnUnreadableUploadAnswerIsShownAndTheListReloaded) {
    const std::string ulid = pushedNote("Scans");
    // Three ways to be unreadable: no data at all, data of the wrong type, and an object that has
    // a url but none of the other fields. The status is 201 each time, so only the body can cause
    // the failure.
    for (const Json& answer : {Json::object(), Json{{"data", "x"}}, Json{{"data", {{"url", "https://x/1"}}}}}) {
        SCOPED_TRACE(answer.dump());
        server.scriptOnce("POST", "/notes/[^/]+/attachments", Reply::json(201, answer));
        notices.hide();
        int added = 0;
        add(ulid, picks(file("a.pdf", 10)), &added);
        EXPECT_TRUE(notices.error());
        EXPECT_EQ(notices.text(), "The server’s answer could not be read.");
        EXPECT_EQ(added, 1);
    }
}

TEST_F(AttachmentsTest, TheSectionListsOnlyOnlineAndOpensOnlyWebLinks) {
    const std::string ulid = pushedNote("Scans");
    add(ulid, picks(file("scan.pdf", 3000)));
    NoteAttachmentsModel section(*scope, notices, ulid, {});
    // The section loads its list asynchronously after construction, so the test has to wait before
    // it may use index 0.
    ASSERT_TRUE(testkit::waitUntil([&] { return section.count() == 1; }));
    const auto idx = section.index(0);
    EXPECT_EQ(section.data(idx, NoteAttachmentsModel::NameRole), "scan.pdf");
    // 3000 bytes are 2.93 KB, rounded to 3.
    EXPECT_EQ(section.data(idx, NoteAttachmentsModel::SizeRole), "3 KB");
    EXPECT_FALSE(section.data(idx, NoteAttachmentsModel::IsImageRole).toBool());

    const std::string first = section.list()[0].ulid;
    runTask(section.openNow(first));
    ASSERT_EQ(opened.size(), 1u);
    // A position of 0 means that the link starts with the scheme. The fake server hands out plain
    // http links, so these count as web links too.
    EXPECT_EQ(opened[0].rfind("http://", 0), 0u);

    // From here on the opener reports failure. The link itself is fine, yet the user must still be
    // told that nothing opened.
    openerAnswer = false;
    notices.hide();
    runTask(section.openNow(first));
    EXPECT_EQ(notices.text(), "Couldn’t open it.");

    // Losing the connection empties a list that was already loaded; it is not kept as a stale
    // copy.
    net->set(false);
    ASSERT_TRUE(testkit::waitUntil([&] { return section.count() == 0; }));
}

TEST_F(AttachmentsTest, LinksThatAreNotWebLinksAreNeverOpened) {
    static constexpr const char* kFile = "01HATTACH00000000000000000";
    const std::string ulid = pushedNote("Scans");
    // Scripts the next read of the note so that it has one attachment with the given link. It must
    // run before the section is built, as the section's first load uses up that single answer.
    const auto stored = [&](const std::string& url) {
        const nlohmann::json attachment = {{"ulid", kFile}, {"original_name", "x"}, {"mime", "image/png"},
                                           {"size_bytes", 1}, {"url", url}};
        server.scriptOnce("GET", "/notes/[^/]+",
                          Reply::json(200, {{"data", {{"ulid", ulid}, {"attachments", {attachment}}}}}));
    };
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "not a url"}) {
        stored(url);
        NoteAttachmentsModel section(*scope, notices, ulid, {});
        // The attachment is still listed whatever its link looks like. The scheme is checked only
        // when it is opened.
        ASSERT_TRUE(testkit::waitUntil([&] { return section.count() == 1; })) << url;
        notices.hide();
        runTask(section.openNow(kFile));
        // The list of opened links is not cleared between the cases, so it has to stay empty
        // through the whole loop.
        EXPECT_TRUE(opened.empty()) << url;
        EXPECT_EQ(notices.text(), "Couldn’t open it.") << url;
    }
}

TEST_F(AttachmentsTest, RemoveAsksAndReloads) {
    const std::string ulid = pushedNote("Scans");
    add(ulid, picks(file("scan.pdf", 10)));
    std::vector<QString> asked;
    bool answer = false;
    // Stands in for the confirmation dialog. It notes what was asked and returns the current value
    // of answer, which the test changes between the calls.
    NoteAttachmentsModel section(*scope, notices, ulid, [&](QString title, QString message, QString label) -> QCoro::Task<bool> {
        asked.push_back(title + "|" + message + "|" + label);
        co_return answer;
    });
    ASSERT_TRUE(testkit::waitUntil([&] { return section.count() == 1; }));
    const std::string a = section.list()[0].ulid;
    // Asking is part of what must not happen: a section that is not editable returns before the
    // dialog, so the recorded list stays empty.
    runTask(section.removeNow(a));  // not editable: no remove
    EXPECT_TRUE(asked.empty());
    section.setEditable(true);
    runTask(section.removeNow(a));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Remove scan.pdf?|It is removed from this note for everyone it is shared with.|Remove");
    // The dialog was answered with no, so the server must still hold the file.
    EXPECT_EQ(server.attachments(ulid).size(), 1u);
    answer = true;
    runTask(section.removeNow(a));
    EXPECT_EQ(notices.text(), "Attachment removed");
    EXPECT_TRUE(server.attachments(ulid).empty());
    // The server has already dropped the attachment, but the section learns of it through a reload
    // that finishes later.
    ASSERT_TRUE(testkit::waitUntil([&] { return section.count() == 0; }));
}

struct ShareSheetTest : ScreensFixture {
    std::string ulid;
    // The note is pushed to the server first, because a share request refers to a note the server
    // has to know.
    ShareSheetTest() {
        ulid = addNote("Trip");
        runTask(scope->sync().syncNow());
    }
    // The friendship is made on the server and reaches the local database with the sync. Call it
    // before sheet(), so that the first friends list already contains Ben.
    void befriendBen() {
        server.befriend(kAnna, kBen);
        runTask(scope->sync().syncNow());
    }
    std::unique_ptr<ShareSheetModel> sheet(std::vector<notes::Participant> current = {}) {
        auto s = std::make_unique<ShareSheetModel>(*scope, notices, &router, ShareSubject::note, ulid, "Trip",
                                                   std::move(current));
        // Waits for the friends to be loaded, not for there to be some: an empty list counts as
        // data too. Without the wait, having no friends could not be told from not having loaded
        // them yet.
        EXPECT_TRUE(testkit::waitUntil([&] { return scope->acceptedFriends().hasData(); }));
        return s;
    }
    // The loop keeps overwriting the result, so the latest share request wins. The result is empty
    // when none was sent.
    std::optional<nlohmann::json> lastShare() {
        std::optional<nlohmann::json> out;
        for (const auto& r : server.http().requests())
            if (r.method == "POST" && r.path.find("/shares") != std::string::npos) out = r.json();
        return out;
    }
};

TEST_F(ShareSheetTest, WithoutFriendsTheSheetLeadsToTheFriendsPage) {
    auto s = sheet();
    EXPECT_EQ(s->heading(), "Share \"Trip\"");
    EXPECT_TRUE(s->noFriends());
    EXPECT_EQ(s->friendsFooter(), "Sharing is friends-only. Add a friend first.");
    // Leaving for the friends page also closes the sheet, so it does not stay open above the new
    // page.
    s->addFriends();
    EXPECT_FALSE(s->isOpen());
    EXPECT_EQ(router.location(), "/friends");
}

TEST_F(ShareSheetTest, ViewOnlySendsReadAndMovesTheFriend) {
    befriendBen();
    auto s = sheet();
    ASSERT_EQ(s->candidates().size(), 1);
    EXPECT_EQ(s->candidates()[0].toMap()["username"], "@ben");
    EXPECT_EQ(s->friendsFooter(), "");
    // Has to be set before sharing, since the request takes the permission that is current at that
    // moment.
    s->setPermission("read");
    runTask(s->shareNow(kBen));
    ASSERT_TRUE(lastShare());
    EXPECT_EQ((*lastShare())["permission"], "read");
    EXPECT_EQ(notices.text(), "Shared with Ben");
    ASSERT_EQ(s->participants().size(), 1);
    EXPECT_EQ(s->participants()[0].toMap()["label"], "View only");
    // A friend is either a candidate or a participant. With the only friend moved over, the footer
    // differs from the one for having no friends at all.
    EXPECT_TRUE(s->candidates().isEmpty());
    EXPECT_EQ(s->friendsFooter(), "Every friend already has access.");
    EXPECT_EQ(s->busyUser(), "");

    // Taking the access back returns Ben to the candidates, so he can be shared with again without
    // reopening the sheet.
    runTask(s->unshareNow(kBen));
    EXPECT_TRUE(s->participants().isEmpty());
    EXPECT_EQ(s->candidates().size(), 1);
}

TEST_F(ShareSheetTest, FailuresKeepTheCandidate) {
    befriendBen();
    auto s = sheet();
    server.script("POST", "/notes/[^/]+/shares", Reply::drop());
    runTask(s->shareNow(kBen));
    // The drop lasts until it is cleared, so a repeated request cannot succeed behind the test's
    // back, and the refusal scripted next gets its turn.
    server.clearScripts();
    EXPECT_EQ(notices.text(), "Sharing needs a connection.");
    EXPECT_TRUE(notices.error());
    EXPECT_EQ(s->candidates().size(), 1);
    EXPECT_TRUE(s->participants().isEmpty());
    server.scriptOnce("POST", "/notes/[^/]+/shares", FakeNotesServer::refusal(403, "Not yours."));
    runTask(s->shareNow(kBen));
    EXPECT_EQ(notices.text(), "Not yours.");
    EXPECT_EQ(s->candidates().size(), 1);
    // The busy mark must go after a failure as well, or the row would look as if its request were
    // still running.
    EXPECT_EQ(s->busyUser(), "");
}

TEST_F(ShareSheetTest, AParticipantWhoIsNoFriendCanStillBeRemovedAndLateAnswersChangeNothing) {
    // Ben is passed in as a participant without being befriended, so he comes from the current
    // shares alone and not from the friends list.
    auto s = sheet({notes::Participant(kBen, "Ben", "ben", "write")});
    EXPECT_EQ(s->participants()[0].toMap()["label"], "Can edit");
    server.scriptOnce("DELETE", "/notes/[^/]+/shares/.*", Reply{204});
    // A QCoro task starts running at once and stops at its first wait, so the busy mark is already
    // set while the answer is still outstanding.
    auto running = s->unshareNow(kBen);
    EXPECT_EQ(s->busyUser(), kBen);
    // Closing between the request and its answer is the point of this test. The task still has to
    // be run to its end afterwards, and must then leave the participants and the notices
    // untouched.
    s->close();
    runTask(std::move(running));
    EXPECT_EQ(s->participants().size(), 1);  // the sheet was gone when the answer came
    EXPECT_FALSE(notices.visible());
}

}  // namespace
}  // namespace notestest
