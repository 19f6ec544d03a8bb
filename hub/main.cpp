// Entry of the application library: one QApplication, the Material style and the
// workspace window.
#include <string>
#include <vector>

#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickControls2/QQuickStyle>
#include <QtWidgets/QApplication>

#include "hub/app_entry.h"

Q_IMPORT_QML_PLUGIN(Zavrik_HubPlugin)

extern "C" int zavrik_app_run(int argc, const char* const* argv) {
    // Qt keeps references to argc/argv for the life of the application object.
    static std::vector<std::string> args;
    static std::vector<char*> raw;
    static int rawCount = 0;
    args.assign({"zavrik_workspace"});
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    raw.clear();
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    rawCount = static_cast<int>(args.size());

    // Qt Charts' QML views need the widgets flavour of the application object.
    QApplication app(rawCount, raw.data());
    QApplication::setOrganizationName(QStringLiteral("Zavrik"));
    QApplication::setApplicationName(QStringLiteral("Zavrik Workspace"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Zavrik/Hub/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
