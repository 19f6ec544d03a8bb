#pragma once
// An embedded app's own sync, driven by the test: its state is set by hand and
// syncNow only counts its calls.

#include <functional>

#include <QtCore/QObject>

#include "hub/src/sync/sync_coordinator.h"

namespace hub_test {

class FakeAppSync : public QObject, public hub::EmbeddedSync {
    Q_OBJECT
public:
    QMetaObject::Connection listen(QObject* context, std::function<void()> listener) override {
        return connect(this, &FakeAppSync::changed, context, std::move(listener));
    }
    hub::AppSyncState current() const override { return state; }
    QCoro::Task<> syncNow() override {
        ++calls;
        co_return;
    }
    void set(hub::AppSyncState next) {
        state = std::move(next);
        emit changed();
    }

    hub::AppSyncState state;
    int calls = 0;

signals:
    void changed();
};

}  // namespace hub_test
