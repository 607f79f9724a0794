#pragma once

#include "core/database.h"
#include "core/schema/rowsaside.h"
#include "core/schema/stepkeys.h"

#include <QStringList>
#include <limits>

// The program's own versioned schema: ordered SQL steps shipped with the program, one list per
// SQLite database file and one for the PostgreSQL database. A step, once shipped, is never
// edited; PRAGMA user_version (SQLite) or tblSchemaInfo.SchemaVersion (PostgreSQL) holds the
// number of the last step applied.
namespace Schema {

int applicationId(DbFile file);

// The tables that live in the indicator file (written only through gcnIndicator).
bool isIndicatorTable(const QString &table);

struct Step
{
    int version = 0;
    QString name;
    QString sql;
};
QList<Step> steps(DbFile file);
int latestVersion(DbFile file);
QList<Step> serverSteps();
int latestServerVersion();
// The program's own tables on the server, in lower case as the server names them: those its
// schema steps make, and those it makes there itself where they are missing (tblSchemaNotice,
// tblWotemp). Any other table of the database is the office's: the program never hands it over,
// grants on it or changes its owner.
QStringList serverTables();
// The server step that brings a step of a SQLite file's tables, columns and keys to the server: a
// main-file step from 0007 to 0018 has its twin's number (the server's steps 0011, 0015 and 0019
// have none); the earlier ones, the later ones and the indicator file's came with other server
// steps (a server step's comment names its SQLite steps). And the last step of the file up to
// which a server database at `serverVersion` has taken every step's twin.
int serverTwin(DbFile file, int step);
int fileVersionOf(DbFile file, int serverVersion);
// Whether `column` of `table` is the program's in a server database at `serverVersion`: a step of
// either file whose twin the database has taken gives the table that column. Any other column of
// a table of the program's is the office's there, whatever a later step calls it (that step keeps
// the office's under another name), as a file's column is judged at the file's own version
// (ProgramSchema::of).
bool isServerColumn(int serverVersion, const QString &table, const QString &column);
// The tables that a step of the file after `version` makes where they are missing (it mends what
// an earlier form of a step left out): a database at `version`, and a backup of it, may lack
// them without lacking anything else, and the update makes them.
QStringList tablesMadeWhereMissing(DbFile file, int version);

// A table that a step makes where it is missing, found in another shape (other columns: made by
// hand, or by a build between releases): the step keeps it under another name, `keptAs`, with
// its rows, and makes the table the program needs. So is a table found under the name a step
// makes a table anew under for the moment (`workingName`, core/schema/remaketable.h): it is not the
// step's, and the step is not to take it for its own.
struct SetAside
{
    QString table;
    QString keptAs;
    bool workingName = false;
    QString kind = QStringLiteral("table"); // under a working name also a view, index or trigger
};
// An index, trigger, view or table constraint of the office's own on a table a step changed (or
// naming it) that SQLite refused there: one a table made anew could not have again, or one the
// program's SQLite cannot evaluate (a function of another tool's) on a table the step writes. Its
// text is kept in tblSchemaObjectKept, with SQLite's reason.
struct ObjectKept
{
    QString kind; // index, trigger, view or constraint
    QString name;
    QString table; // the table the step changed
    QString reason;
};
// A name a step gives something of the program's (a column of a table of the program's, an index,
// view or trigger) that something of the office's already had there: the office's is kept, as it
// was, under another name (`keptAs`), and the program's takes the name.
struct NameTaken
{
    QString kind;  // what the step makes under the name: column, index, view, trigger
    QString name;  // as the office's stood: a column's name, or the object's
    QString table; // a column's table; empty for an object
    QString keptAs;
};
// What the steps that ran kept aside or found, which the office is told of once.
struct KeptAside
{
    QList<SetAside> tables;
    QList<ObjectKept> objects;
    // The office's keys whose rows name what is not there after a step (or the program's, where
    // they did before it): told, never a stop.
    QList<KeyTold> keys;
    // The office's keys that the program's connections enforce from the step that brought the
    // program's own keys.
    QStringList enforcedKeys;
    // The office's columns carried into a table aside under another name.
    QList<ColumnCarried> columns;
    // The office's columns and objects under a name a step gave the program's.
    QList<NameTaken> namesTaken;
    // On the server: the program's rows a step left where they were for a key of the office's
    // that the program may not change, and the program's keys the step then made NOT VALID (a
    // key, and the statement that makes it hold for every row once those rows are gone).
    QList<RowsLeft> rowsLeft;
    QList<std::pair<QString, QString>> keysNotValid;
    bool isEmpty() const
    {
        return tables.isEmpty() && objects.isEmpty() && keys.isEmpty() && enforcedKeys.isEmpty() &&
               columns.isEmpty() && namesTaken.isEmpty() && rowsLeft.isEmpty() &&
               keysNotValid.isEmpty();
    }
    // Adds what a later step kept or found. A key two steps found is told once, as the later
    // step left its rows.
    void add(const KeptAside &later);
};
// What the office is told of what was kept aside.
QString keptAsideMessage(const KeptAside &kept);
// Whether `table`, one that a step makes where it is missing, stands in the database in another
// shape than the step makes it (the SQLite file of `handle`, or the server database of `db`):
// that step sets it aside, and until then a copy of the database leaves it out. On SQLite
// `schema` names the attached file asked.
bool inAnotherShape(sqlite3 *handle,
                    const QString &table,
                    const QString &schema = QStringLiteral("main"));
bool inAnotherShape(const QSqlDatabase &db, const QString &table);

// The spelling the SQLite steps give a table or column name (PostgreSQL reports names in lower
// case); the name itself when the steps do not know it.
QString spelling(const QString &name);

// Refuses a PostgreSQL database that does not carry this program's application id, or whose
// schema is newer than this program knows, with a message naming the setting to change.
Status checkServerDatabase(const QSqlDatabase &db, const DatabaseSettings &settings);

// Lays the whole schema into the PostgreSQL database of the settings: an empty database gets
// every step, a database of ours gets its pending steps, any other database is refused. What the
// steps kept aside or found is added to `kept`.
Status createServerSchema(const DatabaseSettings &settings, KeptAside *kept = nullptr);

// Creates a new database file with the whole schema (or the steps up to `upToVersion`) and its
// seed rows. Refuses to touch a file that already exists.
Status
createDatabase(const QString &path, DbFile file, int upToVersion = std::numeric_limits<int>::max());

// Applies the steps newer than the file's version (and not above `upToVersion`), each in its
// own transaction; a table in the way of a step is set aside in it, and what was kept aside is
// added to `kept`.
Status migrate(sqlite3 *handle,
               DbFile file,
               int upToVersion = std::numeric_limits<int>::max(),
               KeptAside *kept = nullptr);
Status migrate(const Connection &connection, KeptAside *kept = nullptr);
// Runs the statements of a step of a SQLite file of the kind `file` in the transaction the caller
// holds, read with its line ends folded: each table it makes anew made so where it stands
// (core/schema/remaketable.h), the rows it sets aside whole (core/schema/rowsaside.h), an object of
// the office's on a table a statement writes that the program's SQLite cannot evaluate kept aside
// and the statement run again. The objects kept and the columns carried under another name are
// added to `kept`.
Status runStep(sqlite3 *handle, DbFile file, const Step &step, KeptAside &kept);
// Whether migrate() has a step to apply: to the file at `path`, read through a read-only
// connection of its own (so before the connections open), or to the server database of `db`. A
// version that cannot be read counts as a step to apply.
bool stepsPending(const QString &path, DbFile file);
bool serverStepsPending(const QSqlDatabase &db);

// Creates the handheld import's scratch table in the main file when it is missing; one that
// another workstation made meanwhile is found, not a failure.
Status ensureWotempTable(const QSqlDatabase &db);

// The text of a file shipped beside the schema steps (`name` in data/schema, e.g.
// "tblschemaobjectkept.sql"); empty when there is none.
QString shippedSql(const QString &name);
// Makes the table of the shipped file `name` in the file of `handle` where it is missing, and runs
// `insert` into it with `values`: the program's own record of what it kept of the office's.
Status insertIntoShippedTable(sqlite3 *handle,
                              const QString &name,
                              const QString &insert,
                              const QVariantList &values);

// The statement text of the change-script file's table.
QString changesTableSql();
// The statements that make the remote error table in an error database of the engine (on
// PostgreSQL with the citext extension it needs), one by one, without their comments.
QStringList remoteErrorTableSql(Engine engine);

} // namespace Schema
