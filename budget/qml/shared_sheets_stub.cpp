/*
 * Gives the three sheet calls empty bodies: no sheet opens, the arguments are ignored and each
 * task completes at once.
 */
#include "budget/qml/shared_sheets.h"
namespace budget {
QCoro::Task<> showSettleUp(const QObject*, SharedGroupBundle, std::vector<Debt>) { co_return; }
QCoro::Task<> showAddFriend(const QObject*) { co_return; }
QCoro::Task<> showFriendSettle(const QObject*, FriendView) { co_return; }
}  // namespace budget
