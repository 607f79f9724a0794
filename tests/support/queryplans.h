#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

class Connection;

// The statements an action runs and the plans their engine makes of them, for tests that a read
// keeps the plan it has with its values written out.
namespace QueryPlans {

// A statement as the database layer ran it: its text and its values.
struct Ran
{
    QString sql;
    QVariantList binds;
};

// Every statement `action` runs through the database layer, in order.
QList<Ran> statementsOf(const std::function<void()> &action);

// The first of them whose text holds `part`; a test fails when none does.
Ran statementHolding(const QList<Ran> &ran, const QString &part);

// The same statement with its values written out in its text, as literals, and none bound.
Ran writtenOut(const Ran &statement);

// Gives SQLite's planner the statistics ANALYZE wrote for the benchmark fleet's tables (5,000
// units, 200,000 posted lines, 600 work orders), so that a plan is the one an office's database
// gets rather than that of the tests' few rows. SQLite only.
void useFleetStatistics(const Connection &c);

// What the engine makes of a statement with its values: on SQLite EXPLAIN QUERY PLAN's steps, one
// a line; on PostgreSQL EXPLAIN's lines.
QString planOf(const Connection &c, const Ran &statement);

} // namespace QueryPlans
