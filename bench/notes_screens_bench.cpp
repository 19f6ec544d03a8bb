// The notes screens offscreen. The list: 10,000 notes in the notes list model under the
// list's own rows (section headings and note tiles): the delegates made for the first
// screen, then scrolling a third of a screen at a time, each step laid out (goal: one
// 16 ms frame). The editor: a keystroke (one character inserted, the area laid out) in a
// note of 10,000 lines with the title styling on its document, against the same keystroke
// in a plain text area with no styling; samples alternate (A B A B). Prints the medians,
// the 99th percentiles and the ratio of the medians (goal: at most 2x).

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <nlohmann/json.hpp>

#include "bench/bench_support.h"
#include "notes/data/app_database.h"
#include "notes/features/notes_screen_model.h"
#include "notes/features/notices.h"
#include "notes/scope.h"
#include "testkit/run_task.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)

using Clock = std::chrono::steady_clock;

namespace {

using bench::percentile;

constexpr int kNotes = 10000;
constexpr int kScrollSteps = 300;
constexpr int kLines = 10000;
constexpr int kKeystrokes = 200;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void seed(const std::string& path) {
    {
        notes::AppDatabase schema(path);  // the tables, made on its worker
        testkit::runTask(schema.pendingChanges());
    }
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO notes (ulid, title, body, color, permission, pinned, created_at, updated_at, "
                             "version, dirty) VALUES (?, ?, ?, ?, 'owner', ?, ?, ?, 1, 0)");
    static const char* colours[] = {"default", "amber", "emerald", "sky", "rose"};
    for (int i = 0; i < kNotes; ++i) {
        char ulid[32];
        std::snprintf(ulid, sizeof ulid, "01HNOTE%019d", i);
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, "2025-%02d-%02dT10:%02d:00.000Z", 1 + i % 12, 1 + i % 28, i % 60);
        nlohmann::json body = nlohmann::json::array(
            {{{"type", "text"}, {"text", "Things to remember about note " + std::to_string(i) + ", and more."}}});
        if (i % 3 == 0)
            body.push_back({{"type", "checklist"},
                            {"items", {{{"text", "first"}, {"done", true}}, {{"text", "second"}, {"done", false}}}}});
        insert.reset();
        insert.bind(1, std::string(ulid));
        insert.bind(2, "Note " + std::to_string(i));
        insert.bind(3, body.dump());
        insert.bind(4, std::string(colours[i % 5]));
        insert.bind(5, i % 500 == 0 ? 1 : 0);
        insert.bind(6, std::string(stamp));
        insert.bind(7, std::string(stamp));
        insert.exec();
    }
    transaction.commit();
}

// The list as the notes screen builds its rows.
const char* kList = R"(
import QtQuick
import Zavrik.Notes
ListView {
    width: 420
    height: 900
    clip: true
    reuseItems: true
    delegate: Loader {
        id: row
        required property string section
        required property var model
        width: ListView.view.width
        sourceComponent: section.length > 0 ? heading : tile
        Component {
            id: heading
            Text { text: row.section; leftPadding: 16; topPadding: 14; bottomPadding: 6; font.pixelSize: 19; font.bold: true }
        }
        Component {
            id: tile
            NoteTile { note: row.model }
        }
    }
}
)";

// A text area with or without the title styling on its document.
const char* kStyledArea = R"(
import QtQuick
import QtQuick.Controls
import Zavrik.Notes
TextArea {
    id: area
    width: 700
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    font.pixelSize: 17
    TitleStyler { document: area.textDocument; titlePixelSize: 28 }
}
)";
const char* kPlainArea = R"(
import QtQuick
import QtQuick.Controls
TextArea {
    width: 700
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    font.pixelSize: 17
}
)";

QQuickItem* make(QQmlEngine& engine, QQuickWindow& window, const char* source) {
    QQmlComponent component(&engine);
    component.setData(source, QUrl(QStringLiteral("qrc:/bench.qml")));
    QObject* object = component.create();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    item->setParentItem(window.contentItem());
    return item;
}

void layOut(QQuickItem* item) {
    item->polish();
    item->ensurePolished();
    QCoreApplication::processEvents();
}

// One keystroke: a character typed at `position`, then the area laid out.
double keystroke(QQuickItem* area, int position) {
    const auto start = Clock::now();
    QMetaObject::invokeMethod(area, "insert", Q_ARG(int, position), Q_ARG(QString, QStringLiteral("x")));
    area->ensurePolished();
    return millisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/notes.sqlite")).toStdString();
    seed(path);

    notes::Scope::Inputs in;
    in.database = std::make_shared<notes::AppDatabase>(path);
    notes::Scope scope(std::move(in));
    notes::Notices notices;
    notes::NotesScreenModel model(scope, nullptr, notices);
    testkit::waitUntil([&] { return model.rowCount() >= kNotes; }, std::chrono::seconds(60));
    if (model.rowCount() < kNotes) {
        std::fprintf(stderr, "the list model has %d rows, not %d\n", model.rowCount(), kNotes);
        return 1;
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(800, 1000);

    // The list: the first screen's delegates, then scrolling.
    QQuickItem* list = make(engine, window, kList);
    const auto built = Clock::now();
    list->setProperty("model", QVariant::fromValue(static_cast<QObject*>(&model)));
    layOut(list);
    const double firstScreen = millisecondsSince(built);
    auto* content = qvariant_cast<QQuickItem*>(list->property("contentItem"));
    int delegates = 0;
    for (QQuickItem* child : content->childItems())
        if (child->isVisible()) ++delegates;
    std::vector<double> scrolls;
    const double step = list->height() / 3;
    for (int i = 0; i < kScrollSteps; ++i) {
        const double to = list->property("contentY").toDouble() + step;
        const auto start = Clock::now();
        list->setProperty("contentY", to);
        list->ensurePolished();
        scrolls.push_back(millisecondsSince(start));
    }
    std::printf("rows in the list model: %d; delegates made for the first screen: %d (tiles of 84 in a view of 900, with headings)\n",
                model.rowCount(), delegates);
    std::printf("first screen of 10,000 notes: %.2f ms\n", firstScreen);
    std::printf("scroll by a third of a screen, laid out: median %.2f ms, p99 %.2f ms (goal: under 16 ms)\n",
                percentile(scrolls, 0.5), percentile(scrolls, 0.99));
    delete list;

    // The editor: the same long text in both areas; a character typed in the middle.
    QString text = QStringLiteral("Shopping list for the whole year");
    for (int line = 1; line < kLines; ++line) text += QStringLiteral("\nLine ") + QString::number(line) + QStringLiteral(" of the note");
    QQuickItem* styled = make(engine, window, kStyledArea);
    QQuickItem* plain = make(engine, window, kPlainArea);
    styled->setProperty("text", text);
    plain->setProperty("text", text);
    layOut(styled);
    layOut(plain);
    const int middle = static_cast<int>(text.size() / 2);
    std::vector<double> styledTimes;
    std::vector<double> plainTimes;
    for (int i = 0; i < kKeystrokes; ++i) {
        styledTimes.push_back(keystroke(styled, middle));
        plainTimes.push_back(keystroke(plain, middle));
    }
    if (styled->property("text").toString() != plain->property("text").toString()) {
        std::fprintf(stderr, "the two areas hold different texts\n");
        return 1;
    }
    const double styledMedian = percentile(styledTimes, 0.5);
    const double plainMedian = percentile(plainTimes, 0.5);
    std::printf("keystroke, 10,000 lines, title styling: median %.3f ms, p99 %.3f ms\n", styledMedian,
                percentile(styledTimes, 0.99));
    std::printf("keystroke, 10,000 lines, plain area:    median %.3f ms, p99 %.3f ms\n", plainMedian,
                percentile(plainTimes, 0.99));
    std::printf("NotesKeystroke / PlainKeystroke = %.2fx (goal: at most 2x)\n", styledMedian / plainMedian);
    delete styled;
    delete plain;
    return 0;
}
