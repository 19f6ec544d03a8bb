#pragma once
// The coordinator's view of the embedded notes and budget apps' own sync.

#include <QtCore/QPointer>

#include "budget/embed/budget_embed_controller.h"
#include "hub/src/sync/sync_coordinator.h"
#include "notes/embed/notes_embed_controller.h"

namespace hub {

class NotesSync : public EmbeddedSync {
public:
    explicit NotesSync(notes::NotesEmbedController& controller) : _controller(&controller) {}
    QMetaObject::Connection listen(QObject* context, std::function<void()> listener) override;
    AppSyncState current() const override;
    QCoro::Task<> syncNow() override;

private:
    QPointer<notes::NotesEmbedController> _controller;
};

class BudgetSync : public EmbeddedSync {
public:
    explicit BudgetSync(budget::BudgetEmbedController& controller) : _controller(&controller) {}
    QMetaObject::Connection listen(QObject* context, std::function<void()> listener) override;
    AppSyncState current() const override;
    // Nothing while no pane is open.
    QCoro::Task<> syncNow() override;

private:
    QPointer<budget::BudgetEmbedController> _controller;
};

}  // namespace hub
