/*
 * Describes every control of the equipment screen in one field table: its column, page, label,
 * control kind, length, conversion rule, clsEquipment setter, new value, list source and leave
 * rule. The screen's record fields, fixed list entries, lookup lists, leave checks and conversion
 * into clsEquipment all come from that table. ListItems reads every lookup source in one query and
 * filters the rows for each list field by source and parent. EquipmentSource gives the unit keys
 * in unit-number order and reads single rows. EquipmentWriter turns typed texts into a
 * clsEquipment, holds and tests the unit and serial numbers, and writes the unit and its crew
 * change in one transaction.
 */
#include "equipment/equipmentrecords.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "core/tableaccess.h"
#include "core/transaction.h"
#include "masterdata/indicatorrecords.h"
#include "masterdata/moneytext.h"
#include "records/managersupport.h"
#include "schedules/servicehelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Equipment {
namespace {

using E = clsEquipment;
using P = Page;
using C = Control;

// clang-format off
const QList<Field> kFields = {
    // Equipment page
    {"txtEquipmentID", "EquipmentID", P::Equipment, "Equipment ID", C::TextBox, 15, Copy::Whole, &E::setEquipmentID, nullptr, List::None, 0, nullptr, nullptr, Keys::Digits},
    {"txtName", "EquipmentName", P::Equipment, "Name", C::TextBox, 50, Copy::Text, &E::setEquipmentName},
    {"cboType", "EquipmentType", P::Equipment, "Type", C::List, 0, Copy::Id, &E::setEquipmentType, nullptr, List::Indicator, 4, nullptr, "TYPE"},
    {"cboMake", "EquipmentMake", P::Equipment, "Make", C::List, 0, Copy::Id, &E::setEquipmentMake, nullptr, List::UnderParent, 0, "cboType", "MAKE"},
    {"cboModel", "EquipmentModel", P::Equipment, "Model", C::List, 0, Copy::Id, &E::setEquipmentModel, nullptr, List::UnderParent, 0, "cboMake", "MODEL"},
    {"txtCapacity", "Capacity", P::Equipment, "Size", C::TextBox, 20, Copy::Text, &E::setCapacity},
    {"cboYear", "EquipmentYear", P::Equipment, "Year", C::List, 0, Copy::EntryText, &E::setEquipmentYear, nullptr, List::Fixed},
    {"txtSerialNo", "EquipmentSerialNo", P::Equipment, "Serial No", C::TextBox, 20, Copy::Text, &E::setEquipmentSerialNo, nullptr, List::None, 0, nullptr, nullptr, Keys::Any, Leave::UniqueSerialNo},
    {"txtUnitNo", "UnitNo", P::Equipment, "Unit Number", C::TextBox, 25, Copy::Text, &E::setUnitNo, nullptr, List::None, 0, nullptr, nullptr, Keys::UnitNumber, Leave::UniqueUnitNo},
    {"txtBarCode", "Bar_Code", P::Equipment, "Bar Code", C::TextBox, 30, Copy::Text, &E::setBar_Code},
    {"datInstalledDate", "InstalledDate", P::Equipment, "Installed Date", C::DateField, 0, Copy::Date, &E::setInstalledDate},
    {"txtAttachedTo", "AttachedTo", P::Equipment, "Attached To", C::TextBox, 50, Copy::Text, &E::setAttachedTo},
    {"cboSite", "SiteID", P::Equipment, "Site", C::List, 0, Copy::Id, &E::setSiteId, nullptr, List::Sites, 0, nullptr, "SITE"},
    {"cboLocation", "LocationID", P::Equipment, "Location", C::List, 0, Copy::Id, &E::setLocationID, nullptr, List::LocationsOfSite, 0, "cboSite", "LOCATION"},
    {"cboCrew", "CrewID", P::Equipment, "Assigned to", C::List, 0, Copy::Id, &E::setCrewID, nullptr, List::Crews, 0, nullptr, "CREW"},
    {"chkInactive", "Inactive", P::Equipment, "Inactive", C::Check, 0, Copy::Flag, &E::setInactive},
    // Purchase page: lease and warranty
    {"cboOwnedLeased", "LeaseOwnedLeased", P::Purchase, "Status", C::List, 0, Copy::SmallId, &E::setLeaseOwnedLeased, nullptr, List::Fixed},
    {"cboLeaseCompany", "LeaseCompany", P::Purchase, "Lease Company", C::List, 0, Copy::Id, &E::setLeaseCompany, nullptr, List::Indicator, 6, nullptr, "LEASECOMPANY"},
    {"datLeaseStartDate", "LeaseStartDate", P::Purchase, "Lease Start Date", C::DateField, 0, Copy::Date, &E::setLeaseStartDate},
    {"datLeaseEndDate", "LeaseEndDate", P::Purchase, "Lease End Date", C::DateField, 0, Copy::Date, &E::setLeaseEndDate},
    {"cboLeasePeriod", "LeasePeriod", P::Purchase, "Lease is for", C::List, 0, Copy::Id, &E::setLeasePeriod, nullptr, List::Fixed},
    {"txtLeaseInterval", "LeaseInterval", P::Purchase, "Lease is for", C::TextBox, 9, Copy::Whole, &E::setLeaseInterval, "0", List::None, 0, nullptr, nullptr, Keys::WholeNumber, Leave::BlankToZero},
    {"txtLeasePayment", "LeasePayment", P::Purchase, "Lease Payment", C::MoneyBox, 14, Copy::Amount, &E::setLeasePayment},
    {"datWarrantyStartDate", "WarrantyStartDate", P::Purchase, "Warranty Start Date", C::DateField, 0, Copy::Date, &E::setWarrantyStartDate},
    {"datWarrantyEnddate", "WarrantyEndDate", P::Purchase, "Warranty End Date", C::DateField, 0, Copy::Date, &E::setWarrantyEndDate},
    {"cboWarrantyPeriod", "WarrantyPeriod", P::Purchase, "Warranty is for", C::List, 0, Copy::Id, &E::setWarrantyPeriod, nullptr, List::Fixed},
    {"txtWarrantyInterval", "WarrantyInterval", P::Purchase, "Warranty is for", C::TextBox, 9, Copy::Whole, &E::setWarrantyInterval, "0", List::None, 0, nullptr, nullptr, Keys::WholeNumber, Leave::BlankToZero},
    // Notes page
    {"rtfNotes", "Notes", P::Notes, "", C::NotesBox, 0, Copy::Text, &E::setNotes},
    // Fields page
    {"txtUserDefined1", "UserDefined1", P::Fields, "User Field 1", C::TextBox, 50, Copy::Text, &E::setUserDefined1},
    {"txtUserDefined2", "UserDefined2", P::Fields, "User Field 2", C::TextBox, 50, Copy::Text, &E::setUserDefined2},
    {"txtUserDefined3", "UserDefined3", P::Fields, "User Field 3", C::TextBox, 50, Copy::Text, &E::setUserDefined3},
    {"txtUserDefined4", "UserDefined4", P::Fields, "User Field 4", C::TextBox, 50, Copy::Text, &E::setUserDefined4},
    {"txtUserDefined5", "UserDefined5", P::Fields, "User Field 5", C::TextBox, 50, Copy::Text, &E::setUserDefined5},
    {"txtUserDefined6", "UserDefined6", P::Fields, "User Field 6", C::TextBox, 50, Copy::Text, &E::setUserDefined6},
    {"txtUserDefined7", "UserDefined7", P::Fields, "User Field 7", C::TextBox, 50, Copy::Text, &E::setUserDefined7},
    {"txtUserDefined8", "UserDefined8", P::Fields, "User Field 8", C::TextBox, 50, Copy::Text, &E::setUserDefined8},
    {"txtUserDefined9", "UserDefined9", P::Fields, "User Field 9", C::TextBox, 50, Copy::Text, &E::setUserDefined9},
    {"txtUserDefined10", "UserDefined10", P::Fields, "User Field 10", C::TextBox, 50, Copy::Text, &E::setUserDefined10},
    // Engine page
    {"txtEngineSize", "EngineSize", P::Engine, "Engine Size", C::TextBox, 25, Copy::Text, &E::setEngineSize, "0", List::None, 0, nullptr, nullptr, Keys::EngineSize},
    {"cboEMake", "EngineMake", P::Engine, "Make", C::List, 0, Copy::Id, &E::setEngineMake, nullptr, List::Indicator, 17, nullptr, "EMAKE"},
    {"cboEModel", "EngineModel", P::Engine, "Model", C::List, 0, Copy::Id, &E::setEngineModel, nullptr, List::UnderParent, 0, "cboEMake", "EMODEL"},
    {"txtESerialNo", "EngineSerialNo", P::Engine, "Serial #", C::TextBox, 20, Copy::Text, &E::setEngineSerialNo, "0"},
    {"CboCycle", "Cycle", P::Engine, "Cycle", C::List, 0, Copy::EntryText, &E::setCycle, " ", List::Fixed},
    {"cboEfuelType", "EngineFuelType", P::Engine, "Fuel Type", C::List, 0, Copy::Id, &E::setEngineFuelType, nullptr, List::Indicator, 5, nullptr, "FUELTYPE"},
    // Vehicle page
    {"txtBeginingHub", "BeginingHub", P::Vehicle, "Beginning Mileage", C::TextBox, 9, Copy::Whole, &E::setBeginingHub, "0", List::None, 0, nullptr, nullptr, Keys::WholeNumber, Leave::BlankToZero},
    {"cboStateLicensed", "StateLicensed", P::Vehicle, "State Licensed", C::List, 0, Copy::IdText, &E::setStateLicensed, nullptr, List::States, 0, nullptr, "STATE"},
    {"txtLicenseNo", "LicenseNo", P::Vehicle, "License Number", C::TextBox, 19, Copy::Text, &E::setLicenseNo},
    {"txtStickerNo", "StickerNumber", P::Vehicle, "Sticker Number", C::TextBox, 30, Copy::Text, &E::setStickerNo},
    {"datLicenseRenewalDate", "LicenseRenewalDate", P::Vehicle, "License Renewal Date", C::DateField, 0, Copy::Date, &E::setLicenseRenewalDate},
    {"cboPermanentLicense", "PermanentLicense", P::Vehicle, "Permanent License", C::List, 0, Copy::SmallId, &E::setPermanentLicense, nullptr, List::Fixed},
    {"datInspectionDate", "InspectionDate", P::Vehicle, "Inspection Date", C::DateField, 0, Copy::Date, &E::setInspectionDate},
    {"cboFuelType", "VehicleFuelType", P::Vehicle, "Fuel Type", C::List, 0, Copy::Id, &E::setVehicleFuelType, nullptr, List::Indicator, 5, nullptr, "FUELTYPE"},
    {"txtTires", "Tyre", P::Vehicle, "Front Tires", C::TextBox, 35, Copy::Text, &E::setTyre},
    {"txtRearTires", "Rear_Tires", P::Vehicle, "Rear Tires", C::TextBox, 35, Copy::Text, &E::setRear_Tires},
    {"txtWeight", "Weight", P::Vehicle, "Weight", C::TextBox, 9, Copy::Text, &E::setWeight},
    {"txtVin", "Vin", P::Vehicle, "Vin", C::TextBox, 20, Copy::Text, &E::setVin},
    {"cboBody", "Body", P::Vehicle, "Body", C::List, 0, Copy::Id, &E::setBody, nullptr, List::Indicator, 13, nullptr, "BODY"},
    {"cboChassis", "Chassis", P::Vehicle, "Chassis", C::List, 0, Copy::Id, &E::setChassis, nullptr, List::Indicator, 14, nullptr, "CHASSIS"},
    {"cboTrans", "Trans", P::Vehicle, "Trans", C::List, 0, Copy::Id, &E::setTrans, nullptr, List::Indicator, 16, nullptr, "TRANS"},
    {"cboEngineType", "VehicleEngineType", P::Vehicle, "Engine Type", C::List, 0, Copy::Id, &E::setVehicleEngineType, nullptr, List::Indicator, 15, nullptr, "ENGINETYPE"},
    {"txtEngineNo", "VehicleEngineNo", P::Vehicle, "Engine Number", C::TextBox, 25, Copy::Text, &E::setVehicleEngineNo},
    {"txtColor", "VehicleColor", P::Vehicle, "Color", C::TextBox, 25, Copy::Text, &E::setVehicleColor},
    {"txtEngineModel", "VehicleEngineModel", P::Vehicle, "Engine Size", C::TextBox, 25, Copy::Text, &E::setVehicleEngineModel},
    // Purchase page: supplier, manufacture and acquisition
    {"cboSupplier", "SupplierID", P::Purchase, "Supplier", C::List, 0, Copy::Id, &E::setSupplierID, nullptr, List::Suppliers, 0, nullptr, "SUPPLIER"},
    {"txtSupplierpartNo", "SupplierPartNo", P::Purchase, "Supplier Part No", C::TextBox, 20, Copy::Text, &E::setSupplierPartNo},
    {"cboManufacture", "ManufactureID", P::Purchase, "Manufacture", C::List, 0, Copy::Id, &E::setManufactureID, nullptr, List::Indicator, 8, nullptr, "MANUFACTURE"},
    {"txtManufacturePartNo", "ManufacturePartNo", P::Purchase, "Manufacture Part No", C::TextBox, 20, Copy::Text, &E::setManufacturePartNo},
    {"datAcquisitionDate", "Acquisitiondate", P::Purchase, "Acquisition Date", C::DateField, 0, Copy::Date, &E::setAcquisitionDate},
    {"txtAcquisitionCost", "AcquisitionCost", P::Purchase, "Acquisition Cost", C::MoneyBox, 14, Copy::Amount, &E::setAcquisitionCost},
    {"txtAdditionalCost", "AdditionalCost", P::Purchase, "Additional Cost", C::MoneyBox, 14, Copy::Amount, &E::setAdditionalCost},
    {"txtPurchaseNotes", "PurchaseNotes", P::Purchase, "Notes", C::NotesLine, 0, Copy::Text, &E::setPurchaseNotes},
    // Depreciation page
    {"txtTotalCost", "Totalcost", P::Depreciation, "Total Cost:", C::MoneyBox, 12, Copy::Decimal, &E::setTotalCost, "0", List::None, 0, nullptr, nullptr, Keys::Decimal, Leave::BlankToZero},
    {"txtSalvageValue", "SalvageValue", P::Depreciation, "Salvage Value:", C::MoneyBox, 12, Copy::Decimal, &E::setSalvageValue, "0", List::None, 0, nullptr, nullptr, Keys::Decimal, Leave::BlankToZero},
    {"txtAssetYears", "LifeYears", P::Depreciation, "Life of asset ( in years):", C::TextBox, 2, Copy::SmallNumber, &E::setLifeYear, "0", List::None, 0, nullptr, nullptr, Keys::WholeNumber, Leave::BlankToZero},
};
// clang-format on

constexpr int kFirstYear = 1975;
// For example, cboMake under a blank cboType asks for items under -1 and so gets no items.
constexpr int kNoParent = -1; // no item has it: a list under the blank entry holds only the blank

// Lease and warranty periods share these units; "0" is the blank entry.
const QList<QPair<QString, QString>> kTermUnits = {{"0", "  "},
                                                   {"1", "Hours"},
                                                   {"2", "Miles"},
                                                   {"3", "Days"},
                                                   {"4", "Weeks"},
                                                   {"5", "Months"},
                                                   {"6", "Years"}};

// The value of one field converted for its property; nothing when the text is no such value.
using Value = std::variant<QString, qint32, qint16, double, QDate>;
// Text-like rules pass the text on unchanged. Numeric rules fail when the text does not parse, for
// example "abc" for a Copy::Whole field.
std::optional<Value> converted(const Field &f, const QString &text)
{
    switch (f.copy) {
    case Copy::Text:
    case Copy::IdText:
    case Copy::EntryText:
    case Copy::Flag:
        return Value(text);
    case Copy::Id:
    case Copy::Whole:
        if (auto v = typedWholeNumber<qint32>(text))
            return Value(*v);
        return std::nullopt;
    // These are parsed as qint16, so a value outside that type's range does not convert.
    case Copy::SmallId:
    case Copy::SmallNumber:
        if (auto v = typedWholeNumber<qint16>(text))
            return Value(*v);
        return std::nullopt;
    case Copy::Decimal:
        if (auto v = typedNumber(text))
            return Value(*v);
        return std::nullopt;
    case Copy::Amount:
        // Money always converts, so an Amount field never makes the save fail.
        return Value(moneyValue(text));
    case Copy::Date:
        // Text that is not an ISO date, blank text included, gives an invalid QDate rather than
        // nothing, so date fields never make the save fail.
        return Value(QDate::fromString(text, Qt::ISODate));
    }
    // Reached only for a copy value that none of the cases above names.
    return std::nullopt;
}

// Puts the converted value into the property; the table pairs every copy rule with a property
// of its type.
template <typename Arg>
void apply(clsEquipment &record, void (clsEquipment::*setter)(Arg), const Value &value)
{
    using Type = std::remove_cvref_t<Arg>;
    // The variant must hold exactly the setter's argument type: a Copy::Whole value is a qint32
    // and fits a setter taking qint32. A value of any other type is dropped without a message.
    if (const Type *v = std::get_if<Type>(&value))
        (record.*setter)(*v);
}

} // namespace

// The table's order is the order in which SetObjectValues converts fields and EquipmentSource
// lists them.
const QList<Field> &fields()
{
    return kFields;
}

// A linear search by control name that returns the first match, or nullptr for an unknown control.
const Field *fieldOf(const QString &control)
{
    for (const Field &f : kFields) {
        if (control == QLatin1String(f.control))
            return &f;
    }
    return nullptr;
}

// Maps the control kind to the record's field kind: text boxes and notes become Text, lists become
// Lookup, the check becomes Flag, and date fields become OptionalDate.
RecordField recordField(const Field &f)
{
    RecordField r;
    r.name = QLatin1String(f.control);
    r.column = QLatin1String(f.column);
    switch (f.kind) {
    case Control::TextBox:
    case Control::NotesBox:
    case Control::NotesLine:
        r.kind = RecordField::Kind::Text;
        break;
    case Control::List:
        r.kind = RecordField::Kind::Lookup;
        break;
    case Control::Check:
        r.kind = RecordField::Kind::Flag;
        break;
    case Control::DateField:
        r.kind = RecordField::Kind::OptionalDate;
        break;
    case Control::MoneyBox:
        // The depreciation's amounts are held as stored ("0" for none), which the tab colour
        // and the recalculation read.
        r.kind = f.copy == Copy::Amount ? RecordField::Kind::Money : RecordField::Kind::Text;
        break;
    }
    if (f.newValue)
        r.newValue = QLatin1String(f.newValue);
    // Only the Notes box has its shown text trimmed.
    r.trimShown = f.kind == Control::NotesBox;
    // A stored year outside the listed years is shown as it is.
    r.anyStoredValue = r.name == QLatin1String("cboYear");
    // Only the unit number and the name get a required label, so only these two fields are
    // required.
    if (r.name == QLatin1String("txtUnitNo"))
        r.requiredLabel = QStringLiteral("Equipment Unit No ");
    else if (r.name == QLatin1String("txtName"))
        r.requiredLabel = QStringLiteral("Equipment Name ");
    return r;
}

// Gives the key and text pairs of a fixed list; a control without a fixed list gets an empty list.
QList<QPair<QString, QString>> fixedEntries(const QString &control)
{
    if (control == QLatin1String("cboOwnedLeased"))
        return {{"0", "  "}, {"1", "Owned"}, {"2", "Leased"}, {"3", "Loan"}};
    if (control == QLatin1String("cboLeasePeriod") || control == QLatin1String("cboWarrantyPeriod"))
        return kTermUnits;
    if (control == QLatin1String("cboPermanentLicense"))
        return {{"0", "  "}, {"1", "Yes"}, {"2", "No"}};
    // The cycle's blank entry has the key " ", which matches the field's new value " " in the
    // table.
    if (control == QLatin1String("CboCycle"))
        return {{" ", " "}, {"2", "2"}, {"4", "4"}};
    if (control == QLatin1String("cboYear")) {
        // The list holds the blank entry, then every year from kFirstYear through the year after
        // today's, read again on each call.
        QList<QPair<QString, QString>> years{{"0", "  "}};
        for (int year = kFirstYear; year <= Clock::today().year() + 1; ++year)
            years << qMakePair(QString::number(year), QString::number(year));
        return years;
    }
    return {};
}

namespace {

// Where an item of the lists read together comes from.
enum class Source { Indicator, Site, Location, Crew, Supplier };

// Every list's items with their source, the parent they stand under (a location's site), whether
// they are shown (lookup items) and whether they are states, each source's by its list's order:
// a lookup list's items, a site's and a location's by name, crews by number (their text as
// GetCrewInfo gives it), suppliers by key. The items of tblIndicator are those a list field can
// show: the shown ones under any list or item, and every state of every country.
const QString kListItems = QStringLiteral(
    "SELECT 0 AS Source, ItemID, ItemName, ParentID, CASE WHEN Show <> 0 THEN 1 ELSE 0 END AS "
    "Shown, CASE WHEN %1 THEN 1 ELSE 0 END AS IsState, ROW_NUMBER() OVER (ORDER BY ItemName) AS "
    "Place FROM tblIndicator WHERE Show <> 0 OR %1 "
    "UNION ALL SELECT 1, SiteID, SiteName, NULL, 1, 0, ROW_NUMBER() OVER (ORDER BY SiteName) "
    "FROM tblSite "
    "UNION ALL SELECT 2, LocationID, LocationName, Site, 1, 0, "
    "ROW_NUMBER() OVER (ORDER BY LocationName) FROM tblLocation "
    "UNION ALL SELECT 3, CrewID, CAST(CrewNumber AS TEXT) || '   ' || Description, NULL, 1, 0, "
    "ROW_NUMBER() OVER (ORDER BY CrewNumber) FROM tblCrew "
    "UNION ALL SELECT 4, SupplierID, Name, NULL, 1, 0, ROW_NUMBER() OVER (ORDER BY SupplierID) "
    "FROM tblSupplier "
    "ORDER BY 1, 7");
// A state is an indicator whose parent is itself listed under the bound list id, so states sit two
// levels below it.
const QString kStates =
    QStringLiteral("ParentID IN (SELECT ItemID FROM tblIndicator WHERE ParentID = ?)");
// These indexes follow the column order of the query's first SELECT: Source, ItemID, ItemName,
// ParentID, Shown, IsState, Place.
constexpr int kSourceColumn = 0;
constexpr int kParentColumn = 3;
constexpr int kShownColumn = 4;
constexpr int kStateColumn = 5;
const QString kItemId = QStringLiteral("ItemID");
const QString kItemName = QStringLiteral("ItemName");

} // namespace

ListItems ListItems::read()
{
    // Both %1 places in the query get kStates, so the query holds two placeholders, and the
    // country list id is bound twice.
    auto r = Sql::select(gcnIndicator.db(),
                         kListItems.arg(kStates),
                         {IndicatorLists::kCountry, IndicatorLists::kCountry});
    if (!r) {
        HandleError(QStringLiteral("Equipment"), QStringLiteral("ListItems"), r.error());
        // After a reported failure every list field gets empty rows.
        return {};
    }
    ListItems items;
    items.m_rows = std::move(r).value();
    return items;
}

ListRows ListItems::rowsOf(const Field &f, const QString &parentId) const
{
    // A blank parent or "0" becomes kNoParent, so a child list under an empty parent is empty. For
    // example, "12" keeps the items whose ParentID is 12.
    const int parent =
        parentId.isEmpty() || parentId == QLatin1String("0") ? kNoParent : parentId.toInt();
    // Keeps the rows of one source that pass keep, with all columns kept. The rows stay in query
    // order (source, then Place), so each list keeps its own sort. ItemID and ItemName name the
    // key and text for every source, because the union takes its column names from its first
    // SELECT.
    const auto from = [&](Source source, const std::function<bool(const QVariantList &)> &keep) {
        QList<QVariantList> kept;
        for (const QVariantList &row : m_rows.rows()) {
            if (row.at(kSourceColumn).toInt() == int(source) && keep(row))
                kept << row;
        }
        return ListRows{RowSet(m_rows.columns(), kept), kItemId, kItemName};
    };
    const auto all = [](const QVariantList &) {
        return true;
    };
    // An item is listed when it is shown and stands under the given parent, for example cboType's
    // list id 4 for the types.
    const auto shownUnder = [](int under) {
        return [under](const QVariantList &row) {
            return row.at(kShownColumn).toInt() != 0 && row.at(kParentColumn).toInt() == under;
        };
    };
    switch (f.list) {
    case List::Indicator:
        return from(Source::Indicator, shownUnder(f.listId));
    case List::UnderParent:
        return from(Source::Indicator, shownUnder(parent));
    // The states come from every country, whether or not they are shown.
    case List::States:
        return from(Source::Indicator,
                    [](const QVariantList &row) { return row.at(kStateColumn).toInt() != 0; });
    case List::Sites:
        return from(Source::Site, all);
    case List::LocationsOfSite:
        // Locations are filtered only by site, not by whether they are shown; the union marks
        // every location as shown.
        return from(Source::Location, [parent](const QVariantList &row) {
            return row.at(kParentColumn).toInt() == parent;
        });
    case List::Crews:
        return from(Source::Crew, all);
    case List::Suppliers:
        return from(Source::Supplier, all);
    // These fields have no lookup rows, and an empty ListRows results.
    case List::None:
    case List::Fixed:
        break;
    }
    return {};
}

QStringList userDefinedCaptions()
{
    // One option key per user field, so a full read yields the ten field captions in order.
    QStringList keys;
    for (int n = 1; n <= 10; ++n)
        keys << OptionKey::userDefinedField(n);
    const Result<QStringList> captions = readOptions(keys, false);
    if (!captions) {
        HandleError(QStringLiteral("Equipment"),
                    QStringLiteral("DisplayUserDefinedName"),
                    captions.error());
        // After a reported failure there are still ten captions, all empty, so the captions keep
        // one entry per user field.
        return QStringList(keys.size(), QString());
    }
    return captions.value();
}

namespace {

// The unit that holds a serial number, as `"UnitNo" - "Name"`, through the column's index with
// the value bound; nothing when no unit has it. A read that fails counts as taken, without a
// holder (as the duplicate test does).
std::optional<QString> serialNumberHolder(const Field &f, const QString &serial)
{
    // The column comes from the field, and the serial number is bound as a value.
    auto r = Sql::select(
        gcnMain.db(),
        QStringLiteral("SELECT UnitNo, EquipmentName FROM tblEquipment WHERE %1 = ? LIMIT 1")
            .arg(QLatin1String(f.column)),
        {serial});
    if (!r) {
        HandleError(QStringLiteral("Equipment"), QStringLiteral("txtSerialNo_Validate"), r.error());
        return QString();
    }
    const RowSet &rows = r.value();
    if (rows.isEmpty())
        return std::nullopt;
    // For example, unit "U7" named "Pump" gives "U7" - "Pump" with the quotes.
    return QLatin1Char('"') + rows.valueAt(0, QStringLiteral("UnitNo")).toString() +
           QStringLiteral("\" - \"") + rows.valueAt(0, QStringLiteral("EquipmentName")).toString() +
           QLatin1Char('"');
}

} // namespace

// Returns the text the control should keep, plus a message when the text was refused.
LeaveResult leaveField(const Field &f, const QString &text, const QString &shown)
{
    switch (f.leave) {
    case Leave::None:
        break;
    // A blank number becomes "0" when the field is left, for example the lease interval.
    case Leave::BlankToZero:
        if (isBlank(text))
            return {QStringLiteral("0"), {}};
        break;
    case Leave::UniqueUnitNo:
        // A number that could not be tested (reported) is left to the save, whose test refuses it.
        if (IsDuplicate(
                QStringLiteral("tblEquipment"), QLatin1String(f.column), shown, text, false) ==
            KeyTest::Taken)
            return {shown,
                    QStringLiteral("Unit Number you specified already exists. Please enter "
                                   "a different Unit Number.")};
        break;
    case Leave::UniqueSerialNo: {
        // A blank serial number, or the shown one with other spacing or case, is not looked up.
        if (isBlank(text) || text.trimmed().compare(shown.trimmed(), Qt::CaseInsensitive) == 0)
            break;
        // A holder found puts the shown serial number back; a failed read gives an empty holder,
        // which counts here as found.
        if (const std::optional<QString> holder = serialNumberHolder(f, text.trimmed()))
            return {shown, QStringLiteral("This serial number is already in use on ") + *holder};
        break;
    }
    }
    return {text, {}};
}

// The five lease labels with "Loan" or "Lease" in front of them, for example "Loan Company" when
// loan is true.
QList<QPair<QString, QString>> leaseCaptions(bool loan)
{
    const QString word = loan ? QStringLiteral("Loan") : QStringLiteral("Lease");
    return {{"lblLeaseCompany", word + QStringLiteral(" Company")},
            {"lblLeasePeriod", word + QStringLiteral(" is for")},
            {"lblLeaseStartDate", word + QStringLiteral(" Start Date")},
            {"lblLeaseEndDate", word + QStringLiteral(" End Date")},
            {"lblLeasePayment", word + QStringLiteral(" Payment")}};
}

} // namespace Equipment

namespace {

const QString kModule = QStringLiteral("Equipment");
const QString kKey = QStringLiteral("EquipmentID");

// The crew the unit has stored; nothing for a new unit or a failed read.
std::optional<qint32> storedCrew(const QVariant &key)
{
    auto r =
        Sql::selectValue(gcnMain.db(),
                         QStringLiteral("SELECT CrewID FROM tblEquipment WHERE EquipmentID = ?"),
                         {key});
    if (!r)
        return std::nullopt;
    return r.value().toInt();
}

// The crew history row of the unit's crew: the crew's number and description as its row holds
// them, empty texts for no crew.
bool recordCrewChange(qint32 equipmentId, qint32 crewId)
{
    // The number and the description stay empty when crewId is 0, and when no crew row has that
    // id.
    QString number;
    QString description;
    if (crewId != 0) {
        const RowSet crew = GetTableInfoWithIndicator(
            QStringLiteral("tblCrew"), {}, QStringLiteral("CrewID = ?"), {crewId});
        // A crew read that fails stops the change, and SaveRecord then ends without committing.
        if (!crew.isOpen())
            return false;
        if (!crew.isEmpty()) {
            number = ReplaceNull(crew.valueAt(0, QStringLiteral("CrewNumber"))).toString();
            description = ReplaceNull(crew.valueAt(0, QStringLiteral("Description"))).toString();
        }
    }
    return ChangeCrew(equipmentId, number, description);
}

} // namespace

QString EquipmentSource::keyColumn() const
{
    return kKey;
}

// The fields in table order, except that txtUnitNo moves to the front. For example, [ID, Name, …,
// UnitNo, Bar Code] becomes [UnitNo, ID, Name, …, Bar Code].
QList<RecordField> EquipmentSource::fields() const
{
    QList<RecordField> out;
    for (const Equipment::Field &f : Equipment::fields())
        out << Equipment::recordField(f);
    const auto unitNo = std::find_if(out.begin(), out.end(), [](const RecordField &f) {
        return f.name == QLatin1String("txtUnitNo");
    });
    std::rotate(out.begin(), unitNo, unitNo + 1);
    return out;
}

PackedRows EquipmentSource::readKeys()
{
    // The keys are ordered by unit number, the same order that placeOf counts in.
    auto r = Sql::selectPacked(
        gcnMain.db(), QStringLiteral("SELECT EquipmentID FROM tblEquipment ORDER BY UnitNo"));
    if (!r) {
        HandleError(kModule, QStringLiteral("readKeys"), r.error());
        return {};
    }
    return r.value();
}

// The zero-based place of a unit in readKeys' order is the count of units with a smaller unit
// number. Units that share a number share a place, and a key that matches no unit compares with
// NULL and gets place 0.
std::optional<int> EquipmentSource::placeOf(const QVariant &key)
{
    const Result<QVariant> before = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT count(*) FROM tblEquipment WHERE UnitNo < (SELECT UnitNo FROM "
                       "tblEquipment WHERE EquipmentID = ?)"),
        {key});
    if (!before)
        return std::nullopt;
    return before.value().toInt();
}

RowSet EquipmentSource::readRow(const QVariant &key)
{
    return GetTableInfo(QStringLiteral("tblEquipment"), {}, kKey + QStringLiteral(" = ?"), {key});
}

void EquipmentWriter::prepareNew(RecordValues &values)
{
    // SaveRecord for a new unit converts this text through setEquipmentID, so the generated id
    // becomes the new unit's key.
    values[QStringLiteral("txtEquipmentID")] = QString::number(GenrateUniqueID());
}

std::optional<QString> EquipmentWriter::CanDelete(const QVariant &key)
{
    return m_manager.CanDeleteEquipment(key.toInt());
}

namespace {

const QString kUnitNo = QStringLiteral("txtUnitNo");
const QString kSerialNo = QStringLiteral("txtSerialNo");

// The typed unit or serial number when it differs from the one shown (letter case aside); a
// blank serial number is no number.
std::optional<QString>
changedNumber(const QString &control, const RecordValues &typed, const RecordValues &shown)
{
    // Both numbers are trimmed and compared without case, so "ab12 " shown and "AB12" typed count
    // as unchanged.
    const QString number = typed.value(control).trimmed();
    if (number.compare(shown.value(control).trimmed(), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // A serial number cleared to blank is not held or tested, while a cleared unit number is
    // returned as an empty text.
    if (control == kSerialNo && number.isEmpty())
        return std::nullopt;
    return number;
}

// A refused save with its message; none for a failure that was reported.
RecordOutcome refusal(const QString &message, const QString &field)
{
    RecordOutcome outcome;
    // An empty message adds no message, and the outcome still moves the focus to the field.
    if (!message.isEmpty())
        outcome.messages << RecordMessage{message};
    outcome.focusField = field;
    return outcome;
}

} // namespace

bool EquipmentWriter::holdUniqueValues(const RecordValues &typed,
                                       std::unique_ptr<TransactionScope> &held)
{
    const std::optional<QString> unitNo = changedNumber(kUnitNo, typed, shownValues());
    const std::optional<QString> serialNo = changedNumber(kSerialNo, typed, shownValues());
    // When neither number changed, no transaction is opened and held stays as it was.
    if (!unitNo && !serialNo)
        return true;
    // On SQLite the scope's write lock is the hold; it is taken before the test.
    held = std::make_unique<TransactionScope>();
    Status s = held->started();
    const QString table = QStringLiteral("tblEquipment");
    // The unit number is held first; because each step checks s, the first failure stops the rest.
    if (s && unitNo)
        s = ManagerSupport::holdNumber(gcnMain.db(), table, QStringLiteral("UnitNo"), *unitNo);
    if (s && serialNo)
        s = ManagerSupport::holdNumber(
            gcnMain.db(), table, QStringLiteral("EquipmentSerialNo"), *serialNo);
    if (s)
        return true;
    // On failure the scope is dropped before the error is reported, and the caller gets false with
    // no hold.
    held.reset();
    HandleError(kModule, QStringLiteral("cmdUpdate_Click"), s.error());
    return false;
}

std::optional<RecordOutcome> EquipmentWriter::duplicate(const RecordValues &typed,
                                                        const RecordValues &shown,
                                                        const QVariant &key)
{
    Q_UNUSED(key);
    // The unit number is tested on every save, changed or not; the shown value lets a unit keep
    // its own number.
    const KeyTest unitNo = IsDuplicate(QStringLiteral("tblEquipment"),
                                       QStringLiteral("UnitNo"),
                                       shown.value(kUnitNo),
                                       typed.value(kUnitNo),
                                       false);
    if (unitNo == KeyTest::Taken)
        return refusal(QStringLiteral("Unit Number you specified already exists. Please enter "
                                      "a different Unit Number."),
                       kUnitNo);
    // An untested number refuses the save without a message, because the failure has already been
    // reported.
    if (unitNo == KeyTest::Untested)
        return refusal({}, kUnitNo);
    // The serial number is looked up only when it changed and is not blank.
    const std::optional<QString> serialNo = changedNumber(kSerialNo, typed, shown);
    if (!serialNo)
        return std::nullopt;
    const std::optional<QString> holder =
        Equipment::serialNumberHolder(*Equipment::fieldOf(kSerialNo), *serialNo);
    if (!holder)
        return std::nullopt;
    return refusal(QStringLiteral("This serial number is already in use on ") + *holder, kSerialNo);
}

bool EquipmentWriter::SetObjectValues(const RecordValues &typed, clsEquipment &record)
{
    // Fields are converted in table order. The first one that fails stops the loop, and the fields
    // before it are already set on the record. For example, "abc" in txtLeaseInterval gives "Type
    // mismatch: Lease is for "abc"".
    for (const Equipment::Field &f : Equipment::fields()) {
        const QString text = typed.value(QLatin1String(f.control));
        const auto value = Equipment::converted(f, text);
        if (!value) {
            int number = 13;
            HandleError(kModule,
                        QStringLiteral("SetObjectValues"),
                        number,
                        QStringLiteral("Type mismatch: %1 \"%2\"")
                            .arg(QLatin1String(f.label).trimmed(), text));
            return false;
        }
        // f.set holds a setter of one argument type, and the visit picks it so that apply can
        // match the value's type.
        std::visit([&](auto setter) { Equipment::apply(record, setter, *value); }, f.set);
    }
    return true;
}

std::optional<QVariant>
EquipmentWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    clsEquipment record;
    if (!SetObjectValues(typed, record))
        return std::nullopt;
    // A shown unit is saved under the key it was read with, never under the id box's text.
    if (mode == RecordMode::Modify)
        record.setEquipmentID(key.toInt());
    // The record carries the row version that was loaded, so the manager's save can check it.
    record.setRowVersion(loadedVersion());
    // A new unit had no crew: one added without a crew changes none.
    const std::optional<qint32> crewBefore =
        mode == RecordMode::Modify ? storedCrew(key) : std::optional<qint32>(0);
    // The unit and its crew change are written together or not at all.
    TransactionScope scope;
    if (!scope.started()) {
        HandleError(kModule, QStringLiteral("cmdUpdate_Click"), scope.started().error());
        return std::nullopt;
    }
    // A failed step returns before commit, so the scope ends uncommitted.
    if (!m_manager.SaveRecord(record, modeLetter(mode)))
        return std::nullopt;
    // A crew change row is written only when the crew differs from the stored one.
    if (crewBefore != record.CrewID() && !recordCrewChange(record.EquipmentID(), record.CrewID()))
        return std::nullopt;
    if (const Status committed = scope.commit(); !committed) {
        HandleError(kModule, QStringLiteral("cmdUpdate_Click"), committed.error());
        return std::nullopt;
    }
    // The result is the key the unit was saved under: for a change it is the loaded key, and for a
    // new unit it is the generated id.
    return record.EquipmentID();
}

bool EquipmentWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toInt());
}
