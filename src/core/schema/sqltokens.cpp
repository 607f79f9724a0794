/*
 * Splits SQL text into tokens in one pass and builds every other answer on that token list:
 * statements, tests for a called function or a named table, the items of a parenthesised list, a
 * column's collation and a quoted declared type. tokens() decides each token's kind from its first
 * character, lets a helper find where the token ends, and starts the next scan there, so
 * whitespace and comments never become tokens. statements() groups tokens at ";" marks. listItems,
 * columnListOpening and columnCollation work together on one CREATE TABLE text: find its "(",
 * split the list at top-level commas, then look inside one item.
 */
#include "core/schema/sqltokens.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace SqlTokens {
namespace {

// SQLite's characters of a bare word: letters, digits, '_', '$' and every character beyond ASCII.
bool isWordCharacter(QChar c)
{
    // Any character at or past 0x80 counts, whatever Qt says about it, so a name in a non-Latin
    // script stays one word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c.unicode() >= 0x80;
}

// The end of the quoted word opening at `at` (its closing quote `close`, doubled inside it
// to stand for itself), and its value.
qsizetype quoted(const QString &sql, qsizetype at, QChar close, QString &value)
{
    // Brackets have no doubling, so the first "]" always closes a bracketed name; for ', " and ` a
    // doubled closing quote stands for one.
    const bool doubles = close != QLatin1Char(']');
    // The scan starts past the opening quote, so the quote itself never enters `value`.
    qsizetype i = at + 1;
    while (i < sql.size()) {
        if (sql[i] != close) {
            value += sql[i++];
            continue;
        }
        // Example: for 'it''s' the pair '' adds one quote and skips two characters, so `value`
        // becomes it's and the returned end is one past the last quote.
        if (doubles && i + 1 < sql.size() && sql[i + 1] == close) {
            value += close;
            i += 2;
            continue;
        }
        return i + 1;
    }
    // A quote that never closes runs to the end of the text, and `value` holds all of it.
    return i;
}

// Where a comment opening at `at` ends; `at` itself when none opens there.
qsizetype afterComment(const QString &sql, qsizetype at)
{
    // A "--" comment ends after its newline, or at the end of the text when no newline follows.
    if (sql.mid(at, 2) == QLatin1String("--")) {
        const qsizetype line = sql.indexOf(QLatin1Char('\n'), at);
        return line < 0 ? sql.size() : line + 1;
    }
    if (sql.mid(at, 2) == QLatin1String("/*")) {
        const qsizetype close = sql.indexOf(QLatin1String("*/"), at + 2);
        return close < 0 ? sql.size() : close + 2;
    }
    return at;
}

// Where the server's dollar-quoted string opening at `at` ends ($tag$ ... $tag$, the tag a name or
// nothing), with what it holds; `at` itself when none opens there.
qsizetype dollarQuoted(const QString &sql, qsizetype at, QString &value)
{
    // The tag is the run of letters, digits and '_' after the first "$".
    qsizetype tagEnd = at + 1;
    while (tagEnd < sql.size() && sql[tagEnd] != QLatin1Char('$') &&
           (sql[tagEnd].isLetterOrNumber() || sql[tagEnd] == QLatin1Char('_')))
        ++tagEnd;
    // There is no dollar quote when no second "$" ends the tag, or when a non-empty tag starts
    // with a digit. So "$1" (a parameter) and "$1$" stay marks and words, while "$$" and "$fn$"
    // open strings.
    if (tagEnd >= sql.size() || sql[tagEnd] != QLatin1Char('$') ||
        (tagEnd > at + 1 && sql[at + 1].isDigit()))
        return at;
    // The tag includes both of its "$", so the search below looks for the whole "$fn$" and not
    // just "$".
    const QString tag = sql.mid(at, tagEnd - at + 1);
    // Example: for "$fn$ x; $fn$" the value is " x; " and the end is one past the second tag. An
    // unclosed tag runs to the end of the text.
    const qsizetype close = sql.indexOf(tag, tagEnd + 1);
    const qsizetype end = close < 0 ? sql.size() : close;
    value = sql.mid(tagEnd + 1, end - tagEnd - 1);
    return close < 0 ? sql.size() : close + tag.size();
}

} // namespace

// A quoted name counts as the word, so "AS" in double quotes passes. A string in single quotes and
// a mark never pass.
bool is(const Token &token, QLatin1StringView word)
{
    return token.kind != Token::Kind::Mark && token.kind != Token::Kind::Text &&
           token.value.compare(word, Qt::CaseInsensitive) == 0;
}

bool isMark(const Token &token, const char *mark)
{
    return token.kind == Token::Kind::Mark && token.value == QLatin1String(mark);
}

QList<Token> tokens(const QString &sql, Dialect dialect)
{
    QList<Token> found;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (const qsizetype skipped = afterComment(sql, i); skipped != i) {
            i = skipped;
            continue;
        }
        // Each token starts as a one-character mark, and the branches below widen its end and set
        // its kind.
        Token token{Token::Kind::Mark, {}, i, i + 1};
        // Dollar quoting is tried only for the server. For SQLite, "$" is a word character, so
        // "$name" is one word.
        const qsizetype dollarEnd = dialect == Dialect::Server && c == QLatin1Char('$')
                                        ? dollarQuoted(sql, i, token.value)
                                        : i;
        if (dollarEnd != i) {
            token.kind = Token::Kind::Text;
            token.end = dollarEnd;
        } else if (c == QLatin1Char('\'')) {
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

QList<Statement> statements(const QString &sql, Dialect dialect)
{
    QList<Statement> found;
    // A begin of -1 means no statement is open. A ";" met while none is open is skipped, so ";;"
    // gives no empty statement.
    qsizetype begin = -1;
    for (const Token &token : tokens(sql, dialect)) {
        if (begin < 0) {
            if (token.value == QLatin1String(";") && token.kind == Token::Kind::Mark)
                continue;
            begin = token.begin;
        }
        // On the server every ";" mark ends a statement. A function's body is a single Text token,
        // so the ";" inside it is never a mark.
        if (token.kind != Token::Kind::Mark || token.value != QLatin1String(";"))
            continue;
        // SQLite's own test of a whole statement: a ";" inside a trigger's BEGIN ... END ends none.
        if (dialect == Dialect::SQLite &&
            !sqlite3_complete(sql.mid(begin, token.end - begin).toUtf8().constData()))
            continue;
        found << Statement{begin, token.end};
        begin = -1;
    }
    // A last statement without ";" runs to the end of the text. Comments after the last ";" make
    // no tokens, so they add no statement.
    if (begin >= 0)
        found << Statement{begin, sql.size()};
    return found;
}

// Only a bare word followed by a "(" mark matches, with spaces or comments allowed between them:
// "coalesce (a)" matches, "coalesce" in quotes does not.
bool callsFunction(const QString &sql, const QString &function)
{
    const QList<Token> found = tokens(sql);
    for (qsizetype i = 0; i + 1 < found.size(); ++i) {
        if (found[i].kind == Token::Kind::Word &&
            found[i].value.compare(function, Qt::CaseInsensitive) == 0 && isMark(found[i + 1], "("))
            return true;
    }
    return false;
}

bool namesAny(const QString &sql, const QSet<QString> &names)
{
    for (const Token &token : tokens(sql)) {
        // Each part of a qualified name is its own token, so in main."T" the token T matches t.
        // Quoted and bare spellings match alike because quotes are already off.
        if (token.kind != Token::Kind::Mark && names.contains(token.value.toLower()))
            return true;
    }
    return false;
}

QList<Item> listItems(const QList<Token> &tokens, qsizetype open)
{
    // The token at `open` must be a "(", whatever its kind.
    if (open < 0 || open >= tokens.size() || tokens[open].value != QLatin1String("("))
        return {};
    QList<Item> items;
    qsizetype first = open + 1;
    // Depth counts the parentheses nested inside the list, so the comma in DECIMAL(10, 2) or
    // inside a CHECK (...) does not split an item.
    int depth = 0;
    for (qsizetype i = first; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        const bool mark = token.kind == Token::Kind::Mark;
        const bool ends = mark && depth == 0 &&
                          (token.value == QLatin1String(",") || token.value == QLatin1String(")"));
        if (ends) {
            // An empty item, as in "()" or ", ,", gives nothing. An item spans from its first
            // token to the token before its separator, so comments at its edges fall outside it.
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
    // A list whose ")" never comes gives no items at all, not the ones read so far.
    return {};
}

// Example: CREATE TABLE t (a, b) gives the index of "(", and CREATE TABLE t AS SELECT ... gives -1
// because AS comes before any "(".
qsizetype columnListOpening(const QList<Token> &tokens)
{
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (is(tokens[i], QLatin1StringView("AS")))
            return -1;
        if (tokens[i].kind == Token::Kind::Mark && tokens[i].value == QLatin1String("("))
            return i;
    }
    return -1;
}

bool opensTableConstraint(const Token &first)
{
    // Only a bare word counts, so a column named "check" in quotes is still read as a column.
    return first.kind == Token::Kind::Word && QStringList({QStringLiteral("CONSTRAINT"),
                                                           QStringLiteral("PRIMARY"),
                                                           QStringLiteral("UNIQUE"),
                                                           QStringLiteral("CHECK"),
                                                           QStringLiteral("FOREIGN")})
                                                  .contains(first.value, Qt::CaseInsensitive);
}

QString columnCollation(const QString &create, const QString &column)
{
    const QList<Token> all = tokens(create);
    // The column's name is matched against the item's first token with its quotes already off, in
    // any letter case.
    for (const Item &item : listItems(all, columnListOpening(all))) {
        if (item.first.value.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        // Only tokens inside the item's span are read, and the first COLLATE found wins. The name
        // is cut from the source text, so any quotes it has stay.
        for (qsizetype i = 0; i + 1 < all.size(); ++i) {
            if (all[i].begin >= item.from && all[i].end <= item.to &&
                is(all[i], QLatin1StringView("COLLATE")))
                return QStringLiteral(" COLLATE ") +
                       create.mid(all[i + 1].begin, all[i + 1].end - all[i + 1].begin);
        }
    }
    return {};
}

QString declaredType(const QString &type)
{
    // Plain means words separated by spaces, optionally followed by one or two signed numbers in
    // parentheses: VARCHAR(20) and DECIMAL(10, 2) pass.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*( +[A-Za-z_][A-Za-z0-9_]*)*"
                       "( *\\( *[+-]?[0-9]+(\\.[0-9]+)? *(, *[+-]?[0-9]+(\\.[0-9]+)? *)?\\))?$"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    // An empty type is returned as it is.
    bool asItIs = type.isEmpty() || plain.match(type).hasMatch();
    // Every word must also fail sqlite3_keyword_check (zero means it is no keyword); one keyword
    // is enough to quote the whole type.
    for (auto it = word.globalMatch(type); asItIs && it.hasNext();) {
        const QByteArray w = it.next().captured().toUtf8();
        asItIs = sqlite3_keyword_check(w.constData(), int(w.size())) == 0;
    }
    if (asItIs)
        return type;
    // Example: the type x-y fails the pattern and comes back as "x-y"; a " inside the type is
    // doubled.
    QString quoted = type;
    return QLatin1Char('"') + quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace SqlTokens
