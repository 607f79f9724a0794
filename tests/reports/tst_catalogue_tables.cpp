// The report catalogue's filter tables are written next to each statement; these checks keep the
// two in step on both engines, so that a filter can name exactly what its statement names.
#include "core/database.h"
#include "reports/reportstatements.h"
#include "support/testdataroot.h"

#include <QRegularExpression>

using namespace ReportStatements;

namespace {

QStringList tokens(const QString &sql)
{
    static const QRegularExpression token(
        QStringLiteral(R"("[^"]*"|'(?:[^']|'')*'|[A-Za-z_][A-Za-z_0-9]*|[()]|[^\sA-Za-z_()]+)"));
    QStringList list;
    for (auto it = token.globalMatch(sql); it.hasNext();)
        list << it.next().captured();
    return list;
}

bool isWord(const QStringList &list, qsizetype i, const char *word)
{
    return i < list.size() && list[i].compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The tables (alias -> table) of every FROM and JOIN of the query that is open where the filter
// goes, the end of the head: subqueries closed before it and the queries around it are not in
// scope; a join the tail adds to that query is.
Tables tablesInScope(const StatementParts &parts)
{
    const QStringList head = tokens(parts.headBeforeFilter());
    const QStringList list = head + tokens(parts.tail);
    QList<Tables> queries{Tables()}; // one per query met, the whole statement first
    QList<qsizetype> open{0};        // per open parenthesis: the query it stands in
    qsizetype atFilter = 0;
    bool tableNext = false; // after FROM or JOIN, past the parentheses that group joins
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i == head.size())
            atFilter = open.last();
        const bool query = list[i] == QLatin1String("(") && isWord(list, i + 1, "SELECT");
        if (list[i] == QLatin1String("(")) {
            if (query)
                queries << Tables();
            open << (query ? queries.size() - 1 : open.last());
            tableNext = tableNext && !query;
        } else if (list[i] == QLatin1String(")")) {
            open.removeLast();
            tableNext = false;
        } else if (isWord(list, i, "FROM") || isWord(list, i, "JOIN")) {
            tableNext = true;
        } else if (tableNext) {
            const QString table = list[i];
            queries[open.last()].insert(isWord(list, i + 1, "AS") ? list[i + 2] : table, table);
            tableNext = false;
        }
    }
    if (head.size() == list.size())
        atFilter = open.last();
    return queries[atFilter];
}

QString text(const Tables &tables)
{
    QStringList entries;
    for (auto it = tables.begin(); it != tables.end(); ++it)
        entries << (it.key() == it.value() ? it.key() : it.key() + QLatin1Char('=') + it.value());
    entries.sort();
    return entries.join(QLatin1Char(' '));
}

using CatalogueTablesTest = DatabaseTest;

// For every row: each alias in scope where the filter goes is in the row's tables under the same
// table, each entry of the row's tables is in scope there, and each stands for a table of the
// database. One database for all rows.
TEST_F(CatalogueTablesTest, TheFilterTablesAreTheStatementsTablesWhereTheFilterGoes)
{
    for (const ReportDefinition &row : reportDefinitions()) {
        SCOPED_TRACE(row.file);
        if (!row.statement) {
            EXPECT_STREQ(row.tables, "") << "a report handed a whole statement takes no filter";
            continue;
        }
        if (QByteArray(row.tables).isEmpty())
            continue; // a report without a filter (the service list)
        EXPECT_EQ(text(tablesOf(row)).toStdString(),
                  text(tablesInScope(row.statement())).toStdString());
        for (const QString &table : tablesOf(row))
            EXPECT_TRUE(Sql::isTable(gcnMain.db(), table)) << table.toStdString();
    }
}

// The scope of the checks above, on statements made for it.
TEST(CatalogueScope, SubqueriesAndOuterQueriesAreOutOfScope)
{
    const StatementParts parts{
        QStringLiteral(
            "SELECT d.x FROM (SELECT a.x, (SELECT MAX(b.y) FROM tblB AS b) AS y "
            "FROM (tblA AS a INNER JOIN tblC ON a.k = tblC.k) LEFT JOIN tblD ON tblD.k = a.k"),
        QStringLiteral(
            " LEFT JOIN tblE ON tblE.k = a.k) AS d LEFT JOIN tblF ON tblF.k = d.x ORDER BY 1")};
    EXPECT_EQ(text(tablesInScope(parts)).toStdString(), "a=tblA tblC tblD tblE");
    EXPECT_EQ(text(tablesInScope({QStringLiteral("SELECT 'FROM x' FROM tblA"), {}})).toStdString(),
              "tblA");
}

// One row per report.
TEST(Catalogue, EveryReportHasOneRow)
{
    QList<ReportId> ids;
    for (const ReportDefinition &row : reportDefinitions()) {
        EXPECT_FALSE(ids.contains(row.id)) << row.file;
        ids << row.id;
        EXPECT_EQ(&reportDefinition(row.id), &row);
    }
    EXPECT_EQ(ids.size(), int(ReportId::EquipmentLicense) + 1);
}

} // namespace
