#include "core/schema/objectsnamingmain.h"

#include "core/afterwrite.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/schema/schema.h"
#include "core/schema/sqltokens.h"
#include "core/transaction.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <sqlite3.h>

namespace ObjectsNamingMain {
namespace {

using SqlTokens::Token;

const QString kMendedTable = QStringLiteral("tblSchemaObjectMended");

bool isMark(const QList<Token> &tokens, qsizetype i, QLatin1String mark)
{
    return i >= 0 && i < tokens.size() && tokens[i].kind == Token::Kind::Mark &&
           tokens[i].value == mark;
}

bool isWord(const QList<Token> &tokens, qsizetype i, QLatin1String word)
{
    return i >= 0 && i < tokens.size() && tokens[i].kind == Token::Kind::Word &&
           tokens[i].value.compare(word, Qt::CaseInsensitive) == 0;
}

// A name in any of SQLite's spellings: bare, in quotes, or a string where a name stands.
bool isName(const QList<Token> &tokens, qsizetype i)
{
    return i >= 0 && i < tokens.size() && tokens[i].kind != Token::Kind::Mark;
}

bool isMain(const QList<Token> &tokens, qsizetype i)
{
    return isName(tokens, i) &&
           tokens[i].value.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
}

const QLatin1String kDot(".");

// Where "main" names the schema: "main", a "." and a name, "main" not itself after a "." (there
// it is the name of a table or column).
QList<qsizetype> mainQualifiers(const QList<Token> &tokens)
{
    QList<qsizetype> at;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (isMain(tokens, i) && isMark(tokens, i + 1, kDot) && isName(tokens, i + 2) &&
            !isMark(tokens, i - 1, kDot))
            at << i;
    }
    return at;
}

// "main" standing as a name of its own: an alias, a table or a column so named (a string is a
// name only as an alias).
bool mainAsItsOwnName(const QList<Token> &tokens, qsizetype i)
{
    return isMain(tokens, i) && !isMark(tokens, i - 1, kDot) && !isMark(tokens, i + 1, kDot) &&
           (tokens[i].kind != Token::Kind::Text || isWord(tokens, i - 1, QLatin1String("AS")));
}

// Whether the name at `i` is that of a common table expression: "name AS (", "name AS [NOT]
// MATERIALIZED (", with or without its columns in parentheses after the name.
bool namesCommonTable(const QList<Token> &tokens, qsizetype i)
{
    qsizetype next = i + 1;
    if (isMark(tokens, next, QLatin1String("("))) {
        for (int depth = 0; next < tokens.size(); ++next) {
            if (isMark(tokens, next, QLatin1String("(")))
                ++depth;
            else if (isMark(tokens, next, QLatin1String(")")) && --depth == 0)
                break;
        }
        ++next;
    }
    return isWord(tokens, next, QLatin1String("AS")) &&
           (isMark(tokens, next + 1, QLatin1String("(")) ||
            isWord(tokens, next + 1, QLatin1String("MATERIALIZED")) ||
            isWord(tokens, next + 1, QLatin1String("NOT")));
}

struct SchemaObject
{
    QString type; // view or trigger
    QString name;
    QString table; // a trigger's table or view; a view's own name
    QString sql;
};

// The views and triggers of the handle's own file, in the order the file made them.
Result<QList<SchemaObject>> viewsAndTriggers(sqlite3 *handle)
{
    const auto rows =
        Sql::textRows(handle,
                      QStringLiteral("SELECT type, name, tbl_name, sql FROM "
                                     "main.sqlite_schema WHERE type IN ('view', "
                                     "'trigger') AND sql IS NOT NULL ORDER BY rowid"));
    if (!rows)
        return rows.error();
    QList<SchemaObject> objects;
    for (const QStringList &row : rows.value())
        objects.append({row[0], row[1], row[2], row[3]});
    return objects;
}

bool anyNamesMain(const QList<SchemaObject> &objects)
{
    return std::any_of(
        objects.cbegin(), objects.cend(), [](const SchemaObject &o) { return namesMain(o.sql); });
}

// The views that name main, then the triggers that do or stand on such a view: a view takes its
// triggers with it when it goes.
QList<SchemaObject> objectsToMakeAgain(const QList<SchemaObject> &objects)
{
    QSet<QString> views;
    QList<SchemaObject> again;
    for (const SchemaObject &o : objects) {
        if (o.type == QLatin1String("view") && namesMain(o.sql)) {
            views.insert(o.name.toLower());
            again << o;
        }
    }
    for (const SchemaObject &o : objects) {
        if (o.type == QLatin1String("trigger") &&
            (namesMain(o.sql) || views.contains(o.table.toLower())))
            again << o;
    }
    return again;
}

Status drop(sqlite3 *handle, const SchemaObject &object)
{
    return Sql::runScript(handle,
                          QStringLiteral("DROP %1 main.%2")
                              .arg(object.type.toUpper(), Sql::quotedIdentifier(object.name)));
}

// Makes the object from `text`; no value when SQLite refuses the text (a trigger of a view that
// was not made again), any other failure is the error.
Result<std::optional<QString>> make(sqlite3 *handle, const QString &text)
{
    auto create = Sql::Statement::prepare(handle, text);
    Status made = create ? create.value().run() : Status(create.error());
    if (made)
        return std::optional(text);
    if ((made.error().number & 0xff) != SQLITE_ERROR)
        return made.error();
    return std::optional<QString>();
}

// Keeps the object's text as it was, and what it was made as, not told yet.
Status keep(sqlite3 *handle, const SchemaObject &object, const std::optional<QString> &madeAs)
{
    return Schema::insertIntoShippedTable(
        handle,
        QStringLiteral("tblschemaobjectmended.sql"),
        QStringLiteral("INSERT INTO main.%1 (Kind, Name, TableName, Sql, MadeAs, MendedOn, Told) "
                       "VALUES (?, ?, ?, ?, ?, ?, 0)")
            .arg(kMendedTable),
        {object.type,
         object.name,
         object.table,
         object.sql,
         madeAs ? QVariant(*madeAs) : QVariant(),
         Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

// One object of a file that the office is told of: made again without "main", or not at all.
struct Told
{
    QString kind;
    QString name;
    QString file;
    bool madeAgain;
};

QString toldLines(const QList<Told> &told, bool madeAgain)
{
    QStringList lines;
    for (const Told &t : told) {
        if (t.madeAgain == madeAgain)
            lines << QStringLiteral("%1 %2 in \"%3\"")
                         .arg(t.kind, t.name, QDir::toNativeSeparators(t.file));
    }
    return lines.join(QLatin1Char('\n'));
}

QString mendedMessage(const QList<Told> &told)
{
    QStringList parts;
    if (const QString made = toldLines(told, true); !made.isEmpty())
        parts << QStringLiteral(
                     "These views and triggers of your own named their own database file "
                     "\"main\", which SQLite cannot read where Harvenlode reads the two database "
                     "files together:\n%1\n\nHarvenlode made each again without \"main\", which "
                     "means the same in its own file.")
                     .arg(made);
    if (const QString out = toldLines(told, false); !out.isEmpty())
        parts << QStringLiteral(
                     "These views and triggers of your own named their own database file "
                     "\"main\" where taking the name out could change what they mean, so "
                     "Harvenlode took them out of the file:\n%1\n\nMake each again without "
                     "\"main\" once you have looked at it.")
                     .arg(out);
    parts << QStringLiteral("The text of each as it was is kept in the table %1 of its file.")
                 .arg(kMendedTable);
    return parts.join(QStringLiteral("\n\n"));
}

// Whether the file of `c` keeps an object the office was not told of.
Result<bool> anyUntold(const Connection &c)
{
    const auto kept = Sql::selectValue(c.db(),
                                       QStringLiteral("SELECT count(*) FROM main.sqlite_schema "
                                                      "WHERE type = 'table' AND name = ?"),
                                       {kMendedTable});
    if (!kept || kept.value().toInt() == 0)
        return kept ? Result<bool>(false) : Result<bool>(kept.error());
    const auto untold = Sql::selectValue(
        c.db(), QStringLiteral("SELECT count(*) FROM main.%1 WHERE Told = 0").arg(kMendedTable));
    if (!untold)
        return untold.error();
    return untold.value().toInt() > 0;
}

// What the file of `c` kept and has not told, marked told; a file with none is not written.
Result<QList<Told>> markTold(const Connection &c)
{
    const auto untold = anyUntold(c);
    if (!untold || !untold.value())
        return untold ? Result<QList<Told>>(QList<Told>()) : Result<QList<Told>>(untold.error());
    auto rows = Sql::changeReturning(c.db(),
                                     QStringLiteral("UPDATE main.%1 SET Told = 1 WHERE Told = 0 "
                                                    "RETURNING Kind, Name, MadeAs IS NOT NULL")
                                         .arg(kMendedTable));
    if (!rows)
        return rows.error();
    QList<Told> told;
    for (const QVariantList &row : std::move(rows).value().rows())
        told.append({row[0].toString(), row[1].toString(), c.path(), row[2].toBool()});
    return told;
}

// The object SQLite's message names ("malformed database schema (name) - ...").
QString objectNamed(const QString &message)
{
    const qsizetype open = message.indexOf(QLatin1Char('('));
    const qsizetype close = message.indexOf(QLatin1Char(')'), open + 1);
    return open < 0 || close < 0 ? QString() : message.mid(open + 1, close - open - 1);
}

// The live file that holds a view or trigger of that name, read alone; and its kind.
std::optional<std::pair<QString, QString>> holderOf(const QString &name)
{
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        Sql::File file;
        if (!file.open(Sql::fileUri(path, "ro"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI))
            continue;
        const auto kind = Sql::firstValue(file.handle(),
                                          QStringLiteral("SELECT type FROM sqlite_schema WHERE "
                                                         "name = ? COLLATE NOCASE AND type IN "
                                                         "('view', 'trigger')"),
                                          {name});
        if (kind && !kind.value().isNull())
            return std::pair{kind.value().toString(), path};
    }
    return std::nullopt;
}

} // namespace

bool namesMain(const QString &sql)
{
    return !mainQualifiers(SqlTokens::tokens(sql)).isEmpty();
}

std::optional<QString> withoutMain(const QString &sql)
{
    const QList<Token> tokens = SqlTokens::tokens(sql);
    const QList<qsizetype> qualifiers = mainQualifiers(tokens);
    QSet<QString> named;
    for (const qsizetype q : qualifiers)
        named.insert(tokens[q + 2].value.toLower());
    if (named.contains(QLatin1String("main")))
        return std::nullopt;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (mainAsItsOwnName(tokens, i))
            return std::nullopt;
        if (isName(tokens, i) && !isMark(tokens, i - 1, kDot) &&
            named.contains(tokens[i].value.toLower()) && namesCommonTable(tokens, i))
            return std::nullopt;
    }
    QString text = sql;
    for (auto q = qualifiers.crbegin(); q != qualifiers.crend(); ++q)
        text.remove(tokens[*q].begin, tokens[*q + 2].begin - tokens[*q].begin);
    return text;
}

Result<int> mend(sqlite3 *handle)
{
    const auto objects = viewsAndTriggers(handle);
    if (!objects)
        return objects.error();
    const QList<SchemaObject> again = objectsToMakeAgain(objects.value());
    // The triggers go first: a view that goes takes its triggers with it.
    for (auto o = again.crbegin(); o != again.crend(); ++o) {
        if (const Status dropped = drop(handle, *o); !dropped)
            return dropped.error();
    }
    int kept = 0;
    for (const SchemaObject &o : again) {
        const bool named = namesMain(o.sql);
        const std::optional<QString> text = named ? withoutMain(o.sql) : std::optional(o.sql);
        std::optional<QString> madeAs;
        if (text) {
            auto made = make(handle, *text);
            if (!made)
                return made.error();
            madeAs = made.value();
        }
        // A trigger of a view made again is the office's as it was, unless it could not be made.
        if (!named && madeAs)
            continue;
        if (const Status s = keep(handle, o, madeAs); !s)
            return s.error();
        ++kept;
    }
    return kept;
}

Result<int> mendFile(const QString &path)
{
    {
        Sql::File reader;
        if (const Status opened =
                reader.open(Sql::fileUri(path, "ro"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            !opened)
            return opened.error();
        const auto objects = viewsAndTriggers(reader.handle());
        if (!objects)
            return objects.error();
        if (!anyNamesMain(objects.value()))
            return 0;
    }
    Sql::File file;
    if (const Status opened =
            file.open(Sql::fileUri(path, "rw"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI);
        !opened)
        return opened.error();
    sqlite3_busy_timeout(file.handle(), Sql::kLockTimeoutMs);
    FileTransaction transaction(file.handle());
    if (!transaction.started())
        return transaction.started().error();
    const auto mended = mend(file.handle());
    if (!mended)
        return mended.error();
    if (const Status committed = transaction.commit(); !committed)
        return committed.error();
    return mended;
}

void tellMended()
{
    QList<Told> told;
    for (const Connection *c : {&gcnMain, &gcnIndicator}) {
        if (!c->isOpen() || c->engine() != Engine::SQLite)
            continue;
        auto marked = markTold(*c);
        if (!marked) {
            writeErrorLog({QStringLiteral("Start-up"),
                           QStringLiteral("tellMended"),
                           marked.error().number,
                           marked.error().description,
                           0});
            continue;
        }
        told += std::move(marked).value();
    }
    if (!told.isEmpty())
        showAfterWrite(
            [text = mendedMessage(told)] { prompter().inform(text, Prompter::Icon::Warning); });
}

SqlError unreadableBeside(const QString &message, const QString &sql)
{
    const QString name = objectNamed(message);
    const auto holder = holderOf(name);
    const QString object =
        holder ? QStringLiteral("the %1 %2 of the database file \"%3\"")
                     .arg(holder->first, name, QDir::toNativeSeparators(holder->second))
               : QStringLiteral("the view or trigger %1 of a database file").arg(name);
    return SqlError{
        kNumber,
        QStringLiteral("Harvenlode cannot read %1 where it reads the two database files together: "
                       "its text names its own file \"main\" (SQLite: %2). Nothing is damaged, "
                       "and nothing that needs it was done. Harvenlode makes it again without "
                       "\"main\", which means the same in its own file, the next time it opens "
                       "the database files: close Harvenlode and start it again.")
            .arg(object, message),
        sql};
}

} // namespace ObjectsNamingMain
