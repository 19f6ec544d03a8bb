/*
 * Turns the focus controller's block lists into rows for a page and sends the page's edits back to
 * the controller. The controller's change signal, or a new hub, rebuilds the whole set of rows; an
 * edit goes out as a coroutine and is not written into the rows here. Edits run detached and hold
 * the page item, hub or model in guarded pointers, which are tested again after a wait because the
 * object may be gone by then. An operation that answers with a text has failed, and that text is
 * shown as a notice.
 */
#include "hub/focus/qml/focus_lists_model.h"

#include <algorithm>

#include "hub/focus/focus_controller.h"
#include "hub/focus/qml/focus_report.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui_kit/qml/page_kit.h"
#include "platform/text/qtext.h"

namespace focus {

namespace {

using platform::qtext;

// Awaits the dialog; a text with something in it goes to `send`.
template <class Send>
QCoro::Task<> askAndSend(QPointer<QQuickItem> context, QString action, QString title, QString hint,
                         QString initial, Send send) {
    const auto answer = co_await hub::askText(context, std::move(action), std::move(title), std::move(hint),
                                              std::move(initial));
    // A cancelled dialog, a blank answer and a vanished page all end here with nothing sent.
    // Trimming serves only this test; the text goes on as it was typed.
    if (!answer || answer->trimmed().isEmpty() || !context) co_return;
    auto sending = send(answer->toStdString());
    // `send` gives nothing back when the hub went away while the dialog was open.
    if (!sending) co_return;
    co_await report(context, std::move(*sending));
}

}  // namespace

QString siteCount(long long n) { return QString::number(n) + (n == 1 ? QStringLiteral(" site") : QStringLiteral(" sites")); }

QString itemKindText(const std::string& kind) {
    // Only "url" and "host" are told apart; any other kind, an unknown one included, reads as
    // covering subdomains.
    if (kind == "url") return QStringLiteral("this page only, in browsers");
    if (kind == "host") return QStringLiteral("exact address");
    return QStringLiteral("and its subdomains");
}

FocusListsModel::FocusListsModel(QObject* parent) : KeyedRows(parent) {}

hub::Hub* FocusListsModel::hub() const { return _hub.data(); }

// Null without a hub, so callers test the result before using it.
FocusController* FocusListsModel::_controller() const { return _hub ? &_hub->focus() : nullptr; }

void FocusListsModel::setHub(hub::Hub* hub) {
    // Setting the same hub again must not get past this line, or the signal would be connected
    // twice and each change would rebuild the rows twice.
    if (_hub == hub) return;
    // Cuts the old controller off from this model; otherwise its changes would go on triggering
    // rebuilds after the switch.
    if (_hub) disconnect(&_hub->focus(), nullptr, this, nullptr);
    _hub = hub;
    if (_hub) connect(&_hub->focus(), &FocusController::changed, this, &FocusListsModel::_update);
    emit hubChanged();
    // The signal reports later changes only, so the rows are filled once here. With a null hub
    // this applies an empty set.
    _update();
}

void FocusListsModel::_update() {
    std::vector<FocusListRow> rows;
    if (const auto* c = _controller()) {
        // Fetched once for the whole pass; each list then only looks up its id in it.
        const auto locked = c->status().strictLockedListIds();
        for (const auto& list : c->lists()) {
            FocusListRow row{list.id, qtext(list.name), siteCount(static_cast<long long>(list.items.size())),
                             locked.count(list.id) != 0, {}};
            for (const auto& item : list.items) {
                row.items.append(QVariantMap{{QStringLiteral("id"), qtext(item.id)},
                                             {QStringLiteral("pattern"), qtext(item.pattern)},
                                             {QStringLiteral("kind"), itemKindText(item.kind)}});
            }
            rows.push_back(std::move(row));
        }
    }
    apply(std::move(rows));
    // Sent even when the rows came out the same, because the preset properties and the empty text
    // read the controller directly and can change without any row changing.
    emit changed();
}

bool FocusListsModel::presetsShown() const {
    const auto* c = _controller();
    return c && c->mode() == FocusMode::service;
}

QString FocusListsModel::emptyText() const {
    if (presetsShown()) return QStringLiteral("No block lists yet. Make one, or start from a preset like Social media.");
    return QStringLiteral("No block lists yet. Make one, for example Social with instagram.com and tiktok.com.");
}

QVariantList FocusListsModel::presets() const {
    QVariantList rows;
    const auto* c = _controller();
    // Presets may not be loaded yet, so they are tested before being dereferenced; until then the
    // page gets an empty list.
    if (!c || !c->presets()) return rows;
    for (const auto& preset : *c->presets()) {
        rows.append(QVariantMap{{QStringLiteral("key"), qtext(preset.key)},
                                {QStringLiteral("name"), qtext(preset.name)},
                                {QStringLiteral("count"), siteCount(preset.patternCount)}});
    }
    return rows;
}

QVariant FocusListsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = _items[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IdRole: return qtext(row.key);
        case NameRole: return row.name;
        case CountRole: return row.count;
        case LockedRole: return row.locked;
        case ItemsRole: return row.items;
        default: return {};
    }
}

// These names are what QML delegates bind to, so a change here has to be matched there.
QHash<int, QByteArray> FocusListsModel::roleNames() const {
    return {{IdRole, "listId"}, {NameRole, "name"}, {CountRole, "count"}, {LockedRole, "locked"}, {ItemsRole, "items"}};
}

void FocusListsModel::newList(QQuickItem* context) {
    // The lambda takes its own guarded pointer instead of `this`, since the model may be destroyed
    // while the dialog waits for an answer.
    QPointer<hub::Hub> hub = _hub;
    runDetached(askAndSend(context, QStringLiteral("Create"), QStringLiteral("New block list"),
                           QStringLiteral("For example Social"), QString(),
                           [hub](std::string name) -> std::optional<QCoro::Task<std::optional<std::string>>> {
                               if (!hub) return std::nullopt;
                               return hub->focus().createList(std::move(name));
                           }),
                "focus new list");
}

void FocusListsModel::rename(QQuickItem* context, const QString& listId) {
    const auto* c = _controller();
    if (!c) return;
    // The id is copied because the lambda runs after the dialog closes, when the list found below
    // may have moved or gone. Its current name is read now, only to prefill the field.
    const std::string id = listId.toStdString();
    const auto it = std::find_if(c->lists().begin(), c->lists().end(), [&](const FocusList& l) { return l.id == id; });
    if (it == c->lists().end()) return;
    QPointer<hub::Hub> hub = _hub;
    runDetached(askAndSend(context, QStringLiteral("Save"), QStringLiteral("Rename list"), QString(), qtext(it->name),
                           [hub, id](std::string name) -> std::optional<QCoro::Task<std::optional<std::string>>> {
                               if (!hub) return std::nullopt;
                               return hub->focus().renameList(id, std::move(name));
                           }),
                "focus rename list");
}

void FocusListsModel::deleteList(QQuickItem* context, const QString& listId) {
    auto* c = _controller();
    if (!c) return;
    // A strict session holds it: the menu entry is off, and so is this.
    if (c->status().strictLockedListIds().count(listId.toStdString()) != 0) return;
    runDetached(report(context, c->deleteList(listId.toStdString())), "focus delete list");
}

void FocusListsModel::removeItem(QQuickItem* context, const QString& listId, const QString& itemId) {
    auto* c = _controller();
    if (!c) return;
    // Taking a site out is refused while a strict session holds the list, just like deleting the
    // list.
    if (c->status().strictLockedListIds().count(listId.toStdString()) != 0) return;
    runDetached(report(context, c->removeItem(listId.toStdString(), itemId.toStdString())), "focus remove site");
}

void FocusListsModel::addSite(QQuickItem* card, const QString& listId, const QString& value) {
    auto* c = _controller();
    const QString site = value.trimmed();
    if (!c || site.isEmpty()) return;
    // The lambda captures nothing and gets all it needs as parameters: a coroutine keeps its
    // parameters in its frame, but captures would live in `work`, which is destroyed when this
    // method returns.
    auto work = [](QPointer<FocusListsModel> self, QPointer<QQuickItem> card, QString listId,
                   QCoro::Task<std::optional<std::string>> adding) -> QCoro::Task<> {
        const auto message = co_await std::move(adding);
        if (!card) co_return;
        if (message) {
            hub::toast(card, qtext(*message));
        } else if (self) {
            // One model serves all the cards, so the signal carries the list id to tell them
            // apart.
            emit self->siteAdded(listId);
        }
    };
    runDetached(work(this, card, listId, c->addItem(listId.toStdString(), site.toStdString())), "focus add site");
}

void FocusListsModel::showPresets(QQuickItem* context, QQmlComponent* sheetBody) {
    auto* c = _controller();
    if (!c) return;
    // Three waits in a row: load, sheet, import. Each step starts only if the one before
    // succeeded, and the pointers are tested again after each of the first two. As in addSite, the
    // state travels as parameters, not captures.
    auto work = [](QPointer<hub::Hub> hub, QPointer<QQuickItem> page, QPointer<QQmlComponent> body,
                   QCoro::Task<std::optional<std::string>> loading) -> QCoro::Task<> {
        const auto message = co_await std::move(loading);
        if (!page) co_return;
        if (message) {
            hub::toast(page, qtext(*message));
            co_return;
        }
        if (!body) co_return;
        const auto answer = co_await hub::showSheet(page, QStringLiteral("Presets"), body);
        if (!answer || !page || !hub) co_return;
        const QString key = answer->toString();
        // A sheet that closes with an empty key imports nothing, the same as one that is
        // dismissed.
        if (key.isEmpty()) co_return;
        co_await report(page, hub->focus().importPreset(key.toStdString()));
    };
    runDetached(work(_hub, context, sheetBody, c->loadPresets()), "focus presets");
}

}  // namespace focus
