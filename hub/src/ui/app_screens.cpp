#include "hub/src/ui/app_screens.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QLibrary>

namespace hub {

namespace {

QString& screensFolder() {
    static QString folder;
    return folder;
}

}  // namespace

void setAppScreensFolder(const QString& folder) { screensFolder() = folder; }

void loadAppScreens() {
    static bool loaded = false;
#if defined(_WIN32)
    // Linked into the application library there.
    return;
#endif
    if (loaded || screensFolder().isEmpty()) return;
    loaded = true;
    for (const char* name : {"budget_screens", "notes_screens", "radar_screens"}) {
        // Never unloaded: the engine keeps the modules' types for the process.
        QLibrary library(QDir(screensFolder()).filePath(QString::fromLatin1(name)));
        if (!library.load())
            qWarning().noquote() << "The workspace could not load an app's screens:" << library.errorString();
    }
}

}  // namespace hub
