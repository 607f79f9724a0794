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
    // SQLite's words where it cannot check the key at all (the columns it names are no key of
    // their table: "foreign key mismatch"); its rows were then found by reading them.
    QString unchecked;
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
// deletes rows from or updates. Where the step removes (or changes the key of) a row that a row of
// the office's names, the key would take the office's rows with it (ON DELETE CASCADE), change
// them (SET NULL) or refuse and stop the step at every start. Only such a key is touched
// (core/schema/serverstep.h): one the program may change is dropped before the step and made
// again after it as it was, NOT VALID (rows that name a row the step set aside stay as they are,
// and are told), in the step's transaction; the rows named under one it may not change (the
// table is another role's) stay where they are, and are told.
struct ServerKey
{
    QString table;      // as the catalogue names it
    QString name;       // its constraint's name, quoted where it needs it
    QString definition; // pg_get_constraintdef
    QStringList from;
    QString parent;
    QStringList to;
    QString owner;           // the role that owns its table
    bool changeable = false; // the program's login has that role's rights and reads every row
                             // of the table: it may drop the key and tell the rows it leaves
    bool readable = false;   // it reads every row of the key's table (everyRowReadable)
};
// The condition, on the server, that the program's login reads every row of the table whose oid
// `relation` gives: it may select from it, and no row-level security hides rows from it (the
// table's policies hold for every role but its owner, a role that bypasses them and the
// superuser, and for the owner too where the table forces them). Of a table that fails it, any row
// may name any row: which it names cannot be read.
QString everyRowReadable(const QString &relation);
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
// The key as the office is told of it.
QString serverKeyText(const ServerKey &key);
// The program's keys that hold only for the rows written since they were made (NOT VALID), each
// as the office is told of it, with the statement that makes it hold for every row.
Result<QList<std::pair<QString, QString>>> serverKeysNotValid(const QSqlDatabase &db,
                                                              const ProgramSchema &program);

// Where the step's rows meet the keys it may not touch. A guard on each table the keys name
// (`guardOf`: a trigger of the moment, BEFORE DELETE OR UPDATE) leaves where it is a row that a
// row of the office's names (or, where the program may not read the office's table, any row) that
// the step would remove or whose key it would change, and writes down the key (its place in
// `keys`) and the row in the temporary table kRowsLeft. A guard on a table the step sets those
// rows aside in (`asideGuardOf`, BEFORE INSERT) keeps out the copy of a row left where it was.
// `number` tells the guards of one step apart; `guardsOff` takes them away again.
inline constexpr const char *kRowsLeft = "hl_rows_left";
QString rowsLeftTable();
QString guardOf(const QString &table, const QList<ServerKey> &keys, int number);
QString
asideGuardOf(const QString &aside, const QString &table, const QList<ServerKey> &keys, int number);
QString guardOff(const QString &table, int number);

// Rows of the program's a step left where they were: a key of the office's on a table the program
// may not change names them (or may, where the program may not read that table), and removing
// them would have taken the office's rows with them or been refused.
struct RowsLeft
{
    QString key;   // as the office is told of it
    QString owner; // the role that owns the key's table
    bool readable = false;
    QString table; // the program's table the rows stand in
    QStringList to;
    qint64 rows = 0;
    QStringList values; // their keys, the first few
};

} // namespace Schema
