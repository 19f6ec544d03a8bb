// A list of 1,000 rows with two icons each, offscreen: the time to create the rows and draw
// frames until every icon is on them, with the kit's icons (Qt SVG through the cached icon provider), with
// canvases that paint the same SVG paths (how icons used to be drawn), and with plain
// rectangles of the same size as the baseline. The three run alternately in one process.
// Prints the medians and the ratios of the medians.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "bench/bench_support.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_HubPlugin)

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;

// The rows; ICON is replaced by each variant's icon item.
const char* const kListTemplate = R"(
import QtQuick
import Zavrik.Hub
Flickable {
    id: list
    // Canvases paint after the frame that shows them: the run waits for all of them.
    property int painted: 0
    width: 420
    height: 900
    contentHeight: rows.height
    Column {
        id: rows
        width: parent.width
        Repeater {
            model: 1000
            Item {
                required property int index
                width: rows.width
                height: 44
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    spacing: 12
                    ICON_A
                    Text { text: "Row " + index; width: 300; font.pixelSize: 15 }
                    ICON_B
                }
            }
        }
    }
}
)";

const char* const kKitIcon = R"(HubIcon { name: "%1"; size: 24; color: "#3D5AFE" })";
// The paths of the two icons of the set (16 x 16 view box), painted the way canvases did.
const char* const kCanvasIcon = R"(Canvas {
    width: 24; height: 24
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.scale(width / 16, height / 16);
        ctx.fillStyle = "#3D5AFE";
        ctx.path = "%1";
        ctx.fill();
    }
    onPainted: list.painted += 1
})";
const char* const kPlainIcon = R"(Rectangle { width: 24; height: 24; color: "#3D5AFE" })";

const char* const kCheckPath =
    "M12.736 3.97a.733.733 0 0 1 1.047 0c.286.289.29.756.01 1.05L7.88 12.01a.733.733 0 0 1-1.065.02L3.217 "
    "8.384a.757.757 0 0 1 0-1.06.733.733 0 0 1 1.047 0l3.052 3.093 5.4-6.425a.247.247 0 0 1 .02-.022Z";
const char* const kChevronPath =
    "M4.646 1.646a.5.5 0 0 1 .708 0l6 6a.5.5 0 0 1 0 .708l-6 6a.5.5 0 0 1-.708-.708L10.293 8 4.646 "
    "2.354a.5.5 0 0 1 0-.708z";

QByteArray listSource(const QString& a, const QString& b) {
    return QString::fromUtf8(kListTemplate).replace("ICON_A", a).replace("ICON_B", b).toUtf8();
}

struct Variant {
    const char* name;
    QByteArray source;
    int canvases;
    std::vector<double> samples;
};

// Creates the list in a new window and draws frames until every icon is on them;
// milliseconds.
double createAndDraw(QQmlEngine& engine, const QByteArray& source, int canvases) {
    const auto start = Clock::now();
    QQmlComponent component(&engine);
    component.setData(source, QUrl(QStringLiteral("qrc:/bench/icon_list.qml")));
    std::unique_ptr<QObject> created(component.create());
    auto* list = qobject_cast<QQuickItem*>(created.get());
    if (!list) {
        std::fprintf(stderr, "the list did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    QQuickWindow window;
    window.resize(420, 900);
    list->setParentItem(window.contentItem());
    window.show();
    QImage frame = window.grabWindow();
    for (int tries = 0; list->property("painted").toInt() < canvases && tries < 1000; ++tries) {
        QCoreApplication::processEvents();
        frame = window.grabWindow();
    }
    if (list->property("painted").toInt() < canvases) {
        std::fprintf(stderr, "the canvases did not paint\n");
        std::exit(1);
    }
    if (canvases > 0) frame = window.grabWindow();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (frame.isNull()) {
        std::fprintf(stderr, "no frame was drawn\n");
        std::exit(1);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));

    std::vector<Variant> variants{
        {"kit icons (Qt SVG, cached provider)",
         listSource(QString::fromUtf8(kKitIcon).arg("check"), QString::fromUtf8(kKitIcon).arg("chevron-right")),
         0,
         {}},
        {"canvases painting the paths",
         listSource(QString::fromUtf8(kCanvasIcon).arg(kCheckPath), QString::fromUtf8(kCanvasIcon).arg(kChevronPath)),
         2000,
         {}},
        {"plain rectangles (baseline)", listSource(kPlainIcon, kPlainIcon), 0, {}},
    };
    // One unmeasured pass each: type compilation and the first icon renders are start-up costs.
    for (Variant& variant : variants) createAndDraw(engine, variant.source, variant.canvases);
    for (int round = 0; round < kRounds; ++round)
        for (Variant& variant : variants) variant.samples.push_back(createAndDraw(engine, variant.source, variant.canvases));

    const double kit = bench::percentile(variants[0].samples, 0.5);
    const double canvas = bench::percentile(variants[1].samples, 0.5);
    const double plain = bench::percentile(variants[2].samples, 0.5);
    std::printf("1,000 rows x 2 icons, create and draw (median of %d, alternating):\n", kRounds);
    for (const Variant& variant : variants)
        std::printf("  %-38s %8.1f ms\n", variant.name, bench::percentile(variant.samples, 0.5));
    std::printf("  kit icons / canvases: %.2fx; kit icons / plain rectangles: %.2fx; canvases / plain: %.2fx\n",
                kit / canvas, kit / plain, canvas / plain);
    return 0;
}
