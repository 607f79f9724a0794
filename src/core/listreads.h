#pragma once

// The one way a statement filters on a list of values, or reads one as a table. Every list read
// goes through here, so that each keeps the plan it has with its values written out:
//
// - a short list (at most kMostListMarks items) is written as marks, "x IN (?, ?, ?, ?)", padded
//   to one of a few lengths by repeating an item, so the planner sees about as many values as the
//   list holds (a one-item list is searched by the column's index as a single value is) and a read
//   keeps few statement texts among those a connection keeps prepared;
// - a longer list is bound as one value, a JSON array read once as a table (on SQLite
//   materialized once for the whole statement, on the server hashed or joined), never again for
//   every row, so no list passes what a statement binds and none reaches a statement's text;
// - whole-number ranges are merged into disjoint ones first; a few are compared directly, more are
//   read once against the column's table.
//
// A text no database stores (a null character, half of a surrogate pair) can equal no stored
// value: it is left out of the list before anything is bound, so a list holding one reads as the
// list without it (on the server a JSON array holding one would fail the whole read).

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace Sql {

// What a list's items are compared with: the kind of the column on the other side. SQLite compares
// each item as that column compares its values (its affinity and collation); on the server a long
// list's items are read as its type (BIGINT, CITEXT, DOUBLE PRECISION, TEXT).
enum class ListItems { Numbers, Texts, Reals, Dates };

// A piece of a statement over a list: its text, and the values it binds where it stands.
struct ListPart
{
    QString sql;
    QVariantList binds;
};

// A list of at most this many items is written as marks; a longer one is bound as one value.
inline constexpr qsizetype kMostListMarks = 100;

// "expression IN (...)" over the items; a condition that holds for no row when the list is empty.
ListPart inList(const QSqlDatabase &db,
                const QString &expression,
                const QVariantList &items,
                ListItems kind);
ListPart inList(const QSqlDatabase &db, const QString &expression, const QList<qint64> &numbers);
ListPart inList(const QSqlDatabase &db, const QString &expression, const QStringList &texts);
// "expression NOT IN (...)"; a condition that holds for every row when the list is empty.
ListPart notInList(const QSqlDatabase &db,
                   const QString &expression,
                   const QVariantList &items,
                   ListItems kind);

// Whole numbers from `first` to `last`, both included; one with `first` past `last` holds none.
struct NumberRange
{
    qint64 first = 0;
    qint64 last = 0;
    bool operator==(const NumberRange &) const = default;
};

// The ranges merged into disjoint ones in ascending order, those that overlap or touch joined,
// those that hold no number left out.
QList<NumberRange> disjointRanges(QList<NumberRange> ranges);

// The numbers a long list of ranges reads once: the column of the expression's own table (each
// range searched by its index where it has one, else the table read once against the ranges).
struct RangeSource
{
    QString table;
    QString column;
};

// Whether `expression` lies in one of the ranges: the single numbers as one IN list (inList: so a
// list of numbers typed one by one keeps the plan of its numbers written out), the ranges merged
// (disjointRanges, the numbers inside them left out of the list) as "(expression >= ? AND
// expression <= ?) OR ..." up to kMostListMarks of them, more as an IN over the source's numbers
// in them, read once. A condition that holds for no row when no range holds a number.
ListPart inRanges(const QSqlDatabase &db,
                  const QString &expression,
                  const QList<NumberRange> &ranges,
                  const RangeSource &source);

// The texts as a table `alias` with the one column `value`, one row a text, for a join that needs
// each item beside what it met (whatever the list's length: a JSON array read once).
ListPart textTable(const QSqlDatabase &db, const QString &alias, const QStringList &texts);

} // namespace Sql
