// Every notes action that waits (a database job, a server's answer, a question to the user)
// is held at each of its waits while the user signs out there: the scope is disposed and
// freed, as the workspace does, while the screen models stay. Let go, the action must
// write nothing more, send nothing more and never reach the freed scope (the asan preset
// sees a use after free). Each wait is held twice: once with the app left signed out, once
// with a new sign-in (a new scope over its own data) made while the action waits, which
// the action must never write into nor send for. A wait the action never reaches fails
// the row. One row per action; each row lists the waits it is held at.

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "notes/data/app_database.h"
#include "notes/data/statements.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/features/activity_screen_model.h"
#include "notes/features/friends_screen_model.h"
#include "notes/features/note_attachments_model.h"
#include "notes/features/note_editor_model.h"
#include "notes/features/notes_screen_model.h"
#include "notes/features/share_sheet_model.h"
#include "notes/features/task_form_model.h"
#include "notes/features/task_list_screen_model.h"
#include "notes/features/task_list_sheet_model.h"
#include "notes/features/trash_screen_model.h"
#include "platform/async/detach.h"
#include "platform/sql/job_hook.h"
#include "screens_support.h"

namespace notestest {
namespace {

using Json = nlohmann::json;

// Where an action waits: the n-th request it sends (its answer held back by the server),
// a database job (the first job the worker starts once armed, held there), or a question
// to the user (answered when let go). A database wait can be held as the action's first
// wait or right after a question, where the job is known to come next.
struct Wait {
    enum Kind { Request, Job, Question } kind;
    int nth = 0;  // requests only, counted from the action's start
};

std::string describe(const Wait& w) {
    if (w.kind == Wait::Request) return "request " + std::to_string(w.nth);
    return w.kind == Wait::Job ? "database job" : "question";
}

// A one-way latch for another thread.
struct Latch {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
};

// Opened by the test: what a question waits on.
class Answer : public QObject {
    Q_OBJECT
signals:
    void given();
};

struct LifetimeSweep : ScreensFixture {
    Json emptyServer = server.saveState();
    std::vector<std::unique_ptr<QObject>> models;
    // What the row's action works on.
    std::string subject;
    QObject* model = nullptr;

    // Requests: the one to hold and what has arrived.
    std::atomic<int> requests{0};
    std::atomic<int> holdRequest{0};
    std::atomic<bool> requestHeld{false};
    std::shared_ptr<Latch> requestLatch;
    // Questions asked and answered so far; the one to hold.
    int asked = 0;
    int holdQuestion = 0;
    Answer answer;
    // The database job to hold: the next one the worker starts once armed.
    std::shared_ptr<Latch> jobLatch;
    std::shared_ptr<std::atomic<bool>> jobArmed;
    std::shared_ptr<std::atomic<bool>> jobHeld;
    // The new sign-in's data, when one was made while the action waited.
    std::shared_ptr<notes::AppDatabase> newDb;

    LifetimeSweep() {
        server.http().setObserver([this](const testkit::RecordedRequest&, int, std::chrono::microseconds) {
            const int n = ++requests;
            if (n != holdRequest.load()) return;
            const auto latch = requestLatch;
            requestHeld = true;
            latch->wait();
        });
    }
    ~LifetimeSweep() override {
        letRequestGo();
        letJobGo();
        platform::sql::setJobHook(db->executor(), {});
        server.http().setObserver({});
    }

    void letRequestGo() {
        if (requestLatch) requestLatch->release();
    }
    void letJobGo() {
        if (jobLatch) jobLatch->release();
    }

    // The next job the worker starts is held there until let go; jobs queued after it
    // wait behind it. Armed once nothing else is queued, so that job is the action's.
    void armJobs() {
        testkit::settle(db->executor());
        *jobArmed = true;
    }
    // Puts the holding hook on the current database.
    void hookJobs() {
        jobLatch = std::make_shared<Latch>();
        jobArmed = std::make_shared<std::atomic<bool>>(false);
        jobHeld = std::make_shared<std::atomic<bool>>(false);
        platform::sql::setJobHook(db->executor(),
                                  [latch = jobLatch, armed = jobArmed, held = jobHeld](bool) {
                                      if (!armed->exchange(false)) return;
                                      *held = true;
                                      latch->wait();
                                  });
    }

    // Another sign-in while the action waits: a new scope, over its own data.
    void signInAgain() {
        newDb = std::make_shared<notes::AppDatabase>(":memory:");
        runTask(newDb->setSyncValue(notes::AppDatabase::kOwnerKey, std::string(kAnna)));
        notes::Scope::Inputs in = embeddedScopeInputs(*this, prefs, net);
        in.database = newDb;
        scope = std::make_unique<notes::Scope>(std::move(in));
        runTask(scope->auth().restore());
        ASSERT_TRUE(scope->auth().isSignedIn());
    }

    // A question to the user: answered yes at once, or held when it is the one to hold.
    QCoro::Task<bool> ask() {
        const int n = ++asked;
        if (n == holdQuestion) co_await qCoro(&answer, &Answer::given);
        co_return true;
    }
    notes::ConfirmAction confirm() {
        return [this](QString, QString, QString) { return ask(); };
    }
    notes::PickFile pickAfterAsking(std::string path) {
        return [this, path]() -> QCoro::Task<std::optional<std::string>> {
            co_await ask();
            co_return path;
        };
    }

    // A fresh device and server, Anna signed in.
    void fresh() {
        letRequestGo();
        letJobGo();
        models.clear();
        model = nullptr;
        subject.clear();
        scope.reset();
        newDb.reset();
        server.clearScripts();
        server.loadState(emptyServer);
        tokens->session = sessionFrom(server.grantFor(kAnna));
        platform::sql::setJobHook(db->executor(), {});
        db = std::make_shared<notes::AppDatabase>(":memory:");
        hookJobs();
        runTask(db->setSyncValue(notes::AppDatabase::kOwnerKey, std::string(kAnna)));
        scope = std::make_unique<notes::Scope>(embeddedScopeInputs(*this, prefs, net));
        runTask(scope->auth().restore());
        requests = 0;
        holdRequest = 0;
        requestHeld = false;
        requestLatch = std::make_shared<Latch>();
        asked = 0;
        holdQuestion = 0;
    }

    template <class M>
    M* keep(M* model) {
        models.emplace_back(model);
        return model;
    }

    // A note pushed to the server and pulled back.
    std::string syncedNote(const std::string& title) {
        const std::string ulid = addNote(title);
        runTask(scope->sync().syncNow());
        return ulid;
    }
    std::string pictureFile() {
        const std::string path = dir.file("picture.png");
        std::ofstream(path, std::ios::binary) << std::string(64, 'p');
        return path;
    }

    std::string stored();
};

// Every row of the synced tables, as text.
std::string allRows(SQLite::Database& c) {
    std::string out;
    for (const char* table : {"notes", "task_lists", "tasks", "activities", "friends"}) {
        SQLite::Statement rows(c, std::string("SELECT * FROM ") + table + " ORDER BY 1");
        while (rows.executeStep()) {
            out += table;
            for (int i = 0; i < rows.getColumnCount(); ++i)
                out += "|" + (rows.getColumn(i).isNull() ? std::string("null") : rows.getColumn(i).getString());
            out += "\n";
        }
    }
    return out;
}

std::string LifetimeSweep::stored() { return runTask(db->executor().read(&allRows)); }

struct Row {
    const char* action;
    std::vector<Wait> waits;
    // Arranges the device and server; then starts the action, answering its end.
    std::function<void(LifetimeSweep&)> arrange;
    std::function<QCoro::Task<>(LifetimeSweep&)> start;
};

// Runs the action to completion in the background and says when it ended.
std::shared_ptr<bool> started(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    platform::async::detach(
        [](QCoro::Task<> action, std::shared_ptr<bool> ended) -> QCoro::Task<> {
            try {
                co_await std::move(action);
            } catch (...) {
                *ended = true;
                throw;
            }
            *ended = true;
        }(std::move(task), done),
        "a held action");
    return done;
}

std::vector<Row> rows() {
    using W = Wait;
    using notes::NoteEditorModel;
    const auto firstNote = [](LifetimeSweep& f) {
        f.subject = runTask(f.db->executor().read([](SQLite::Database& c) {
            return notes::statements::allLiveNotes(c).front().ulid;
        }));
    };
    const auto editor = [](LifetimeSweep& f, std::optional<std::string> ulid, NoteEditorModel::Options o) {
        o.ulid = std::move(ulid);
        o.inPane = true;
        auto* m = f.keep(new NoteEditorModel(*f.scope, &f.router, f.notices, std::move(o)));
        EXPECT_TRUE(testkit::waitUntil([m] { return m->loaded(); }));
        return m;
    };
    return {
        {"a sync pass pushing a note",
         {{W::Job}, {W::Request, 1}, {W::Request, 2}},
         [](LifetimeSweep& f) {
             f.scope->sync();
             f.addNote("Unsent");
             testkit::settle(f.db->executor());
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await f.scope->sync().syncNow(); }},
        {"friends: send a request, then sync",
         {{W::Request, 1}, {W::Request, 2}},
         [](LifetimeSweep& f) {
             auto* m = f.keep(new notes::FriendsScreenModel(*f.scope, f.notices, f.confirm()));
             m->setDraft(QStringLiteral("ben"));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<notes::FriendsScreenModel*>(f.model)->sendNow(); }},
        {"friends: unfriend after the question, then sync",
         {{W::Question}, {W::Request, 1}, {W::Request, 2}},
         [](LifetimeSweep& f) {
             f.server.befriend(kAnna, kBen);
             runTask(f.scope->sync().syncNow());
             auto* m = f.keep(new notes::FriendsScreenModel(*f.scope, f.notices, f.confirm()));
             EXPECT_TRUE(testkit::waitUntil([m] { return !m->friends().isEmpty(); }));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             co_await static_cast<notes::FriendsScreenModel*>(f.model)->unfriendNow(kBen);
         }},
        // After the restore the trash is read again beside the sync: which of the two comes
        // second is not fixed, so only the restore is held.
        {"trash: restore a note, then sync",
         {{W::Request, 1}},
         [](LifetimeSweep& f) {
             f.subject = "01HN0TEA000000000000000000";
             f.server.putNote(kAnna, {{"ulid", f.subject},
                                      {"title", "Old"},
                                      {"body", Json::array()},
                                      {"deleted_at", testkit::FakeNotesServer::nowText()}});
             auto* m = f.keep(new notes::TrashScreenModel(*f.scope, f.notices));
             EXPECT_TRUE(testkit::waitUntil([m] { return !m->entries().isEmpty(); }));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             co_await static_cast<notes::TrashScreenModel*>(f.model)->restoreNow(f.subject);
         }},
        {"attachments: add a file to a note not sent yet",
         {{W::Question}, {W::Request, 1}, {W::Request, 2}, {W::Request, 3}, {W::Request, 8}},
         [firstNote](LifetimeSweep& f) {
             f.addNote("Not sent yet");
             firstNote(f);
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             co_await notes::addAttachment(f.scope.get(), &f.notices, f.pickAfterAsking(f.pictureFile()), f.subject,
                                           {}, {});
         }},
        {"attachments: load the list",
         {{W::Request, 1}},
         [firstNote](LifetimeSweep& f) {
             f.syncedNote("Pictures");
             firstNote(f);
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             auto* m = f.keep(new notes::NoteAttachmentsModel(*f.scope, f.notices, f.subject, f.confirm()));
             while (m->loads() == 0) co_await qCoro(m, &notes::NoteAttachmentsModel::loaded);
         }},
        {"attachments: remove one",
         {{W::Question}, {W::Request, 1}},
         [firstNote](LifetimeSweep& f) {
             f.syncedNote("Pictures");
             firstNote(f);
             const std::string path = f.pictureFile();
             runTask(notes::addAttachment(
                 f.scope.get(), &f.notices,
                 [path]() -> QCoro::Task<std::optional<std::string>> { co_return path; }, f.subject, {}, {}));
             auto* m = f.keep(new notes::NoteAttachmentsModel(*f.scope, f.notices, f.subject, f.confirm()));
             m->setEditable(true);
             EXPECT_TRUE(testkit::waitUntil([m] { return m->count() == 1; }));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             auto* m = static_cast<notes::NoteAttachmentsModel*>(f.model);
             co_await m->removeNow(m->list().front().ulid);
         }},
        {"share sheet: share a note",
         {{W::Request, 1}},
         [firstNote](LifetimeSweep& f) {
             f.server.befriend(kAnna, kBen);
             f.syncedNote("Plans");
             firstNote(f);
             auto* m = f.keep(new notes::ShareSheetModel(*f.scope, f.notices, &f.router, notes::ShareSubject::note,
                                                         f.subject, QStringLiteral("Plans"), {}));
             EXPECT_TRUE(testkit::waitUntil([m] { return !m->candidates().isEmpty(); }));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             co_await static_cast<notes::ShareSheetModel*>(f.model)->shareNow(kBen);
         }},
        {"note editor: leave after an edit",
         {{W::Job}},
         [firstNote, editor](LifetimeSweep& f) {
             f.addNote("Draft");
             firstNote(f);
             auto* m = editor(f, f.subject, {});
             m->setText(QStringLiteral("Draft\nmore"));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<NoteEditorModel*>(f.model)->leaveNow(); }},
        {"note editor: move the note to the trash",
         {{W::Question}, {W::Job}},
         [firstNote, editor](LifetimeSweep& f) {
             f.addNote("Draft");
             firstNote(f);
             NoteEditorModel::Options o;
             o.confirm = f.confirm();
             f.model = editor(f, f.subject, std::move(o));
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<NoteEditorModel*>(f.model)->deleteNow(); }},
        {"note editor: attach to a new note",
         {{W::Job}, {W::Question}, {W::Request, 1}},
         [editor](LifetimeSweep& f) {
             NoteEditorModel::Options o;
             notes::Scope* scope = f.scope.get();
             LifetimeSweep* fixture = &f;
             o.attach = [fixture, scope](std::string ulid) {
                 return notes::addAttachment(scope, &fixture->notices, fixture->pickAfterAsking(fixture->pictureFile()),
                                             ulid, {}, {});
             };
             auto* m = editor(f, std::nullopt, std::move(o));
             m->setText(QStringLiteral("New\nwith a picture"));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<NoteEditorModel*>(f.model)->attachNow(); }},
        {"notes list: archive a note",
         {{W::Job}},
         [firstNote](LifetimeSweep& f) {
             f.addNote("Old");
             firstNote(f);
             f.model = f.keep(new notes::NotesScreenModel(*f.scope, &f.router, f.notices));
             testkit::settle(f.db->executor());
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             co_await static_cast<notes::NotesScreenModel*>(f.model)->archiveNow(f.subject);
         }},
        {"task list: move the list to the trash",
         {{W::Question}, {W::Job}},
         [](LifetimeSweep& f) {
             notes::TaskListScreenModel::Options o;
             o.ulid = runTask(f.scope->taskListRepository().create("Anna", kAnna, "Groceries"));
             o.inPane = true;
             o.confirm = f.confirm();
             auto* m = f.keep(new notes::TaskListScreenModel(*f.scope, &f.router, std::move(o)));
             EXPECT_TRUE(testkit::waitUntil([m] { return m->found(); }));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             co_await static_cast<notes::TaskListScreenModel*>(f.model)->deleteList();
         }},
        {"list sheet: create a list",
         {{W::Job}},
         [](LifetimeSweep& f) {
             auto* m = f.keep(new notes::TaskListSheetModel(*f.scope, &f.router, std::nullopt, true));
             m->setTitle(QStringLiteral("Groceries"));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<notes::TaskListSheetModel*>(f.model)->saveNow(); }},
        {"task form: add a task",
         {{W::Job}},
         [](LifetimeSweep& f) {
             notes::TaskFormRequest request;
             request.taskListUlid = runTask(f.scope->taskListRepository().create("Anna", kAnna, "Groceries"));
             auto* m = f.keep(new notes::TaskFormModel(*f.scope, request));
             m->setTitle(QStringLiteral("Milk"));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<notes::TaskFormModel*>(f.model)->saveNow(); }},
        {"task list: tick a task",
         {{W::Job}},
         [](LifetimeSweep& f) {
             notes::TaskListScreenModel::Options o;
             o.ulid = runTask(f.scope->taskListRepository().create("Anna", kAnna, "Groceries"));
             f.subject = runTask(f.scope->taskRepository().create("Anna", kAnna, o.ulid, "Milk"));
             o.inPane = true;
             auto* m = f.keep(new notes::TaskListScreenModel(*f.scope, &f.router, std::move(o)));
             EXPECT_TRUE(testkit::waitUntil([m] { return m->found(); }));
             testkit::settle(f.db->executor());
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> {
             static_cast<notes::TaskListScreenModel*>(f.model)->toggle(QString::fromStdString(f.subject), true);
             // Queued behind the tick's write.
             co_await f.db->executor().read([](SQLite::Database&) { return 0; });
         }},
        {"task form: edit a task",
         {{W::Job}},
         [](LifetimeSweep& f) {
             notes::TaskFormRequest request;
             request.taskListUlid = runTask(f.scope->taskListRepository().create("Anna", kAnna, "Groceries"));
             const std::string task = runTask(f.scope->taskRepository().create("Anna", kAnna, request.taskListUlid, "Milk"));
             request.existing = runTask(f.db->executor().read(&notes::statements::taskByUlid, task));
             auto* m = f.keep(new notes::TaskFormModel(*f.scope, request));
             m->setTitle(QStringLiteral("Oat milk"));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<notes::TaskFormModel*>(f.model)->saveNow(); }},
        {"task form: delete a task",
         {{W::Job}},
         [](LifetimeSweep& f) {
             notes::TaskFormRequest request;
             request.taskListUlid = runTask(f.scope->taskListRepository().create("Anna", kAnna, "Groceries"));
             const std::string task = runTask(f.scope->taskRepository().create("Anna", kAnna, request.taskListUlid, "Milk"));
             request.existing = runTask(f.db->executor().read(&notes::statements::taskByUlid, task));
             f.model = f.keep(new notes::TaskFormModel(*f.scope, request));
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<notes::TaskFormModel*>(f.model)->removeNow(); }},
        {"list sheet: rename a list",
         {{W::Job}},
         [](LifetimeSweep& f) {
             const std::string list = runTask(f.scope->taskListRepository().create("Anna", kAnna, "Groceries"));
             auto row = runTask(f.db->executor().read(&notes::statements::taskListByUlid, list));
             auto* m = f.keep(new notes::TaskListSheetModel(*f.scope, &f.router, row, true));
             m->setTitle(QStringLiteral("Shopping"));
             f.model = m;
         },
         [](LifetimeSweep& f) -> QCoro::Task<> { co_await static_cast<notes::TaskListSheetModel*>(f.model)->saveNow(); }},
    };
}

TEST_F(LifetimeSweep, NotesActionsHeldAtEachWaitThroughASignOut) {
    for (const Row& row : rows()) {
        for (std::size_t at = 0; at < row.waits.size(); ++at) {
            for (const bool again : {false, true}) {
                SCOPED_TRACE(std::string(row.action) + ", signed out at its " + describe(row.waits[at]) +
                             (again ? ", then signed in again" : ""));
                fresh();
                row.arrange(*this);
                requests = 0;
                const Wait& held = row.waits[at];
                // Held at `at`: every wait before it is held and let go in turn, so that a
                // database wait after a question is the job that follows the answer.
                int question = 0;
                for (std::size_t i = 0; i <= at; ++i)
                    if (row.waits[i].kind == Wait::Question) ++question;
                if (held.kind == Wait::Request) holdRequest = held.nth;
                if (held.kind == Wait::Question) holdQuestion = question;
                const bool jobAfterQuestion = held.kind == Wait::Job && at > 0;
                if (jobAfterQuestion) {
                    ASSERT_EQ(row.waits[at - 1].kind, Wait::Question) << "a database wait is held first or after a question";
                    holdQuestion = question;
                }
                if (held.kind == Wait::Job && at == 0) armJobs();

                const auto done = started(row.start(*this));
                switch (held.kind) {
                case Wait::Request:
                    ASSERT_TRUE(testkit::waitUntil([&] { return requestHeld.load(); })) << "never sent";
                    break;
                case Wait::Question:
                    ASSERT_TRUE(testkit::waitUntil([&] { return asked == holdQuestion; })) << "never asked";
                    break;
                case Wait::Job:
                    if (jobAfterQuestion) {
                        ASSERT_TRUE(testkit::waitUntil([&] { return asked == holdQuestion; })) << "never asked";
                        armJobs();
                        Q_EMIT answer.given();  // the action's job comes next
                    }
                    ASSERT_TRUE(testkit::waitUntil([&] { return jobHeld->load(); })) << "never reached its database job";
                    break;
                }
                ASSERT_FALSE(*done) << "ended before its wait";

                // The user signs out there, and maybe in again.
                const auto sentBefore = server.http().requestCount();
                scope->dispose();
                scope.reset();
                std::string newAtSignIn;
                if (again) {
                    signInAgain();
                    newAtSignIn = runTask(newDb->executor().read(&allRows));
                }
                // Queued behind what the action had queued before the sign-out.
                QCoro::Task<std::string> before = db->executor().read(&allRows);
                letJobGo();
                if (held.kind == Wait::Question) Q_EMIT answer.given();
                letRequestGo();
                const std::string atSignOut = runTask(std::move(before));

                EXPECT_TRUE(testkit::waitUntil([&] { return *done; })) << "never ended";
                testkit::settle(db->executor());
                EXPECT_EQ(stored(), atSignOut) << "written after the sign-out";
                EXPECT_EQ(server.http().requestCount(), sentBefore) << "sent after the sign-out";
                if (again) {
                    testkit::settle(newDb->executor());
                    EXPECT_EQ(runTask(newDb->executor().read(&allRows)), newAtSignIn) << "written into the new sign-in";
                    scope->dispose();
                }
                models.clear();
                testkit::drainEvents();
            }
        }
    }
}

// Work that outlives its scope may still ask it for its sync: after disposal that is one
// that never syncs, without the periodic timer of an embedded app.
TEST_F(LifetimeSweep, ADisposedScopeBuildsNoSyncingNotifier) {
    for (const bool builtBefore : {false, true}) {
        SCOPED_TRACE(builtBefore ? "built before" : "first asked after");
        fresh();
        if (builtBefore) EXPECT_TRUE(scope->sync().hasPeriodicSync());
        addNote("Unsent");
        scope->dispose();
        notes::SyncNotifier& sync = scope->sync();
        EXPECT_FALSE(sync.hasPeriodicSync());
        EXPECT_FALSE(sync.hasPendingSync());
        const auto sent = server.http().requestCount();
        EXPECT_FALSE(runTask(sync.syncNow()));
        EXPECT_EQ(server.http().requestCount(), sent);
    }
}

}  // namespace
}  // namespace notestest

#include "lifetime_sweep_test.moc"
