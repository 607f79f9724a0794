#include "core/schema/rowsaside.h"

#include "core/database.h"
#include "core/schema/programschema.h"
#include "core/schema/remaketable.h"
#include "core/schema/stepstatements.h"

#include <QRegularExpression>
#include <map>

namespace Schema {
namespace {

// A name the step wrote, as it wrote it: bare where it is a plain word (the server folds a bare
// name to lower case, as it made the step's tables), else in quotes.
QString asWritten(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch() ? name : Sql::quotedIdentifier(name);
}

bool named(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// The table aside as the INSERT meets it: its columns when the INSERT runs (as the step makes it,
// else as it stands), and which of them are the program's (all those the step makes it with).
struct Aside
{
    QStringList columns;
    std::function<bool(const QString &column)> programs;
};

Result<Aside> asideOf(const QString &stepSql,
                      const QString &aside,
                      SqlTokens::Dialect dialect,
                      const ColumnsOf &columnsOf,
                      const ProgramSchema &program)
{
    if (const std::optional<QStringList> made = columnsMadeIn(stepSql, aside, dialect))
        return Aside{*made, [made = *made](const QString &column) {
                         return named(made, column);
                     }};
    const auto standing = columnsOf(aside);
    if (!standing)
        return standing.error();
    QStringList names;
    for (const TableColumn &column : standing.value().value_or(QList<TableColumn>()))
        names << column.name;
    return Aside{names, [&program, aside](const QString &column) {
                     return program.hasColumn(aside, column);
                 }};
}

// The name the office's `column` of `source` goes by in the table aside: its own, unless the
// program's table aside uses that name for a column of its own that is not the same column of the
// program's; then officeColumnName's, one that neither the program's table aside nor `source`
// uses (so that a later step carries the column into the column an earlier one added).
QString nameAside(const QString &column,
                  const QString &source,
                  const QStringList &sourceColumns,
                  const Aside &aside,
                  const ProgramSchema &program,
                  SqlTokens::Dialect dialect)
{
    if (!aside.programs(column) || program.hasColumn(source, column))
        return column;
    return officeColumnName(column, dialect, [&](const QString &name) {
        return aside.programs(name) || named(sourceColumns, name);
    });
}

} // namespace

QString officeColumnName(const QString &column,
                         SqlTokens::Dialect dialect,
                         const std::function<bool(const QString &name)> &taken)
{
    for (int n = 1;; ++n) {
        QString name =
            column + QStringLiteral("_Office") + (n == 1 ? QString() : QString::number(n));
        if (dialect == SqlTokens::Dialect::Server)
            name = name.toLower();
        if (!taken(name))
            return name;
    }
}

Result<RowsSetAside> withRowsSetAsideWhole(const QString &stepSql,
                                           SqlTokens::Dialect dialect,
                                           const ColumnsOf &columnsOf,
                                           const ProgramSchema &program)
{
    const QStringList deleted = tablesDeletedFrom(stepSql, dialect);
    // A table made anew copies its rows into its working table, which takes its name: no rows
    // are set aside there (core/schema/remaketable.h carries its columns).
    QStringList working;
    if (dialect == SqlTokens::Dialect::SQLite) {
        for (const StepRemake &remake : remakesIn(stepSql))
            working << remake.remake.working.toLower();
    }
    RowsSetAside result;
    // What goes into the text, by where it goes, applied from the end so that the places before
    // stay where they were read.
    std::map<qsizetype, QString> insertions;
    QHash<QString, QStringList> added; // the columns added to each table aside so far
    for (const SqlTokens::Statement &statement : SqlTokens::statements(stepSql, dialect)) {
        const std::optional<InsertSelect> insert =
            readInsertSelect(statement.text(stepSql), dialect);

        if (!insert || insert->targets.isEmpty() || working.contains(insert->target.toLower()))
            continue;
        const bool returned = !insert->deletedFrom.isEmpty();
        if (!returned && !deleted.contains(insert->source.toLower()))
            continue;
        const QString from = returned ? insert->deletedFrom : insert->source;
        const auto source = columnsOf(from);
        if (!source)
            return source.error();
        const QList<TableColumn> sourceColumns = source.value().value_or(QList<TableColumn>());
        QStringList sourceNames;
        for (const TableColumn &column : sourceColumns)
            sourceNames << column.name;

        const auto aside = asideOf(stepSql, insert->target, dialect, columnsOf, program);
        if (!aside)
            return aside.error();
        QStringList has = aside.value().columns + added.value(insert->target.toLower());
        QString alters;
        QStringList targets;
        QStringList reads;
        for (const TableColumn &column : sourceColumns) {
            if (named(insert->targets, column.name))
                continue;
            const QString as =
                nameAside(column.name, from, sourceNames, aside.value(), program, dialect);
            const QString name = Sql::quotedIdentifier(as);
            if (!named(has, as)) {
                alters += QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;\n")
                              .arg(asWritten(insert->target), name, column.type);
                has << as;
                added[insert->target.toLower()] << as;
                if (as != column.name)
                    result.renamed << ColumnCarried{from, column.name, insert->target, as};
            }
            targets << name;
            reads << asWritten(insert->qualifier) + QLatin1Char('.') +
                         Sql::quotedIdentifier(column.name);
        }
        if (targets.isEmpty())
            continue;
        insertions[statement.begin] += alters;
        insertions[statement.begin + insert->targetsEnd] +=
            QStringLiteral(", ") + targets.join(QStringLiteral(", "));
        insertions[statement.begin + insert->from] +=
            QStringLiteral(", ") + reads.join(QStringLiteral(", ")) + QLatin1Char(' ');
    }
    result.sql = stepSql;
    for (auto it = insertions.crbegin(); it != insertions.crend(); ++it)
        result.sql.insert(it->first, it->second);
    return result;
}

} // namespace Schema
