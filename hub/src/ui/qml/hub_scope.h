#pragma once
// How a view finds the one `Hub`: the root view provides it to its engine before the first
// page loads (`Hub::provide`), so every item of that engine reaches the same hub. QML reads
// it as the singleton `Hub`; a binding on its properties follows every notification, a
// one-time read does not. C++ code called with a view item uses `of`.

class QObject;

namespace hub {

class Hub;

class HubScope {
public:
    // The hub of the engine that made `context`. A context outside any scope is a
    // programming error: it is reported and answers null.
    static Hub* of(const QObject* context);
};

}  // namespace hub
