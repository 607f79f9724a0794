/*
 * Turns two kinds of SQLite refusal into plain words. wordsFor matches the description against two
 * patterns, then asks the live main connection which of the office's objects caused it. callersOf
 * walks every schema the handle reads except temp and tests each index, trigger and table text for
 * a call to the function. keyMismatch filters the office's keys (found against the program's
 * latest main schema) by the child and parent names SQLite gave. Both messages are built only from
 * what the handle reads at that moment.
 */
#include "core/schema/officerefusals.h"

#include "core/database.h"
#include "core/schema/programschema.h"
#include "core/schema/schema.h"
#include "core/schema/sqltokens.h"
#include "core/schema/stepkeys.h"

#include <QDir>
#include <QRegularExpression>
#include <sqlite3.h>

namespace OfficeRefusals {
namespace {

// An object of a file whose text calls the function, as the office is told of it.
struct Caller
{
    QString what; // "the index idx_office_hash of tblWoServiceUsed"
    QString file;
    // For a table, words telling how to make it again; for an index or trigger, a DROP statement
    // ready to run, its name quoted.
    QString wayOut; // the statement that drops it, or what to do
};

// The indexes, triggers and tables of the files the handle reads (its own and those it attaches)
// whose text calls `function`.
QList<Caller> callersOf(sqlite3 *handle, const QString &function)
{
    QList<Caller> callers;
    const auto schemas =
        Sql::firstColumn(handle, QStringLiteral("SELECT name FROM pragma_database_list"));
    for (const QString &schema : schemas.valueOr({})) {
        // The temp schema is left out; only main and the attached files are searched.
        if (schema == QLatin1String("temp"))
            continue;
        // ORDER BY rowid lists objects in the order they were made, so the message lists them in
        // that order; the schema name is quoted because an attached name may need it.
        const auto objects = Sql::textRows(
            handle,
            QStringLiteral("SELECT type, name, tbl_name, sql FROM %1.sqlite_schema WHERE type IN "
                           "('index', 'trigger', 'table') AND sql IS NOT NULL ORDER BY rowid")
                .arg(Sql::quotedIdentifier(schema)));
        // sqlite3_db_filename gives the file behind the schema name, which the message shows.
        const QString file = QString::fromUtf8(sqlite3_db_filename(handle, schema.toUtf8()));
        for (const QStringList &o : objects.valueOr({})) {
            // o holds type, name, tbl_name and sql, in the order of the SELECT.
            if (!SqlTokens::callsFunction(o[3], function))
                continue;
            const bool table = o[0] == QLatin1String("table");
            // Example: the index idx_h of tblA gives "the index idx_h of tblA" and "DROP INDEX"
            // with idx_h quoted; the type is upper-cased only for the statement.
            callers << Caller{
                table
                    ? QStringLiteral("the table %1 (a check or a computed column of it)").arg(o[1])
                    : QStringLiteral("the %1 %2 of %3").arg(o[0], o[1], o[2]),
                file,
                table ? QStringLiteral("make %1 again without what calls %2").arg(o[1], function)
                      : QStringLiteral("DROP %1 %2;")
                            .arg(o[0].toUpper(), Sql::quotedIdentifier(o[1]))};
        }
    }
    return callers;
}

// The words for a change refused by the office's objects that call `function`.
std::optional<QString>
unknownFunction(sqlite3 *handle, const QString &function, const QString &message)
{
    const QList<Caller> callers = callersOf(handle, function);
    // No object calls the function, so the refusal has some other cause; nullopt leaves the caller
    // to use other words.
    if (callers.isEmpty())
        return std::nullopt;
    QStringList what;
    QStringList ways;
    for (const Caller &c : callers) {
        // Native separators make the path read as the platform writes it.
        what << QStringLiteral("%1 in \"%2\"").arg(c.what, QDir::toNativeSeparators(c.file));
        ways << c.wayOut;
    }
    // The text uses %1 twice; QString::arg fills every occurrence of a marker, so both get the
    // function's name.
    return QStringLiteral(
               "Nothing was saved: something of your own in the database calls the function %1, "
               "which Harvenlode's SQLite does not have (a function of the tool it was made "
               "with), and SQLite needs it for this change (SQLite: %2):\n%3\n\nUntil it is "
               "dropped, or made again without %1 with that tool, SQLite refuses such changes, "
               "Harvenlode's too. To drop it, run with any SQLite tool while Harvenlode is "
               "closed:\n%4")
        .arg(function, message, what.join(QLatin1Char('\n')), ways.join(QLatin1Char('\n')));
}

// The words for a change refused by a key of the office's that SQLite cannot check.
QString
keyMismatch(sqlite3 *handle, const QString &child, const QString &parent, const QString &message)
{
    // The program's schema at its latest main version is what officeKeys sets the file's keys
    // against.
    const Schema::ProgramSchema &program =
        Schema::ProgramSchema::of(DbFile::Main, Schema::latestVersion(DbFile::Main));
    QStringList keys;
    for (const QString &key : Schema::officeKeys(handle, program).valueOr({})) {
        // Keys are matched by their text, letter case aside: "tblA (x) names tblB (id)" matches
        // child tblA and parent tblB.
        if (key.startsWith(child + QStringLiteral(" ("), Qt::CaseInsensitive) &&
            key.contains(QStringLiteral(" names ") + parent + QStringLiteral(" ("),
                         Qt::CaseInsensitive))
            keys << key;
    }
    // With no match, a general phrase names child and parent; with one key, "this key"; with more,
    // "a key".
    return QStringLiteral(
               "Nothing was saved: SQLite cannot check %1 of your own:\n%2\n\nThe columns it "
               "names are no key of %3 (neither its primary key nor columns with a unique index "
               "of their own), and while it stands SQLite refuses every removal of rows of %3, "
               "every change of the columns it names there and every change of the rows of %4 "
               "that name its rows, Harvenlode's own changes too (SQLite: %5). Drop the key (make "
               "%4 again without it), or give %3 a unique index on the columns it names.")
        .arg(keys.size() == 1 ? QStringLiteral("this key") : QStringLiteral("a key"),
             keys.isEmpty() ? QStringLiteral("a key of %1 that names %2").arg(child, parent)
                            : keys.join(QLatin1Char('\n')),
             parent,
             child,
             message);
}

} // namespace

std::optional<QString> wordsFor(const QString &description)
{
    // Only a SQLite main connection has a handle; on the server, or with gcnMain closed, there is
    // nothing to name.
    sqlite3 *handle = gcnMain.isOpen() && gcnMain.engine() == Engine::SQLite
                          ? Sql::nativeHandle(gcnMain.db())
                          : nullptr;
    if (!handle)
        return std::nullopt;
    // The name stops at a parenthesis or blank, so "unknown function: sha3()" captures sha3, which
    // is lowered before the search.
    static const QRegularExpression function(
        QStringLiteral("(?:no such|unknown) function: ([^()\\s]+)"));
    if (const QRegularExpressionMatch m = function.match(description); m.hasMatch())
        return unknownFunction(handle, m.captured(1).toLower(), m.captured(0));
    static const QRegularExpression mismatch(
        QStringLiteral("foreign key mismatch - \"([^\"]*)\" referencing \"([^\"]*)\""));
    if (const QRegularExpressionMatch m = mismatch.match(description); m.hasMatch())
        return keyMismatch(handle, m.captured(1), m.captured(2), m.captured(0));
    return std::nullopt;
}

} // namespace OfficeRefusals
