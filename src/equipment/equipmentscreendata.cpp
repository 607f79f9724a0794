/*
 * Holds the equipment screen's tab, data-test, lookup-button and help tables, and answers
 * questions about them with no widgets: the caller passes callbacks that give a control's text, a
 * chosen item's id or a list's row count. Tabs are addressed by their index in kTabs, and
 * kDataTests uses the same indices, so both tables must keep one order. tabHoldsData judges a tab
 * with own fields by its rows in kDataTests and any other tab by its list's row count. lookupCall
 * turns one lookup button and the screen's current choices into the arguments its screen is opened
 * with.
 */
#include "equipment/equipmentscreendata.h"

#include "core/helpbook.h"
#include "masterdata/moneytext.h"

namespace Equipment {
namespace {

namespace T = HelpTopic;
using D = DeleteOnTab;
using K = EquipmentLists::Kind;

// clang-format off
const QList<Tab> kTabs = {
    {"Equipment", "Equipment (Ctrl+E)", "fraEquipment", 'E', T::EquipmentPage, "txtUnitNo", D::EnableUnlessAdding, Page::Equipment, std::nullopt},
    {"Services", "Service (Ctrl+S)", "fraService", 'S', T::ServicesPage, nullptr, D::ListButton, std::nullopt, K::Services},
    {"History", "History (Ctrl+H)", "fraHistory", 'H', T::HistoryPage, nullptr, D::ListButton, std::nullopt, K::ServiceHistory},
    {"Notes", "Notes (Ctrl+N)", "fraNotes", 'N', T::NotesPage, "rtfNotes", D::Keep, Page::Notes, std::nullopt},
    {"Fields", "Fields (Ctrl+F)", "fraUserDefined", 'F', T::FieldsPage, "txtUserDefined1", D::Keep, Page::Fields, std::nullopt},
    {"Engine", "Engine (Ctrl+G)", "fraEngineInfo", 'G', T::EnginePage, "txtEngineSize", D::Keep, Page::Engine, std::nullopt},
    {"Vehicle", "Vehicle (Ctrl+V)", "fraVehicleInfo", 'V', T::VehiclePage, nullptr, D::Disable, Page::Vehicle, std::nullopt},
    {"Parts", "Parts (Ctrl+P)", "fraPartUsed", 'P', T::PartsPage, nullptr, D::ListButton, std::nullopt, K::Parts},
    {"Purchase", "Purchase (Ctrl+B)", "fraPurchase", 'B', T::PurchasePage, "cboOwnedLeased", D::Keep, Page::Purchase, std::nullopt},
    {"Counts", "Counts (Ctrl+C)", "fraCounts", 'C', T::CountsPage, nullptr, D::ListButton, std::nullopt, K::Counts},
    {"Pictures", "Pictures (Ctrl+I)", "fraImages", 'I', T::PicturesPage, nullptr, D::ListButton, std::nullopt, K::Pictures},
    {"Documents", "Documents (Ctrl+O)", "fraDocuments", 'O', T::DocumentsPage, nullptr, D::ListButton, std::nullopt, K::Documents},
    {"Depreciation", "Depreciation (Ctrl+D)", "fraDepreciation", 'D', T::DepreciationPage, nullptr, D::Disable, Page::Depreciation, K::Depreciation},
};
// clang-format on

// How a control's text tells that it holds data.
enum class Holds {
    NotEmpty,       // not ""
    NotBlankEntry,  // a lookup list: not "  "
    NotCycleBlank,  // the cycle list: not " "
    NotZeroText,    // not "0"
    NotEmptyOrZero, // neither "" nor "0" (a text box that shows no value as "0")
    NotEmptyDate,   // a date field: not the empty mask
    NonZero,        // read as a number, not 0
    NonZeroAmount,  // read as an amount, not 0
};

// One test of one control. A tab holds data as soon as any one of its tests passes, so several
// rows may share a tab.
struct DataTest
{
    // An index into kTabs (0 Equipment, 3 Notes, 4 Fields, 5 Engine, 6 Vehicle, 8 Purchase, 12
    // Depreciation); tabHoldsData matches it against the index asked for, so moving a tab in kTabs
    // needs these numbers changed with it.
    int tab;
    Holds holds;
    // The control's name as it is passed to the `text` callback of tabHoldsData.
    const char *control;
};

// The tabs of the unit's own fields; the tabs of the lists hold data when their list has rows
// (the Depreciation tab looks at its inputs, not at its list).
// clang-format off
const QList<DataTest> kDataTests = {
    {0, Holds::NotEmpty, "txtUnitNo"},
    {3, Holds::NotEmpty, "rtfNotes"},
    {4, Holds::NotEmpty, "txtUserDefined1"}, {4, Holds::NotEmpty, "txtUserDefined2"},
    {4, Holds::NotEmpty, "txtUserDefined3"}, {4, Holds::NotEmpty, "txtUserDefined4"},
    {4, Holds::NotEmpty, "txtUserDefined5"}, {4, Holds::NotEmpty, "txtUserDefined6"},
    {4, Holds::NotEmpty, "txtUserDefined7"}, {4, Holds::NotEmpty, "txtUserDefined8"},
    {4, Holds::NotEmpty, "txtUserDefined9"}, {4, Holds::NotEmpty, "txtUserDefined10"},
    {5, Holds::NotEmptyOrZero, "txtEngineSize"}, {5, Holds::NotEmptyOrZero, "txtESerialNo"},
    {5, Holds::NotBlankEntry, "cboEMake"}, {5, Holds::NotBlankEntry, "cboEfuelType"},
    {5, Holds::NotCycleBlank, "CboCycle"},
    {6, Holds::NonZero, "txtBeginingHub"},
    {6, Holds::NotEmpty, "txtEngineModel"}, {6, Holds::NotEmpty, "txtLicenseNo"},
    {6, Holds::NotEmpty, "txtStickerNo"}, {6, Holds::NotEmpty, "txtTires"},
    {6, Holds::NotEmpty, "txtRearTires"}, {6, Holds::NotEmpty, "txtWeight"},
    {6, Holds::NotEmpty, "txtVin"}, {6, Holds::NotEmpty, "txtEngineNo"},
    {6, Holds::NotEmpty, "txtColor"},
    {6, Holds::NotBlankEntry, "cboStateLicensed"}, {6, Holds::NotBlankEntry, "cboPermanentLicense"},
    {6, Holds::NotBlankEntry, "cboFuelType"}, {6, Holds::NotBlankEntry, "cboBody"},
    {6, Holds::NotBlankEntry, "cboChassis"}, {6, Holds::NotBlankEntry, "cboTrans"},
    {6, Holds::NotBlankEntry, "cboEngineType"},
    {6, Holds::NotEmptyDate, "datLicenseRenewalDate"}, {6, Holds::NotEmptyDate, "datInspectionDate"},
    {8, Holds::NotZeroText, "txtLeaseInterval"}, {8, Holds::NotZeroText, "txtWarrantyInterval"},
    {8, Holds::NonZeroAmount, "txtLeasePayment"}, {8, Holds::NonZeroAmount, "txtAcquisitionCost"},
    {8, Holds::NonZeroAmount, "txtAdditionalCost"},
    {8, Holds::NotEmpty, "txtSupplierpartNo"}, {8, Holds::NotEmpty, "txtManufacturePartNo"},
    {8, Holds::NotEmpty, "txtPurchaseNotes"},
    {8, Holds::NotBlankEntry, "cboOwnedLeased"}, {8, Holds::NotBlankEntry, "cboLeaseCompany"},
    {8, Holds::NotBlankEntry, "cboSupplier"}, {8, Holds::NotBlankEntry, "cboManufacture"},
    {8, Holds::NotEmptyDate, "datLeaseStartDate"}, {8, Holds::NotEmptyDate, "datLeaseEndDate"},
    {8, Holds::NotEmptyDate, "datWarrantyStartDate"}, {8, Holds::NotEmptyDate, "datWarrantyEnddate"},
    {8, Holds::NotEmptyDate, "datAcquisitionDate"},
    {12, Holds::NotZeroText, "txtTotalCost"}, {12, Holds::NotZeroText, "txtSalvageValue"},
    {12, Holds::NotZeroText, "txtAssetYears"},
};
// clang-format on

// What an empty date field shows.
const QString kEmptyDate = QStringLiteral("  /  /    ");

// Compares the text as the control shows it, untrimmed: the lookup list's blank entry and the
// cycle list's blank differ only in their number of blanks. For example "0" passes NotEmpty but
// fails NotEmptyOrZero, so an engine size shown as "0" leaves the Engine tab without data unless
// another of its tests passes.
bool holds(Holds how, const QString &text)
{
    switch (how) {
    case Holds::NotEmpty:
        return !text.isEmpty();
    case Holds::NotBlankEntry:
        return text != QLatin1String("  ");
    case Holds::NotCycleBlank:
        return text != QLatin1String(" ");
    case Holds::NotZeroText:
        return text != QLatin1String("0");
    case Holds::NotEmptyOrZero:
        return !text.isEmpty() && text != QLatin1String("0");
    case Holds::NotEmptyDate:
        return text != kEmptyDate;
    case Holds::NonZero:
        // When typedNumber reads no number, value_or makes it 0, so an unreadable text fails just
        // as "0" does.
        return typedNumber(text).value_or(0) != 0;
    case Holds::NonZeroAmount:
        // Passes only when moneyValue gives a number other than 0 for the box's text.
        return moneyValue(text) != 0;
    }
    // Reached only for a value outside the enumerators, which then holds nothing.
    return false;
}

using S = LookupScreen;
using LP = LookupParent;

// clang-format off
const QList<LookupButton> kLookupButtons = {
    {"cmdType", "cboType", S::Indicator, 4, LP::None, false, false, "Type", nullptr, true},
    {"cmdMake", "cboMake", S::Indicator, 7, LP::TypeText, false, false, "Make", nullptr, true},
    {"cmdModel", "cboModel", S::Indicator, 9, LP::MakeId, true, false, "Model", nullptr, true},
    {"cmdSite", "cboSite", S::Site, 0, LP::None, false, false, "Site", nullptr, true},
    {"cmdLocation", "cboLocation", S::Location, 0, LP::None, false, false, "Location", "Site", true},
    {"cmdCrew", "cboCrew", S::Crew, 0, LP::None, false, false, "Crew", nullptr, true},
    {"cmdLeaseCompany", "cboLeaseCompany", S::Indicator, 6, LP::None, false, false, "LeaseCompany", nullptr, true},
    {"cmdSupplier", "cboSupplier", S::Supplier, 0, LP::None, false, false, "Supplier", nullptr, true},
    {"cmdManufacture", "cboManufacture", S::Indicator, 8, LP::None, false, false, "Manufacture", nullptr, true},
    {"cmdEMake", "cboEMake", S::Indicator, 17, LP::None, false, false, "EMake"},
    {"cmdEModel", "cboEModel", S::Indicator, 9, LP::EngineMakeId, false, true, "EModel"},
    {"cmdEFuelType", "cboEfuelType", S::Indicator, 5, LP::None, false, false, "FuelType"},
    {"cmdState", "cboStateLicensed", S::Indicator, 11, LP::None, false, false, "STATE"},
    {"cmdFuelType", "cboFuelType", S::Indicator, 5, LP::None, false, false, "FuelType"},
    {"cmdBody", "cboBody", S::Indicator, 13, LP::None, false, false, "Body"},
    {"cmdChassis", "cboChassis", S::Indicator, 14, LP::None, false, false, "Chassis"},
    {"cmdTrans", "cboTrans", S::Indicator, 16, LP::None, false, false, "Trans"},
    {"cmdEngineType", "cboEngineType", S::Indicator, 15, LP::None, false, false, "Enginetype"},
};

using H = HelpEvent;

// One row per element that opens a topic in help mode; helpElementOf returns the first row whose
// control matches. `caption` is false for the page frames, the grids, the notes box, the screen
// itself and three fields (chkInactive, cboLeasePeriod, cboWarrantyPeriod).
const QList<HelpElement> kHelpElements = {
    // Equipment page
    {"txtUnitNo", H::Click, T::UnitNo, true}, {"txtName", H::Click, T::UnitName, true},
    {"cboType", H::Focus, T::UnitType, true}, {"cboMake", H::Focus, T::UnitMake, true},
    {"cboModel", H::Focus, T::UnitModel, true}, {"txtCapacity", H::Click, T::UnitSize, true},
    {"cboYear", H::Focus, T::UnitYear, true}, {"txtSerialNo", H::Click, T::UnitSerialNo, true},
    {"txtAttachedTo", H::Click, T::AttachedTo, true}, {"cboSite", H::Focus, T::UnitSite, true},
    {"cboLocation", H::Focus, T::UnitLocation, true}, {"cboCrew", H::Focus, T::UnitCrew, true},
    {"chkInactive", H::Focus, T::UnitInactive, false},
    {"datInstalledDate", H::Click, T::LeaseEndDate, true},
    // Engine page
    {"txtEngineSize", H::Click, T::EngineSize, true}, {"cboEMake", H::Focus, T::EngineMake, true},
    {"cboEModel", H::Focus, T::EngineModel, true},
    {"txtESerialNo", H::Click, T::EngineSerialNo, true},
    {"CboCycle", H::Focus, T::EngineCycle, true},
    {"cboEfuelType", H::Focus, T::EngineFuelType, true},
    // Purchase page
    {"datAcquisitionDate", H::Click, T::AcquisitionDate, true},
    {"txtAcquisitionCost", H::Click, T::AcquisitionCost, true},
    {"txtAdditionalCost", H::Click, T::AcquisitionCost, true},
    {"cboOwnedLeased", H::Focus, T::OwnedLeased, true},
    {"txtLeaseInterval", H::Focus, T::LeaseInterval, true},
    {"cboLeasePeriod", H::Focus, T::LeasePeriod, false},
    {"datLeaseStartDate", H::Focus, T::LeaseStartDate, true},
    {"datLeaseEndDate", H::Click, T::LeaseEndDate, true},
    {"txtWarrantyInterval", H::Click, T::WarrantyInterval, true},
    {"cboWarrantyPeriod", H::Focus, T::WarrantyPeriod, false},
    {"datWarrantyStartDate", H::Click, T::WarrantyStartDate, true},
    {"datWarrantyEnddate", H::Click, T::WarrantyEndDate, true},
    {"cboSupplier", H::Focus, T::Supplier, true},
    {"txtSupplierpartNo", H::Click, T::SupplierPartNo, true},
    {"cboManufacture", H::Focus, T::Manufacturer, true},
    {"txtManufacturePartNo", H::Click, T::ManufacturerPartNo, true},
    {"cboLeaseCompany", H::Focus, T::LeaseCompany, true},
    // Depreciation page; the acquisition year is a label
    {"txtTotalCost", H::Click, T::DepreciationTotalCost, true},
    {"txtSalvageValue", H::Click, T::SalvageValue, true},
    {"txtAssetYears", H::Click, T::AssetYears, true},
    {"txtPurchaseYear", H::Click, T::AcquisitionYear, true},
    // Notes and Fields pages
    {"rtfNotes", H::Click, T::NotesPage, false}, {"txtUserDefined1", H::Click, T::FieldsPage, true},
    {"txtUserDefined2", H::Click, T::FieldsPage, true},
    {"txtUserDefined3", H::Click, T::FieldsPage, true},
    {"txtUserDefined4", H::Click, T::FieldsPage, true},
    {"txtUserDefined5", H::Click, T::FieldsPage, true},
    {"txtUserDefined6", H::Click, T::FieldsPage, true},
    {"txtUserDefined7", H::Click, T::FieldsPage, true},
    {"txtUserDefined8", H::Click, T::FieldsPage, true},
    {"txtUserDefined9", H::Click, T::FieldsPage, true},
    {"txtUserDefined10", H::Click, T::FieldsPage, true},
    // Page backgrounds (the Notes page has none) and the screen's own background
    {"fraEquipment", H::BackgroundClick, T::EquipmentPage, false},
    {"fraService", H::BackgroundClick, T::ServicesPage, false},
    {"fraHistory", H::BackgroundClick, T::HistoryPage, false},
    {"fraUserDefined", H::BackgroundClick, T::FieldsPage, false},
    {"fraEngineInfo", H::BackgroundClick, T::EnginePage, false},
    {"fraVehicleInfo", H::BackgroundClick, T::VehiclePage, false},
    {"fraPartUsed", H::BackgroundClick, T::PartsPage, false},
    {"fraPurchase", H::BackgroundClick, T::PurchasePage, false},
    {"fraCounts", H::BackgroundClick, T::CountsPage, false},
    {"fraImages", H::BackgroundClick, T::PicturesPage, false},
    {"fraDocuments", H::BackgroundClick, T::DocumentsPage, false},
    {"fraDepreciation", H::DoubleClick, T::DepreciationPage, false},
    {"frmEquipment", H::BackgroundClick, T::Contents, false},
    // The lists held for the unit take their page's topic
    {"grdService", H::Click, T::ServicesPage, false}, {"grdPart", H::Click, T::PartsPage, false},
    {"grdCounts", H::Click, T::CountsPage, false}, {"grdImages", H::Click, T::PicturesPage, false},
    {"grdDocuments", H::Click, T::DocumentsPage, false},
    {"grdDepreciation", H::Click, T::DepreciationPage, false},
};
// clang-format on

} // namespace

const QList<Tab> &tabs()
{
    // The table is built once, so the returned reference stays valid and its indices are the tab
    // indices that every function of this file takes.
    return kTabs;
}

// Walks the thirteen tabs' shortcut letters. The char is compared with the int key, so 'S' matches
// Qt::Key_S, whose code is that of the capital letter; a lowercase letter's code, or a letter no
// tab uses (such as A), finds -1.
int tabOfShortcut(int key)
{
    for (int i = 0; i < kTabs.size(); ++i) {
        if (key == kTabs[i].shortcut)
            return i;
    }
    return -1;
}

int FindHelpContextId(int index)
{
    // The range test guards kTabs: index 12 gives the Depreciation page's topic, while 13 or -1
    // gives 0.
    return index >= 0 && index < kTabs.size() ? kTabs[index].helpTopic : 0;
}

// A tab without own fields holds data when `rows` counts any row in its list. A tab with own
// fields is judged only by its rows in kDataTests, so the Depreciation tab, which has both, is
// judged by its inputs and never by its list.
bool tabHoldsData(int index,
                  const std::function<QString(const QString &)> &text,
                  const std::function<int(EquipmentLists::Kind)> &rows)
{
    if (index < 0 || index >= kTabs.size())
        return false;
    const Tab &tab = kTabs[index];
    // Each tab in kTabs without `fields` has a `list`, so the dereference always finds a value for
    // the indices that reach this line.
    if (!tab.fields)
        return rows(*tab.list) > 0;
    for (const DataTest &test : kDataTests) {
        // The first passing test ends the walk: the Vehicle tab (6) returns true as soon as
        // txtBeginingHub reads as a non-zero number, and its other controls are not read.
        if (test.tab == index && holds(test.holds, text(QLatin1String(test.control))))
            return true;
    }
    // No test of the tab passed, including the case of a fields tab that has no rows in
    // kDataTests.
    return false;
}

const QList<LookupButton> &lookupButtons()
{
    return kLookupButtons;
}

// Finds a button by the list it stands beside, not by the button's own name; nullptr when no
// button serves that list.
const LookupButton *lookupButtonOf(const QString &list)
{
    for (const LookupButton &b : kLookupButtons) {
        if (list == QLatin1String(b.list))
            return &b;
    }
    return nullptr;
}

// Builds the screen's arguments from the current choices. `id` gives a list's chosen item id and
// `text` its shown text; only the make button reads a text (the type's), and every other argument
// comes from ids.
LookupCall lookupCall(const LookupButton &b,
                      const std::function<QString(const QString &)> &id,
                      const std::function<QString(const QString &)> &text)
{
    // toInt gives 0 for "" or any text it cannot read, so an unchosen list yields item id 0, the
    // same as the blank entry.
    const auto idOf = [&id](const char *list) {
        return id(QLatin1String(list)).toInt();
    };
    // The editor gets the button's lookup list and the id chosen in the button's own list;
    // subParent stays empty and mainParent 0 unless a case below sets them.
    LookupCall call{b.screen, b.listId, idOf(b.list)};
    switch (b.parent) {
    case LookupParent::None:
        break;
    case LookupParent::TypeText:
        // The make list is placed under the type by the type's shown text, not its id.
        call.subParent = text(QStringLiteral("cboType"));
        break;
    case LookupParent::MakeId:
        // For example, the model button (list 9) with make id "12" and type id "3" chosen gives
        // subParent "12", and mainParent 3 through the flag below.
        call.subParent = QString::number(idOf("cboMake"));
        break;
    case LookupParent::EngineMakeId:
        call.subParent = QString::number(idOf("cboEMake"));
        break;
    }
    // Only the model button sets this flag in kLookupButtons, so only it passes the type's id
    // beside the make's id.
    if (b.typeAsMainParent)
        call.mainParent = idOf("cboType");
    // Only the engine-model button sets this flag in the table.
    call.engineMakes = b.engineMakes;
    return call;
}

const QList<HelpElement> &helpElements()
{
    return kHelpElements;
}

// A linear search by control name; nullptr when the control opens no topic in help mode.
const HelpElement *helpElementOf(const QString &control)
{
    for (const HelpElement &e : kHelpElements) {
        if (control == QLatin1String(e.control))
            return &e;
    }
    return nullptr;
}

} // namespace Equipment
