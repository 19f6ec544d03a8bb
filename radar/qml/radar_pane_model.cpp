/*
 * Gives QML one view of a Radar container, reached through an embed controller or set directly for
 * standalone use. The getters go through _container and fall back to a neutral default when it is
 * null. Setting either source calls _follow, which connects the auth and router signals; once
 * signed in, the badge model and the feed pages can be made. Those are children of this object and
 * are reused until it is destroyed. attach does nothing until a source is set, and detach undoes
 * it.
 */
#include "radar_pane_model.h"

#include "feed_page_model.h"
#include "platform/async/detach.h"
#include "radar/app/auth_notifier.h"
#include "radar/app/radar_container.h"
#include "radar/app/radar_router.h"
#include "radar/embed/radar_embed_controller.h"
#include "radar/features/feed/feeds.h"
#include "radar/features/home/home_shell_model.h"

namespace radar {

RadarPaneModel::RadarPaneModel(QObject* parent) : QObject(parent) {}

// Covers a pane destroyed without a detach call; after an earlier one, _attached is false and this
// does nothing.
RadarPaneModel::~RadarPaneModel() { detach(); }

QObject* RadarPaneModel::controllerObject() const { return _controller; }

RadarContainer* RadarPaneModel::_container() const {
    if (_standalone) return _standalone;
    // A disposed controller counts as having no container, so callers get their defaults instead
    // of reaching into it.
    return _controller && !_controller->disposed() ? _controller->container() : nullptr;
}

QObject* RadarPaneModel::containerObject() const { return _standalone; }

void RadarPaneModel::setContainer(QObject* container) {
    // Null or an object of another type casts to null: ignored while no container is set, refused
    // with the warning once one is.
    auto* typed = qobject_cast<RadarContainer*>(container);
    if (typed == _standalone) return;
    if (_standalone || _controller) {
        qWarning("RadarPaneModel: the radar is set once");
        return;
    }
    _standalone = typed;
    _follow(typed);
}

bool RadarPaneModel::embedded() const {
    RadarContainer* container = _container();
    // Reads true while there is no container yet.
    return !container || container->isEmbedded();
}

QString RadarPaneModel::location() const {
    RadarContainer* container = _container();
    return container ? container->router().qLocation() : QString();
}

std::optional<Item> RadarPaneModel::standIn(const std::string& ulid) const {
    RadarContainer* container = _container();
    // The router keeps a single row, so it is used only when its ulid matches; otherwise the pages
    // made so far are searched in list order.
    if (container && container->router().itemUlid() == ulid && container->router().itemExtra()) {
        return container->router().itemExtra();
    }
    for (auto* page : _pages) {
        if (!page) continue;
        const int row = page->items()->rowOf(ulid);
        if (row >= 0) return page->items()->items()[static_cast<std::size_t>(row)];
    }
    return std::nullopt;
}

void RadarPaneModel::_follow(RadarContainer* container) {
    if (container) {
        connect(&container->auth(), &AuthNotifier::stateChanged, this, &RadarPaneModel::_authChanged);
        connect(&container->router(), &RadarRouter::locationChanged, this, &RadarPaneModel::locationChanged);
    }
    emit controllerChanged();
    // Called directly because a container that is already signed in may have no state change left
    // to report.
    _authChanged();
    emit locationChanged();
}

void RadarPaneModel::setController(QObject* controller) {
    auto* typed = qobject_cast<RadarEmbedController*>(controller);
    if (typed == _controller) return;
    if (_controller || _standalone) {
        qWarning("RadarPaneModel: the controller is set once; the shell builds a new pane for a new one");
        return;
    }
    _controller = typed;
    // Goes through _container so that an already disposed controller is followed as null, with the
    // signals still emitted.
    _follow(_container());
}

bool RadarPaneModel::signedIn() const {
    RadarContainer* container = _container();
    return container && container->auth().status() == AuthStatus::signedIn;
}

void RadarPaneModel::_authChanged() {
    // The badge reads the Needs action feed, which is made only once Radar is signed in.
    if (signedIn() && !_shell) {
        // Made once and kept through a later sign-out, so signing in again adds no second model or
        // connection.
        _shell = new HomeShellModel(_container()->feeds().feed(FeedList::needsAction), this);
        connect(_shell, &HomeShellModel::badgeChanged, this, &RadarPaneModel::badgeChanged);
        emit badgeChanged();
    }
    emit signedInChanged();
}

int RadarPaneModel::currentBranch() const {
    RadarContainer* container = _container();
    return container ? container->router().currentBranch() : 0;
}

QString RadarPaneModel::itemUlid() const {
    RadarContainer* container = _container();
    return container ? container->router().qItemUlid() : QString();
}

QString RadarPaneModel::badge() const { return _shell ? _shell->badge() : QString(); }

void RadarPaneModel::attach() {
    if (_attached) return;
    if (_standalone) {
        // Standalone the stored session decides where the app starts.
        _attached = true;
        // Only an undecided session is restored; any other status is left as it is.
        if (_standalone->auth().status() == AuthStatus::unknown) {
            platform::async::detach(_standalone->auth().restore(), "radar restore");
        }
        return;
    }
    // Leaves _attached false, so a call made before the controller is set can be repeated
    // afterwards.
    if (!_controller) return;
    _attached = true;
    _controller->attach();
    _controller->startDetached();
}

void RadarPaneModel::detach() {
    if (!_attached) return;
    _attached = false;
    // The pages stay until this model goes with its pane: views may still read them while
    // they are torn down. A deferred dispose releases the container only on the next turn
    // of the loop, after the pane is gone.
    _notices.dismiss();
    // Null in standalone use, and also when the controller was destroyed first, since _controller
    // is a QPointer.
    if (_controller) _controller->detach();
}

FeedPageModel* RadarPaneModel::feedPage(int list) {
    RadarContainer* container = _container();
    // The range check protects both the array index and the cast to FeedList: -1 and 3 give null.
    if (!container || list < 0 || list > 2 || !signedIn()) return nullptr;
    // A reference to the slot, so the page made below is stored there and later calls return the
    // same one.
    auto*& page = _pages[static_cast<std::size_t>(list)];
    if (!page) page = new FeedPageModel(*container, _notices, static_cast<FeedList>(list), this);
    return page;
}

void RadarPaneModel::goBranch(int index) {
    if (RadarContainer* container = _container()) container->router().goBranch(index);
}

QString RadarPaneModel::selectedIn(int list) const {
    RadarContainer* container = _container();
    if (!container || list < 0 || list > 2) return {};
    return QString::fromStdString(container->wideSelection(list));
}

void RadarPaneModel::select(int list, const QString& ulid) {
    RadarContainer* container = _container();
    if (!container || list < 0 || list > 2) return;
    // wideSelection gives a reference, so this writes into the container, and the choice outlives
    // this pane model.
    container->wideSelection(list) = ulid.toStdString();
}

void RadarPaneModel::openItem(const QString& ulid) {
    RadarContainer* container = _container();
    if (!container || ulid.isEmpty()) return;
    // Stays empty when no page lists the ulid; the router is still sent there, just without a row
    // to show meanwhile.
    std::optional<Item> extra;
    for (auto* page : _pages) {
        if (!page) continue;
        const int row = page->items()->rowOf(ulid.toStdString());
        if (row >= 0) {
            extra = page->items()->items()[static_cast<std::size_t>(row)];
            break;
        }
    }
    container->router().go("/item/" + ulid.toStdString(), std::move(extra));
}

void RadarPaneModel::pop() {
    if (RadarContainer* container = _container()) container->router().pop();
}

}  // namespace radar
