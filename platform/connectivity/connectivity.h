#pragma once
// Whether this PC can reach the network: online, offline, or unknown while no backend
// has answered (callers then carry on as if online). One source per app; tests use the
// fake one.

#include <optional>

#include <QtCore/QObject>

class QDBusConnection;

namespace platform::connectivity {

class Connectivity : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // None until a backend reports.
    virtual std::optional<bool> online() const = 0;

Q_SIGNALS:
    // After every change of online(); read the new value there.
    void changed();
};

// Over NetworkManager's state on the system bus. Without the bus or the service the value
// stays unknown.
class SystemConnectivity : public Connectivity {
    Q_OBJECT

public:
    explicit SystemConnectivity(QObject* parent = nullptr);
    // Listens on the given bus instead; tests pass a private one.
    explicit SystemConnectivity(QDBusConnection bus, QObject* parent = nullptr);
    std::optional<bool> online() const override { return _online; }

private Q_SLOTS:
    void _stateChanged(uint state);

private:
    void _set(std::optional<bool> online);
    std::optional<bool> _online;
    bool _heard = false;
};

// What a NetworkManager state says about reaching a server: none for an unknown state.
std::optional<bool> onlineInState(unsigned networkManagerState);

// Set by hand.
class FakeConnectivity : public Connectivity {
    Q_OBJECT

public:
    explicit FakeConnectivity(std::optional<bool> online = std::nullopt, QObject* parent = nullptr)
        : Connectivity(parent), _online(online) {}
    std::optional<bool> online() const override { return _online; }
    // Tells listeners whenever it is called, as a platform report would.
    void set(std::optional<bool> online) {
        _online = online;
        Q_EMIT changed();
    }

private:
    std::optional<bool> _online;
};

}  // namespace platform::connectivity
