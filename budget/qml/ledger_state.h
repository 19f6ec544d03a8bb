#pragma once
// The ledger's state that outlives its screen: the rows waiting for their Undo snack to
// close and the row shown in the detail pane. One per scope, made on first use and gone
// with the scope; a deletion still waiting then is written at once, as it is when the
// snack host goes away, so an announced deletion is never lost.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "budget/data/local/schema.h"

namespace budget {

class Scope;
class SnackHost;
class TransactionRepository;
class SplitRepository;

class LedgerState : public QObject {
    Q_OBJECT

public:
    using PendingSet = std::shared_ptr<const std::set<std::string>>;

    static LedgerState& of(Scope& scope);
    ~LedgerState() override;

    // Replaced by a new set on every change, never changed in place.
    PendingSet pending() const { return _pending; }
    const std::optional<std::string>& selected() const { return _selected; }
    void select(std::optional<std::string> ulid);

    // Hides the row, closes the snack now showing (which commits an earlier deletion) and
    // offers Undo; the row is written off when the snack closes any other way.
    void remove(const TransactionRow& row, SnackHost* snacks);

signals:
    void changed();

private:
    explicit LedgerState(Scope& scope);
    void _add(const std::string& ulid);
    void _drop(const std::string& ulid);
    void _commit(std::string ulid, std::optional<std::string> splitUlid, QPointer<SnackHost> snacks);
    // The scope is going: every waiting deletion is written now.
    void _flush();

    Scope* _scope;
    bool _hostOwnsDatabase;
    std::shared_ptr<TransactionRepository> _transactions;
    std::shared_ptr<SplitRepository> _splits;
    PendingSet _pending = std::make_shared<const std::set<std::string>>();
    // Deletions announced but not yet started, with their split.
    std::map<std::string, std::optional<std::string>> _waiting;
    std::optional<std::string> _selected;
};

}  // namespace budget
