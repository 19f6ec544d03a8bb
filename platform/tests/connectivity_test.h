#pragma once
// A NetworkManager stand-in on a private bus: its State property and StateChanged signal.

#include <QtCore/QObject>

namespace connectivitytest {

class FakeNetworkManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)

public:
    explicit FakeNetworkManager(uint state) : _state(state) {}
    uint state() const { return _state; }
    void change(uint state) {
        _state = state;
        Q_EMIT StateChanged(state);
    }

Q_SIGNALS:
    void StateChanged(uint state);

private:
    uint _state;
};

}  // namespace connectivitytest
