#pragma once

#include "core/result.h"
#include "core/schema/programschema.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

// The keys a schema step meets: the program's, which it must leave holding, and the office's own
// (a table of its own whose key names a program's table, a key on a column it added), which it
// never stops for and tells of instead.
namespace Schema {

// A key the office is told of, and the rows of it that name what is not there.
struct KeyTold
{
    QString key; // "tblOfficeLineNote (LineID) names tblWoServiceUsed (NServiceUsedID), ON DELETE
                 // CASCADE"
    qint64 rows = 0;
    QStringList values; // what those rows name, the first few
};

// The keys of what a step changes in a SQLite file: the tables it writes and those whose keys name
// them, checked before the step and after it (the steps run with the keys off).
class StepKeys
{
public:
    // The rows that name what is not there before the step.
    static Result<StepKeys> before(sqlite3 *handle, const QStringList &written);
    // After the step: a row of a key of the program's (as `program`, the schema with this step,
    // declares it) that names what is not there, and did not before the step, fails the step. Every
    // other such row (of the office's keys, or there before the step) is told, key by key.
    Result<QList<KeyTold>> after(sqlite3 *handle, const ProgramSchema &program) const;

private:
    QStringList m_written;
    QSet<QString> m_before; // "table<TAB>key id<TAB>rowid"
};

// The keys the SQLite file declares that the program does not: what the program's connections
// enforce from the step that brings its own keys, named once.
Result<QStringList> officeKeys(sqlite3 *handle, const ProgramSchema &program);

// On the server, where a key is always enforced: the office's keys that name a table the step
// deletes rows from or updates. A DELETE of the step would take the office's rows with it (ON
// DELETE CASCADE), change them (SET NULL) or be refused and stop the step at every start; so they
// are dropped before the step and made again after it as they were, NOT VALID (rows that name a
// row the step set aside stay as they are, and are told), in the step's transaction.
struct ServerKey
{
    QString table;      // as the catalogue names it
    QString name;       // its constraint's name, quoted where it needs it
    QString definition; // pg_get_constraintdef
    QStringList from;
    QString parent;
    QStringList to;
};
Result<QList<ServerKey>>
serverOfficeKeys(const QSqlDatabase &db, const QStringList &tables, const ProgramSchema &program);
// The office's keys that name one of `tables` or that one of them holds (on a column of the
// office's): those a restore that empties and loads the tables meets.
Result<QList<ServerKey>> serverOfficeKeysAround(const QSqlDatabase &db,
                                                const QStringList &tables,
                                                const ProgramSchema &program);
// The key of the office's whose constraint the server names `constraint`, as the office is told of
// it; none when it is the program's (or not there).
Result<std::optional<QString>>
serverOfficeKey(const QSqlDatabase &db, const QString &constraint, const ProgramSchema &program);
QString droppedBeforeStep(const QList<ServerKey> &keys);
QString madeAgainAfterStep(const QList<ServerKey> &keys);
// The rows of those keys that name what is not there, after the step.
Result<QList<KeyTold>> serverKeysTold(const QSqlDatabase &db, const QList<ServerKey> &keys);

} // namespace Schema
