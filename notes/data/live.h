#pragma once
// Observable values of the notes app's state: a state holder that screens replace, and a
// live value that is loading until its first data, then data or an error (an error keeps
// the last data). Both tell their listeners through `changed`.

#include <exception>
#include <optional>
#include <utility>

#include <QtCore/QObject>

namespace notes {

class Observable : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// A value with an initial value; set() tells the listeners when the value differs.
template <class T>
class State : public Observable {
public:
    explicit State(T initial = T{}) : _value(std::move(initial)) {}
    const T& value() const { return _value; }
    void set(T next) {
        if (next == _value) return;
        _value = std::move(next);
        Q_EMIT changed();
    }

private:
    T _value;
};

enum class LiveStatus { loading, data, error };

template <class T>
class Live : public Observable {
public:
    LiveStatus status() const { return _status; }
    bool hasData() const { return _data.has_value(); }
    // The latest data, none before the first.
    const std::optional<T>& data() const { return _data; }
    // The latest data, or `empty` before the first.
    const T& dataOr(const T& empty) const { return _data ? *_data : empty; }
    std::exception_ptr error() const { return _error; }

    void setData(T value) {
        _data = std::move(value);
        _error = nullptr;
        _status = LiveStatus::data;
        Q_EMIT changed();
    }
    void setError(std::exception_ptr error) {
        _error = std::move(error);
        _status = LiveStatus::error;
        Q_EMIT changed();
    }

private:
    LiveStatus _status = LiveStatus::loading;
    std::optional<T> _data;
    std::exception_ptr _error;
};

}  // namespace notes
