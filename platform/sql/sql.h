#pragma once
// The SQL layer in one include.

#include "platform/sql/database.h"
#include "platform/sql/date_time.h"
#include "platform/sql/errors.h"
#include "platform/sql/statements.h"
#include "platform/sql/table.h"
#include "platform/sql/table_of.h"
#include "platform/sql/value.h"
#include "platform/sql/watch.h"
