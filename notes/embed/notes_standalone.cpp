#include "notes/embed/notes_standalone.h"

#include "notes/data/auth/auth_notifier.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/features/router.h"
#include "platform/async/detach.h"

namespace notes {

namespace {

Scope::Inputs withoutEmbedding(Scope::Inputs inputs) {
    inputs.embedConfig.reset();
    return inputs;
}

}  // namespace

NotesStandalone::NotesStandalone(Scope::Inputs inputs, QObject* parent)
    : QObject(parent), _scope(std::make_unique<Scope>(withoutEmbedding(std::move(inputs)))) {
    _router = new Router(false, &_scope->auth(), this);
    _router->setObjectName(QStringLiteral("notes-router"));
}

NotesStandalone::~NotesStandalone() {
    *_alive = false;
    // The router listens to the scope's sign-in state: it goes first.
    delete _router;
    _router = nullptr;
    _scope->dispose();
}

QCoro::Task<> NotesStandalone::start() {
    if (!_started.valid()) _started = platform::async::Shared<void>(_start());
    auto started = _started;
    co_await started.get();
}

QCoro::Task<> NotesStandalone::_start() {
    auto alive = _alive;
    Scope* scope = _scope.get();
    co_await scope->auth().restore();
    if (!*alive) co_return;
    // The sync follows the sign-in state from now on; the reminders are planned even
    // with no reminders screen open.
    scope->sync();
    scope->reminderCoordinator();
    if (scope->auth().isSignedIn()) platform::async::detach(scope->sync().syncNow(), "notes sync after start");
}

}  // namespace notes
