#include "core/schema/objectsnamingmain.h"

#include "core/afterwrite.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/listreads.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/schema/schema.h"
#include "core/schema/sqltokens.h"
#include "core/schema/storedtexts.h"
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
    bool refused = false; // SQLite refuses it where the other connection attaches the file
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

// The text that makes the object in the database `schema` in place of its own file: its name
// qualified so. None when the text shows no name where one stands.
std::optional<QString> madeIn(const QString &schema, const SchemaObject &object)
{
    const QList<Token> tokens = SqlTokens::tokens(object.sql);
    qsizetype at = 0;
    while (at < tokens.size() && !isWord(tokens, at, QLatin1String("VIEW")) &&
           !isWord(tokens, at, QLatin1String("TRIGGER")))
        ++at;
    ++at;
    if (isWord(tokens, at, QLatin1String("IF")))
        at += 3;
    if (!isName(tokens, at))
        return std::nullopt;
    QString text = object.sql;
    // A name written with its schema keeps its own name, in the other schema.
    if (isMark(tokens, at + 1, kDot) && isName(tokens, at + 2))
        return text.replace(
            tokens[at].begin, tokens[at].end - tokens[at].begin, Sql::quotedIdentifier(schema));
    return text.insert(tokens[at].begin, Sql::quotedIdentifier(schema) + kDot);
}

// A database attached to a connection of its own under a name other than "main", as each of the
// program's connections attaches the other file: SQLite is asked there whether it takes the text
// of a view or trigger of a file, making it as it reads the file's objects through an attachment.
class Beside
{
public:
    Status open()
    {
        if (const Status opened =
                m_file.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
            !opened)
            return opened;
        m_guard.emplace(m_file.handle());
        return m_guard->attach(QStringLiteral(":memory:"), kSchema);
    }

    // Whether SQLite refuses the object there because it names another database ("main"), as it
    // reads the object: the first statement of its text. A trigger is made on a table (or view) of
    // its table's name there. Should SQLite refuse it for any other reason, its text decides: one
    // that names main is taken as refused.
    Result<bool> refuses(const SchemaObject &object, bool onView)
    {
        const QList<SqlTokens::Statement> statements = SqlTokens::statements(object.sql);
        SchemaObject first = object;
        if (!statements.isEmpty())
            first.sql = statements.first().text(object.sql);
        const std::optional<QString> text = madeIn(kSchema, first);
        if (!text)
            return namesMain(object.sql);
        if (const Status s = Sql::runScript(m_file.handle(), QStringLiteral("SAVEPOINT beside"));
            !s)
            return s.error();
        Status made = success();
        if (object.type == QLatin1String("trigger"))
            made = Sql::runScript(m_file.handle(),
                                  (onView ? QStringLiteral("CREATE VIEW %1.%2 AS SELECT 1")
                                          : QStringLiteral("CREATE TABLE %1.%2 (x)"))
                                      .arg(kSchema, Sql::quotedIdentifier(object.table)));
        const auto refused =
            made ? StoredTexts::make(m_file.handle(), {object.type, object.name, kSchema}, *text)
                 : Result<std::optional<QString>>(std::optional(made.error().description));
        if (const Status undone = Sql::runScript(
                m_file.handle(), QStringLiteral("ROLLBACK TO beside; RELEASE beside"));
            !undone)
            return undone.error();
        if (!refused)
            return refused.error();
        if (!refused.value())
            return false;
        return refused.value()->contains(QLatin1String("cannot reference objects in database")) ||
               namesMain(object.sql);
    }

private:
    static constexpr QLatin1String kSchema{"beside"};
    Sql::File m_file;
    std::optional<StoredTexts::Guard> m_guard; // goes before the file closes
};

// Marks the objects SQLite refuses where the other connection attaches their file: only one whose
// text names main can be, and SQLite itself is asked of each (a name "main" may stand for an
// alias, a WITH query or a table of that name, which SQLite reads fine). Whether any is.
Result<bool> markRefused(QList<SchemaObject> &objects)
{
    QSet<QString> views;
    for (const SchemaObject &o : objects) {
        if (o.type == QLatin1String("view"))
            views.insert(o.name.toLower());
    }
    std::optional<Beside> beside;
    bool any = false;
    for (SchemaObject &o : objects) {
        if (!namesMain(o.sql))
            continue;
        if (!beside) {
            beside.emplace();
            if (const Status opened = beside->open(); !opened)
                return opened.error();
        }
        const auto refused = beside->refuses(o, views.contains(o.table.toLower()));
        if (!refused)
            return refused.error();
        o.refused = refused.value();
        any = any || o.refused;
    }
    return any;
}

// An object to make again: without main where SQLite refused it, else as it was.
struct Again
{
    SchemaObject object;
    bool refused;
};

// The views SQLite refuses, then the triggers it refuses or that stand on such a view (a view takes
// its triggers with it when it goes). SQLite fires the triggers of one table and event the last
// made first, and one made again is the last made: so every trigger of its table made after it is
// made again too, in its order, as it was, and each keeps its place among them.
QList<Again> objectsToMakeAgain(const QList<SchemaObject> &objects)
{
    QSet<QString> views;
    QList<Again> again;
    for (const SchemaObject &o : objects) {
        if (o.type == QLatin1String("view") && o.refused) {
            views.insert(o.name.toLower());
            again << Again{o, true};
        }
    }
    QSet<QString> tables; // from their first trigger made again on
    for (const SchemaObject &o : objects) {
        if (o.type != QLatin1String("trigger"))
            continue;
        if (o.refused || views.contains(o.table.toLower()))
            tables.insert(o.table.toLower());
        if (tables.contains(o.table.toLower()))
            again << Again{o, o.refused};
    }
    return again;
}

Status drop(sqlite3 *handle, const SchemaObject &object)
{
    return Sql::runScript(handle,
                          QStringLiteral("DROP %1 main.%2")
                              .arg(object.type.toUpper(), Sql::quotedIdentifier(object.name)));
}

// Makes the object from `text`; no value when it is not made (SQLite refuses the text, a trigger
// of a view that was not made again, or the text holds more than its own statement); any other
// failure is the error.
Result<std::optional<QString>>
make(sqlite3 *handle, const SchemaObject &object, const QString &text)
{
    const auto refused = StoredTexts::make(handle, {object.type, object.name}, text);
    if (!refused)
        return refused.error();
    return refused.value() ? std::optional<QString>() : std::optional(text);
}

// Keeps the object's text as it was, and what it was made as; told or not yet.
Status
keep(sqlite3 *handle, const SchemaObject &object, const std::optional<QString> &madeAs, Told told)
{
    return Schema::insertIntoShippedTable(
        handle,
        QStringLiteral("tblschemaobjectmended.sql"),
        QStringLiteral("INSERT INTO main.%1 (Kind, Name, TableName, Sql, MadeAs, MendedOn, Told) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(kMendedTable),
        {object.type,
         object.name,
         object.table,
         object.sql,
         madeAs ? QVariant(*madeAs) : QVariant(),
         Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
         told == Told::Already ? 1 : 0});
}

// What became of an object the mend kept.
Mended::Outcome outcomeOf(const QString &sql, bool madeAgain)
{
    if (madeAgain)
        return Mended::Outcome::MadeAgain;
    return StoredTexts::goesOn(sql) ? Mended::Outcome::TextGoesOn : Mended::Outcome::TakenOut;
}

// One object of a live file that the office was not told of yet, and its row in the file's
// tblSchemaObjectMended.
struct Untold
{
    Mended mended;
    qint64 row;
};

QString mendedLines(const QList<Mended> &mended, Mended::Outcome outcome)
{
    QStringList lines;
    for (const Mended &m : mended) {
        if (m.outcome == outcome)
            lines << QStringLiteral("%1 %2 in \"%3\"")
                         .arg(m.kind, m.name, QDir::toNativeSeparators(m.file));
    }
    return lines.join(QLatin1Char('\n'));
}

// Whether the file of `c` keeps an object the office was not told of.
Result<bool> anyUntold(const Connection &c)
{
    const auto kept = Sql::holdsOwnTable(c.db(), kMendedTable);
    if (!kept || !kept.value())
        return kept;
    const auto untold = Sql::selectValue(
        c.db(), QStringLiteral("SELECT count(*) FROM main.%1 WHERE Told = 0").arg(kMendedTable));
    if (!untold)
        return untold.error();
    return untold.value().toInt() > 0;
}

// What the file of `c` kept and has not told.
Result<QList<Untold>> untoldIn(const Connection &c)
{
    const auto untold = anyUntold(c);
    if (!untold || !untold.value())
        return untold ? Result<QList<Untold>>(QList<Untold>())
                      : Result<QList<Untold>>(untold.error());
    const auto rows =
        Sql::select(c.db(),
                    QStringLiteral("SELECT Kind, Name, Sql, MadeAs IS NOT NULL, rowid "
                                   "FROM main.%1 WHERE Told = 0 ORDER BY rowid")
                        .arg(kMendedTable));
    if (!rows)
        return rows.error();
    QList<Untold> told;
    for (const QVariantList &row : rows.value().rows())
        told.append({{row[0].toString(),
                      row[1].toString(),
                      c.path(),
                      outcomeOf(row[2].toString(), row[3].toBool())},
                     row[4].toLongLong()});
    return told;
}

// Marks told what the office was told of the file of `c` (those rows alone: a mend since is told
// at the next start). A failure is written to the error log: the next start tells them again.
void markTold(const Connection &c, const QList<Untold> &told)
{
    QList<qint64> rows;
    for (const Untold &t : told) {
        if (t.mended.file == c.path())
            rows << t.row;
    }
    if (rows.isEmpty() || !c.isOpen())
        return;
    const Sql::ListPart which = Sql::inList(c.db(), QStringLiteral("rowid"), rows);
    const auto marked = Sql::execute(
        c.db(),
        QStringLiteral("UPDATE main.%1 SET Told = 1 WHERE %2").arg(kMendedTable, which.sql),
        which.binds);
    if (!marked)
        writeErrorLog({QStringLiteral("Start-up"),
                       QStringLiteral("tellMended"),
                       marked.error().number,
                       marked.error().description,
                       0});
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

Result<QList<Mended>> mend(sqlite3 *handle, Told told)
{
    auto objects = viewsAndTriggers(handle);
    if (!objects)
        return objects.error();
    const auto refused = markRefused(objects.value());
    if (!refused || !refused.value())
        return refused ? Result<QList<Mended>>(QList<Mended>())
                       : Result<QList<Mended>>(refused.error());
    const QList<Again> again = objectsToMakeAgain(objects.value());
    // The triggers go first: a view that goes takes its triggers with it.
    for (auto a = again.crbegin(); a != again.crend(); ++a) {
        if (const Status dropped = drop(handle, a->object); !dropped)
            return dropped.error();
    }
    QList<Mended> kept;
    for (const auto &[o, refusedOne] : again) {
        const std::optional<QString> text = refusedOne ? withoutMain(o.sql) : std::optional(o.sql);
        std::optional<QString> madeAs;
        if (text) {
            auto made = make(handle, o, *text);
            if (!made)
                return made.error();
            madeAs = made.value();
        }
        // One made again as it was is the office's as it was, unless it could not be made.
        if (!refusedOne && madeAs)
            continue;
        if (const Status s = keep(handle, o, madeAs, told); !s)
            return s.error();
        kept << Mended{o.type, o.name, {}, outcomeOf(o.sql, madeAs.has_value())};
    }
    return kept;
}

Result<QList<Mended>> mendFile(const QString &path, Told told)
{
    {
        Sql::File reader;
        if (const Status opened =
                reader.open(Sql::fileUri(path, "ro"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            !opened)
            return opened.error();
        auto objects = viewsAndTriggers(reader.handle());
        if (!objects)
            return objects.error();
        const auto refused = markRefused(objects.value());
        if (!refused)
            return refused.error();
        if (!refused.value())
            return QList<Mended>();
    }
    Sql::File file;
    if (const Status opened =
            file.open(Sql::fileUri(path, "rw"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI);
        !opened)
        return opened.error();
    sqlite3_busy_timeout(file.handle(), Sql::kLockTimeoutMs);
    const StoredTexts::Guard guard(file.handle());
    FileTransaction transaction(file.handle());
    if (!transaction.started())
        return transaction.started().error();
    auto mended = mend(file.handle(), told);
    if (!mended)
        return mended.error();
    if (const Status committed = transaction.commit(); !committed)
        return committed.error();
    for (Mended &m : mended.value())
        m.file = path;
    return mended;
}

QString mendedMessage(const QList<Mended> &mended)
{
    QStringList parts;
    if (const QString made = mendedLines(mended, Mended::Outcome::MadeAgain); !made.isEmpty())
        parts << QStringLiteral(
                     "These views and triggers of your own named their own database file "
                     "\"main\", which SQLite cannot read where Harvenlode reads the two database "
                     "files together:\n%1\n\nHarvenlode made each again without \"main\", which "
                     "means the same in its own file.")
                     .arg(made);
    if (const QString out = mendedLines(mended, Mended::Outcome::TakenOut); !out.isEmpty())
        parts << QStringLiteral(
                     "These views and triggers of your own named their own database file "
                     "\"main\" where taking the name out could change what they mean, so "
                     "Harvenlode took them out of the file:\n%1\n\nMake each again without "
                     "\"main\" once you have looked at it.")
                     .arg(out);
    if (const QString out = mendedLines(mended, Mended::Outcome::TextGoesOn); !out.isEmpty())
        parts << QStringLiteral(
                     "These views and triggers of your own were to be made again, but the text of "
                     "each holds more than its own statement, and Harvenlode runs nothing of such "
                     "a text, so it took them out of the file:\n%1\n\nMake each again from its "
                     "own statement once you have looked at it.")
                     .arg(out);
    parts << QStringLiteral("The text of each as it was is kept in the table %1 of its file.")
                 .arg(kMendedTable);
    return parts.join(QStringLiteral("\n\n"));
}

void tellMended()
{
    QList<Untold> told;
    for (const Connection *c : {&gcnMain, &gcnIndicator}) {
        if (!c->isOpen() || c->engine() != Engine::SQLite)
            continue;
        auto untold = untoldIn(*c);
        if (!untold) {
            writeErrorLog({QStringLiteral("Start-up"),
                           QStringLiteral("tellMended"),
                           untold.error().number,
                           untold.error().description,
                           0});
            continue;
        }
        told += std::move(untold).value();
    }
    // Marked told once the office has read it: a start stopped before leaves it to the next.
    if (!told.isEmpty())
        showAfterWrite([told] {
            QList<Mended> mended;
            for (const Untold &t : told)
                mended << t.mended;
            prompter().inform(mendedMessage(mended), Prompter::Icon::Warning);
            for (const Connection *c : {&gcnMain, &gcnIndicator})
                markTold(*c, told);
        });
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
