#pragma once
// What the radar pane shows of one embed controller: whether Radar is signed in, where
// its router is, the Needs action badge, the feed pages and the pane's one notice. The
// pane attaches the controller when first shown and detaches it when removed.

#include <array>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "radar/data/models.h"
#include "radar_notices.h"

namespace radar {

class FeedPageModel;
class HomeShellModel;
class RadarContainer;
class RadarEmbedController;

class RadarPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A RadarEmbedController; set once.
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setController NOTIFY controllerChanged)
    // Standalone: a RadarContainer without embed config, in place of a controller; set once.
    Q_PROPERTY(QObject* container READ containerObject WRITE setContainer NOTIFY controllerChanged)
    Q_PROPERTY(bool embedded READ embedded NOTIFY controllerChanged)
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY locationChanged)
    Q_PROPERTY(QString itemUlid READ itemUlid NOTIFY locationChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY badgeChanged)
    Q_PROPERTY(radar::RadarNotices* notices READ notices CONSTANT)

public:
    explicit RadarPaneModel(QObject* parent = nullptr);
    ~RadarPaneModel() override;

    QObject* controllerObject() const;
    void setController(QObject* controller);
    QObject* containerObject() const;
    void setContainer(QObject* container);
    RadarContainer* container() const { return _container(); }
    bool embedded() const;
    QString location() const;
    // The row an advisory was opened from (or is shown beside), for its page to show
    // before its detail arrives.
    std::optional<Item> standIn(const std::string& ulid) const;

    bool signedIn() const;
    int currentBranch() const;
    QString itemUlid() const;
    QString badge() const;
    RadarNotices* notices() { return &_notices; }

    // Shown: attach the controller and start it (once, whoever asks first).
    Q_INVOKABLE void attach();
    // Removed: let the controller go (a dispose asked meanwhile completes now).
    Q_INVOKABLE void detach();

    // The page of list 0 (Needs action), 1 (Watching) or 2 (Resolved), made on first use.
    Q_INVOKABLE radar::FeedPageModel* feedPage(int list);
    Q_INVOKABLE void goBranch(int index);
    Q_INVOKABLE void openItem(const QString& ulid);
    Q_INVOKABLE void pop();
    // The advisory chosen beside list 0, 1 or 2 on wide layouts ("" for none).
    Q_INVOKABLE QString selectedIn(int list) const;
    Q_INVOKABLE void select(int list, const QString& ulid);

signals:
    void controllerChanged();
    void signedInChanged();
    void locationChanged();
    void badgeChanged();

private:
    RadarContainer* _container() const;
    void _authChanged();

    void _follow(RadarContainer* container);

    QPointer<RadarEmbedController> _controller;
    QPointer<RadarContainer> _standalone;
    RadarNotices _notices;
    std::array<FeedPageModel*, 3> _pages{};
    HomeShellModel* _shell = nullptr;
    bool _attached = false;
};

}  // namespace radar
