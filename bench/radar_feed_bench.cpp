// A Radar feed of 2,000 advisories arriving in 40 pages, then 200 single-advisory changes
// (acknowledged: the row leaves; marked seen: the row changes), each followed by the list
// view's layout, with the radar cards loaded offscreen. The feed's list model takes each
// new item list with the edit the feed describes it by (a page appended, one row gone or
// changed), as the feed page hands them on; the baseline is a plain list model that is
// told the same single-row change directly. Both runs keep the feed's own item list beside
// their model, grown the same way outside the timing, so the heap they allocate from is
// alike. Both run in the same process, alternately.
// Prints the medians, the 99th percentiles and the ratios of the medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "bench/bench_support.h"
#include "radar/features/feed/feed_list_model.h"

Q_IMPORT_QML_PLUGIN(Zavrik_RadarPlugin)

using Clock = std::chrono::steady_clock;
using radar::FeedEdit;
using radar::FeedListModel;
using radar::Item;

namespace {

using bench::percentile;

constexpr int kPages = 40;
constexpr int kPageSize = 50;
constexpr int kChanges = 200;
constexpr int kRounds = 5;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

radar::Timestamp now() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::vector<Item> makeFeed() {
    std::vector<Item> items;
    const radar::Timestamp start = now() - std::chrono::hours(24 * 30);
    for (int n = 0; n < kPages * kPageSize; ++n) {
        Item item;
        char ulid[32];
        std::snprintf(ulid, sizeof ulid, "01HBENCH%018d", n);
        item.ulid = ulid;
        item.level = static_cast<radar::Level>(n % 4);
        item.title = "Advisory " + std::to_string(n) + ": a heap overflow in a widely used parser";
        item.summary = "Crafted input can write past the end of a buffer; update to the fixed release.";
        item.cveIds = {"CVE-2026-" + std::to_string(1000 + n), "CVE-2026-" + std::to_string(5000 + n)};
        for (const std::string& name : {"web-" + std::to_string(n % 7), "db-" + std::to_string(n % 3)}) {
            radar::AffectedAsset asset;
            asset.assetName = name;
            item.affected.push_back(asset);
        }
        item.fix = "Update to 2.4." + std::to_string(n % 10);
        item.unread = true;
        item.firstSeenAt = start + std::chrono::minutes(n);
        items.push_back(std::move(item));
    }
    return items;
}

// The baseline: the same rows and roles, told each change directly.
class PlainModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(_items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        return FeedListModel::roleData(_items[static_cast<std::size_t>(index.row())], role, now());
    }
    QHash<int, QByteArray> roleNames() const override { return _roles; }

    void append(std::vector<Item>::const_iterator from, std::vector<Item>::const_iterator to) {
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(to - from) - 1);
        _items.insert(_items.end(), from, to);
        endInsertRows();
    }
    void remove(int row) {
        beginRemoveRows({}, row, row);
        _items.erase(_items.begin() + row);
        endRemoveRows();
    }
    void markSeen(int row) {
        _items[static_cast<std::size_t>(row)].unread = false;
        emit dataChanged(index(row), index(row));
    }

private:
    QHash<int, QByteArray> _roles = FeedListModel([] { return now(); }).roleNames();
    std::vector<Item> _items;
};

struct Sample {
    std::vector<double> pages;
    std::vector<double> changes;
};

// The change of step `i`: even steps acknowledge (the row leaves Needs action), odd ones
// mark the row seen; rows within the first screens, where the view has cards to update.
int targetRow(int i) { return (i * 7) % 24; }

void runFeedModel(QQuickItem* view, const std::vector<Item>& feed, Sample& sample) {
    FeedListModel model([] { return now(); });
    view->setProperty("model", QVariant::fromValue(static_cast<QObject*>(&model)));
    std::vector<Item> items;
    for (int page = 0; page < kPages; ++page) {
        items.insert(items.end(), feed.begin() + page * kPageSize, feed.begin() + (page + 1) * kPageSize);
        const auto start = Clock::now();
        model.apply(items, FeedEdit::one(FeedEdit::Kind::append, page * kPageSize));
        view->ensurePolished();
        sample.pages.push_back(millisecondsSince(start));
    }
    for (int i = 0; i < kChanges; ++i) {
        // The feed's next item list is made by the feed before the model sees it.
        const auto row = static_cast<std::size_t>(targetRow(i));
        FeedEdit edit;
        if (i % 2 == 0) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(row));
            edit = FeedEdit::one(FeedEdit::Kind::remove, static_cast<int>(row));
        } else {
            items[row] = items[row].copyWith(std::nullopt, std::nullopt, false, false);
            edit = FeedEdit::one(FeedEdit::Kind::change, static_cast<int>(row));
        }
        const auto start = Clock::now();
        model.apply(items, edit);
        view->ensurePolished();
        sample.changes.push_back(millisecondsSince(start));
    }
    // The rows must have followed the feed, or the figures measure the wrong thing.
    if (model.items() != items) {
        std::fprintf(stderr, "the feed model's rows differ from the feed\n");
        std::exit(1);
    }
    view->setProperty("model", QVariant());
}

void runPlainModel(QQuickItem* view, const std::vector<Item>& feed, Sample& sample) {
    PlainModel model;
    view->setProperty("model", QVariant::fromValue(static_cast<QObject*>(&model)));
    std::vector<Item> items;
    for (int page = 0; page < kPages; ++page) {
        items.insert(items.end(), feed.begin() + page * kPageSize, feed.begin() + (page + 1) * kPageSize);
        const auto start = Clock::now();
        model.append(items.begin() + page * kPageSize, items.end());
        view->ensurePolished();
        sample.pages.push_back(millisecondsSince(start));
    }
    for (int i = 0; i < kChanges; ++i) {
        const int row = targetRow(i);
        const auto start = Clock::now();
        if (i % 2 == 0) {
            model.remove(row);
        } else {
            model.markSeen(row);
        }
        view->ensurePolished();
        sample.changes.push_back(millisecondsSince(start));
    }
    view->setProperty("model", QVariant());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Zavrik.Radar
ListView {
    width: 420
    height: 900
    spacing: 12
    delegate: ItemCard {
        required property var model
        width: ListView.view.width
        row: model
    }
}
)",
                      QUrl(QStringLiteral("qrc:/bench/feed.qml")));
    QObject* created = component.create();
    auto* view = qobject_cast<QQuickItem*>(created);
    if (!view) {
        std::fprintf(stderr, "the feed view did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(420, 900);
    view->setParentItem(window.contentItem());
    window.show();

    const std::vector<Item> feed = makeFeed();
    Sample feedModel;
    Sample plainModel;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate which goes first, so the machine's load moves both alike.
        if (round % 2 == 0) {
            runFeedModel(view, feed, feedModel);
            runPlainModel(view, feed, plainModel);
        } else {
            runPlainModel(view, feed, plainModel);
            runFeedModel(view, feed, feedModel);
        }
    }

    const auto report = [](const char* what, const std::vector<double>& values) {
        std::printf("%-44s median %.3f ms, p99 %.3f ms\n", what, percentile(values, 0.5), percentile(values, 0.99));
    };
    report("page of 50, feed model (feed edit):", feedModel.pages);
    report("page of 50, plain model (insert rows):", plainModel.pages);
    report("one change, feed model (feed edit):", feedModel.changes);
    report("one change, plain model (same signal):", plainModel.changes);
    std::printf("pages: ratio of medians: %.2fx\n",
                percentile(feedModel.pages, 0.5) / percentile(plainModel.pages, 0.5));
    std::printf("changes: ratio of medians: %.2fx\n",
                percentile(feedModel.changes, 0.5) / percentile(plainModel.changes, 0.5));
    delete created;
    return 0;
}
