/*
 * Defines the logging category for failed watches that have no `onError`.
 */
#include "platform/sql/watch.h"

namespace platform::sql {

Q_LOGGING_CATEGORY(lcSqlWatch, "zavrik.sql.watch")

}  // namespace platform::sql
