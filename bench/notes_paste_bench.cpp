// Pasting a long text into the notes editor: the whole notes pane in its wide layout (the
// list beside the editor) against a notes server in a child process, a new note open with
// its title typed and the caret on the next line. A text of the given size goes on the
// clipboard before the baseline (the user copied it in another program), then Ctrl+V goes
// to the window as the keyboard sends it. Prints the resident size before the paste, the
// peak from the paste until the note is stored, pushed and Done is pressed, that peak less
// the baseline against the pasted text (goal: at most 20 times the text), and the time of
// one keystroke typed after the paste (key to its frame; key handled and laid out). A paste
// the editor refuses shows its notice and costs about nothing.
//
//     notes_paste_bench                  1 MB, then 5 MB, each in a process of its own
//     notes_paste_bench 1                one size, in MB (10^6 bytes)
//     notes_paste_bench 1 one-paragraph  the text without line breaks
//
// The text is prose in paragraphs of about 600 characters. The glyphs that the text area
// builds are drawn by the scene graph's renderer: under the offscreen platform Qt Quick
// draws in software and holds no vertex buffers, so the figure that matters is taken on a
// GPU platform (scripts/bench runs it under xvfb-run, Mesa's OpenGL). A run whose resident
// size passes ZAVRIK_PASTE_BENCH_CAP_MB (default 4000) stops there and says so.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "bench/bench_support.h"
#include "kit/qml/kit_style.h"
#include "kit/qml/theme_look.h"
#include "kit/style/key_rules.h"
#include "notes/data/app_database.h"
#include "notes/data/auth/token_store.h"
#include "notes/data/remote/api_client.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/features/note_editor_model.h"
#include "notes/qml/notes_pane_model.h"
#include "platform/memory/large_blocks.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/fake_notes_server.h"
#include "testkit/run_task.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)

using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kAnna = "01HANNA0000000000000000000";
constexpr int kKeystrokes = 20;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "notes_paste_bench: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Prose of `bytes` bytes: words from a small vocabulary, in paragraphs of about 600
// characters unless `oneParagraph`.
QString prose(std::size_t bytes, bool oneParagraph) {
    static const char* words[] = {"the",   "notes", "editor", "keeps", "what",   "you",     "typed", "in",
                                  "one",   "text",  "whose",  "first", "line",   "is",      "its",   "title",
                                  "paste", "long",  "memory", "grows", "while",  "layout",  "of",    "every",
                                  "block", "and",   "glyph",  "wraps", "across", "screens", "today", "report"};
    std::mt19937 random(7);
    std::string out;
    out.reserve(bytes + 16);
    std::size_t paragraph = 0;
    while (out.size() < bytes) {
        const std::string word = words[random() % std::size(words)];
        if (!oneParagraph && paragraph > 600) {
            out += '\n';
            paragraph = 0;
        } else if (!out.empty()) {
            out += ' ';
            ++paragraph;
        }
        out += word;
        paragraph += word.size();
    }
    out.resize(bytes);
    return QString::fromStdString(out);
}

// The notes server, in a process of its own so that what it keeps of the note is not
// counted here. Sends its API base and Anna's grant, then serves until the pipe closes.
// Runs before anything of Qt exists.
[[noreturn]] void serve(int pipe) {
    testkit::FakeNotesServer server;
    server.addAccount({kAnna, "anna@example.com", "anna", "Anna", "secret-a", std::nullopt});
    const std::string message = server.apiBase() + "\n" + server.grantFor(kAnna).dump();
    const auto size = static_cast<std::uint32_t>(message.size());
    if (write(pipe, &size, sizeof size) != sizeof size) std::_Exit(1);
    if (write(pipe, message.data(), size) != static_cast<ssize_t>(size)) std::_Exit(1);
    char byte;
    while (read(pipe, &byte, 1) > 0) {
    }
    std::_Exit(0);
}

std::string readMessage(int pipe) {
    std::uint32_t size = 0;
    if (read(pipe, &size, sizeof size) != sizeof size) fail("no answer from the server process");
    std::string message(size, '\0');
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = read(pipe, message.data() + got, size - got);
        if (n <= 0) fail("the server process went away");
        got += static_cast<std::size_t>(n);
    }
    return message;
}

class FixedStore : public notes::TokenStore {
public:
    explicit FixedStore(notes::StoredSession session) : _session(std::move(session)) {}
    QCoro::Task<std::optional<notes::StoredSession>> read() override {
        std::optional<notes::StoredSession> copy = _session;
        co_return copy;
    }
    QCoro::Task<> write(notes::StoredSession s) override {
        _session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() override { co_return; }

private:
    notes::StoredSession _session;
};

// The first shown item of that name.
QQuickItem* find(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> pending{root};
    while (!pending.empty()) {
        QQuickItem* current = pending.back();
        pending.pop_back();
        if (!current->isVisible()) continue;
        if (current->objectName() == name) return current;
        for (auto* child : current->childItems()) pending.push_back(child);
    }
    return nullptr;
}

void click(QQuickWindow& window, QQuickItem* item) {
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Runs `action`, then waits for the next frame; answers the milliseconds from the start.
double untilFrame(QQuickWindow& window, const std::function<void()>& action) {
    QEventLoop loop;
    bool drawn = false;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    const auto start = Clock::now();
    action();
    window.update();
    if (!drawn) {
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(connection);
    if (!drawn) fail("no frame within 60 s");
    return millisecondsSince(start);
}

const char* graphicsName(QSGRendererInterface::GraphicsApi api) {
    switch (api) {
    case QSGRendererInterface::Software: return "software";
    case QSGRendererInterface::OpenGL: return "OpenGL";
    case QSGRendererInterface::Vulkan: return "Vulkan";
    default: return "other";
    }
}

int runOne(int argc, char** argv, double megabytes, bool oneParagraph) {
    const auto bytes = static_cast<std::size_t>(megabytes * 1e6);
    int pipes[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pipes) != 0) return 1;
    if (fork() == 0) {
        close(pipes[0]);
        serve(pipes[1]);
    }
    close(pipes[1]);
    const std::string message = readMessage(pipes[0]);
    const std::string apiBase = message.substr(0, message.find('\n'));
    const auto grant = nlohmann::json::parse(message.substr(message.find('\n') + 1));

    // A fault here can take gigabytes of a machine shared with others.
    const QByteArray cap = qgetenv("ZAVRIK_PASTE_BENCH_CAP_MB");
    const long capKb = (cap.isEmpty() ? 4000 : cap.toLong()) * 1024;
    std::atomic<bool> watching{true};
    std::thread watchdog([&] {
        while (watching) {
            if (bench::statusKb("VmRSS") > capKb) {
                std::printf("paste %.1f MB: the resident size passed %ld MB; stopped\n", megabytes, capKb / 1024);
                std::fflush(stdout);
                std::_Exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", kit::kControlsStyle);
    QApplication app(argc, argv);
    kit::installKeyRules(&app);
    QTemporaryDir dir;
    auto db = std::make_shared<notes::AppDatabase>((dir.path() + QStringLiteral("/notes.sqlite")).toStdString());
    platform::prefs::Prefs prefs((dir.path() + QStringLiteral("/prefs.json")).toStdString());
    auto tokens = std::make_shared<FixedStore>(
        notes::StoredSession{grant["access_token"].get<std::string>(), grant["refresh_token"].get<std::string>(),
                             notes::AuthUser::fromJson(notes::Json(grant["user"]))});
    auto api = std::make_shared<notes::ApiClient>([] {}, tokens, apiBase);
    notes::NotesEmbedController::Options options;
    options.connectivity = std::make_shared<platform::connectivity::FakeConnectivity>(true);
    options.followApplicationState = false;
    notes::NotesEmbedController controller([api] { return api; }, db, [] {}, prefs, tokens, options);

    kit::ThemeLook look;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.rootContext()->setContextProperty(QStringLiteral("notesController"), &controller);
    engine.rootContext()->setContextProperty(QStringLiteral("look"), &look);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zavrik.Notes\n"
                      "NotesEmbedded { focus: true; controller: notesController; width: 1000; height: 800;\n"
                      "  lightTheme: look; darkTheme: look; themeMode: 1 }\n",
                      QUrl(QStringLiteral("qrc:/notes_paste_bench.qml")));
    auto* pane = qobject_cast<QQuickItem*>(component.create());
    if (!pane) fail(component.errorString().toStdString());
    QQuickWindow window;
    window.resize(1000, 800);
    pane->setParentItem(window.contentItem());
    window.show();
    window.requestActivate();

    // A new note with its title typed, the caret on the line below.
    QQuickItem* root = window.contentItem();
    QQuickItem* fab = nullptr;
    if (!testkit::waitUntil([&] { return (fab = find(root, "new-note-fab")) && fab->width() > 0; },
                            std::chrono::seconds(30)))
        fail("the notes list did not show");
    click(window, fab);
    QQuickItem* area = nullptr;
    if (!testkit::waitUntil([&] { return (area = find(root, "note-title")) && area->hasActiveFocus(); }))
        fail("the new note's text did not take the keyboard");
    for (const char c : std::string("Pasted text")) QTest::keyClick(&window, c);
    QTest::keyClick(&window, Qt::Key_Return);
    notes::NoteEditorModel* editor = nullptr;
    for (QQuickItem* up = area; up && !editor; up = up->parentItem())
        editor = qobject_cast<notes::NoteEditorModel*>(up->property("editor").value<QObject*>());
    if (!editor) fail("no editor view-model");
    // Stored and on the server, nothing waiting.
    const auto pushed = [&] {
        return editor->row() && !editor->row()->dirty && !editor->autosavePending() && !editor->saver()->busy();
    };
    if (!testkit::waitUntil(pushed, std::chrono::seconds(30))) fail("the note's title did not reach the server");

    const QString text = prose(bytes, oneParagraph);
    QGuiApplication::clipboard()->setText(text);
    testkit::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    const long before = bench::statusKb("VmRSS");
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak from here on

    const int writes = editor->saver()->writes();
    const double pasteMs = untilFrame(window, [&] { QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier); });
    const bool accepted = area->property("length").toInt() > static_cast<int>(bytes);
    std::string outcome;
    if (accepted) {
        if (!testkit::waitUntil([&] { return editor->saver()->writes() > writes && pushed(); }, std::chrono::seconds(120)))
            fail("the pasted text was not stored and pushed");
        outcome = "taken, stored and pushed";
    } else {
        QQuickItem* notice = nullptr;
        testkit::waitUntil([&] { return (notice = find(root, "notice-text")) != nullptr; });
        outcome = "refused (\"" + (notice ? notice->property("text").toString().toStdString() : "no notice") + "\")";
    }

    // One key at a time at the end of the paste.
    std::vector<double> frames;
    std::vector<double> handled;
    for (int i = 0; i < kKeystrokes; ++i)
        frames.push_back(untilFrame(window, [&] {
            const auto start = Clock::now();
            QTest::keyClick(&window, 'x');
            area->ensurePolished();
            handled.push_back(millisecondsSince(start));
        }));
    // Done, and the save that follows.
    QQuickItem* done = find(root, "note-done");
    if (!done) fail("no Done button");
    click(window, done);
    if (!testkit::waitUntil([&] { return pushed() && !find(root, "note-done"); }, std::chrono::seconds(120)))
        fail("the keystrokes were not stored and pushed");
    testkit::waitUntil([] { return false; }, std::chrono::seconds(1));
    const long peak = bench::statusKb("VmHWM");
    const long after = bench::statusKb("VmRSS");
    watching = false;
    watchdog.join();

    const std::string stored = testkit::runTask(db->noteByUlid(editor->ulid().toStdString()))->body;
    const double textMb = static_cast<double>(bytes) / 1e6;
    const double overMb = static_cast<double>(peak - before) / 1024.0;
    std::printf("paste %.1f MB%s (%s, %s): %s; the stored body: %zu bytes\n", textMb,
                oneParagraph ? " in one paragraph" : "", qPrintable(QGuiApplication::platformName()),
                graphicsName(window.rendererInterface()->graphicsApi()), outcome.c_str(), stored.size());
    std::printf("paste %.1f MB: resident before %.1f MB, peak %.1f MB, after Done %.1f MB; "
                "peak less before: %.1f MB (%.1f x the text; goal at most 20 x)\n",
                textMb, before / 1024.0, peak / 1024.0, after / 1024.0, overMb, overMb / textMb);
    std::printf("paste %.1f MB: the paste to its frame %.0f ms; a keystroke after it: to its frame median %.1f ms "
                "(max %.1f), handled and laid out median %.1f ms (max %.1f)\n",
                textMb, pasteMs, bench::percentile(frames, 0.5), bench::percentile(frames, 1.0),
                bench::percentile(handled, 0.5), bench::percentile(handled, 1.0));
    std::fflush(stdout);
    delete pane;
    close(pipes[0]);
    wait(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does.
    platform::memory::returnLargeBlocks();
    if (argc > 1) return runOne(argc, argv, std::atof(argv[1]), argc > 2 && std::string(argv[2]) == "one-paragraph");
    // Each size in a process of its own: what one run freed would hide the next one's cost.
    int failed = 0;
    for (const char* size : {"1", "5"}) {
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", argv[0], size, static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
    }
    return failed;
}
