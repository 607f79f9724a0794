/*
 * Builds the quick find's list statements and finds rows in their results. A table name, matched
 * without regard to case, picks a profile, a list query and an order column, and the three tables
 * must name the same tables, because quickFindQuery looks up all three once the list query is
 * found. loadRows runs the built statement. findRowByText or SearchColumn then locates the first
 * row that matches the typed text, by whole value or by the start of its text, as
 * searchesWholeValue decides from a field type read by loadSearchFields. acceptSearchKey filters
 * the keys typed into that search box.
 */
#include "finders/quickfind.h"

#include "admin/userrights.h"
#include "core/database.h"
#include "core/keyfilter.h"
#include "core/listreads.h"
#include "core/options.h"

#include <array>

namespace {

// The crew column's text: empty for crew 0, else the number, three spaces and the description, so
// crew 4 "Night" shows as "4   Night".
const QString kCrewText = QStringLiteral(
    "CASE WHEN tblCrew.CrewID <> 0 THEN CAST(tblCrew.CrewNumber AS TEXT) || '   ' || "
    "tblCrew.Description ELSE '' END");

// One table's list statement without WHERE or ORDER BY; quickFindQuery appends both.
struct ListQuery
{
    const char *table;
    QString select;       // column 0 is the key; the other columns carry their FieldDesc as name
    QString activeOnly;   // condition without inactive rows; empty: the table lists every row
    QString withInactive; // condition with them
};

// Built once on first use; the %1 in the equipment and employee statements is filled with the crew
// text.
const std::array<ListQuery, 4> &listQueries()
{
    static const std::array<ListQuery, 4> queries{{
        {"tblEquipment",
         QStringLiteral(
             "SELECT tblEquipment.EquipmentID, tblEquipment.UnitNo AS \"Unit No\", "
             "tblEquipment.EquipmentName AS \"Name\", tblIndicator.ItemName AS \"Type\", "
             "tblIndicator_1.ItemName AS \"Make\", tblIndicator_2.ItemName AS \"Model\", "
             "tblEquipment.EquipmentSerialNo AS \"Serial No\", tblSite.SiteName AS \"Site\", "
             "tblLocation.LocationName AS \"Location\", %1 AS \"Assigned to\", "
             "tblEquipment.Inactive AS \"Inactive\", tblEquipment.LicenseNo AS \"License\" "
             "FROM tblEquipment "
             "LEFT JOIN tblIndicator ON tblEquipment.EquipmentType = tblIndicator.ItemID "
             "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEquipment.EquipmentMake = "
             "tblIndicator_1.ItemID "
             "LEFT JOIN tblIndicator AS tblIndicator_2 ON tblEquipment.EquipmentModel = "
             "tblIndicator_2.ItemID "
             "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID "
             "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID "
             "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID")
             .arg(kCrewText),
         QStringLiteral("tblEquipment.Inactive = '0'"),
         QStringLiteral("(tblEquipment.Inactive = '1' OR tblEquipment.Inactive = '0')")},
        {"tblPart",
         QStringLiteral(
             "SELECT tblPart.PartID, tblPart.PartID AS \"Part Number\", "
             "tblPart.Description AS \"Description\", tblIndicator.ItemName AS \"Part Category\", "
             "tblPart.Quantity AS \"Qty on Hand\", tblPart.Price AS \"Price\", "
             "tblSupplier.Name AS \"Supplier\", tblPart.Inactive AS \"Inactive\" "
             "FROM tblPart "
             "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID "
             "LEFT JOIN tblSupplier ON tblPart.SupplierID = tblSupplier.SupplierID"),
         QStringLiteral("tblPart.Inactive = 0"),
         QString()},
        {"tblEmployee",
         QStringLiteral(
             "SELECT tblEmployee.EmployeeID, tblEmployee.EmployeeID AS \"Employee Number\", "
             "tblEmployee.Lastname AS \"Last Name\", tblEmployee.FirstName AS \"First Name\", "
             "tblEmployee.InitialName AS \"Initial Name\", tblEmployee.Address AS \"Address\", "
             "tblEmployee.City AS \"City\", tblIndicator.ItemName AS \"State\", "
             "tblEmployee.Zip AS \"Zip\", tblIndicator_1.ItemName AS \"Country\", "
             "tblEmployee.Email AS \"Email\", tblEmployee.Phone AS \"Phone\", "
             "tblEmployee.CellPhone AS \"CellPhone\", tblEmployee.Pager AS \"Pager\", "
             "tblEmployee.LicenseNo AS \"License No\", tblSite.SiteName AS \"Site\", "
             "tblEmployee.Skills AS \"Skills\", %1 AS \"Crew\", "
             "tblIndicator_2.ItemName AS \"Employee Position\", "
             "tblEmployee.LaborCost AS \"Labor Cost\", tblEmployee.LaborRate AS \"Labor Rate\", "
             "tblEmployee.Inactive AS \"Inactive\" "
             "FROM tblEmployee "
             "LEFT JOIN tblIndicator ON tblEmployee.State = tblIndicator.ItemID "
             "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEmployee.Country = "
             "tblIndicator_1.ItemID "
             "LEFT JOIN tblSite ON tblEmployee.Site = tblSite.SiteID "
             "LEFT JOIN tblCrew ON tblEmployee.Crew = tblCrew.CrewID "
             "LEFT JOIN tblIndicator AS tblIndicator_2 ON tblEmployee.EmpPosition = "
             "tblIndicator_2.ItemID")
             .arg(kCrewText),
         QString(),
         QString()},
        {"tblSupplier",
         QStringLiteral(
             "SELECT tblSupplier.SupplierID, tblSupplier.Name AS \"Name\", "
             "tblSupplier.Phone AS \"Phone\", tblSupplier.Fax AS \"Fax\", "
             "tblSupplier.Address AS \"Address\", tblSupplier.Tax AS \"Tax\", "
             "tblSupplier.Terms AS \"Terms\", tblSupplier.CreditLimit AS \"Credit Limit\", "
             "tblSupplier.Email AS \"Email\", tblSupplier.WebSite AS \"WebSite\", "
             "tblSupplier.Address2 AS \"Address2\", tblSupplier.City AS \"City\", "
             "tblIndicator.ItemName AS \"State\", tblSupplier.Zip AS \"Zip\", "
             "tblSupplier.Atten AS \"Atten\", tblSupplier.LicenseNo AS \"License No\", "
             "tblSupplier.ContactName AS \"Contact Name\" "
             "FROM tblSupplier LEFT JOIN tblIndicator ON tblSupplier.State = tblIndicator.ItemID"),
         QString(),
         QString()},
    }};
    return queries;
}

// Finds a table's list query without regard to case; null for any other table, which
// quickFindQuery turns into an empty statement.
const ListQuery *listQuery(const QString &table)
{
    for (const ListQuery &q : listQueries()) {
        if (table.compare(QLatin1String(q.table), Qt::CaseInsensitive) == 0)
            return &q;
    }
    return nullptr;
}

// The per-table order: by the caller's default field.
const char *orderColumn(const QString &table)
{
    static const std::array<std::pair<const char *, const char *>, 4> orders{{
        {"tblEquipment", "tblEquipment.UnitNo"},
        {"tblPart", "tblPart.PartID"},
        {"tblEmployee", "tblEmployee.EmployeeID"},
        {"tblSupplier", "tblSupplier.Name"},
    }};
    // Unknown tables get null, but quickFindQuery only asks for tables that have a list query, and
    // all four are listed here.
    for (const auto &[t, column] : orders) {
        if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

// A number only when the whole trimmed text converts, so " 12 " gives 12 and "12a" gives nothing.
std::optional<double> numberFrom(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Whether one cell matches typed text: by a case-insensitive prefix, or by whole value when
// `wholeValue` is set.
bool matches(const QVariant &value, const QString &text, bool wholeValue)
{
    // A null cell never matches, not even an empty search text.
    if (value.isNull())
        return false;
    const QString shown = value.toString();
    if (!wholeValue)
        return shown.startsWith(text, Qt::CaseInsensitive);
    // Whole values compare as numbers when both sides convert, so "5" finds "5.0".
    const auto wanted = numberFrom(text);
    const auto have = numberFrom(shown);
    if (wanted && have)
        return *wanted == *have;
    // When neither side is a number (a date, for instance) the texts must be equal without regard
    // to case; when only one side is a number nothing matches.
    return !wanted && !have && shown.compare(text, Qt::CaseInsensitive) == 0;
}

} // namespace

// Linear search over four rows without regard to case; the returned pointer lives as long as the
// program, since the array is a function static.
const QuickFindProfile *quickFindProfile(const QString &table)
{
    // Fields in declaration order: table, key column, key kind, caption, label, primary and
    // fallback search fields, inactive option, add right, number, currency and check columns.
    static const std::array<QuickFindProfile, 4> profiles{{
        {QStringLiteral("tblEquipment"),
         QStringLiteral("EquipmentID"),
         Sql::ListItems::Numbers,
         QStringLiteral("Quick Find-Equipment"),
         QStringLiteral("Enter Unit No"),
         QStringLiteral("Unit No"),
         QStringLiteral("Name"),
         QLatin1String(OptionKey::EquipmentInactive),
         &UserRights::EqAdd,
         {QStringLiteral("Unit No"), QStringLiteral("Assigned to")},
         {},
         QStringLiteral("Inactive")},
        {QStringLiteral("tblPart"),
         QStringLiteral("PartID"),
         Sql::ListItems::Texts,
         QStringLiteral("Quick Find-Part"),
         QStringLiteral("Enter Part Number"),
         QStringLiteral("Part Number"),
         QStringLiteral("Description"),
         QLatin1String(OptionKey::PartInactive),
         &UserRights::PaAdd,
         {QStringLiteral("Price"), QStringLiteral("Qty on Hand")},
         {QStringLiteral("Price")},
         QStringLiteral("Inactive")},
        {QStringLiteral("tblEmployee"),
         QStringLiteral("EmployeeID"),
         Sql::ListItems::Texts,
         QStringLiteral("Quick Find-Employee"),
         QStringLiteral("Enter Employee Number"),
         QStringLiteral("Employee Number"),
         QStringLiteral("Last Name"),
         QString(),
         nullptr,
         {QStringLiteral("Labor Cost"), QStringLiteral("Labor Rate"), QStringLiteral("Crew")},
         {QStringLiteral("Labor Cost"), QStringLiteral("Labor Rate")},
         QStringLiteral("Inactive")},
        {QStringLiteral("tblSupplier"),
         QStringLiteral("SupplierID"),
         Sql::ListItems::Numbers,
         QStringLiteral("Quick Find-Supplier"),
         QStringLiteral("Enter Supplier Name"),
         QStringLiteral("Name"),
         QString(),
         QString(),
         nullptr,
         {QStringLiteral("Tax"), QStringLiteral("Credit Limit")},
         {},
         QString()},
    }};
    for (const QuickFindProfile &p : profiles) {
        if (table.compare(p.table, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

// Reads the field rows for one table, normalising each type and dropping excluded descriptions.
Result<QList<SearchField>> loadSearchFields(const QString &table, const QStringList &excludedDescs)
{
    auto rows =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT RowID, FieldName, FieldDesc, FieldType "
                                   "FROM tblTableFields WHERE TableName = ? ORDER BY RowID"),
                    {table});
    // A failed read passes its error on unchanged; no partial list is returned.
    if (!rows)
        return rows.error();
    QList<SearchField> fields;
    for (const QVariantList &row : rows.value().rows()) {
        // The type is trimmed and upper-cased here, so later checks on "INT", "DECIMAL" and so on
        // do not depend on how tblTableFields stores it.
        SearchField f{row.value(0).toInt(),
                      row.value(1).toString(),
                      row.value(2).toString(),
                      row.value(3).toString().trimmed().toUpper()};
        // The exclusion ignores case, so "price" removes the field described "Price".
        if (!excludedDescs.contains(f.fieldDesc, Qt::CaseInsensitive))
            fields << f;
    }
    return fields;
}

// Appends the inactive condition, the excluded-key condition and the table's order to its list
// statement.
BoundQuery quickFindQuery(const QString &table, bool showInactive, const QVariantList &excludedKeys)
{
    const ListQuery *q = listQuery(table);
    // An unknown table gives an empty statement with no binds.
    if (!q)
        return {};
    BoundQuery out{q->select, {}};
    QStringList conditions;
    // The profile has no inactive condition for employees or suppliers, and parts have none when
    // inactive rows are shown, so no condition is added then.
    const QString &inactive = showInactive ? q->withInactive : q->activeOnly;
    if (!inactive.isEmpty())
        conditions << inactive;
    // Example: equipment with inactive rows hidden and keys {3, 7} gives "... WHERE
    // tblEquipment.Inactive = '0' AND <not-in part> ORDER BY tblEquipment.UnitNo", with the part's
    // binds appended.
    if (!excludedKeys.isEmpty()) {
        const QuickFindProfile *profile = quickFindProfile(table);
        // The key is qualified by the table, e.g. "tblEquipment.EquipmentID", because the joined
        // tables have columns of their own.
        const QString key =
            QStringLiteral("%1.%2").arg(QLatin1String(q->table), profile->keyColumn);
        const Sql::ListPart left =
            Sql::notInList(gcnMain.db(), key, excludedKeys, profile->keyItems);
        conditions << left.sql;
        out.binds << left.binds;
    }
    // WHERE is added only when a condition exists, and the conditions are joined with AND.
    if (!conditions.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // orderColumn is never null here, since the same table passed listQuery.
    out.sql += QStringLiteral(" ORDER BY %1").arg(QLatin1String(orderColumn(table)));
    return out;
}

// The part list filtered by category; tblPart is always listed, so the lookup never yields null.
BoundQuery partQuickFindQuery(bool showInactive, qint64 categoryId)
{
    BoundQuery out{listQuery(QStringLiteral("tblPart"))->select, {}};
    QStringList conditions;
    if (!showInactive)
        conditions << QStringLiteral("tblPart.Inactive = 0");
    // The category is bound, not spliced in; for example category 12 with inactive parts hidden
    // gives "WHERE tblPart.Inactive = 0 AND tblPart.PartCategoryID = ?" with bind 12.
    if (categoryId != 0) {
        conditions << QStringLiteral("tblPart.PartCategoryID = ?");
        out.binds << categoryId;
    }
    if (!conditions.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    out.sql += QStringLiteral(" ORDER BY tblPart.PartID");
    return out;
}

Result<RowSet> loadRows(const BoundQuery &query)
{
    return Sql::select(gcnMain.db(), query.sql, query.binds);
}

// Trims and upper-cases the type itself, so callers may pass a raw type.
bool searchesWholeValue(const QString &fieldType)
{
    const QString t = fieldType.trimmed().toUpper();
    return t == QLatin1String("INT") || t == QLatin1String("DECIMAL") ||
           t == QLatin1String("DATETIME");
}

int findRowByText(const RowSet &rows, const QString &column, const QString &text, bool wholeValue)
{
    // A column the rows lack gives -1 before any row is read.
    const int c = rows.columnIndex(column);
    if (c < 0)
        return -1;
    return findRowByText(
        rows.count(), [&](int r) { return rows.rows().at(r).value(c); }, text, wholeValue);
}

// The first row whose value matches, or -1 when none does.
int findRowByText(int rowCount,
                  const std::function<QVariant(int)> &valueAt,
                  const QString &text,
                  bool wholeValue)
{
    // Empty text finds nothing, so clearing the box selects no row.
    if (text.isEmpty())
        return -1;
    for (int r = 0; r < rowCount; ++r) {
        if (matches(valueAt(r), text, wholeValue))
            return r;
    }
    return -1;
}

namespace {

// Case folding one character at a time, as the comparison without regard to case folds, so that
// a folded text starts with a folded search text exactly when the text starts with the search
// text without regard to case.
QString folded(const QString &text)
{
    // Qt's toCaseFolded on a QString is not used; folding each code point keeps the folded text in
    // step with the comparison without regard to case.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A surrogate pair is joined into one code point before folding, so characters outside the
        // basic plane fold as well.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // A folded code point above the basic plane is written back as a surrogate pair.
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
        } else {
            out += QChar(char16_t(f));
        }
    }
    return out;
}

} // namespace

// Reads every value once and folds its text, so each keystroke compares against m_folded without
// converting any value.
SearchColumn::SearchColumn(int rowCount, const std::function<QVariant(int)> &valueAt)
{
    m_values.reserve(rowCount);
    m_folded.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        m_values << valueAt(r);
        // A null value is stored as a null text, so no search by start of text finds it, as with
        // matches.
        m_folded << (m_values.constLast().isNull() ? QString()
                                                   : folded(m_values.constLast().toString()));
    }
}

// Gives the same row as findRowByText on the values the column was built from, but searches by
// start of text over the folded texts.
int SearchColumn::find(const QString &text, bool wholeValue) const
{
    // Whole-value searches compare numbers, which folding cannot help, so they run the plain
    // search over the stored values.
    if (wholeValue)
        return findRowByText(
            int(m_values.size()), [this](int r) { return m_values.at(r); }, text, true);
    if (text.isEmpty())
        return -1;
    // Folding the search text the same way keeps the prefix test equal to a comparison without
    // regard to case.
    const QString wanted = folded(text);
    for (qsizetype r = 0; r < m_folded.size(); ++r) {
        if (m_folded.at(r).startsWith(wanted))
            return int(r);
    }
    return -1;
}

// Filters keys only for INT and DECIMAL fields.
bool acceptSearchKey(int keyCode, const QString &fieldType, const QString &boxText)
{
    const QString type = fieldType.trimmed().toUpper();
    const bool isInt = type == QLatin1String("INT");
    const bool isDecimal = type == QLatin1String("DECIMAL");
    if (!isInt && !isDecimal)
        return true;
    // A minus sign is taken only as the first character, in an empty box.
    if (keyCode == '-')
        return boxText.isEmpty();
    // A point is taken only after at least one character and only once, so "." and "1.2." are
    // refused.
    if (isDecimal && keyCode == '.')
        return !boxText.isEmpty() && !boxText.contains(QLatin1Char('.'));
    // Every other key is left to Type_Check, with the field treated as INT or Double.
    return Type_Check(keyCode,
                      isInt ? QStringLiteral("INT") : QStringLiteral("Double"),
                      QStringLiteral("keyPress"));
}
