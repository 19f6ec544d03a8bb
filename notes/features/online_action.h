#pragma once
// The one way the notes screens run a call that needs the server (friend requests,
// restore): make the call, start the sync and wait for it so the lists already show the
// new state, then tell the user, unless the page went away meanwhile. Busy flags stay
// with the caller, which clears them whatever the outcome.

#include <functional>
#include <memory>

#include <QtCore/QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace notes {

class Notices;
class Scope;

inline constexpr const char* kNeedsConnection = "This needs a connection.";

struct OnlineAction {
    // The server call; an ApiException is shown, any other error goes to the caller.
    std::function<QCoro::Task<>()> call;
    // After the call worked, before the sync (a page that reads the server fetches again).
    std::function<void()> afterCall;
    // Shown after the sync; none when empty.
    QString success;
};

// Answers whether the call worked. `shown` is the page's alive token: false once it went,
// after which no notice is shown (the call still completes). The scope may go during any
// wait (sign-out): from then on nothing of it is reached and no sync starts.
QCoro::Task<bool> runOnlineAction(Scope* scope, Notices* notices, std::shared_ptr<bool> shown, OnlineAction action);

}  // namespace notes
