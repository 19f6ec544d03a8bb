#pragma once
// The notes app on its own, without the workspace: no embedding settings, so the scope
// uses its own database file and the secure token store unless given others, and the
// router sends a signed-out user to the sign-in pages.

#include <memory>

#include <QtCore/QObject>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include "platform/async/shared.h"
#endif

#include "notes/scope.h"

namespace notes {

class Router;

class NotesStandalone : public QObject {
    Q_OBJECT

public:
    // `inputs.embedConfig` is ignored: alone there is none. `inputs.preferences` is required.
    explicit NotesStandalone(Scope::Inputs inputs, QObject* parent = nullptr);
    ~NotesStandalone() override;

    // Restores the stored sign-in and brings up the sync and the reminder planning; runs
    // once, every call awaits the same run.
    QCoro::Task<> start();

    Scope& scope() { return *_scope; }
    Router& router() { return *_router; }

private:
    QCoro::Task<> _start();

    std::unique_ptr<Scope> _scope;
    Router* _router = nullptr;
    platform::async::Shared<void> _started;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
