#pragma once
// What both ways of running the workspace share: the application object, the one-run-per-
// data-folder claim and the opening of the hub and its window. The launcher runs them under
// its own event loop (main.cpp); the Windows host drives them through the engine operations
// (engine.cpp) from its message loop.

#include <memory>

#include <qcoro/qcorotask.h>

#include "hub/src/config/hub_config.h"

class QApplication;
class QQmlApplicationEngine;

namespace hub {

class Hub;
class SingleInstance;

namespace app {

// The application object with the workspace's names, style and locale. Qt keeps
// references to argc/argv for its life, so they are copied into storage that stays.
std::unique_ptr<QApplication> makeApplication(int argc, const char* const* argv);

// Claims the data folder for this run. Null when the folder cannot be opened (the start
// shows why) or when `*tookOver` is set: a run on the folder was asked to show itself.
std::unique_ptr<SingleInstance> claimDataFolder(const HubConfig& config, bool* tookOver);

enum class Host {
    Launcher,  // this library runs the event loop and its windows are top-level
    Engine,    // a host owns the window and the loop: the root window loads hidden
};

// Opens the hub and loads the workspace's window, or the data folder's problem window when
// the hub cannot open; then boots the hub in the background.
QCoro::Task<> start(QQmlApplicationEngine* engine, std::unique_ptr<Hub>* slot, HubConfig config, Host host);

}  // namespace app
}  // namespace hub
