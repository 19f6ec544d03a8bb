#pragma once
// The sheets of the shared screens that other pages open: recording a payment in a group,
// adding a friend and settling with one. Each opens in the pane of `context` (any item in
// the pane) and completes when the sheet has closed, whatever it did.

#include <string>
#include <vector>

// moc cannot parse the C++20 library headers that coroutines pull in.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "budget/data/local/app_database.h"
#include "budget/domain/group_balances.h"
#include "budget/features/shared/friends.h"

class QObject;

namespace budget {

// `debts` are the group's simplified debts as its page shows them; the sheet preselects the
// first one that involves me, else the first one, else none.
QCoro::Task<> showSettleUp(const QObject* context, SharedGroupBundle bundle, std::vector<Debt> debts);
QCoro::Task<> showAddFriend(const QObject* context);
QCoro::Task<> showFriendSettle(const QObject* context, FriendView view);

}  // namespace budget
