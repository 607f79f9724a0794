/*
 * Turns the comma lists typed into the report filter boxes into bound values, and serves the
 * "Select" buttons beside those boxes. ListValues splits a box's text, listVariants wraps the
 * pieces for binding, and filterOnList adds them to a ReportFilter as an IN list; isGiven decides
 * whether a box filters at all. A static table, built on first use, maps each button's object name
 * to a ValuePicker. findValuePicker looks a button up, pickerRequest turns its picker into a pick
 * list query that leaves out what the box already holds, and withPick merges the chosen value back
 * into the box text.
 */
#include "reportfilters/filtervalues.h"

#include "core/keyfilter.h"

#include <QHash>

// The text is split with empty parts kept and nothing trimmed. For example, "A-11, 001,,\"X\""
// gives "A-11", " 001" and "", and "\"X\"" is left out because it starts with a quote.
QStringList ListValues(const QString &list, const QString &separator)
{
    QStringList values;
    // Splitting an empty text would give one empty piece, so an empty box would bind one empty
    // value without this early return.
    if (list.isEmpty())
        return values;
    const QChar quote = QLatin1Char('"');
    for (const QString &piece : list.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive)) {
        if (piece.startsWith(quote) || piece.endsWith(quote))
            continue;
        values << piece;
    }
    return values;
}

// The same pieces as ListValues with the default "," separator, each wrapped in a QVariant for
// ReportFilter::in and for a pick list's excluded values.
QVariantList listVariants(const QString &list)
{
    QVariantList values;
    for (const QString &value : ListValues(list))
        values << value;
    return values;
}

// A box of blanks only counts as not given. A box holding " , " is given and yields the two
// one-blank values " " and " ".
bool isGiven(const QString &box)
{
    return !box.trimmed().isEmpty();
}

// A blank box adds no condition, which is how "Blank = All" in the hints comes about; given values
// are compared as text, untrimmed.
void filterOnList(ReportFilter &filter, const char *column, const QString &box)
{
    if (isGiven(box))
        filter.in(QLatin1String(column), listVariants(box), ReportFilter::Kind::Text);
}

// The comma is accepted here before Type_Check is asked, so the "INT" rule decides only the other
// keys.
bool crewKeyAccepted(int keyCode)
{
    return keyCode == ',' || Type_Check(keyCode, QStringLiteral("INT"), QStringLiteral("keyPress"));
}

namespace {

// The column aliases in these queries are the names that the pickers below use as the exclude
// column and as the first and second fields, so an alias and its picker must change together.
constexpr const char *kUnitSql = "SELECT tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName "
                                 "AS EquipmentName FROM tblEquipment";
constexpr const char *kEquipmentNameSql = "SELECT tblEquipment.EquipmentName AS EquipmentName, "
                                          "tblEquipment.UnitNo AS UnitNo FROM tblEquipment";
constexpr const char *kCrewSql =
    "SELECT tblCrew.CrewNumber AS Crew, tblCrew.Description AS Description FROM tblCrew";
constexpr const char *kSupplierSql = "SELECT tblSupplier.Name AS Supplier FROM tblSupplier";
constexpr const char *kPartCategorySql = "SELECT tblIndicator.ItemName AS \"Part Category\" FROM "
                                         "tblIndicator WHERE tblIndicator.ParentID = 10";
constexpr const char *kPartSql =
    "SELECT tblPart.PartID AS PartID, tblPart.Description AS Description FROM tblPart";
constexpr const char *kEquipmentTypeSql =
    "SELECT tblIndicator.ItemName AS \"Equipment Type\" FROM tblIndicator WHERE "
    "tblIndicator.ParentID = "
    "(SELECT t.ItemID FROM tblIndicator AS t WHERE t.ItemName = 'Equipment Type')";
constexpr const char *kSiteSql = "SELECT tblSite.SiteName AS \"Site Name\", tblSite.Address AS "
                                 "Address, tblSite.City AS City FROM tblSite";
// Units with at least one hours service, each once.
constexpr const char *kHoursUnitSql =
    "SELECT DISTINCT tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName AS EquipmentName "
    "FROM tblEquipment LEFT JOIN tblServiceUsed ON tblEquipment.EquipmentID = "
    "tblServiceUsed.EquipmentID "
    "WHERE tblServiceUsed.Period = 'H'";

constexpr const char *kUnitCaption = " UnitNo/Equipment Name";
constexpr const char *kCrewCaption = "Crew Number/Description";

// Positional initialisation in ValuePicker's field order: button, query, exclude column, caption,
// first field and type, second field and type, then singleChoice and crewNumbers. Units are
// excluded and chosen by UnitNo.
ValuePicker unitPicker(const char *button)
{
    return {
        button, kUnitSql, "UnitNo", kUnitCaption, "UnitNo", "Varchar", "EquipmentName", "Varchar"};
}
// The unit query with the columns swapped, so the box collects and excludes equipment names
// instead of unit numbers.
ValuePicker equipmentNamePicker(const char *button)
{
    return {button,
            kEquipmentNameSql,
            "EquipmentName",
            kUnitCaption,
            "EquipmentName",
            "Varchar",
            "UnitNo",
            "Varchar"};
}
// The only picker typed "Int" and marked crewNumbers, so its exclusions split the box on raw
// commas; it is not a single choice, so picks are appended.
ValuePicker crewPicker(const char *button)
{
    return {button,
            kCrewSql,
            "Crew",
            kCrewCaption,
            "Crew",
            "Int",
            "Description",
            "Varchar",
            false,
            true};
}
// A one-column list: the second field name is empty.
ValuePicker supplierPicker(const char *button)
{
    return {button, kSupplierSql, "Supplier", "Supplier", "Supplier", "Varchar", "", "Varchar"};
}
ValuePicker partCategoryPicker(const char *button)
{
    return {button,
            kPartCategorySql,
            "Part Category",
            "Part Category",
            "Part Category",
            "Varchar",
            "",
            "Varchar"};
}
ValuePicker partPicker(const char *button)
{
    return {button,
            kPartSql,
            "PartID",
            " PartNo/Description",
            "PartID",
            "Varchar",
            "Description",
            "Varchar"};
}
ValuePicker typePicker(const char *button)
{
    return {button,
            kEquipmentTypeSql,
            "Equipment Type",
            "Equipment Type",
            "Equipment Type",
            "Varchar",
            "",
            "Varchar"};
}
ValuePicker sitePicker(const char *button)
{
    return {button, kSiteSql, "Site Name", "Site Name", "Site Name", "Varchar", "", "Varchar"};
}

// The local static is built once, on the first call, and is const afterwards. Buttons on different
// dialogs that share a name, such as cmdSHUnitNo or cmdSite, share one entry. A name listed twice
// keeps the later entry, because insert replaces.
const QHash<QString, ValuePicker> &pickers()
{
    static const QHash<QString, ValuePicker> table = [] {
        QHash<QString, ValuePicker> t;
        for (const ValuePicker &p : {
                 unitPicker("cmdUnitNo"),
                 unitPicker("cmdSHUnitNo"),
                 equipmentNamePicker("cmdEquipmentName"),
                 equipmentNamePicker("cmdSHEquipment"),
                 crewPicker("cmdCrewNo"),
                 crewPicker("cmdEQUTcrew"),
                 crewPicker("cmdCrew"),
                 supplierPicker("cmdSupplier"),
                 supplierPicker("cmdSupplierIn"),
                 supplierPicker("cmdINv_Supplier"),
                 partCategoryPicker("cmdPartCategory"),
                 partCategoryPicker("cmdPartCategoryIn"),
                 partPicker("cmdIPU"),
                 partPicker("cmdPartH"),
                 typePicker("cmdEQUTType"),
                 typePicker("cmdType"),
                 sitePicker("cmdSite"),
                 ValuePicker{"cmdEQUTUnit",
                             kHoursUnitSql,
                             "UnitNo",
                             kUnitCaption,
                             "UnitNo",
                             "Varchar",
                             "EquipmentName",
                             "Varchar",
                             true},
             })
            t.insert(QLatin1String(p.button), p);
        // The cmdEQUTUnit entry is the only single choice, and it lists only units that have an
        // hours service.
        return t;
    }();
    return table;
}

} // namespace

// The returned pointer refers into the const static table, which is never changed after it is
// built, so it stays valid for the program's life.
const ValuePicker *findValuePicker(const QString &button)
{
    const auto it = pickers().constFind(button);
    return it == pickers().constEnd() ? nullptr : &it.value();
}

// Every query and field name is copied from the picker. Exclusions are set only when the box is
// given, so a blank box opens the full list.
PickListRequest pickerRequest(const ValuePicker &picker, const QString &boxText)
{
    PickListRequest request;
    request.sql = QLatin1String(picker.sql);
    request.labelCaption = QLatin1String(picker.caption);
    request.firstField = QLatin1String(picker.firstField);
    request.firstType = QLatin1String(picker.firstType);
    request.secondField = QLatin1String(picker.secondField);
    request.secondType = QLatin1String(picker.secondType);
    if (isGiven(boxText)) {
        request.excludeColumn = QLatin1String(picker.excludeColumn);
        // Crew boxes are split on raw commas: "1,2," excludes "1", "2" and "", with no quote rule.
        // Other boxes go through listVariants, which drops quoted pieces.
        if (picker.crewNumbers) {
            for (const QString &item : boxText.split(QLatin1Char(',')))
                request.excludedValues << item;
        } else {
            request.excludedValues = listVariants(boxText);
        }
    }
    return request;
}

// Examples: box "A-11" with pick "001" gives "A-11,001"; the same pick as a single choice gives
// "001"; a pick of "  " leaves "A-11"; a box of " " is replaced by the pick. Text that is kept is
// not trimmed, so "A-11 " becomes "A-11 ,001".
QString withPick(const QString &boxText, const QString &picked, bool singleChoice)
{
    if (!isGiven(picked))
        return boxText;
    if (singleChoice || !isGiven(boxText))
        return picked;
    return boxText + QLatin1Char(',') + picked;
}
