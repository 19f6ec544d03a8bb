/*
 * Keeps, per scope, which ledger rows are hidden while their deletion is undecided or running, and
 * carries those deletions out. An id enters `_waiting`, the deletions not yet started, and
 * `_pending`, the rows to hide. Undo takes it out of both; any other close of the snack moves it
 * through `_commit`, which starts a detached write and leaves the id in `_pending` until that
 * write ends. Disposing the scope flushes what still waits, cancels the repositories and deletes
 * the state.
 */
#include "budget/qml/ledger_state.h"

#include <map>

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/qml/snack_host.h"
#include "platform/async/detach.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcLedger, "budget.ledger")

std::map<const Scope*, LedgerState*>& registry() {
    static std::map<const Scope*, LedgerState*> states;
    return states;
}

// The repository and id are parameters, so the coroutine owns them and can outlive the state that
// started it.
QCoro::Task<> softDelete(std::shared_ptr<TransactionRepository> repo, std::string ulid) {
    co_await repo->softDelete(std::move(ulid));
}

}  // namespace

// The reference holds only until the scope's disposers run, since the disposer registered here
// deletes the state.
LedgerState& LedgerState::of(Scope& scope) {
    auto& states = registry();
    if (auto it = states.find(&scope); it != states.end()) return *it->second;
    auto* state = new LedgerState(scope);
    states.emplace(&scope, state);
    scope.addDisposer([key = &scope, state] {
        registry().erase(key);
        // Flushing comes before the cancels because it submits through these same repositories.
        // After the delete, the QPointers held by snack callbacks and running deletions read null.
        state->_flush();
        // What was submitted stays submitted; nothing a deletion in flight does after its
        // next wait reaches the closed pane's database.
        state->_transactions->cancel();
        state->_splits->cancel();
        delete state;
    });
    return *state;
}

LedgerState::LedgerState(Scope& scope)
    : _scope(&scope),
      _hostOwnsDatabase(scope.embedConfig().embedded),
      _transactions(std::make_shared<TransactionRepository>(scope.database())),
      _splits(std::make_shared<SplitRepository>(scope.database(), scope.apiClient())) {}

LedgerState::~LedgerState() = default;

void LedgerState::select(std::optional<std::string> ulid) {
    if (_selected == ulid) return;
    _selected = std::move(ulid);
    emit changed();
}

// Copies the set before changing it: with {a} pending, adding b publishes a new {a, b}, while a
// reader holding the earlier pointer still sees {a}.
void LedgerState::_add(const std::string& ulid) {
    auto next = std::make_shared<std::set<std::string>>(*_pending);
    next->insert(ulid);
    _pending = std::move(next);
    emit changed();
}

void LedgerState::_drop(const std::string& ulid) {
    if (!_pending->count(ulid)) return;
    auto next = std::make_shared<std::set<std::string>>(*_pending);
    next->erase(ulid);
    _pending = std::move(next);
    emit changed();
}

void LedgerState::remove(const TransactionRow& row, SnackHost* snacks) {
    // Copied before `_add` emits `changed`, because a listener may rebuild the list that `row`
    // refers into.
    const std::string ulid = row.ulid;
    const std::optional<std::string> splitUlid = row.splitUlid;
    // A second swipe while Undo is still offered does nothing.
    if (_waiting.count(ulid)) return;
    _waiting.emplace(ulid, splitUlid);
    _add(ulid);
    if (!snacks) {
        // Nowhere to offer Undo: the deletion goes ahead.
        _commit(ulid, splitUlid, nullptr);
        return;
    }
    QPointer<LedgerState> self(this);
    QPointer<SnackHost> host(snacks);
    // Showing closes the snack now up, which commits an earlier deletion first.
    snacks->show(QString::fromUtf8(splitUlid ? "Split deleted for everyone in it" : "Transaction deleted"),
                 QStringLiteral("Undo"), {}, [self, host, ulid, splitUlid](SnackClose reason) {
                     if (!self) return;
                     // Nothing has been written yet, so Undo only has to forget the id and show
                     // the row again.
                     if (reason == SnackClose::action) {
                         self->_waiting.erase(ulid);
                         self->_drop(ulid);
                         return;
                     }
                     self->_commit(ulid, splitUlid, host);
                 });
}

void LedgerState::_commit(std::string ulid, std::optional<std::string> splitUlid, QPointer<SnackHost> snacks) {
    // The erase claims the deletion: an id already undone, committed or flushed is no longer
    // there, so one announcement starts at most one write.
    if (_waiting.erase(ulid) == 0) return;
    QPointer<LedgerState> self(this);
    if (!splitUlid) {
        // Everything goes in as parameters, not captures: the lambda is a temporary and its
        // captures would be gone at the first resume.
        platform::async::detach(
            [](std::shared_ptr<TransactionRepository> repo, std::string id, QPointer<LedgerState> state) -> QCoro::Task<> {
                try {
                    co_await repo->softDelete(id);
                    // The worker answers in order: once this read is back, the list's
                    // watch has delivered the rows without the deleted one, so it never
                    // shows again in between.
                    if (state) co_await repo->find(id);
                } catch (const std::exception& error) {
                    // The row comes back: the list shows what is stored.
                    qCWarning(lcLedger) << "could not delete a transaction:" << error.what();
                }
                // Runs after success and after a caught failure alike; an id left in `_pending`
                // would stay hidden.
                if (state) state->_drop(id);
            }(_transactions, std::move(ulid), self),
            "ledger delete");
        return;
    }
    Scope* scope = _scope;
    platform::async::detach(
        [](std::shared_ptr<SplitRepository> repo, std::shared_ptr<TransactionRepository> rows, std::string id,
           std::string split, QPointer<LedgerState> state, QPointer<SnackHost> host, Scope* owner) -> QCoro::Task<> {
            std::optional<QString> message;
            try {
                co_await repo->remove(split);
                if (state) co_await rows->find(id);
                // `owner` is a raw pointer, so `state` is tested first: the scope's disposer
                // deletes the state, and a live state means the scope is still there to ask.
                if (state && !owner->disposed()) platform::async::detach(owner->sync().syncNow(), "sync after split delete");
            } catch (const ApiException& error) {
                message = QString::fromStdString(error.statusCode() ? error.firstError()
                                                                    : std::string("Deleting a split needs a connection."));
            } catch (const std::exception& error) {
                qCWarning(lcLedger) << "could not delete a split:" << error.what();
            }
            if (message && state && host) host->show(*message);
            if (state) state->_drop(id);
        }(_splits, _transactions, std::move(ulid), *splitUlid, self, snacks, scope),
        "ledger split delete");
}

void LedgerState::_flush() {
    // Iterates over a copy because the loop erases from `_waiting`.
    const auto waiting = _waiting;
    for (const auto& [ulid, split] : waiting) {
        if (split && !_hostOwnsDatabase) {
            // The scope's own database closes right after this: the split stays and shows again.
            qCWarning(lcLedger) << "a split deletion was left for the next start";
            _waiting.erase(ulid);
            continue;
        }
        if (!split) {
            // Submitted now, so the write runs before the database closes.
            platform::async::detach(softDelete(_transactions, ulid), "ledger delete on close");
            _waiting.erase(ulid);
            continue;
        }
        // Only the removal itself is started; the read, sync and `_drop` that `_commit` adds have
        // no state left to serve.
        platform::async::detach(
            [](std::shared_ptr<SplitRepository> repo, std::string id) -> QCoro::Task<> { co_await repo->remove(id); }(
                _splits, *split),
            "ledger split delete on close");
        _waiting.erase(ulid);
    }
}

}  // namespace budget
