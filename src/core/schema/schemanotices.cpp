/*
 * Turns what schema steps kept aside or found into notice lines, stores them in tblSchemaNotice,
 * and later shows the office the lines not yet told. noticesOf maps each list of a KeptAside to
 * Notice lines of one kind with a subject, and noticesMessage folds lines of the same kind and
 * subject into one and groups them under headings in kKinds order. recordNotices writes lines with
 * the current time, through a SQLite handle or a server run. tellNotices gathers the Told = 0 rows
 * of the main and indicator files, shows them after the write, and only then marks those rows
 * told.
 */
#include "core/schema/schemanotices.h"

#include "core/afterwrite.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/listreads.h"
#include "core/prompter.h"

#include <QHash>

namespace Schema {
namespace {

// One name on both engines; the shipped files tblschemanotice.sql and
// postgresql/tblschemanotice.sql make the table on SQLite and on the server.
const QString kNoticeTable = QStringLiteral("tblSchemaNotice");

// Each kind of line, in the order the office is told of them, under its heading (%1: the lines).
struct Kind
{
    // Matched without regard to case against Notice.kind in noticesMessage, so it must equal a
    // kind that noticesOf writes; a line whose kind matches no entry is never told.
    const char *name;
    // QString::arg fills its %1 with the kind's lines, one per line.
    const char *heading;
};

// The order here is the order of the sections in the message, whatever order noticesOf adds lines
// in; "key not valid" comes after "rows left" because its heading speaks of the rows left "above".
const Kind kKinds[] = {
    {"set aside",
     "Updating the database found tables that Harvenlode needs in another form than Harvenlode "
     "makes them (made by hand, or by another build of the program):\n%1\n\nEach was kept under "
     "the name given, with its rows, and Harvenlode made the table it needs. A report of your own "
     "(a stored query) can still read the kept table; Harvenlode does not use it, and backups do "
     "not carry it on a server."},
    {"working name",
     "Updating the database found these under a name it makes a table anew under for the moment "
     "(made by hand, or left by another build of the program):\n%1\n\nEach was kept under the "
     "name given as it was (a table with its rows); Harvenlode does not use it, and nothing of it "
     "went into Harvenlode's tables."},
    {"object",
     "Updating the database changed tables of Harvenlode's, keeping the columns, indexes, "
     "triggers, views and constraints of your own on them, but SQLite refused these of your own "
     "there, or Harvenlode makes nothing from their text:\n%1\n\nThe text of each is kept in the "
     "table tblSchemaObjectKept of the database, "
     "with the reason, so that it can be made again once what it needs is in place."},
    {"column",
     "Updating the database set rows aside with every column they had, but these columns of your "
     "own have the name of a column of Harvenlode's own in the table the rows went to:\n%1\n\n"
     "Each was carried, with its values, under the name given; Harvenlode's own column there "
     "keeps Harvenlode's values."},
    {"name taken",
     "Updating the database gave Harvenlode's tables what this release needs under names that "
     "something of your own already had there (made by hand, or with a tool of your own):\n%1\n\n"
     "Each of yours was kept as it was under the name given: a column with every value, and your "
     "indexes, triggers and views that name it follow it there; Harvenlode's own took the name. "
     "A report or tool of your own that names it should name it so from now on."},
    {"rows left",
     "Updating the database left rows of Harvenlode's where they were: a key of your own names "
     "them, on a table that Harvenlode may not change (it belongs to another role) or may not "
     "read every row of, so setting them aside as the update does would have removed the rows of "
     "yours that name them (ON DELETE CASCADE), changed them, or been refused:\n%1\n\nThe update "
     "went on; these rows, and yours, stay as they were. The owner of such a table may change or "
     "remove the rows of it that name them, or its key (and may grant Harvenlode's login SELECT "
     "on the table, with a policy that shows it every row where the table has row-level "
     "security, so that Harvenlode can tell which of its rows the table names); or the server's "
     "administrator may grant the table's role to Harvenlode's login (GRANT role TO login), so "
     "that at an update Harvenlode may set such a key aside itself while it moves the rows, and "
     "make it again after."},
    {"key not valid",
     "So that the update could go on, these keys of Harvenlode's own hold for every row written "
     "from now on, but not yet for the rows left where they were above:\n%1\n\nOnce those rows "
     "are gone, the server's administrator may make each hold for every row with the statement "
     "given."},
    {"key",
     "Updating the database found rows that name a row that is not there, under keys of your own "
     "or left so before the update:\n%1\n\nHarvenlode left these rows as they were; the update "
     "went on."},
    {"unchecked key",
     "SQLite cannot check these keys of your own: the columns each names are no key of the table "
     "it names (neither its primary key nor columns with a unique index of their own):\n%1\n\n"
     "The update went on. While such a key stands, SQLite refuses every change of the rows that "
     "name a row through it and every removal of the rows named, Harvenlode's own changes too ("
     "\"foreign key mismatch\"). Drop the key, or give the table it names a unique index on the "
     "columns it names."},
    {"enforced key",
     "From now on Harvenlode holds to the keys the database declares, these of your own too:\n%1"
     "\n\nA row that names a row that is not there is refused, and removing or changing a row "
     "does to the rows that name it what the key says (ON DELETE CASCADE removes them with it, "
     "also when Harvenlode posts or deletes the work they name)."},
};

// A key and the rows of it that name what is not there, as the office is told of them.
QString keyLine(const KeyTold &key)
{
    // Without a row count the line is the key's text alone, with no count or values.
    if (key.rows == 0)
        return key.key;
    // E.g. key "K", rows 3, values ["a", "b"] gives "K: 3 rows name what is not there (a, b,
    // ...)"; the ", ..." marks that fewer values were listed than rows counted.
    return QStringLiteral("%1: %2 (%3)")
        .arg(key.key,
             key.rows == 1 ? QStringLiteral("1 row names what is not there")
                           : QStringLiteral("%1 rows name what is not there").arg(key.rows),
             key.values.join(QStringLiteral(", ")) +
                 (key.values.size() < key.rows && !key.values.isEmpty() ? QStringLiteral(", ...")
                                                                        : QString()));
}

QString rowsLeftLine(const RowsLeft &left)
{
    const QString rows = left.rows == 1
                             ? QStringLiteral("1 row of %1 stays").arg(left.table)
                             : QStringLiteral("%1 rows of %2 stay").arg(left.rows).arg(left.table);
    // The named columns, then the listed values; e.g. to ["a", "b"], values ["1", "2"], rows 3
    // gives "a, b 1; 2; ...".
    const QString which = QStringLiteral("%1 %2%3").arg(
        left.to.join(QStringLiteral(", ")),
        left.values.join(QStringLiteral("; ")),
        left.values.size() < left.rows ? QStringLiteral("; ...") : QString());
    // The key text up to " (": "tblA (Col) ..." gives "tblA"; with no " (" indexOf is -1 and
    // left() returns the whole text.
    const QString table = left.key.left(left.key.indexOf(QLatin1String(" (")));
    // A readable table gets the short form; otherwise the line explains that every row the update
    // would have set aside stayed.
    if (left.readable)
        return QStringLiteral("%1 (%2 belongs to the role %3): %4 (%5)")
            .arg(left.key, table, left.owner, rows, which);
    return QStringLiteral("%1 (%2 belongs to the role %3, and Harvenlode may not read every row "
                          "of it: it may not read the table, or row-level security hides rows "
                          "from it; so it cannot tell which rows the table names, and every row "
                          "the update would have set aside stayed): %4 (%5)")
        .arg(left.key, table, left.owner, rows, which);
}

QString untoldWhere(const QString &table)
{
    // Ordered by Id so the lines come in the order they were written, which lets noticesMessage
    // keep the latest line of a kind and subject.
    return QStringLiteral("SELECT Id, Kind, Subject, Said FROM %1 WHERE Told = 0 ORDER BY Id")
        .arg(table);
}

// One line not yet told, and where it stands (the file's connection, its Id).
struct Untold
{
    Notice notice;
    // Compared by address in markTold, so Ids of the main and indicator files, each counted on its
    // own, never mix.
    const Connection *connection;
    qint64 id;
};

// The table as a statement of `c` names it: in the file of its own, not one it attaches.
QString tableOf(const Connection &c)
{
    return Sql::isServer(c.db()) ? kNoticeTable : QStringLiteral("main.") + kNoticeTable;
}

// The lines of the database of `c` not yet told; none where no step wrote one.
Result<QList<Untold>> untoldIn(const Connection &c)
{
    // A missing table means no step wrote a line: an empty list, not an error; only a failure of
    // the check itself is returned.
    const auto holds = Sql::holdsOwnTable(c.db(), kNoticeTable);
    if (!holds || !holds.value())
        return holds ? Result<QList<Untold>>(QList<Untold>())
                     : Result<QList<Untold>>(holds.error());
    const QString table = tableOf(c);
    const auto rows = Sql::select(c.db(), untoldWhere(table));
    if (!rows)
        return rows.error();
    QList<Untold> untold;
    // Columns by position in untoldWhere's select: Id, Kind, Subject, Said.
    for (const QVariantList &row : rows.value().rows())
        untold.append(
            {{row[1].toString(), row[2].toString(), row[3].toString()}, &c, row[0].toLongLong()});
    return untold;
}

// A failure to read or mark what is told, in the error log: the next update tells it.
void logged(const SqlError &e)
{
    writeErrorLog({QStringLiteral("Update Database"),
                   QStringLiteral("tellNotices"),
                   e.number,
                   e.description,
                   0});
}

// Marks told the lines of `c` among those told (those alone: a step since is told next time).
void markTold(const Connection &c, const QList<Untold> &told)
{
    QList<qint64> ids;
    // Only the Ids read from this connection; the others belong to the other file's table.
    for (const Untold &t : told) {
        if (t.connection == &c)
            ids << t.id;
    }
    // With nothing to mark, or the connection closed since, the lines stay at Told = 0 and are
    // read again next time.
    if (ids.isEmpty() || !c.isOpen())
        return;
    // Builds the Id IN (...) text and its bound values from the list.
    const Sql::ListPart which = Sql::inList(c.db(), QStringLiteral("Id"), ids);
    const auto marked =
        Sql::execute(c.db(),
                     QStringLiteral("UPDATE %1 SET Told = 1 WHERE %2").arg(tableOf(c), which.sql),
                     which.binds);
    // Not shown to the office; the rows stay untold and come back in a later message.
    if (!marked)
        logged(marked.error());
}

QString madeOn()
{
    // Stored as the MadeOn text of each inserted line.
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

void KeptAside::add(const KeptAside &later)
{
    // These lists are appended in step order, duplicates and all.
    tables << later.tables;
    objects << later.objects;
    columns << later.columns;
    namesTaken << later.namesTaken;
    rowsLeft << later.rowsLeft;
    keysNotValid << later.keysNotValid;
    // An earlier entry with the same key text is dropped and the later one appended, so each key
    // appears once with the later step's rows: [A (2 rows), B] plus [A (1 row)] gives [B, A (1
    // row)].
    for (const KeyTold &key : later.keys) {
        keys.removeIf([&key](const KeyTold &earlier) { return earlier.key == key.key; });
        keys << key;
    }
    // Kept unique; a key keeps the place where it first appeared.
    for (const QString &key : later.enforcedKeys) {
        if (!enforcedKeys.contains(key))
            enforcedKeys << key;
    }
}

QList<Notice> noticesOf(const KeptAside &kept)
{
    QList<Notice> notices;
    // E.g. table "tblA", keptAs "tblA_kept" gives "tblA, kept as tblA_kept" for a table, or "view
    // tblA, kept as tblA_kept" for a view under a working name.
    for (const SetAside &aside : kept.tables)
        notices.append(
            {aside.workingName ? QStringLiteral("working name") : QStringLiteral("set aside"),
             aside.table,
             QStringLiteral("%1%2, kept as %3")
                 .arg(aside.kind == QLatin1String("table") ? QString()
                                                           : aside.kind + QLatin1Char(' '),
                      aside.table,
                      aside.keptAs)});
    for (const ObjectKept &object : kept.objects)
        notices.append({QStringLiteral("object"),
                        object.kind + QLatin1Char(' ') + object.name,
                        QStringLiteral("%1 %2 of %3: %4")
                            .arg(object.kind, object.name, object.table, object.reason)});
    for (const ColumnCarried &column : kept.columns)
        notices.append({QStringLiteral("column"),
                        column.table + QLatin1Char('.') + column.column,
                        QStringLiteral("%1 of %2, carried into %3 as %4")
                            .arg(column.column, column.table, column.aside, column.as)});
    for (const NameTaken &taken : kept.namesTaken) {
        // A name taken with a table is a column, subject "table.name"; without one it is an
        // object, subject its name.
        const bool column = !taken.table.isEmpty();
        notices.append(
            {QStringLiteral("name taken"),
             column ? taken.table + QLatin1Char('.') + taken.name : taken.name,
             QStringLiteral("%1, now %2 (Harvenlode's own %3 takes the name)")
                 .arg(column ? QStringLiteral("%1 of %2").arg(taken.name, taken.table) : taken.name,
                      taken.keptAs,
                      taken.kind)});
    }
    for (const RowsLeft &left : kept.rowsLeft)
        notices.append({QStringLiteral("rows left"), left.key, rowsLeftLine(left)});
    for (const auto &[key, validate] : kept.keysNotValid)
        notices.append(
            {QStringLiteral("key not valid"), key, key + QStringLiteral(": ") + validate});
    // A key with unchecked columns goes under the heading that explains SQLite cannot check it.
    for (const KeyTold &key : kept.keys)
        notices.append(
            {key.unchecked.isEmpty() ? QStringLiteral("key") : QStringLiteral("unchecked key"),
             key.key,
             keyLine(key)});
    // Subject and text are both the key, so the same key from two runs folds into one line.
    for (const QString &key : kept.enforcedKeys)
        notices.append({QStringLiteral("enforced key"), key, key});
    return notices;
}

QString keptAsideMessage(const KeptAside &kept)
{
    return noticesMessage(noticesOf(kept));
}

QString noticesMessage(const QList<Notice> &notices)
{
    // The last line of each kind and subject, where its kind and subject first stood.
    QHash<QString, qsizetype> at;
    QList<Notice> lines;
    for (const Notice &notice : notices) {
        // Kind is lower-cased to match the case-insensitive compare below, and a tab separates it
        // from the subject, which may hold spaces. E.g. (key, K, a), (set aside, T, b), (key, K,
        // c) leaves lines [c, b].
        const QString which = notice.kind.toLower() + QLatin1Char('\t') + notice.subject;
        if (const auto found = at.constFind(which); found != at.cend()) {
            lines[*found] = notice;
            continue;
        }
        at.insert(which, lines.size());
        lines << notice;
    }
    QStringList told;
    // Each kind is told in kKinds order, whatever order the lines came in.
    for (const Kind &kind : kKinds) {
        QStringList said;
        for (const Notice &line : lines) {
            if (line.kind.compare(QLatin1String(kind.name), Qt::CaseInsensitive) == 0)
                said << line.said;
        }
        if (!said.isEmpty())
            told << QString::fromUtf8(kind.heading).arg(said.join(QLatin1Char('\n')));
    }
    // Sections are separated by a blank line; with no lines the message is empty.
    return told.join(QStringLiteral("\n\n"));
}

Status recordNotices(sqlite3 *handle, const QList<Notice> &notices)
{
    // One insert per line through the shipped table's helper; the first failure is returned, and
    // the lines before it are already written through the handle. An empty list writes nothing and
    // makes no table.
    for (const Notice &notice : notices) {
        if (const Status s = insertIntoShippedTable(
                handle,
                QStringLiteral("tblschemanotice.sql"),
                QStringLiteral("INSERT INTO main.%1 (Kind, Subject, Said, MadeOn) VALUES (?, ?, ?, "
                               "?)")
                    .arg(kNoticeTable),
                {notice.kind, notice.subject, notice.said, madeOn()});
            !s)
            return s;
    }
    return success();
}

Status recordNotices(const ServerRun &run, const QList<Notice> &notices)
{
    // With nothing to record the table is not made either.
    if (notices.isEmpty())
        return success();
    // The shipped server text runs before any insert; if it fails, nothing is inserted.
    if (const Status made = run(shippedSql(QStringLiteral("postgresql/tblschemanotice.sql")), {});
        !made)
        return made;
    for (const Notice &notice : notices) {
        // PostgreSQL numbered placeholders, bound in the order of the value list.
        if (const Status s = run(QStringLiteral("INSERT INTO %1 (Kind, Subject, Said, MadeOn) "
                                                "VALUES ($1, $2, $3, $4)")
                                     .arg(kNoticeTable),
                                 {notice.kind, notice.subject, notice.said, madeOn()});
            !s)
            return s;
    }
    return success();
}

void tellNotices()
{
    QList<Untold> untold;
    for (const Connection *c : {&gcnMain, &gcnIndicator}) {
        // On the server both connections reach the one database.
        if (!c->isOpen() || (c == &gcnIndicator && c->engine() == Engine::PostgreSQL))
            continue;
        auto found = untoldIn(*c);
        // One file's failure is logged and the other file is still read.
        if (!found) {
            logged(found.error());
            continue;
        }
        untold += std::move(found).value();
    }
    // No lines, no prompt.
    if (untold.isEmpty())
        return;
    QList<Notice> notices;
    for (const Untold &line : untold)
        notices << line.notice;
    // Marked told once the office has read it: a program stopped before leaves it to the next.
    showAfterWrite([untold, text = noticesMessage(notices)] {
        prompter().inform(text, Prompter::Icon::Warning);
        // Each connection marks only its own Ids among those shown; lines a step wrote after they
        // were read stay untold.
        for (const Connection *c : {&gcnMain, &gcnIndicator})
            markTold(*c, untold);
    });
}

} // namespace Schema
