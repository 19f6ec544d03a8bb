/*
 * Ties one pane to a Scope and a Router and presents the router's stacks to QML as maps. setPane
 * and setScope both end in _attach, which drops the old auth connection and router and builds new
 * ones. Navigation calls and sign-in changes alter the router first and then emit changed, whose
 * first receiver, _updateStacks, copies the stacks into the page models. Without a live scope
 * there is no router: navigation does nothing and the getters fall back to start values. Code that
 * emits changed must therefore have finished its change to the router.
 */
#include "budget/qml/budget_app_model.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "budget/app/scope.h"
#include "budget/embed/budget_embed_controller.h"
#include "budget/features/help/whats_new.h"
#include "budget/qml/budget_help.h"
#include "platform/async/detach.h"

namespace budget {

namespace {

// The switch has no default, so a compiler can warn about a newly added kind; the last return
// covers values outside the enum.
const char* kindName(PageKind kind) {
    switch (kind) {
        case PageKind::plain: return "plain";
        case PageKind::tab: return "tab";
        case PageKind::inTab: return "inTab";
        case PageKind::form: return "form";
    }
    return "plain";
}

QVariantMap toMap(const std::map<std::string, std::string>& values) {
    QVariantMap out;
    for (const auto& [key, value] : values) out.insert(QString::fromStdString(key), QString::fromStdString(value));
    return out;
}

// No scope, a disposed one and an undecided status all give unknown, which is kept apart from
// signedOut. The const_cast lets const getters such as signedIn() ask.
SignIn signInOf(const Scope* scope) {
    if (!scope || scope->disposed()) return SignIn::unknown;
    switch (const_cast<Scope*>(scope)->auth().state().status) {
        case AuthStatus::signedIn: return SignIn::signedIn;
        case AuthStatus::signedOut: return SignIn::signedOut;
        case AuthStatus::unknown: break;
    }
    return SignIn::unknown;
}

}  // namespace

BudgetAppModel::BudgetAppModel(QObject* parent) : QObject(parent) {
    // First of all receivers: the stacks are up to date when the views look.
    connect(this, &BudgetAppModel::changed, this, &BudgetAppModel::_updateStacks);
    // Members, never the engine's to delete (an invokable's parentless answer would be).
    QQmlEngine::setObjectOwnership(&_rootStack, QQmlEngine::CppOwnership);
    for (PageStackModel& stack : _tabStacks) QQmlEngine::setObjectOwnership(&stack, QQmlEngine::CppOwnership);
    // No changed signal has come yet, so the models are filled by hand: an empty root stack and
    // one start page for each tab.
    _updateStacks();
    // Back in the foreground: sync without waiting.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        _appState = gui->applicationState();
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Only the step into the active state counts: active, inactive, active starts one
            // sync, on the last change.
            const bool resumed = state == Qt::ApplicationActive && _appState != Qt::ApplicationActive;
            _appState = state;
            if (resumed) syncNow();
        });
    }
}

// QObject's own destructor would cut the connection only after the members are gone; cutting it
// here keeps _onAuth away from a destroyed _router.
BudgetAppModel::~BudgetAppModel() { disconnect(_authConnection); }

// Walks up from the item itself, and the nearest object with a matching budgetApp property wins.
// An object without the property yields an invalid QVariant, which casts to null, so the walk goes
// on.
BudgetAppModel* BudgetAppModel::of(const QObject* item) {
    for (const QObject* at = item; at;) {
        const QVariant value = at->property("budgetApp");
        if (auto* model = qobject_cast<BudgetAppModel*>(value.value<QObject*>())) return model;
        if (auto* quick = qobject_cast<const QQuickItem*>(at)) {
            // The visual parent comes first, as it can differ from the QObject parent; the latter
            // is used at the top of the visual tree.
            at = quick->parentItem() ? static_cast<const QObject*>(quick->parentItem()) : at->parent();
        } else {
            at = at->parent();
        }
    }
    return nullptr;
}

QObject* BudgetAppModel::pane() const { return _pane.data(); }

void BudgetAppModel::setPane(QObject* pane) {
    if (_pane == pane) return;
    _pane = pane;
    // Null or an object of another type detaches the app from its scope.
    auto* embedded = qobject_cast<BudgetEmbedded*>(pane);
    _attach(embedded ? embedded->scope() : nullptr);
}

void BudgetAppModel::setScope(Scope* scope) { _attach(scope); }

Scope* BudgetAppModel::liveScope(const BudgetAppModel* app) {
    Scope* scope = app ? app->scope() : nullptr;
    return scope && !scope->disposed() ? scope : nullptr;
}

// Starts navigation afresh: the previous router and its stacks are dropped even when the same
// scope is attached again.
void BudgetAppModel::_attach(Scope* scope) {
    // Has to go first, or the old scope's auth signal would still reach _onAuth after the switch.
    disconnect(_authConnection);
    _scope = scope;
    _router.reset();
    if (scope && !scope->disposed()) {
        _router = std::make_unique<Router>(scope->embedConfig().embedded);
        // The scope outlives nothing of ours: once disposed, the app shows nothing.
        QPointer<BudgetAppModel> self(this);
        scope->addDisposer([self, scope] {
            // The disposer stays registered with its scope after the app has moved on, so it acts
            // only while that scope is still the current one. When one scope was attached twice,
            // the second call finds _scope null and returns.
            if (!self || self->_scope != scope) return;
            self->disconnect(self->_authConnection);
            self->_scope = nullptr;
            self->_router.reset();
            emit self->paneChanged();
            emit self->changed();
        });
        _authConnection = connect(&scope->auth(), &AuthNotifier::changed, this, &BudgetAppModel::_onAuth);
        // The signal reports later changes only, so the present status is handed over once by
        // hand.
        _router->setSignIn(signInOf(scope));
    } else {
        _scope = nullptr;
    }
    emit paneChanged();
    emit changed();
}

void BudgetAppModel::_onAuth() {
    if (!_router) return;
    _router->setSignIn(signInOf(_scope));
    emit changed();
}

bool BudgetAppModel::embedded() const { return _scope && _scope->embedConfig().embedded; }

bool BudgetAppModel::signedIn() const { return signInOf(_scope) == SignIn::signedIn; }

QString BudgetAppModel::location() const {
    return _router ? QString::fromStdString(_router->location()) : QString::fromLatin1(kInitialLocation);
}

// Needs a router; callers check for it. The over-sheets flag is looked up by the location text as
// the stack holds it, so two root pages with the same location share one flag.
QVariantMap BudgetAppModel::_entry(const std::string& location) const {
    const RouteMatch m = _router->match(location);
    return {
        {QStringLiteral("location"), QString::fromStdString(m.location)},
        {QStringLiteral("pattern"), QString::fromStdString(m.pattern)},
        {QStringLiteral("kind"), QString::fromLatin1(kindName(m.kind))},
        {QStringLiteral("params"), toMap(m.params)},
        {QStringLiteral("query"), toMap(m.query)},
        {QStringLiteral("overSheets"), _overSheets.count(location) > 0},
    };
}

bool BudgetAppModel::pageOverSheets() const {
    if (!_router || _router->rootStack().empty() || _sheets.count() == 0) return false;
    return _overSheets.count(_router->rootStack().back()) > 0;
}

QVariantList BudgetAppModel::rootPages() const {
    QVariantList out;
    if (!_router) return out;
    for (const auto& location : _router->rootStack()) out.push_back(_entry(location));
    return out;
}

// The result has one list per tab with or without a router, which _updateStacks relies on when it
// indexes it.
QVariantList BudgetAppModel::tabPages() const {
    QVariantList out;
    for (std::size_t tab = 0; tab < kTabs.size(); ++tab) {
        QVariantList stack;
        if (_router) {
            for (const auto& location : _router->tabStack(static_cast<int>(tab))) stack.push_back(_entry(location));
        } else {
            stack.push_back(QVariantMap{{QStringLiteral("location"), QString::fromLatin1(kTabs[tab].location)},
                                        {QStringLiteral("pattern"), QString::fromLatin1(kTabs[tab].location)},
                                        {QStringLiteral("kind"), QStringLiteral("tab")}});
        }
        out.push_back(stack);
    }
    return out;
}

// Null for an index out of range. The pointer is to a member and is valid as long as this model.
PageStackModel* BudgetAppModel::tabPageStack(int tab) {
    return tab >= 0 && tab < static_cast<int>(_tabStacks.size()) ? &_tabStacks[static_cast<std::size_t>(tab)] : nullptr;
}

void BudgetAppModel::_updateStacks() {
    _rootStack.setEntries(rootPages());
    const QVariantList tabs = tabPages();
    for (std::size_t tab = 0; tab < _tabStacks.size(); ++tab) _tabStacks[tab].setEntries(tabs.at(static_cast<qsizetype>(tab)).toList());
}

void BudgetAppModel::go(const QString& location) {
    if (!_router) return;
    _router->go(location.toStdString());
    emit changed();
}

void BudgetAppModel::push(const QString& location) {
    if (!_router) return;
    // Comparing sizes shows whether the push added a root page: from 1 to 2 it did, and the new
    // top page is marked or unmarked. If the root stack did not grow, the marks stay as they are.
    const std::size_t below = _router->rootStack().size();
    _router->push(location.toStdString());
    const auto& stack = _router->rootStack();
    if (stack.size() > below) {
        if (_sheets.count() > 0) {
            _overSheets.insert(stack.back());
        } else {
            // A mark can be left from an earlier push of the same location over a sheet; it would
            // wrongly lift this page above the sheets.
            _overSheets.erase(stack.back());
        }
    }
    emit changed();
}

bool BudgetAppModel::pop() {
    // False, without a signal, when there is no router or it had nothing to pop.
    if (!_router || !_router->pop()) return false;
    emit changed();
    return true;
}

void BudgetAppModel::selectTab(int index) {
    if (!_router) return;
    _router->selectTab(index);
    emit changed();
}

void BudgetAppModel::requestSignIn() {
    if (!_scope || _scope->disposed()) return;
    // The host may have set no callback; then the request does nothing.
    if (const auto& callback = _scope->embedConfig().onSessionExpired) callback();
}

void BudgetAppModel::syncNow() {
    if (!_scope || _scope->disposed()) return;
    platform::async::detach(_scope->sync().syncNow(), "budget sync");
}

void BudgetAppModel::checkWhatsNew() {
    if (!_scope || _scope->disposed()) return;
    // The lambda captures nothing on purpose: parameters are copied into the coroutine and survive
    // the wait, while captures would die with the lambda object when this function returns.
    auto check = [](QPointer<BudgetAppModel> self, std::shared_ptr<BudgetPrefs> prefs) -> QCoro::Task<> {
        const std::vector<Feature> unseen = co_await takeUnseenFeatures(std::move(prefs));
        // The pane may have closed during the wait, so both the model and its scope are looked at
        // again.
        if (self && self->_scope && !unseen.empty()) emit self->whatsNewReady(BudgetHelp::featureList(unseen));
    };
    platform::async::detach(check(QPointer<BudgetAppModel>(this), _scope->budgetPrefs()), "whats new");
}

void BudgetAppModel::openReceipt(const QString& ulid, const QString& pendingPath) {
    // Replaces a receipt already shown. The map is never empty here, even with empty texts, since
    // an empty map stands for no receipt.
    _receipt = QVariantMap{{QStringLiteral("ulid"), ulid}, {QStringLiteral("pendingPath"), pendingPath}};
    emit receiptChanged();
}

void BudgetAppModel::closeReceipt() {
    // Closing twice signals once.
    if (_receipt.isEmpty()) return;
    _receipt.clear();
    emit receiptChanged();
}

}  // namespace budget
