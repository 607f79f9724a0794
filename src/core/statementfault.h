#pragma once

#include "core/result.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace Sql {

// A fault a test sets in the database layer: asked before every select, selectValue, execute
// and insert (transaction statements included) with the statement's text and values; an error it
// returns is that statement's failure, and the statement does not run. Benchmarks use it to
// record the statements a procedure runs. Cleared with an empty function.
using StatementFault =
    std::function<std::optional<SqlError>(const QString &sql, const QVariantList &binds)>;
void setStatementFault(StatementFault fault);

} // namespace Sql
