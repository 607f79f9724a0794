/*
 * Splits the text of a SQLite statement into tokens in one pass: whitespace and comments are
 * skipped, quoted strings and names keep only what their quotes hold, bare words are gathered
 * whole, and any other character is a one-character mark. namesAny and listItems both work on that
 * token list; listItems is given the index of a "(" token and walks the tokens after it. A quote
 * or comment left open runs to the end of the text.
 */
#include "core/sqltokens.h"

namespace SqlTokens {
namespace {

// SQLite's characters of a bare word: letters, digits, '_', '$' and every character beyond ASCII.
bool isWordCharacter(QChar c)
{
    // Any character from 0x80 up continues a word, whether or not it is a letter.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c.unicode() >= 0x80;
}

// The end of the quoted word opening at `at` (its closing quote `close`, doubled inside it
// to stand for itself), and its value.
qsizetype quoted(const QString &sql, qsizetype at, QChar close, QString &value)
{
    // A bracketed name ends at its first "]"; the other quotes stand for themselves when doubled,
    // so 'it''s' gives it's and ends after its last quote.
    const bool doubles = close != QLatin1Char(']');
    qsizetype i = at + 1;
    while (i < sql.size()) {
        if (sql[i] != close) {
            value += sql[i++];
            continue;
        }
        if (doubles && i + 1 < sql.size() && sql[i + 1] == close) {
            value += close;
            i += 2;
            continue;
        }
        return i + 1;
    }
    return i;
}

// Where a comment opening at `at` ends; `at` itself when none opens there.
qsizetype afterComment(const QString &sql, qsizetype at)
{
    if (sql.mid(at, 2) == QLatin1String("--")) {
        const qsizetype line = sql.indexOf(QLatin1Char('\n'), at);
        // A -- comment takes its newline with it.
        return line < 0 ? sql.size() : line + 1;
    }
    if (sql.mid(at, 2) == QLatin1String("/*")) {
        const qsizetype close = sql.indexOf(QLatin1String("*/"), at + 2);
        return close < 0 ? sql.size() : close + 2;
    }
    return at;
}

} // namespace

QList<Token> tokens(const QString &sql)
{
    QList<Token> found;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments are tried before marks, so the "-" or "/" that opens one never becomes a Mark.
        if (const qsizetype skipped = afterComment(sql, i); skipped != i) {
            i = skipped;
            continue;
        }
        Token token{Token::Kind::Mark, {}, i, i + 1};
        if (c == QLatin1Char('\'')) {
            token.kind = Token::Kind::Text;
            token.end = quoted(sql, i, c, token.value);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            token.kind = Token::Kind::Name;
            token.end = quoted(sql, i, c, token.value);
        } else if (c == QLatin1Char('[')) {
            token.kind = Token::Kind::Name;
            token.end = quoted(sql, i, QLatin1Char(']'), token.value);
        } else if (isWordCharacter(c)) {
            token.kind = Token::Kind::Word;
            while (token.end < sql.size() && isWordCharacter(sql[token.end]))
                ++token.end;
            token.value = sql.mid(i, token.end - i);
        } else {
            token.value = c;
        }
        found << token;
        i = token.end;
    }
    return found;
}

bool namesAny(const QString &sql, const QSet<QString> &names)
{
    for (const Token &token : tokens(sql)) {
        // Marks are skipped and values are lower-cased before the look-up; a schema's name and the
        // dot after it are tokens of their own, so main.tblX still meets tblx.
        if (token.kind != Token::Kind::Mark && names.contains(token.value.toLower()))
            return true;
    }
    return false;
}

QList<Item> listItems(const QList<Token> &tokens, qsizetype open)
{
    if (open < 0 || open >= tokens.size() || tokens[open].value != QLatin1String("("))
        return {};
    QList<Item> items;
    qsizetype first = open + 1;
    int depth = 0;
    for (qsizetype i = first; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        const bool mark = token.kind == Token::Kind::Mark;
        // Only a comma or ")" outside nested parentheses ends an item: "(a INT, b DECIMAL(10,2))"
        // gives the two items "a INT" and "b DECIMAL(10,2)".
        const bool ends = mark && depth == 0 &&
                          (token.value == QLatin1String(",") || token.value == QLatin1String(")"));
        if (ends) {
            // An empty item, as between two commas, is not listed.
            if (i > first)
                items << Item{tokens[first].begin, tokens[i - 1].end, token.begin, tokens[first]};
            if (token.value == QLatin1String(")"))
                return items;
            first = i + 1;
        } else if (mark && token.value == QLatin1String("(")) {
            ++depth;
        } else if (mark && token.value == QLatin1String(")")) {
            --depth;
        }
    }
    return {};
}

} // namespace SqlTokens
