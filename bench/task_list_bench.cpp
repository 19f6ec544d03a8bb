// A task list of 10,000 open tasks under the list page's rows, offscreen: the delegates made
// for the first screen (about a screenful, not one per task), then a tick through the page's
// model timed until the row has left the open tasks (goal: one 16 ms frame), and until the
// stored rows read back have it. Ticks alternate with reopening the same task, so every
// sample starts from the same list.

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

#include "bench/bench_support.h"
#include "notes/data/app_database.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/features/task_list_screen_model.h"
#include "notes/scope.h"
#include "platform/prefs/prefs.h"
#include "testkit/run_task.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTasks = 10000;
constexpr int kTicks = 40;

// The rows as the list page builds them.
const char* kList = R"(
import QtQuick
import Zavrik.Notes
ListView {
    width: 420
    height: 900
    clip: true
    delegate: Rectangle {
        required property var model
        width: ListView.view.width - 32
        x: 16
        height: tile.implicitHeight
        TaskTile { id: tile; anchors.fill: parent; task: parent.model }
    }
}
)";

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;

    platform::prefs::Prefs prefs((dir.path() + QStringLiteral("/prefs.json")).toStdString());
    notes::Scope::Inputs in;
    in.preferences = &prefs;
    in.database = std::make_shared<notes::AppDatabase>((dir.path() + QStringLiteral("/notes.sqlite")).toStdString());
    notes::Scope scope(std::move(in));
    const std::string list = testkit::runTask(scope.taskListRepository().create("Anna", "01HANNA", "Everything"));
    std::vector<std::string> tasks;
    tasks.reserve(kTasks);
    for (int i = 0; i < kTasks; ++i)
        tasks.push_back(testkit::runTask(
            scope.taskRepository().create("Anna", "01HANNA", list, "Task number " + std::to_string(i))));

    notes::TaskListScreenModel::Options options;
    options.ulid = list;
    notes::TaskListScreenModel page(scope, nullptr, std::move(options));
    notes::TaskTilesModel& open = *page.openTasks();
    testkit::waitUntil([&] { return open.rowCount() >= kTasks; }, std::chrono::seconds(120));
    if (open.rowCount() < kTasks) {
        std::fprintf(stderr, "the page has %d open tasks, not %d\n", open.rowCount(), kTasks);
        return 1;
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(800, 1000);
    QQmlComponent component(&engine);
    component.setData(kList, QUrl(QStringLiteral("qrc:/bench.qml")));
    auto* view = qobject_cast<QQuickItem*>(component.create());
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view->setParentItem(window.contentItem());
    const auto built = Clock::now();
    view->setProperty("model", QVariant::fromValue(static_cast<QObject*>(&open)));
    view->polish();
    view->ensurePolished();
    QCoreApplication::processEvents();
    const double firstScreen = millisecondsSince(built);
    int delegates = 0;
    for (QQuickItem* child : qvariant_cast<QQuickItem*>(view->property("contentItem"))->childItems())
        if (child->isVisible()) ++delegates;

    // A tick near the top of the list, timed until its row has left the open tasks and the
    // view is laid out again, and (second figure) until the stored rows read back have it;
    // then the same task reopened and stored, untimed, so every sample starts alike.
    std::vector<double> ticks;
    std::vector<double> stored;
    const std::string& ticked = tasks[3];
    const std::vector<notes::TaskRow> none;
    const auto storedDone = [&] {
        for (const auto& t : scope.tasksInList(list).dataOr(none))
            if (t.ulid == ticked) return t.completedAt.has_value();
        return false;
    };
    for (int i = 0; i < kTicks; ++i) {
        const auto start = Clock::now();
        page.toggle(QString::fromStdString(ticked), true);
        testkit::waitUntil([&] { return !open.find(ticked); }, std::chrono::seconds(30));
        view->ensurePolished();
        ticks.push_back(millisecondsSince(start));
        testkit::waitUntil(storedDone, std::chrono::seconds(30));
        stored.push_back(millisecondsSince(start));
        page.toggle(QString::fromStdString(ticked), false);
        testkit::waitUntil([&] { return open.find(ticked) != nullptr && !storedDone(); }, std::chrono::seconds(30));
    }

    std::printf("open tasks in the list: %d; delegates made for the first screen: %d (view of 900)\n",
                open.rowCount(), delegates);
    std::printf("first screen of 10,000 tasks: %.2f ms\n", firstScreen);
    std::printf("tick to row moved, laid out: median %.2f ms, p99 %.2f ms (goal: under 16 ms)\n",
                bench::percentile(ticks, 0.5), bench::percentile(ticks, 0.99));
    std::printf("tick to stored and read back: median %.2f ms, p99 %.2f ms\n", bench::percentile(stored, 0.5),
                bench::percentile(stored, 0.99));
    delete view;
    return 0;
}
