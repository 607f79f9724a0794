#pragma once

#include <QList>
#include <QSet>
#include <QString>

// The words of a SQLite statement's text, split as SQLite splits them, for the schema steps that
// read the texts sqlite_schema keeps (which hold the office's comments, commas in them
// included): whitespace and comments (-- to the end of the line, /* */) between the words are
// skipped, a quoted word keeps what its quotes hold.
namespace SqlTokens {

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
QList<Token> tokens(const QString &sql);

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

} // namespace SqlTokens
