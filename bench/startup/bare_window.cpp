// The baseline of the start-up benchmark: one Material window with a text field and a
// button, the same first-frame probe as the workspace (ZAVRIKHUB_STARTUP_PROBE).

#include <cstdio>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

namespace {

// Reads the Linux kernel's figure for this process, and gives -1 when the file can't be opened or
// has no VmRSS line.
long residentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    long kilobytes = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) break;
    }
    std::fclose(status);
    return kilobytes;
}

constexpr char page[] = R"(
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    width: 1280
    height: 800
    visible: true
    Material.theme: Material.Light
    ColumnLayout {
        anchors.centerIn: parent
        TextField { placeholderText: "Email"; Layout.preferredWidth: 320 }
        Button { text: "Sign in"; Layout.fillWidth: true }
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The style has to be chosen before QML that imports Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(page);
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    const QString probe = qEnvironmentVariable("ZAVRIKHUB_STARTUP_PROBE");
    // Without the variable the window just stays open. `idle` waits for the memory figure; another
    // value ends the run at the first frame.
    if (window && !probe.isEmpty()) {
        // frameSwapped can be emitted on the render thread and repeats with each frame. The queued
        // connection moves the handler to the window's thread, and single-shot limits it to the
        // first frame.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [probe] {
                // Printed in idle mode too, since startup_bench accepts the memory line only after
                // this one.
                std::fprintf(stderr, "first frame: bare\n");
                std::fflush(stderr);
                if (probe != QStringLiteral("idle")) {
                    QCoreApplication::exit(0);
                    return;
                }
                QTimer::singleShot(10000, [] {
                    std::fprintf(stderr, "idle rss: %ld kB\n", residentKilobytes());
                    std::fflush(stderr);
                    QCoreApplication::exit(0);
                });
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return app.exec();
}
