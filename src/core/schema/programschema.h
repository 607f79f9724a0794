#pragma once

#include "core/database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// What the program's own schema steps make of a SQLite file up to a version, and nothing else:
// each table with its columns, keys and table constraints, as a file made by those steps alone
// holds them. What else stands in an office's file (a column, a key, a constraint) is the office's
// own: the step runner carries it, and tells of it, instead of taking it for the program's.
namespace Schema {

// A key as SQLite lists it (pragma_foreign_key_list), names in lower case.
struct Key
{
    QString table;
    QStringList from;
    QString parent;
    QStringList to; // empty: the parent's primary key
    bool operator==(const Key &) const = default;
};

class ProgramSchema
{
public:
    // The schema the steps of `file` up to `version` make (made once in memory and kept).
    static const ProgramSchema &of(DbFile file, int version);

    bool hasTable(const QString &table) const;
    bool hasColumn(const QString &table, const QString &column) const;
    // The columns this schema gives the tables `earlier` has that `earlier` does not give them, as
    // (table, column), in lower case: those a step adds to tables that stand.
    QList<std::pair<QString, QString>> columnsAddedSince(const ProgramSchema &earlier) const;
    // Whether the program declares the key, `table`'s `from` columns naming `parent`.
    bool hasKey(const QString &table, const QStringList &from, const QString &parent) const;
    bool hasKeys() const { return !m_keys.isEmpty(); }
    // Whether the program's text of `table` holds the table constraint, compared word by word
    // (letter case, blanks and comments aside).
    bool hasConstraint(const QString &table, const QString &constraint) const;
    // Whether a file's table of the program, as its text `create` and its `columns` give it,
    // holds something of the office's: a column or a table constraint the steps do not make.
    bool
    hasOfficePart(const QString &table, const QString &create, const QStringList &columns) const;
    // Whether the index a file holds under `name` with the text `create` is the program's own: the
    // steps make an index of that name and definition (indexWords). Any other under a name of the
    // program's is the office's.
    bool isOwnIndex(const QString &name, const QString &create) const;

private:
    // The schema the file of `handle` holds.
    static ProgramSchema readFrom(sqlite3 *handle);

    QHash<QString, QStringList> m_columns;     // by table, in lower case
    QHash<QString, QStringList> m_constraints; // by table, each as constraintWords() gives it
    QHash<QString, QString> m_indexes;         // by name in lower case, as indexWords() gives it
    QList<Key> m_keys;
};

// A table constraint's words, as the comparison of constraints takes them.
QString constraintWords(const QString &constraint);
// What a CREATE INDEX text defines, in words as constraintWords() gives them: whether the index is
// unique, then its table, columns and condition (its name, and IF NOT EXISTS, left out). Texts of
// one definition give the same words, however they are spelt (letter case, quotes, blanks,
// comments, the table's name as SQLite rewrote it when the table took it).
QString indexWords(const QString &createIndex);

} // namespace Schema
