/*
 * Captures the statements an action sends through the database layer by installing a
 * statement-fault hook that records each one. A captured statement can be rewritten with its bound
 * values spelled out as literals. SQLite can be given fixed planner statistics, and the engine's
 * plan for a statement can be read back as text.
 */
#include "support/queryplans.h"

#include "core/database.h"
#include "core/statementfault.h"

#include <gtest/gtest.h>

namespace QueryPlans {

QList<Ran> statementsOf(const std::function<void()> &action)
{
    QList<Ran> ran;
    // The hook returns no SqlError, so it only records each statement; it is removed again once
    // the action returns.
    Sql::setStatementFault([&ran](const QString &sql, const QVariantList &binds) {
        ran << Ran{sql, binds};
        return std::optional<SqlError>();
    });
    action();
    Sql::setStatementFault({});
    return ran;
}

Ran statementHolding(const QList<Ran> &ran, const QString &part)
{
    for (const Ran &r : ran) {
        if (r.sql.contains(part, Qt::CaseInsensitive))
            return r;
    }
    // The failure is not fatal, so the test goes on with an empty Ran.
    ADD_FAILURE() << "no statement holds " << part.toStdString();
    return {};
}

namespace {

QString literal(const QVariant &value)
{
    // An invalid QVariant also counts as null, so a `?` with no value left becomes NULL. Text is
    // quoted with inner quotes doubled: O'Brien becomes 'O''Brien'.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return QLatin1Char('\'') +
               value.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    }
}

} // namespace

Ran writtenOut(const Ran &statement)
{
    QString sql;
    qsizetype next = 0;
    bool quoted = false;
    for (const QChar c : statement.sql) {
        // A doubled quote flips `quoted` twice, so the state stays right across escaped quotes.
        // For example, "a = ? AND b = 'x?'" with binds {5} becomes "a = 5 AND b = 'x?'".
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted)
            sql += literal(statement.binds.value(next++));
        else
            sql += c;
    }
    // Flags a statement whose count of placeholders differs from its count of values.
    EXPECT_EQ(next, statement.binds.size()) << statement.sql.toStdString();
    return {sql, {}};
}

void useFleetStatistics(const Connection &c)
{
    static const char *const rows[] = {
        "'tblWOServiceUsedHistory', 'idx_tblWOServiceUsedHistory_ServiceUsedID_WorkorderNo', "
        "'200000 1 1'",
        "'tblWOServiceUsedHistory', 'idx_tblWOServiceUsedHistory_ServiceUsedID_Lines', "
        "'200000 1 1 1 1 1 1 1 1 1'",
        "'tblWOServiceUsedHistory', 'idx_tblWOServiceUsedHistory_EquipmentID_Costs', "
        "'200000 40 1 1 1'",
        "'tblWOServiceUsedHistory', 'idx_tblWOServiceUsedHistory_EquipmentID', '200000 40'",
        "'tblWoServiceUsed', 'idx_tblWoServiceUsed_ServiceUsedID', '1798 1'",
        "'tblWoServiceUsed', 'idx_tblWoServiceUsed_EquipmentID', '1798 4'",
        "'tblWoServiceUsed', 'idx_tblWoServiceUsed_WorkOrderNo', '1798 3'",
        "'tblWorkorder', 'idx_tblWorkorder_EquipmentID', '600 1'",
        "'tblEquipment', 'idx_tblEquipment_UnitNo', '5000 1'",
        "'tblEquipment', 'idx_tblEquipment_EquipmentType', '5000 250'",
        "'tblEquipment', 'idx_tblEquipment_CrewID', '5000 122'",
        "'tblServices', 'idx_tblServices_CrewID', '200 5'",
        "'tblPart', 'idx_tblPart_Bar_Code', '20000 1'",
        "'tblPart', 'sqlite_autoindex_tblPart_1', '20000 1'",
    };
    // ANALYZE first makes sure sqlite_stat1 exists, and its rows are then replaced. In each row
    // the first number is the table's row count and each later one is the average number of rows
    // per distinct value of the index's leading columns; for example, '5000 250' means about 250
    // units share each EquipmentType.
    QString script = QStringLiteral("ANALYZE main; DELETE FROM main.sqlite_stat1; ");
    for (const char *row : rows)
        script +=
            QStringLiteral("INSERT INTO main.sqlite_stat1 VALUES (%1); ").arg(QLatin1String(row));
    // ANALYZE on sqlite_schema makes the connection reload the statistics just written, so the
    // next plan uses them.
    script += QStringLiteral("ANALYZE main.sqlite_schema;");
    const Status s = Sql::runScript(Sql::nativeHandle(c.db()), script);
    ASSERT_TRUE(s.ok()) << s.error().description.toStdString();
}

QString planOf(const Connection &c, const Ran &statement)
{
    const bool server = Sql::isServer(c.db());
    const QString explain =
        server ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ");
    const Result<RowSet> plan = Sql::select(c.db(), explain + statement.sql, statement.binds);
    if (!plan) {
        ADD_FAILURE() << plan.error().description.toStdString() << "\n"
                      << statement.sql.toStdString();
        return {};
    }
    QStringList lines;
    // SQLite's EXPLAIN QUERY PLAN puts each step's text in its last column, while PostgreSQL's
    // EXPLAIN has a single column.
    const int column = server ? 0 : int(plan.value().columns().size()) - 1;
    for (const QVariantList &row : plan.value().rows())
        lines << row.value(column).toString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace QueryPlans
