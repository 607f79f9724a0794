#include "core/schema/rowsaside.h"

#include "core/database.h"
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

// The columns the table aside has when the INSERT runs: as the step makes it, else as it stands.
Result<QStringList> asideColumns(const QString &stepSql,
                                 const QString &aside,
                                 SqlTokens::Dialect dialect,
                                 const ColumnsOf &columnsOf)
{
    if (const std::optional<QStringList> made = columnsMadeIn(stepSql, aside, dialect))
        return *made;
    const auto standing = columnsOf(aside);
    if (!standing)
        return standing.error();
    QStringList names;
    for (const TableColumn &column : standing.value().value_or(QList<TableColumn>()))
        names << column.name;
    return names;
}

} // namespace

Result<QString> withRowsSetAsideWhole(const QString &stepSql,
                                      SqlTokens::Dialect dialect,
                                      const ColumnsOf &columnsOf)
{
    const QStringList deleted = tablesDeletedFrom(stepSql, dialect);
    // A table made anew copies its rows into its working table, which takes its name: no rows
    // are set aside there (core/schema/remaketable.h carries its columns).
    QStringList working;
    if (dialect == SqlTokens::Dialect::SQLite) {
        for (const StepRemake &remake : remakesIn(stepSql))
            working << remake.remake.working.toLower();
    }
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
        const auto source = columnsOf(returned ? insert->deletedFrom : insert->source);
        if (!source)
            return source.error();

        auto aside = asideColumns(stepSql, insert->target, dialect, columnsOf);
        if (!aside)
            return aside.error();
        QStringList has = aside.value() + added.value(insert->target.toLower());
        QString alters;
        QStringList targets;
        QStringList reads;
        for (const TableColumn &column : source.value().value_or(QList<TableColumn>())) {
            if (named(insert->targets, column.name))
                continue;
            const QString name = Sql::quotedIdentifier(column.name);
            if (!named(has, column.name)) {
                alters += QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;\n")
                              .arg(asWritten(insert->target), name, column.type);
                has << column.name;
                added[insert->target.toLower()] << column.name;
            }
            targets << name;
            reads << asWritten(insert->qualifier) + QLatin1Char('.') + name;
        }
        if (targets.isEmpty())
            continue;
        insertions[statement.begin] += alters;
        insertions[statement.begin + insert->targetsEnd] +=
            QStringLiteral(", ") + targets.join(QStringLiteral(", "));
        insertions[statement.begin + insert->from] +=
            QStringLiteral(", ") + reads.join(QStringLiteral(", ")) + QLatin1Char(' ');
    }
    QString sql = stepSql;
    for (auto it = insertions.crbegin(); it != insertions.crend(); ++it)
        sql.insert(it->first, it->second);
    return sql;
}

} // namespace Schema
