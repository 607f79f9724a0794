#pragma once

#include "core/result.h"
#include "core/schema/programschema.h"
#include "core/schema/schema.h"

#include <QSqlDatabase>
#include <QString>

// How a schema step runs on the server: in one transaction, statement by statement, with what the
// office made on the tables it changes left alone where the step's own rows do not meet it.
//
// Every key on the server is enforced, so a key of the office's that names a table the step
// deletes rows from (or whose key it changes) would take the office's rows with it (ON DELETE
// CASCADE), change them, or refuse the step at every start, wherever a row of the office's names
// a row the step removes. The step is first run on trial (under a savepoint, undone) with guards
// (core/schema/stepkeys.h) that leave every such row where it is and write down which keys it
// met. Then only a key it met is touched: where the program may change it (its login has the
// rights of the role that owns the key's table) it is dropped before the step and made again after
// it as it was, NOT VALID, and the rows of the office's that then name nothing are told; where it
// may not (another role's table), the guards leave the rows it names where they were, the step
// goes on, and the key, the rows and what the administrator may do are told. A key of the
// program's that the step adds over rows so left is made NOT VALID (it holds for every row written
// from then on), and told with the statement that makes it hold for every row once they are gone.
// An office's key is never cascaded and never stops the step.
namespace Schema {

// Runs the step's text `sql` (its rows set aside whole) in one transaction on the server database
// `db`: `before` first (the tables in its way renamed), `after` once it ran (their rows moved into
// the tables it made), then what the office is to be told (core/schema/schemanotices.h) and the
// schema's version. `program` is the program's schema: which keys are the office's. What it kept
// aside or found is added to `ofStep`; the transaction is undone on a failure.
Status runServerStep(const QSqlDatabase &db,
                     const Step &step,
                     const QString &sql,
                     const QString &before,
                     const QString &after,
                     const ProgramSchema &program,
                     KeptAside &ofStep);

} // namespace Schema
