/*
 * Picks the help pages to offer and supplies the text of the one shown. The offered list is built
 * again from the hub at each call, and the stored topic is matched against it by slug, so index,
 * slug, title and paragraphs follow the same choice. Changes in the hub are passed on as signals
 * that make QML read again.
 */
#include "hub/src/ui/qml/help_model.h"

#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/help_pages.h"

namespace hub {

namespace {

// Without a hub there are no pages, and the getters then return empty values and index -1.
std::vector<HelpPage> offered(const Hub* hub) {
    if (!hub) return {};
    return helpPagesFor(hub->radarVisible(), HelpAddresses::of(hub->config()));
}

// A slug that is not offered falls back to the first page, index 0; -1 means that there are no
// pages at all. The stored topic is not rewritten, so its page shows again once it is offered.
int shownIndex(const std::vector<HelpPage>& pages, const QString& topic) {
    const std::string wanted = topic.toStdString();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].slug == wanted) return static_cast<int>(i);
    }
    return pages.empty() ? -1 : 0;
}

}  // namespace

HelpModel::HelpModel(QObject* parent) : QObject(parent) {}

void HelpModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    disconnect(_hubConnection);
    _hub = hub;
    _radarVisible = hub && hub->radarVisible();
    if (hub) {
        _hubConnection = connect(hub, &Hub::changed, this, [this] {
            const bool radarVisible = _hub && _hub->radarVisible();
            // The topic list is announced anew just when radar visibility flips, while the page
            // text is announced at each hub change.
            if (radarVisible != _radarVisible) {
                _radarVisible = radarVisible;
                emit topicsChanged();
            }
            emit changed();
        });
    }
    emit hubChanged();
    emit topicsChanged();
    emit changed();
}

void HelpModel::setTopic(const QString& topic) {
    if (_topic == topic) return;
    _topic = topic;
    emit changed();
}

QVariantList HelpModel::topics() const {
    QVariantList rows;
    for (const HelpPage& page : offered(_hub)) {
        rows.push_back(QVariantMap{{QStringLiteral("slug"), QString::fromStdString(page.slug)},
                                   {QStringLiteral("title"), QString::fromStdString(page.title)},
                                   {QStringLiteral("icon"), QString::fromStdString(page.icon)}});
    }
    return rows;
}

int HelpModel::currentIndex() const { return shownIndex(offered(_hub), _topic); }

QString HelpModel::slug() const {
    const auto pages = offered(_hub);
    const int index = shownIndex(pages, _topic);
    return index < 0 ? QString() : QString::fromStdString(pages[static_cast<std::size_t>(index)].slug);
}

QString HelpModel::title() const {
    const auto pages = offered(_hub);
    const int index = shownIndex(pages, _topic);
    return index < 0 ? QString() : QString::fromStdString(pages[static_cast<std::size_t>(index)].title);
}

QStringList HelpModel::paragraphs() const {
    QStringList out;
    const auto pages = offered(_hub);
    const int index = shownIndex(pages, _topic);
    if (index < 0) return out;
    for (const auto& paragraph : pages[static_cast<std::size_t>(index)].paragraphs) {
        out << QString::fromStdString(paragraph);
    }
    return out;
}

// The index counts rows of topics(), and one outside the list is ignored. Choosing the topic
// already set still emits topicChosen, although setTopic then emits nothing.
void HelpModel::choose(int index) {
    const auto pages = offered(_hub);
    if (index < 0 || index >= static_cast<int>(pages.size())) return;
    const QString slug = QString::fromStdString(pages[static_cast<std::size_t>(index)].slug);
    setTopic(slug);
    emit topicChosen(slug);
}

}  // namespace hub
