#pragma once
// The budget section's pane while the budget app runs: starts the embedded app over the
// workspace's session, database and preferences when it is made, hands budget syncing to
// the app after its first frame, and gives it back to the workspace when it goes.

#include <memory>

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace budget {
class BudgetEmbedController;
class BudgetEmbedded;
class ApiClient;
class TokenStore;
}  // namespace budget

namespace hub {

class Hub;

class BudgetHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The hub's budget embed controller; the host is made anew for a new one.
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY controllerChanged)
    // The embedded app was handed budget syncing (after the first frame).
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The started app for the pane's screens; none until the host starts it.
    Q_PROPERTY(QObject* pane READ pane NOTIFY paneChanged)

public:
    static constexpr std::chrono::seconds kSyncInterval{300};

    explicit BudgetHost(QQuickItem* parent = nullptr);
    ~BudgetHost() override;

    QObject* controller() const;
    void setController(QObject* controller);
    bool shown() const { return _shown; }
    budget::BudgetEmbedded* embedded() const { return _embedded.get(); }
    QObject* pane() const;

signals:
    void controllerChanged();
    void shownChanged();
    void paneChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void _start();
    void _watchFirstFrame();

    QPointer<Hub> _hub;
    QPointer<budget::BudgetEmbedController> _controller;
    std::shared_ptr<budget::TokenStore> _tokenStore;
    std::shared_ptr<budget::ApiClient> _apiClient;
    std::unique_ptr<budget::BudgetEmbedded> _embedded;
    QMetaObject::Connection _firstFrame;
    bool _shown = false;
};

}  // namespace hub
