#pragma once
// The budget app inside one pane: the pane's scope, its router and the pages the shell
// draws. Views find it through the pane (`of`), so a closing pane and a new one never
// reach each other's scope.

#include <array>
#include <functional>
#include <set>
#include <string>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/core/router.h"
#include "budget/qml/page_stack_model.h"
#include "budget/qml/sheet_host.h"

namespace budget {

class Scope;
class BudgetEmbedded;

class BudgetAppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The pane's non-visual half (a BudgetEmbedded) whose scope the app runs in.
    Q_PROPERTY(QObject* pane READ pane WRITE setPane NOTIFY paneChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY paneChanged)
    Q_PROPERTY(bool embedded READ embedded NOTIFY paneChanged)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(bool shellShown READ shellShown NOTIFY changed)
    // Pages above the tab frame, bottom first: {location, pattern, kind, params, query}.
    Q_PROPERTY(QVariantList rootPages READ rootPages NOTIFY changed)
    // Five lists of the same entries, one stack per tab.
    Q_PROPERTY(QVariantList tabPages READ tabPages NOTIFY changed)
    // The same stacks as models whose pages live as long as they stay in their stack.
    Q_PROPERTY(budget::PageStackModel* rootPageStack READ rootPageStack CONSTANT)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    // The top page was opened from an open sheet and is drawn above the sheets.
    Q_PROPERTY(bool pageOverSheets READ pageOverSheets NOTIFY changed)
    // The pane's adaptive sheets and dialogs.
    Q_PROPERTY(budget::SheetHost* sheets READ sheets CONSTANT)
    // The receipt shown over the whole pane (never inside a form's dialog):
    // {ulid, pendingPath}, or an empty map while none is.
    Q_PROPERTY(QVariantMap receipt READ receipt NOTIFY receiptChanged)

public:
    explicit BudgetAppModel(QObject* parent = nullptr);
    ~BudgetAppModel() override;

    // The model of the pane `item` sits in; null outside a budget pane.
    static BudgetAppModel* of(const QObject* item);

    QObject* pane() const;
    void setPane(QObject* pane);
    // For a scope without a pane (the standalone configuration in tests).
    void setScope(Scope* scope);
    Scope* scope() const { return _scope; }
    // The scope of `app` while it runs; null without an app or once the scope is disposed.
    static Scope* liveScope(const BudgetAppModel* app);
    bool ready() const { return _scope != nullptr; }
    bool embedded() const;

    QString location() const;
    int currentTab() const { return _router ? _router->currentTab() : 0; }
    bool shellShown() const { return _router ? _router->shellShown() : true; }
    QVariantList rootPages() const;
    QVariantList tabPages() const;
    PageStackModel* rootPageStack() { return &_rootStack; }
    Q_INVOKABLE budget::PageStackModel* tabPageStack(int tab);
    bool signedIn() const;
    bool pageOverSheets() const;
    const Router* router() const { return _router.get(); }
    SheetHost* sheets() { return &_sheets; }

    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    Q_INVOKABLE bool pop();
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE bool showsAddButton(int tab) const { return Router::showsAddButton(tab); }
    Q_INVOKABLE bool isWide(double width) const { return budget::isWide(width); }
    // The signed-out page's button: asks the host to sign the budget app in again.
    Q_INVOKABLE void requestSignIn();
    // Starts a sync run without waiting for it.
    Q_INVOKABLE void syncNow();
    // The once-per-version "What's new" check; `whatsNewReady` follows when there is
    // something to show and the app still runs.
    Q_INVOKABLE void checkWhatsNew();
    QVariantMap receipt() const { return _receipt; }
    Q_INVOKABLE void openReceipt(const QString& ulid, const QString& pendingPath);
    Q_INVOKABLE void closeReceipt();

signals:
    void paneChanged();
    void receiptChanged();
    void changed();
    void whatsNewReady(const QVariantList& features);

private:
    void _attach(Scope* scope);
    void _onAuth();
    QVariantMap _entry(const std::string& location) const;
    void _updateStacks();

    SheetHost _sheets;
    PageStackModel _rootStack;
    std::array<PageStackModel, kTabs.size()> _tabStacks;
    Qt::ApplicationState _appState = Qt::ApplicationActive;
    QPointer<QObject> _pane;
    Scope* _scope = nullptr;
    std::shared_ptr<bool> _scopeAlive;
    std::unique_ptr<Router> _router;
    // Root pages pushed while a sheet was open: they come above the sheets (help opened
    // from a sheet), the others below.
    std::set<std::string> _overSheets;
    QMetaObject::Connection _authConnection;
    QVariantMap _receipt;
};

}  // namespace budget
