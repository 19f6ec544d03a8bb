// One autosave on a notes page of 5,000 notes: the editor's write through the notes
// repository until the page's list model has taken the new answer of its watch (kept rows
// compared, the changed row's tile worked out again, the row moved to the top), against
// the same watch alone delivering the same rows, in the same samples. Prints the medians,
// the 99th percentiles and the ratio of the medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <qcoro/qcorotask.h>

#include "bench/bench_support.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/qml/notes_page_model.h"
#include "notes/core/ulid.h"
#include "notes/data/app_database.h"
#include "notes/data/note_repository.h"
#include "platform/sql/date_time.h"

using Clock = std::chrono::steady_clock;

namespace {

using bench::percentile;
using bench::run;

constexpr int kNotes = 5000;
constexpr int kSamples = 60;

// Fills the file over a connection of its own, in one transaction. The file and the notes table
// must exist already, as the open flags do not create a file. In the returned list, index i holds
// the ulid of "Note i".
std::vector<std::string> seed(const std::string& file) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO notes (ulid, title, body, color, pinned, archived, owner_ulid, owner_name, "
                             "permission, shares_json, created_at, updated_at, version, dirty) VALUES (?, ?, ?, "
                             "'default', 0, 0, 'ME', 'Me', 'owner', '[]', ?, ?, 1, 1)");
    std::vector<std::string> ulids;
    // Notes are one minute apart from a year ago: the last, 4,999 minutes on, is about three and a
    // half days after the first and still far in the past.
    const auto start = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) -
                       std::chrono::hours(24 * 365);
    for (int i = 0; i < kNotes; ++i) {
        ulids.push_back(notes::newUlid());
        const std::string when =
            platform::sql::encodeDateTime(platform::sql::DateTime::utc(start + std::chrono::minutes(i)));
        insert.bind(1, ulids.back());
        insert.bind(2, "Note " + std::to_string(i));
        // In these raw strings \n stays a backslash and an n, which JSON reads as a line break
        // inside the text.
        insert.bind(3, R"([{"type":"p","text":"Line one of note )" + std::to_string(i) +
                           R"(\nmore words here"},{"type":"checklist","items":[{"text":"milk","done":false},)"
                           R"({"text":"bread","done":true}]}])");
        insert.bind(4, when);
        insert.bind(5, when);
        insert.exec();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        insert.reset();
    }
    // Without the commit, the transaction's destructor would roll every insert back.
    transaction.commit();
    return ulids;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Declared before the database, so the directory is removed only after the database object is
    // gone.
    QTemporaryDir dir;
    const std::string file = dir.filePath("notes.sqlite").toStdString();
    notes::AppDatabase db(file);
    notes::NoteRepository repo(db);
    // Makes the file and its schema.
    (void)run(repo.find("none"));
    const std::vector<std::string> ulids = seed(file);

    hub::NoteListModel model;
    Clock::time_point written;
    Clock::time_point delivered;
    Clock::time_point shown;
    // Counts answers because quit() does nothing on a loop that is not running: the waits test
    // this number, not the loop's end.
    int answers = 0;
    QEventLoop wait;
    // The callback holds references to the locals above, which outlive the watch because they are
    // declared first. The two clock readings enclose only the model's work.
    auto watch = repo.watch(false, std::nullopt, [&](const std::vector<notes::NoteRow>& rows) {
        delivered = Clock::now();
        model.show(rows);
        shown = Clock::now();
        ++answers;
        wait.quit();
    });
    while (answers == 0) wait.exec();
    if (model.rowCount() != kNotes) {
        std::fprintf(stderr, "expected %d rows, have %d\n", kNotes, model.rowCount());
        return 1;
    }

    std::vector<double> watchAlone;
    std::vector<double> toModel;
    for (int i = 0; i < kSamples; ++i) {
        // Read before the write, since the answer may arrive while run() still waits for the
        // update; the loop below is then skipped.
        const int before = answers;
        notes::NoteChange change;
        notes::NoteBody body;
        body.text = "Typed " + std::to_string(i);
        change.body = body;
        change.editorName = "Me";
        written = Clock::now();
        // Steps of 83 spread the edits over the list: samples 0, 1 and 59 take notes 0, 83 and
        // 4897, so no note is edited twice.
        run(repo.update(ulids[static_cast<std::size_t>(i * 83 % kNotes)], std::move(change)));
        while (answers == before) wait.exec();
        // Both figures start at the same write, so they differ by the model's time alone.
        watchAlone.push_back(std::chrono::duration<double, std::milli>(delivered - written).count());
        toModel.push_back(std::chrono::duration<double, std::milli>(shown - written).count());
    }
    const double a = percentile(watchAlone, 0.5);
    const double b = percentile(toModel, 0.5);
    std::printf("notes watch alone (%d rows): median %.2f ms, p99 %.2f ms\n", kNotes, a, percentile(watchAlone, 0.99));
    std::printf("write to list model updated: median %.2f ms, p99 %.2f ms\n", b, percentile(toModel, 0.99));
    // At least 1, as shown is never earlier than delivered: medians of 10 ms and 12 ms would give
    // 1.20x.
    std::printf("ratio of medians: %.2fx\n", b / a);
    return 0;
}
