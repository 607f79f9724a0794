/*
 * Table look-ups over the two SQLite connections, gcnMain and gcnIndicator: next keys, row reads,
 * use and duplicate tests, and counts. Table and column names given as arguments are spliced into
 * the SQL text, so each is first checked against the schema through Sql::isTable and
 * Sql::isColumn; values go as binds. Every failure is passed to HandleError with the procedure's
 * name, and the function then returns a neutral value (0, an empty set, Untested), which is the
 * caller's only sign of it. lookupError turns the driver's "no such table" and "no such column"
 * messages into the same two reports the name checks give.
 */
#include "core/tableaccess.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/schema/schema.h"

#include <QRegularExpression>
#include <limits>

namespace {

const QString kGeneralFunction = QStringLiteral("General Function");
// IsRecordUsed and IsDuplicate report their failures under this module text; the other look-ups
// report under kGeneralFunction.
const QString kGeneralModule = QStringLiteral("Genral Module");

// The numbers and texts the look-ups report for a name that is not in the schema.
constexpr int kInvalidTableNumber = -2147217865;
constexpr int kInvalidColumnNumber = -2147217900;

SqlError invalidTable(const QString &table)
{
    return SqlError{kInvalidTableNumber, QStringLiteral("Invalid Table Name"), table};
}

SqlError invalidColumn(const QString &column)
{
    return SqlError{kInvalidColumnNumber, QStringLiteral("Invalid Column Name"), column};
}

// Maps the driver's "no such ..." failures to the look-up's own two reports.
SqlError lookupError(const SqlError &e)
{
    // The match is on words in the driver's message, and the statement's text takes the place of
    // the bad name in the report.
    if (e.description.contains(QLatin1String("no such table")))
        return {kInvalidTableNumber, QStringLiteral("Invalid Table Name"), e.sql};
    if (e.description.contains(QLatin1String("no such column")))
        return {kInvalidColumnNumber, QStringLiteral("Invalid Column Name"), e.sql};
    return e;
}

std::optional<SqlError>
checkColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    // The table is tested first, so a missing table is reported as such and not as a missing
    // column.
    if (!Sql::isTable(db, table))
        return invalidTable(table);
    if (!Sql::isColumn(db, table, column))
        return invalidColumn(column);
    return std::nullopt;
}

// An order-by text is a comma list of column names, each optionally followed by ASC or DESC.
std::optional<SqlError>
checkOrderBy(const QSqlDatabase &db, const QString &table, const QString &orderBy)
{
    // An order-by list made only of columns of the table is remembered like a column name.
    if (Sql::isColumn(db, table, orderBy))
        return std::nullopt;
    // Each comma-separated part must be one plain name, with ASC or DESC at most, naming a column
    // of the table: "Name DESC, ID" passes, while "Name COLLATE NOCASE", a quoted name or an
    // expression is refused as an invalid column named by the part.
    static const QRegularExpression item(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // A trailing comma leaves an empty part, which fails the pattern.
    for (const QString &part : orderBy.split(QLatin1Char(','))) {
        const auto m = item.match(part);
        if (!m.hasMatch() || !Sql::isColumn(db, table, m.captured(1)))
            return invalidColumn(part.trimmed());
    }
    return std::nullopt;
}

qint32 largestPlusOne(const QSqlDatabase &db,
                      const QString &table,
                      const QString &column,
                      const QString &procedure)
{
    if (auto bad = checkColumn(db, table, column)) {
        HandleError(kGeneralFunction, procedure, *bad);
        return 0;
    }
    auto r = Sql::selectValue(db, QStringLiteral("SELECT max(%1) FROM %2").arg(column, table));
    if (!r) {
        HandleError(kGeneralFunction, procedure, r.error());
        return 0;
    }
    // An empty table gives max NULL, read as 0, so its first key is 1.
    const qint64 largest = ReplaceNull(r.value(), 0).toLongLong();
    // A largest key of 2147483647 would wrap on adding one, so it is reported as an overflow and 0
    // is returned; 2147483646 still gives 2147483647.
    if (largest >= std::numeric_limits<qint32>::max()) {
        HandleError(kGeneralFunction, procedure, {6, QStringLiteral("Overflow"), table});
        return 0;
    }
    return qint32(largest + 1);
}

// The statement reading every column of the rows, or the one column `only` names; nothing after
// a reported refusal of a name.
std::optional<QString> tableInfoSql(const QSqlDatabase &db,
                                    const QString &table,
                                    const QString &orderBy,
                                    const QString &where,
                                    const QString &procedure,
                                    const QString &only = {})
{
    std::optional<SqlError> bad;
    // With `only` empty, the whole row is read and only the table is checked; with it set, its
    // column is checked too.
    if (!Sql::isTable(db, table))
        bad = invalidTable(table);
    else if (!only.isEmpty())
        bad = checkColumn(db, table, only);
    // The order-by is checked only once the names before it have passed.
    if (!bad && !orderBy.isEmpty())
        bad = checkOrderBy(db, table, orderBy);
    if (bad) {
        HandleError(kGeneralFunction, procedure, *bad);
        return std::nullopt;
    }
    // The where text is appended as given; its ? marks are filled from the caller's binds.
    QString sql =
        QStringLiteral("SELECT %1 FROM ").arg(only.isEmpty() ? QStringLiteral("*") : only) + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

RowSet tableInfo(const QSqlDatabase &db,
                 const QString &table,
                 const QString &orderBy,
                 const QString &where,
                 const QVariantList &binds,
                 const QString &procedure)
{
    const std::optional<QString> sql = tableInfoSql(db, table, orderBy, where, procedure);
    if (!sql)
        return {};
    auto r = Sql::select(db, *sql, binds);
    if (!r) {
        // The where text is not checked, so a bad name there surfaces as the driver's failure,
        // which is mapped here to the same two reports.
        HandleError(kGeneralFunction, procedure, lookupError(r.error()));
        return {};
    }
    return r.value();
}

// The connection a use or duplicate test reads a table through: the one that writes it. A table
// of the indicator file read through gcnMain inside an open data transaction shows the rows as
// they were when the transaction first read that file, and misses rows added since.
QSqlDatabase writerOf(const QString &table)
{
    return Schema::isIndicatorTable(table) ? gcnIndicator.db() : gcnMain.db();
}

} // namespace

QVariant ReplaceNull(const QVariant &value, const QVariant &valueIfNull)
{
    return value.isNull() ? valueIfNull : value;
}

qint32 GenerateID(const QString &table, const QString &column)
{
    // On failure 0 is returned; GenerateIDWithIndicator does the same over the indicator file.
    return largestPlusOne(gcnMain.db(), table, column, QStringLiteral("GenerateID"));
}

qint32 GenerateIDWithIndicator(const QString &table, const QString &column)
{
    return largestPlusOne(
        gcnIndicator.db(), table, column, QStringLiteral("GenerateIDWithIndicator"));
}

qint32 GenrateUniqueID()
{
    // Month, day, hour, minute and second as one number; the largest, 1231235959, is below
    // qint32's limit of 2147483647. Two calls within the same second give the same number.
    return Clock::now().toString(QStringLiteral("MMddHHmmss")).toInt();
}

RowSet GetTableInfo(const QString &table,
                    const QString &orderBy,
                    const QString &where,
                    const QVariantList &binds)
{
    return tableInfo(gcnMain.db(), table, orderBy, where, binds, QStringLiteral("GetTableInfo"));
}

PackedRows getTableKeys(const QString &table, const QString &keyColumn, const QString &orderBy)
{
    const QString procedure = QStringLiteral("getTableKeys");
    const QSqlDatabase db = gcnMain.db();
    // The key column goes in as `only`, so it is checked like any column and read alone, with no
    // where.
    const std::optional<QString> sql = tableInfoSql(db, table, orderBy, {}, procedure, keyColumn);
    if (!sql)
        return {};
    // Packed: a fleet's keys read as one column of numbers or texts, without a row of QVariants
    // for each key.
    auto r = Sql::selectPacked(db, *sql);
    if (!r) {
        HandleError(kGeneralFunction, procedure, lookupError(r.error()));
        return {};
    }
    return r.value();
}

RowSet GetTableInfoWithIndicator(const QString &table,
                                 const QString &orderBy,
                                 const QString &where,
                                 const QVariantList &binds)
{
    return tableInfo(gcnIndicator.db(),
                     table,
                     orderBy,
                     where,
                     binds,
                     QStringLiteral("GetTableInfoWithIndicator"));
}

RowSet GetCrewInfo()
{
    // Sorted by the crew number itself, not by the display text of the same name.
    auto r = Sql::select(
        gcnIndicator.db(),
        QStringLiteral("SELECT CrewID, CAST(CrewNumber AS TEXT) || '   ' || Description "
                       "AS CrewNumber FROM tblCrew ORDER BY tblCrew.CrewNumber"));
    if (!r) {
        HandleError(kGeneralFunction, QStringLiteral("GetCrewInfo"), lookupError(r.error()));
        return {};
    }
    return r.value();
}

qint32 GetCrewIDByService(qint32 serviceLineId, const QString &table)
{
    // tblWoserviceUsed names its service-line key NServiceUsedID; any other table is read by
    // ServiceUsedID.
    const QString column = table == QLatin1String("tblWoserviceUsed")
                               ? QStringLiteral("NServiceUsedID")
                               : QStringLiteral("ServiceUsedID");
    const QSqlDatabase db = gcnMain.db();
    if (auto bad = checkColumn(db, table, column)) {
        HandleError(kGeneralFunction, QStringLiteral("GetCrewIDByService"), *bad);
        return 0;
    }
    auto r = Sql::selectValue(
        db,
        QStringLiteral("SELECT CrewID FROM %1 WHERE %2 = ? LIMIT 1").arg(table, column),
        {serviceLineId});
    if (!r) {
        HandleError(kGeneralFunction, QStringLiteral("GetCrewIDByService"), r.error());
        return 0;
    }
    // A null value, as when no row matches, becomes 0 through toInt, the same answer as a failure.
    return r.value().toInt();
}

RowSet GetIndicatorInfo(qint32 listId, bool allItems, bool orderByName)
{
    QString sql = QStringLiteral("SELECT * FROM tblIndicator WHERE ParentID = ?");
    // Hidden items are left out; a row whose Show is NULL is left out too, since NULL <> 0 is not
    // true in SQL.
    if (!allItems)
        sql += QStringLiteral(" AND Show <> 0");
    sql += orderByName ? QStringLiteral(" ORDER BY ItemName") : QStringLiteral(" ORDER BY ItemID");
    auto r = Sql::select(gcnIndicator.db(), sql, {listId});
    if (!r) {
        HandleError(kGeneralFunction, QStringLiteral("GetIndicatorInfo"), lookupError(r.error()));
        return {};
    }
    return r.value();
}

RowUse
IsRecordUsed(const QString &table, const QString &column, const QString &value, const QString &kind)
{
    const QString procedure = QStringLiteral("IsRecordUsed");
    const QSqlDatabase db = writerOf(table);
    if (auto bad = checkColumn(db, table, column)) {
        HandleError(kGeneralModule, procedure, *bad);
        return RowUse::Untested;
    }
    QVariant bound;
    // Kind "S" binds the text as it is; "N" binds a number, so it compares by value with a numeric
    // column. Either letter may be in either case.
    if (kind.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0) {
        bound = value;
    } else if (kind.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) {
        // Keys are whole numbers: read as such first, which is much cheaper than as a decimal.
        bool whole = false;
        const qint64 key = value.toLongLong(&whole);
        if (whole) {
            bound = key;
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) {
                HandleError(
                    kGeneralModule, procedure, {13, QStringLiteral("Type mismatch"), value});
                return RowUse::Untested;
            }
            // A decimal without a fraction is bound as a whole number: "12.0" fails toLongLong but
            // binds 12, while "12.5" binds 12.5.
            bound = number == qint64(number) ? QVariant(qint64(number)) : QVariant(number);
        }
    } else {
        HandleError(kGeneralModule,
                    procedure,
                    {3709, QStringLiteral("Unknown kind of value: ") + kind, {}});
        return RowUse::Untested;
    }
    auto r = Sql::selectValue(
        db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(table, column), {bound});
    if (!r) {
        HandleError(kGeneralModule, procedure, r.error());
        return RowUse::Untested;
    }
    // The query answers 1 for a match; a null value means no row holds the value.
    return r.value().isNull() ? RowUse::Unused : RowUse::Used;
}

KeyTest IsDuplicate(const QString &table,
                    const QString &column,
                    const QVariant &oldValue,
                    const QString &newValue,
                    bool numeric)
{
    const QString procedure = QStringLiteral("IsDuplicate");
    const QString trimmedNew = newValue.trimmed();
    // An unchanged key needs no query: a new value of "ab " against an old value of "AB" is Free,
    // as trimming and letter case are ignored here.
    if (oldValue.toString().trimmed().compare(trimmedNew, Qt::CaseInsensitive) == 0)
        return KeyTest::Free;
    // A test that cannot be made refuses the save rather than letting in a second row with the
    // same key (not every such key has a unique index).
    const QSqlDatabase db = writerOf(table);
    if (auto bad = checkColumn(db, table, column)) {
        HandleError(kGeneralModule, procedure, *bad);
        return KeyTest::Untested;
    }
    QVariant bound = trimmedNew;
    if (numeric) {
        bool ok = false;
        // A numeric key must read as a whole number after trimming; "12.5" or an empty text is a
        // type mismatch, and the save is refused as Untested.
        const qint64 number = newValue.trimmed().toLongLong(&ok);
        if (!ok) {
            HandleError(kGeneralModule, procedure, {13, QStringLiteral("Type mismatch"), newValue});
            return KeyTest::Untested;
        }
        bound = number;
    }
    auto r = Sql::selectValue(
        db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(table, column), {bound});
    if (!r) {
        HandleError(kGeneralModule, procedure, r.error());
        return KeyTest::Untested;
    }
    return r.value().isNull() ? KeyTest::Free : KeyTest::Taken;
}

qint32 GetRecordCount(const QString &table, const QString &where, const QVariantList &binds)
{
    const QSqlDatabase db = gcnMain.db();
    if (!Sql::isTable(db, table)) {
        HandleError(kGeneralFunction, QStringLiteral("GetRecordCount"), invalidTable(table));
        return 0;
    }
    QString sql = QStringLiteral("SELECT count(*) AS RecCount FROM ") + table;
    // A where of only spaces is dropped, so every row is counted.
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    auto r = Sql::selectValue(db, sql, binds);
    if (!r) {
        HandleError(kGeneralFunction, QStringLiteral("GetRecordCount"), lookupError(r.error()));
        return 0;
    }
    return r.value().toInt();
}

bool ChkCountryExist(const QString &name)
{
    auto r = Sql::selectValue(gcnIndicator.db(),
                              QStringLiteral("SELECT ItemName FROM tblIndicator WHERE ParentID = 1 "
                                             "AND ItemName = ? ORDER BY ItemID LIMIT 1"),
                              {name});
    if (!r) {
        HandleError(kGeneralFunction, QStringLiteral("ChkCountryExist"), r.error());
        return false;
    }
    // The name read back is compared again here, letter case included, so only an exact match
    // counts whatever the column's collation.
    return !r.value().isNull() && r.value().toString() == name;
}

bool isBlank(const QString &text)
{
    // A text of whitespace alone counts as blank, as does an empty text.
    return text.trimmed().isEmpty();
}
