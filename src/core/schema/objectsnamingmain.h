#pragma once

#include "core/result.h"

#include <QList>
#include <QString>
#include <optional>

struct sqlite3;

// Views and triggers of the office's own whose text names their own database file "main"
// ("SELECT PartID FROM main.tblPart", as a report tool or the sqlite3 shell writes it). In their
// own file, read alone, "main" is that file, and SQLite binds a name without it to that file too,
// so the name changes nothing there. But each of the program's connections attaches the other
// file under a name of its own (indicator, maindata), and SQLite refuses such an object in a file
// it reads as attached ("malformed database schema"): that connection could read nothing. So each
// object SQLite refuses there (it is asked, not guessed from the text: "main" may stand for an
// alias, a WITH query or a table so named, which it reads fine) is made again without the name, in
// its own file, keeping its place among the triggers of its table; its text as it was is kept in
// the file's table tblSchemaObjectMended (data/schema/tblschemaobjectmended.sql), and the office
// is told once. SQLite alone: the server has one database, attached to nothing.
namespace ObjectsNamingMain {

// Whether the text names "main" as a schema (bare or in quotes, in any letter case): only such an
// object can SQLite refuse for it, and it is asked of each.
bool namesMain(const QString &sql);
// The text with "main." taken out wherever it names the schema. Nothing when taking it out could
// bind a name to something else than the object of the file that it names now: "main" standing
// as a name of its own (an alias, a table or column so named), a table named "main", or a common
// table expression under the name of a table the text names with "main".
std::optional<QString> withoutMain(const QString &sql);

// An object of a file that a mend kept in tblSchemaObjectMended, and what became of it.
struct Mended
{
    enum class Outcome {
        MadeAgain,  // without "main"
        TakenOut,   // not made again: taking "main" out could change what it means
        TextGoesOn, // not made again: its text holds more than its own statement
                    // (core/schema/storedtexts.h)
    };
    QString kind; // view or trigger
    QString name;
    QString file; // the file it is of, as the office is told
    Outcome outcome;
};

// Whether the office is told of what a mend kept at the next start (tellMended), or already was
// (a restore tells what it mended in its copies with its own success).
enum class Told { Later, Already };

// Makes again, in the transaction the caller holds on the handle, every view and trigger of the
// handle's own file ("main") that SQLite refuses where the file is attached under another name (a
// probe on a connection of its own, making it in such an attached database, asks it of the first
// statement of its text): without the name, or not at all where that could change what it means
// (withoutMain). Triggers of a view made again are made again with it (a view takes its triggers
// with it when it goes), and so are the triggers of a table made after one made again, as they
// were: SQLite fires the triggers of one table and event the last made first, and each keeps its
// place. Each is made from its text as a stored text is (core/schema/storedtexts.h): one whose
// text holds more than its own statement is not made again. Each object refused, or not made
// again, is kept in the file's tblSchemaObjectMended, its text as it was, what it was made as
// (NULL: not made again). What was kept there (`file` left empty).
Result<QList<Mended>> mend(sqlite3 *handle, Told told = Told::Later);
// mend on the database file at `path` read alone, in one transaction of its own, taken only when
// SQLite refuses an object there: before a connection attaches the file (Connection::attach), and
// on the private copies a restore reads through an attachment.
Result<QList<Mended>> mendFile(const QString &path, Told told = Told::Later);

// What the office is told of the objects a mend kept, each named with its file.
QString mendedMessage(const QList<Mended> &mended);

// What the mends kept in either live file and the office was not told yet, told once through the
// prompter (after any write under way) and marked told once shown, so that a start stopped before
// tells it at the next; read through gcnMain and gcnIndicator.
// A start tells it once the main window shows. A failure is written to the error log; the next
// start tells it.
void tellMended();

// The number of the failure below: no damage, and told in plain words.
inline constexpr int kNumber = 3711;
// What a statement of a connection that attaches the other file is told when SQLite refused a
// view or trigger of that file there (SQLite's `message`: "malformed database schema (name) -
// ...") while each file read alone reads its schema soundly: which object, in which file, that
// nothing is damaged and that the next start makes it again.
SqlError unreadableBeside(const QString &message, const QString &sql);

} // namespace ObjectsNamingMain
