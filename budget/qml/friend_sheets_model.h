/*
 * Both models keep their form on the C++ side and expose it to QML through properties that share
 * one changed signal. The owner passes the app, snack host and theme to the constructor and then
 * the sheet's request to setRequest. The model holds all four weakly, so it does not keep them
 * alive and they may go first. A send that succeeds finishes the request with true, and one that
 * fails leaves the sheet open for another try.
 */
#pragma once
// The two sheets of the friends feature: sending a friend request, and settling up with a
// friend across every group we share. Both need the server; the outcome shows as a snack.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/features/shared/settle_up.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/budget_theme.h"
#include "budget/qml/snack_host.h"
#include "kit/qml/kit_request.h"

namespace budget {

class Scope;
struct OnlineRun;

// Life of a request: send() locks the model through _busy, then the coroutine in FriendSheetTasks
// finishes _request or unlocks the model.
class AddFriendSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showAddFriend")
    Q_PROPERTY(budget::BudgetTheme* theme READ theme CONSTANT)
    Q_PROPERTY(QString handle READ handle WRITE setHandle NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    AddFriendSheetModel(BudgetAppModel* app, SnackHost* snacks, BudgetTheme* theme, QObject* parent = nullptr);

    BudgetTheme* theme() const { return _theme.data(); }
    QString handle() const { return _handle; }
    void setHandle(const QString& text);
    bool busy() const { return _busy; }

    // Sends the trimmed handle; nothing when it is empty or a request already runs.
    Q_INVOKABLE void send();

    // Call this before the sheet can send; a successful send reports its result through this
    // request.
    void setRequest(kit::KitRequest* request) { _request = request; }

signals:
    void changed();

private:
    // The coroutines reset _busy and finish _request, both private, after the server has answered.
    friend struct FriendSheetTasks;

    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snacks;
    QPointer<BudgetTheme> _theme;
    QPointer<kit::KitRequest> _request;
    QString _handle;
    // True from send() until a failure; after a success that finishes the request it stays true.
    bool _busy = false;
};

// Wraps a FriendSettleState for QML. The properties marked CONSTANT are read once by a binding, so
// their values must not change during the life of the sheet.
class FriendSettleSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showFriendSettle")
    Q_PROPERTY(budget::BudgetTheme* theme READ theme CONSTANT)
    Q_PROPERTY(budget::BudgetAppModel* app READ app CONSTANT)
    Q_PROPERTY(QString direction READ direction CONSTANT)
    Q_PROPERTY(QString amountHint READ amountHint CONSTANT)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(QDateTime day READ day WRITE setDay NOTIFY changed)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY changed)
    Q_PROPERTY(bool recordOn READ recordOn NOTIFY changed)
    Q_PROPERTY(QString recordSubtitle READ recordSubtitle CONSTANT)
    Q_PROPERTY(QString folioLabel READ folioLabel CONSTANT)
    // [{value, label, emoji, color}]
    Q_PROPERTY(QVariantList folioChoices READ folioChoices NOTIFY changed)
    Q_PROPERTY(QString folio READ folio NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    // Takes the currency from the app's live scope, or USD when there is none, and starts the day
    // at today's local midnight.
    FriendSettleSheetModel(const FriendView& view, BudgetAppModel* app, SnackHost* snacks, BudgetTheme* theme,
                           QObject* parent = nullptr);

    BudgetTheme* theme() const { return _theme.data(); }
    BudgetAppModel* app() const { return _app.data(); }
    QString direction() const;
    QString amountHint() const;
    QString amountText() const;
    void setAmountText(const QString& text);
    QString note() const;
    void setNote(const QString& text);
    QDateTime day() const;
    void setDay(const QDateTime& day);
    // Recording needs at least one folio that usableFolios accepts for the sheet's currency.
    bool canRecord() const { return !_usable.empty(); }
    bool recordOn() const { return _state.record; }
    QString recordSubtitle() const;
    QString folioLabel() const;
    QVariantList folioChoices() const;
    QString folio() const;
    QString error() const;
    bool busy() const { return _busy; }

    // A switch without a usable folio stays off.
    Q_INVOKABLE void setRecord(bool on);
    // An empty ulid is ignored, so a chosen folio cannot be cleared this way.
    Q_INVOKABLE void pickFolio(const QString& ulid);
    // Sends only when the state yields a draft; otherwise the sheet stays as it is and error() is
    // read again.
    Q_INVOKABLE void save();

    void setRequest(kit::KitRequest* request) { _request = request; }
    const FriendSettleState& state() const { return _state; }
    // Called at construction and again on each change of the account list; it filters the rows and
    // lets the state choose among them.
    void setFolios(const std::vector<AccountRow>& folios);

signals:
    void changed();

private:
    friend struct FriendSheetTasks;

    // Declared before _app, so it is also constructed first; the constructor must therefore use
    // its app argument, not _app, to find the currency.
    FriendSettleState _state;
    std::vector<AccountRow> _usable;
    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snacks;
    QPointer<BudgetTheme> _theme;
    QPointer<kit::KitRequest> _request;
    bool _busy = false;
};

}  // namespace budget
