#pragma once

#include "core/result.h"

#include <QString>
#include <functional>
#include <optional>

namespace Sql {

// A fault a test sets in the database layer: asked before every select, selectValue, execute
// and insert (transaction statements included) with the statement's text; an error it returns
// is that statement's failure, and the statement does not run. Cleared with an empty function.
using StatementFault = std::function<std::optional<SqlError>(const QString &sql)>;
void setStatementFault(StatementFault fault);

} // namespace Sql
