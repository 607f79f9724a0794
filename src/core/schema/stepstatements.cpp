/*
 * Reads a step's SQL as tokens to learn what it writes and what it makes: the tables its
 * statements insert into, replace into, update, delete from, drop or alter; the columns a CREATE
 * TABLE gives a table; the indexes, views and (in SQLite) triggers it makes; and the parts of an
 * INSERT ... SELECT. Each reader walks a token list with a cursor `at` that `takes` moves only on
 * a match, and reads names with `nameAt`, which passes over a leading `main.`. A statement of a
 * shape a reader does not know gives an empty name, an empty list or none, never an error.
 * tablesWritten, tablesDeletedFrom and tablesRemovedFromOrChanged all go through tablesWrittenBy
 * and differ only in the verbs they look for.
 */
#include "core/schema/stepstatements.h"

#include <QHash>

#include <algorithm>

namespace Schema {
namespace {

using SqlTokens::is;
using SqlTokens::isMark;
using SqlTokens::Token;

// Words that end a FROM item where an alias could stand.
const QStringList kClauses = {
    QStringLiteral("WHERE"),  QStringLiteral("ORDER"),   QStringLiteral("GROUP"),
    QStringLiteral("HAVING"), QStringLiteral("LIMIT"),   QStringLiteral("JOIN"),
    QStringLiteral("LEFT"),   QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
    QStringLiteral("INNER"),  QStringLiteral("CROSS"),   QStringLiteral("NATURAL"),
    QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),  QStringLiteral("INTERSECT"),
    QStringLiteral("WINDOW"), QStringLiteral("INDEXED"), QStringLiteral("NOT"),
    QStringLiteral("ON"),     QStringLiteral("USING"),   QStringLiteral("RETURNING")};

// Moves `at` past `word` only where it stands there, so a chain of calls stops at the first word
// that is missing and leaves `at` on it; past the last token it is false.
bool takes(const QList<Token> &t, qsizetype &at, const char *word)
{
    if (at >= t.size() || !is(t[at], QLatin1StringView(word)))
        return false;
    ++at;
    return true;
}

// The SELECT's items from `at` to its FROM, split at the top-level commas; `at` stops at FROM.
QList<QList<Token>> selectItems(const QList<Token> &t, qsizetype &at)
{
    // Starts with one empty item so the first tokens have an item to go to. Commas and FROM inside
    // parentheses stay in their item: "a, f(b, c) FROM t" gives [a] and [f ( b , c )], with `at`
    // on FROM. Without a FROM, `at` ends at the size of `t`.
    QList<QList<Token>> items{{}};
    int depth = 0;
    for (; at < t.size(); ++at) {
        if (depth == 0 && is(t[at], QLatin1StringView("FROM")))
            break;
        if (depth == 0 && isMark(t[at], ",")) {
            items << QList<Token>();
            continue;
        }
        depth += isMark(t[at], "(") ? 1 : isMark(t[at], ")") ? -1 : 0;
        items.last() << t[at];
    }
    return items;
}

// The table the words from `at` write where they open a write: INSERT or REPLACE INTO it, UPDATE
// it, DELETE FROM it, DROP or ALTER TABLE it; empty for other words (and for a table of temp).
QString tableWrittenAt(const QList<Token> &t, qsizetype at)
{
    // Captures `at` by reference, so the check is made where the table's name stands, after the
    // verbs before it have been taken.
    const auto temp = [&t, &at] {
        return at + 1 < t.size() &&
               (is(t[at], QLatin1StringView("temp")) || is(t[at], QLatin1StringView("pg_temp"))) &&
               isMark(t[at + 1], ".");
    };
    if (takes(t, at, "INSERT") || takes(t, at, "REPLACE")) {
        // The word after OR (REPLACE, IGNORE and the like) is stepped over whatever it is.
        if (takes(t, at, "OR"))
            ++at;
        if (!takes(t, at, "INTO"))
            return {};
    } else if (takes(t, at, "UPDATE")) {
        if (takes(t, at, "OR"))
            ++at;
        (void)takes(t, at, "ONLY");
    } else if (takes(t, at, "DELETE")) {
        if (!takes(t, at, "FROM"))
            return {};
        (void)takes(t, at, "ONLY");
    } else if (takes(t, at, "DROP") || takes(t, at, "ALTER")) {
        if (!takes(t, at, "TABLE"))
            return {};
        // An IF without EXISTS after it is no form this reads, so nothing is written.
        if (takes(t, at, "IF") && !takes(t, at, "EXISTS"))
            return {};
        (void)takes(t, at, "ONLY");
    } else {
        return {};
    }
    // A table of temp is not the program's. A SET where the name should stand means no table
    // follows the verb.
    if (temp() || (at < t.size() && is(t[at], QLatin1StringView("SET"))))
        return {};
    return nameAt(t, at).value_or(QString());
}

// The tables the step's statements write with one of `verbs`, in lower case, each once: where a
// statement opens with it, or in a WITH query of the statement (DELETE ... RETURNING). A CREATE
// (a trigger's body) writes nothing as the step runs.
QStringList tablesWrittenBy(const QString &stepSql,
                            SqlTokens::Dialect dialect,
                            const QList<QLatin1StringView> &verbs)
{
    // Every token is tried as a verb, not just the first, so "WITH d AS (DELETE FROM a RETURNING
    // *) INSERT INTO b SELECT * FROM d" gives a and b.
    QStringList tables;
    for (const SqlTokens::Statement &statement : SqlTokens::statements(stepSql, dialect)) {
        const QList<Token> t = SqlTokens::tokens(statement.text(stepSql), dialect);
        if (t.isEmpty() || is(t[0], QLatin1StringView("CREATE")))
            continue;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const bool opens = std::any_of(
                verbs.cbegin(), verbs.cend(), [&](auto verb) { return is(t[i], verb); });
            // FOR UPDATE locks, DO UPDATE is an insert's.
            if (!opens || (i > 0 && (is(t[i - 1], QLatin1StringView("FOR")) ||
                                     is(t[i - 1], QLatin1StringView("DO")))))
                continue;
            // Lower case, so "Tbl" and "tbl" are kept as one table.
            const QString table = tableWrittenAt(t, i).toLower();
            if (!table.isEmpty() && !tables.contains(table))
                tables << table;
        }
    }
    return tables;
}

// The index of the ")" that closes the "(" at `open`; -1 when none does.
qsizetype closing(const QList<Token> &t, qsizetype open)
{
    // Callers pass the index of a "("; where the parentheses never balance, the result is -1.
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        depth += isMark(t[i], "(") ? 1 : isMark(t[i], ")") ? -1 : 0;
        if (depth == 0)
            return i;
    }
    return -1;
}

// The table a WITH query's body deletes its rows from, where it returns them whole.
QString deletedAndReturned(const QList<Token> &body)
{
    // Only the shape DELETE FROM name ... RETURNING *, with RETURNING * as the last two tokens,
    // counts: "DELETE FROM a WHERE x RETURNING *" gives a, while "... RETURNING id" gives empty.
    qsizetype at = 0;
    if (!takes(body, at, "DELETE") || !takes(body, at, "FROM"))
        return {};
    (void)takes(body, at, "ONLY");
    const std::optional<QString> table = nameAt(body, at);
    const qsizetype n = body.size();
    if (!table || n < 2 || !is(body[n - 2], QLatin1StringView("RETURNING")) ||
        !isMark(body[n - 1], "*"))
        return {};
    return *table;
}

// The WITH queries before a statement's verb, by name (lower case): the table each deletes its
// rows from and returns them whole, or empty; `at` stops after them. None without a WITH.
std::optional<QHash<QString, QString>> withQueries(const QList<Token> &t, qsizetype &at)
{
    // Without a WITH the result is an empty table, not none; none is kept for a WITH list that
    // cannot be read.
    QHash<QString, QString> queries;
    if (!takes(t, at, "WITH"))
        return queries;
    (void)takes(t, at, "RECURSIVE");
    for (;;) {
        const std::optional<QString> name = nameAt(t, at);
        if (!name)
            return std::nullopt;
        // A column list after the query's name is skipped. Where it never closes, closing gives -1
        // and `at` becomes 0, which the next check catches.
        if (at < t.size() && isMark(t[at], "("))
            at = closing(t, at) + 1;
        if (at <= 0 || !takes(t, at, "AS"))
            return std::nullopt;
        (void)takes(t, at, "NOT");
        (void)takes(t, at, "MATERIALIZED");
        const qsizetype close = at < t.size() && isMark(t[at], "(") ? closing(t, at) : -1;
        if (close < 0)
            return std::nullopt;
        // The body lies between the parentheses and leaves them out: with "(" at 5 and ")" at 12
        // it is tokens 6 to 11, six of them.
        queries.insert(name->toLower(), deletedAndReturned(t.mid(at + 1, close - at - 1)));
        at = close + 1;
        // The list ends at the first query not followed by a comma, with `at` on the statement's
        // verb.
        if (at >= t.size() || !isMark(t[at], ","))
            return queries;
        ++at;
    }
}

} // namespace

// "\r\n" is folded first; folding lone "\r" first would turn each "\r\n" into two line ends.
QString foldedLineEnds(QString sql)
{
    return sql.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

std::optional<QString> nameAt(const QList<Token> &t, qsizetype &at)
{
    // `main.` is passed over only where a token still stands after it. Any other schema is not:
    // its name is returned and `at` is left on the ".", which objectsMadeIn looks for.
    if (at + 2 < t.size() && is(t[at], QLatin1StringView("main")) && isMark(t[at + 1], "."))
        at += 2;
    if (at >= t.size() || (t[at].kind != Token::Kind::Word && t[at].kind != Token::Kind::Name))
        return std::nullopt;
    return t[at++].value;
}

// Reads WITH ..., then INSERT [OR x] INTO name [(columns)] SELECT items FROM source [[AS] alias]
// and the rest. Any part out of that order gives none.
std::optional<InsertSelect> readInsertSelect(const QString &statement, SqlTokens::Dialect dialect)
{
    const QList<Token> t = SqlTokens::tokens(statement, dialect);
    qsizetype at = 0;
    const std::optional<QHash<QString, QString>> queries = withQueries(t, at);
    if (!queries || !takes(t, at, "INSERT"))
        return std::nullopt;
    if (takes(t, at, "OR"))
        ++at;
    InsertSelect insert;
    const std::optional<QString> target = takes(t, at, "INTO") ? nameAt(t, at) : std::nullopt;
    if (!target)
        return std::nullopt;
    insert.target = *target;
    if (at < t.size() && isMark(t[at], "(")) {
        const QList<SqlTokens::Item> targets = SqlTokens::listItems(t, at);
        if (targets.isEmpty())
            return std::nullopt;
        for (const SqlTokens::Item &item : targets)
            insert.targets << item.first.value;
        // listItems leaves the end of the column list in the last item's separator; tokens are
        // passed until they begin after it.
        insert.targetsEnd = targets.last().separator;
        while (at < t.size() && t[at].begin <= insert.targetsEnd)
            ++at;
    }
    if (!takes(t, at, "SELECT"))
        return std::nullopt;
    insert.items = selectItems(t, at);
    // A SELECT without FROM gives none; `from` keeps where the FROM word begins in the statement.
    if (at >= t.size())
        return std::nullopt;
    insert.from = t[at++].begin;
    const std::optional<QString> source = nameAt(t, at);
    if (!source)
        return std::nullopt;
    insert.source = insert.qualifier = *source;
    // Where the source is a WITH query that deletes from a table and returns its rows whole, that
    // table; otherwise empty.
    insert.deletedFrom = queries->value(source->toLower());
    (void)takes(t, at, "AS");
    // The next token is an alias only when it is no mark, no string and no clause word: "FROM d x
    // WHERE" gives x, while "FROM d WHERE" keeps d.
    if (at < t.size() && t[at].kind != Token::Kind::Mark && t[at].kind != Token::Kind::Text &&
        !kClauses.contains(t[at].value, Qt::CaseInsensitive))
        insert.qualifier = t[at++].value;
    // The rest runs to the first ";" or the last token.
    for (; at < t.size() && !isMark(t[at], ";"); ++at)
        insert.rest << t[at];
    return insert;
}

QString tableWritten(const QString &statement, SqlTokens::Dialect dialect)
{
    // Only a statement that opens with its verb is read here; a verb later in it is not.
    return tableWrittenAt(SqlTokens::tokens(statement, dialect), 0);
}

QStringList tablesWritten(const QString &stepSql, SqlTokens::Dialect dialect)
{
    return tablesWrittenBy(stepSql,
                           dialect,
                           {QLatin1StringView("INSERT"),
                            QLatin1StringView("REPLACE"),
                            QLatin1StringView("UPDATE"),
                            QLatin1StringView("DELETE"),
                            QLatin1StringView("DROP"),
                            QLatin1StringView("ALTER")});
}

QStringList tablesDeletedFrom(const QString &stepSql, SqlTokens::Dialect dialect)
{
    return tablesWrittenBy(stepSql, dialect, {QLatin1StringView("DELETE")});
}

QStringList tablesRemovedFromOrChanged(const QString &stepSql, SqlTokens::Dialect dialect)
{
    return tablesWrittenBy(
        stepSql, dialect, {QLatin1StringView("DELETE"), QLatin1StringView("UPDATE")});
}

// The first CREATE TABLE of `table` (in any case) in the step gives its columns: the first token
// of each item of its list that does not open a table constraint. None when the step does not make
// the table.
std::optional<QStringList>
columnsMadeIn(const QString &stepSql, const QString &table, SqlTokens::Dialect dialect)
{
    for (const SqlTokens::Statement &statement : SqlTokens::statements(stepSql, dialect)) {
        const QList<Token> t = SqlTokens::tokens(statement.text(stepSql), dialect);
        qsizetype at = 0;
        if (!takes(t, at, "CREATE") || !takes(t, at, "TABLE"))
            continue;
        // IF must be followed by NOT EXISTS, or the statement is passed over.
        if (takes(t, at, "IF") && !(takes(t, at, "NOT") && takes(t, at, "EXISTS")))
            continue;
        const std::optional<QString> name = nameAt(t, at);
        if (!name || name->compare(table, Qt::CaseInsensitive) != 0)
            continue;
        QStringList columns;
        for (const SqlTokens::Item &item : SqlTokens::listItems(t, at)) {
            if (!SqlTokens::opensTableConstraint(item.first))
                columns << item.first.value;
        }
        return columns;
    }
    return std::nullopt;
}

QList<ObjectMade> objectsMadeIn(const QString &stepSql, SqlTokens::Dialect dialect)
{
    // A server's trigger cannot be told apart by its name alone, so triggers count only in SQLite.
    QStringList kinds{QStringLiteral("INDEX"), QStringLiteral("VIEW")};
    if (dialect == SqlTokens::Dialect::SQLite)
        kinds << QStringLiteral("TRIGGER"); // a server's trigger is named on its table alone
    QStringList dropped;
    QList<ObjectMade> made;
    for (const SqlTokens::Statement &statement : SqlTokens::statements(stepSql, dialect)) {
        const QList<Token> t = SqlTokens::tokens(statement.text(stepSql), dialect);
        qsizetype at = 0;
        const bool creates = takes(t, at, "CREATE");
        if (!creates && !takes(t, at, "DROP"))
            continue;
        if (creates)
            (void)takes(t, at, "UNIQUE");
        const auto kind = std::find_if(kinds.cbegin(), kinds.cend(), [&](const QString &k) {
            return at < t.size() && is(t[at], QLatin1StringView(k.toLatin1()));
        });
        if (kind == kinds.cend())
            continue;
        ++at;
        const bool ifThere = takes(t, at, "IF");
        if (ifThere) {
            (void)takes(t, at, "NOT");
            (void)takes(t, at, "EXISTS");
        }
        const std::optional<QString> name = nameAt(t, at);
        if (!name || (at < t.size() && isMark(t[at], ".")))
            continue; // a name in another schema
        // A drop comes before a make only where the object was there before the step; its make is
        // then no new object. "DROP INDEX i; CREATE INDEX i ON t(c)" gives nothing, while a lone
        // "CREATE INDEX i ON t(c)" gives i with where its statement begins. A make with IF NOT
        // EXISTS is never counted.
        if (!creates)
            dropped << name->toLower();
        else if (!ifThere && !dropped.contains(name->toLower()))
            made << ObjectMade{kind->toLower(), *name, statement.begin};
    }
    return made;
}

} // namespace Schema
