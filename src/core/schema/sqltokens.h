#pragma once

#include <QList>
#include <QSet>
#include <QString>

// The words of a SQLite statement's text, split as SQLite splits them, for the schema steps that
// read the texts sqlite_schema keeps (which hold the office's comments, commas in them
// included): whitespace and comments (-- to the end of the line, /* */) between the words are
// skipped, a quoted word keeps what its quotes hold. The server's steps are read the same way,
// with its dollar-quoted strings ($$ ... $$, $tag$ ... $tag$: a function's body) as strings.
namespace SqlTokens {

enum class Dialect { SQLite, Server };

struct Token
{
    enum class Kind {
        Word, // a bare word: a keyword, a name or a number
        Name, // a name in double quotes, brackets or backticks
        Text, // a string in single quotes (which SQLite also takes for a name where one stands)
        Mark, // any other character: ( ) , ; . and the operators, one a token
    };
    Kind kind;
    QString value; // without its quotes, doubled quotes made single
    qsizetype begin;
    qsizetype end; // one past its last character
};
QList<Token> tokens(const QString &sql, Dialect dialect = Dialect::SQLite);

// Whether the token is the bare or quoted word `word` (in any letter case).
bool is(const Token &token, QLatin1StringView word);
// Whether the token is the mark `mark` ("(", ",", ".", ...).
bool isMark(const Token &token, const char *mark);

// The statements of a script, as SQLite (or the server) runs them one after the other: each from
// its first word to the ";" that ends it (a trigger's body, whose statements end in ";" too,
// inside it), or to the end of the text for a last one without.
struct Statement
{
    qsizetype begin;
    qsizetype end;
    QString text(const QString &sql) const { return sql.mid(begin, end - begin); }
};
QList<Statement> statements(const QString &sql, Dialect dialect = Dialect::SQLite);

// Whether the text calls the function `function` (its name, in any letter case, before a "(").
bool callsFunction(const QString &sql, const QString &function);

// Whether the text names one of `names` (given in lower case) in any of SQLite's spellings of a
// name: bare, in any quotes, as a string, after a schema's name.
bool namesAny(const QString &sql, const QSet<QString> &names);

// An item of a list in parentheses: where its words stand (from its first word's beginning to its
// last word's end: the comments before and after it left out), where the comma or parenthesis
// that ends it stands, and its first word (a column's name, or the keyword of a table
// constraint).
struct Item
{
    qsizetype from;
    qsizetype to;
    qsizetype separator;
    Token first;
};
// The items of the list whose "(" is the token at `open`, split at its top-level commas; empty
// when that token is no "(" or the list does not end.
QList<Item> listItems(const QList<Token> &tokens, qsizetype open);

// The token that opens the column list of a CREATE TABLE text (-1 for CREATE TABLE ... AS).
qsizetype columnListOpening(const QList<Token> &tokens);
// Whether an item of a table's column list that opens with `first` is a table constraint (a
// column's definition otherwise).
bool opensTableConstraint(const Token &first);
// The collation the definition of `column` in a CREATE TABLE text gives it, as " COLLATE name"
// with the name as the text writes it (in its quotes, if any); empty when it gives none.
QString columnCollation(const QString &create, const QString &column);
// A column's declared type as SQLite gives it (pragma table_xinfo: its words, their quotes taken
// off), written so that SQLite reads it back as that type and as nothing more: as it is where it
// is plain words (none of them a keyword of SQLite's) with numbers in parentheses, else as one
// name in double quotes, which SQLite takes for the type's words too.
QString declaredType(const QString &type);

} // namespace SqlTokens
