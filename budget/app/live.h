#pragma once
// Live values of the budget scope: a value that is absent until its first result and
// tells `changed` after every new one. Streams hold a database watch; derived values
// recompute from their inputs and stay absent until every input has delivered.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QObject>

#include "platform/sql/watch.h"

namespace budget {

class LiveSignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool ready() const = 0;

Q_SIGNALS:
    void changed();
};

template <class T>
class Live : public LiveSignal {
public:
    Live() = default;
    explicit Live(T initial) : _value(std::move(initial)) {}

    bool ready() const override { return _value.has_value(); }
    const std::optional<T>& value() const { return _value; }
    // The value, or an empty one (empty list or map, zero) before the first result.
    T get() const { return _value ? *_value : T{}; }

    void set(T value) {
        _value = std::move(value);
        Q_EMIT changed();
    }

private:
    std::optional<T> _value;
};

// A live value fed by a database watch.
template <class T>
class Stream : public Live<T> {
public:
    using Live<T>::Live;
    // Replaces the watch (the last value stays until the new one delivers).
    void attach(platform::sql::Watch<T> watch) { _watch = std::move(watch); }
    void close() { _watch.stop(); }
    bool open() const { return _watch.active(); }

private:
    platform::sql::Watch<T> _watch;
};

// A value computed from other live values on every new input.
template <class T>
class Derived : public Live<T> {
public:
    Derived(std::vector<LiveSignal*> inputs, std::function<T()> compute)
        : _inputs(std::move(inputs)), _compute(std::move(compute)) {
        for (LiveSignal* input : _inputs) QObject::connect(input, &LiveSignal::changed, this, [this] { _recompute(); });
        _recompute();
    }

private:
    void _recompute() {
        for (LiveSignal* input : _inputs) {
            if (!input->ready()) return;
        }
        this->set(_compute());
    }

    std::vector<LiveSignal*> _inputs;
    std::function<T()> _compute;
};

}  // namespace budget
