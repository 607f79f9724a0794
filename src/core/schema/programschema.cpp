/*
 * Builds, once per file, the schema that each version of the program's own steps makes. It runs
 * every step into an in-memory SQLite database and reads the tables, columns, constraints, indexes
 * and keys after each step. ProgramSchema::of keeps these under a mutex in a std::map, so
 * references it hands out stay valid. The query methods compare a file's real objects against
 * them, with names lowered and constraint and index texts reduced to words (constraintWords,
 * indexWords), so differences of spelling do not count.
 */
#include "core/schema/programschema.h"

#include "core/schema/schema.h"
#include "core/schema/sqltokens.h"
#include "core/schema/stepstatements.h"

#include <QMutex>
#include <algorithm>
#include <map>
#include <sqlite3.h>

namespace Schema {
namespace {

// The list is taken by value, so the caller's own stays as it was.
QStringList lowered(QStringList names)
{
    for (QString &name : names)
        name = name.toLower();
    return names;
}

// The table constraints of a CREATE TABLE text: the items of its column list that open with a
// constraint's keyword.
QStringList tableConstraints(const QString &create)
{
    // Only items whose first token opens a table constraint are kept, each reduced to words so
    // hasConstraint can compare them with a file's text.
    const QList<SqlTokens::Token> tokens = SqlTokens::tokens(create);
    QStringList found;
    for (const SqlTokens::Item &item :
         SqlTokens::listItems(tokens, SqlTokens::columnListOpening(tokens))) {
        if (SqlTokens::opensTableConstraint(item.first))
            found << constraintWords(create.mid(item.from, item.to - item.from));
    }
    return found;
}

} // namespace

QString constraintWords(const QString &constraint)
{
    QStringList words;
    // String literals keep their case and get their quotes back; every other token is lowered. A
    // value inside a check is therefore still compared exactly, while keywords and names ignore
    // case.
    for (const SqlTokens::Token &token : SqlTokens::tokens(constraint))
        words << (token.kind == SqlTokens::Token::Kind::Text
                      ? QLatin1Char('\'') + token.value + QLatin1Char('\'')
                      : token.value.toLower());
    return words.join(QLatin1Char(' '));
}

QString indexWords(const QString &createIndex)
{
    const QList<SqlTokens::Token> t = SqlTokens::tokens(createIndex);
    qsizetype at = 0;
    bool unique = false;
    // Walks up to the INDEX keyword, noting UNIQUE if it comes before it.
    while (at < t.size() && !SqlTokens::is(t[at], QLatin1StringView("INDEX")))
        unique = unique || SqlTokens::is(t[at++], QLatin1StringView("UNIQUE"));
    ++at;
    // IF NOT EXISTS is three tokens, skipped only when enough tokens follow.
    if (at + 2 < t.size() && SqlTokens::is(t[at], QLatin1StringView("IF")))
        at += 3;
    // nameAt reads the index name and moves at past it; with no name there is nothing to compare,
    // so the words are empty.
    if (!nameAt(t, at))
        return {};
    // Everything from the token after the name on ("ON table (cols) WHERE ...") is compared, so
    // one definition under two names gives the same words.
    const qsizetype from = at < t.size() ? t[at].begin : createIndex.size();
    return (unique ? QStringLiteral("unique ") : QString()) +
           constraintWords(createIndex.mid(from));
}

const ProgramSchema &ProgramSchema::of(DbFile file, int version)
{
    static QMutex guard;
    // The schemas of each file by the step that made them (0: none yet). A map keeps each schema
    // where it is as others are added: callers hold them by reference.
    static std::map<int, std::map<int, ProgramSchema>> made;
    const QMutexLocker locked(&guard);
    // One map of versions per file, keyed by the enum's number.
    std::map<int, ProgramSchema> &versions = made[static_cast<int>(file)];
    if (versions.empty()) {
        // Every version in one pass, each step run once: the update asks for the schema before
        // and after each step it runs.
        versions.emplace(0, ProgramSchema());
        Sql::File memory;
        Status s =
            memory.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        for (const Step &step : steps(file)) {
            // Once a step fails, the later steps are not run, and their versions read the schema
            // as the failed run left it.
            if (s)
                s = Sql::runScript(memory.handle(), step.sql);
            versions.emplace(step.version, readFrom(memory.handle()));
        }
    }
    // A version between two steps' numbers is the earlier step's.
    return std::prev(versions.upper_bound(std::max(version, 0)))->second;
}

ProgramSchema ProgramSchema::readFrom(sqlite3 *handle)
{
    ProgramSchema schema;
    // Tables with a text, without SQLite's own sqlite_ tables; each is keyed in lower case.
    const auto tables = Sql::textRows(
        handle,
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND sql IS NOT "
                       "NULL AND name NOT LIKE 'sqlite%'"));
    for (const QStringList &table : tables.valueOr({})) {
        const QString name = table[0].toLower();
        // table_xinfo also lists hidden and generated columns, which are counted as the program's
        // too.
        schema.m_columns.insert(
            name,
            lowered(Sql::firstColumn(handle,
                                     QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"),
                                     {table[0]})
                        .valueOr({})));
        schema.m_constraints.insert(name, tableConstraints(table[1]));
        const auto indexes = Sql::textRows(
            handle,
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS "
                           "NOT NULL AND tbl_name = ?"),
            {table[0]});
        for (const QStringList &index : indexes.valueOr({}))
            schema.m_indexes.insert(index[0].toLower(), indexWords(index[1]));
        // The rows of one key share an id; ORDER BY id, seq keeps its columns in order.
        const auto keys = Sql::textRows(
            handle,
            QStringLiteral("SELECT id, \"table\", \"from\", coalesce(\"to\", '') FROM "
                           "pragma_foreign_key_list(?) ORDER BY id, seq"),
            {table[0]});
        QString id;
        for (const QStringList &column : keys.valueOr({})) {
            // std::exchange stores the new id and returns the old one, so a changed id opens a new
            // Key: ids 0, 0, 1 give two keys, the first with two from columns.
            if (column[0] != std::exchange(id, column[0]))
                schema.m_keys << Key{name, {}, column[1].toLower(), {}};
            schema.m_keys.last().from << column[2].toLower();
            // A NULL target, coalesced to empty, means the parent's primary key, so to stays
            // empty.
            if (!column[3].isEmpty())
                schema.m_keys.last().to << column[3].toLower();
        }
    }
    return schema;
}

bool ProgramSchema::hasTable(const QString &table) const
{
    return m_columns.contains(table.toLower());
}

bool ProgramSchema::hasColumn(const QString &table, const QString &column) const
{
    return m_columns.value(table.toLower()).contains(column.toLower());
}

QList<std::pair<QString, QString>>
ProgramSchema::columnsAddedSince(const ProgramSchema &earlier) const
{
    QList<std::pair<QString, QString>> added;
    for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it) {
        // Tables that are new since earlier are skipped: only the columns added to tables that
        // already stood count.
        if (!earlier.m_columns.contains(it.key()))
            continue;
        for (const QString &column : it.value()) {
            if (!earlier.hasColumn(it.key(), column))
                added.append({it.key(), column});
        }
    }
    return added;
}

bool ProgramSchema::hasKey(const QString &table,
                           const QStringList &from,
                           const QString &parent) const
{
    // to is not compared: a key matches by table, from columns in order, and parent.
    const Key wanted{table.toLower(), lowered(from), parent.toLower(), {}};
    return std::any_of(m_keys.cbegin(), m_keys.cend(), [&](const Key &key) {
        return key.table == wanted.table && key.from == wanted.from && key.parent == wanted.parent;
    });
}

bool ProgramSchema::hasConstraint(const QString &table, const QString &constraint) const
{
    // The constraint asked about is reduced to words the same way as the stored ones.
    return m_constraints.value(table.toLower()).contains(constraintWords(constraint));
}

bool ProgramSchema::isOwnIndex(const QString &name, const QString &create) const
{
    const auto own = m_indexes.constFind(name.toLower());
    // Both the name and the words must match; a different definition under a name of the program's
    // counts as the office's.
    return own != m_indexes.cend() && *own == indexWords(create);
}

bool ProgramSchema::hasOfficePart(const QString &table,
                                  const QString &create,
                                  const QStringList &columns) const
{
    const QStringList own = m_columns.value(table.toLower());
    const QStringList constraints = m_constraints.value(table.toLower());
    // True when any found item is not among the program's.
    const auto office = [](const QStringList &found, const QStringList &programs) {
        return std::any_of(found.cbegin(), found.cend(), [&programs](const QString &one) {
            return !programs.contains(one);
        });
    };
    // Columns are compared by lowered name; constraints by the words taken from the file's create
    // text.
    return office(lowered(columns), own) || office(tableConstraints(create), constraints);
}

} // namespace Schema
