#pragma once

#include <QList>
#include <QString>

// The topic ids that the screens' help opens. A topic's number is its name in the help's map and
// in the settings of old installations, so numbers are never changed or reused. Every id has its
// line in HelpBook::topics(), which names the page and section that answer it.
namespace HelpTopic {
enum Id : int {
    Contents = 0, // the contents page: the main window's help, the screens' own backgrounds

    // The equipment screen, Purchase page (the installed date shares the lease end date's topic)
    AcquisitionDate = 1,
    AcquisitionCost = 2,
    OwnedLeased = 3,
    LeaseInterval = 4,
    LeasePeriod = 5,
    LeaseStartDate = 6,
    LeaseEndDate = 7,
    WarrantyInterval = 8,
    WarrantyPeriod = 9,
    WarrantyStartDate = 10,
    WarrantyEndDate = 11,
    Supplier = 12,
    SupplierPartNo = 13,
    Manufacturer = 14,
    ManufacturerPartNo = 15,
    LeaseCompany = 16,

    // The service screen
    ServiceAddPart = 17,
    ServiceRemovePart = 18,
    ServiceName = 19,
    ServiceNo = 20,
    ServiceCostCenter = 21,
    ServiceBudgetedLabor = 22,
    ServiceCrew = 23,
    ServiceLaborCost = 24,
    ServiceNextDue = 25,
    ServicePartCost = 26,
    ServiceLastScheduled = 27,
    ServiceTotalCost = 28,
    ServiceLastPerformed = 29,
    ServiceNotes = 30,
    ServiceInterval = 31,
    ServiceIntervalUnit = 32,
    ServiceRenewBasedOn = 33,
    ServiceSeparateWorkOrder = 34,
    ServiceDaysOfWeek = 35,
    ServiceWeeksOfMonth = 36,
    ServiceMonths = 37,
    ServiceDaysOfMonth = 38,
    ServicePartsNeeded = 39,

    // The equipment screen, Equipment page
    UnitNo = 40,
    UnitName = 41,
    UnitType = 42,
    UnitMake = 43,
    UnitModel = 44,
    UnitSize = 45,
    UnitYear = 46,
    UnitSerialNo = 47,
    AttachedTo = 49,
    UnitSite = 50,
    UnitLocation = 51,
    UnitCrew = 52,
    UnitInactive = 53,

    // The equipment screen's pages
    EquipmentPage = 54,
    ServicesPage = 55,
    HistoryPage = 56,
    NotesPage = 57,
    FieldsPage = 58,
    EnginePage = 59,
    VehiclePage = 60,
    PartsPage = 61,
    PurchasePage = 62,
    CountsPage = 63,
    PicturesPage = 64,
    DocumentsPage = 65,

    // The equipment screen, Engine and Depreciation pages
    EngineSize = 66,
    EngineMake = 67,
    EngineModel = 68,
    EngineSerialNo = 69,
    EngineCycle = 70,
    EngineFuelType = 71,
    DepreciationTotalCost = 72,
    SalvageValue = 73,
    AssetYears = 74,
    DepreciationPage = 75,
    AcquisitionYear = 76,

    // The work-order screen
    GenerateWorkOrder = 77,
    PostWorkOrder = 78,
    PrintWorkOrder = 79,
    PrintTab = 80,
    RecordTab = 81,
    RefreshWorkOrders = 82,
    UnscheduledWork = 84,
};
} // namespace HelpTopic

// The help as the program ships it: one HTML page per screen in the help folder and a contents
// page that links them. A section of a page is an `<h2 id="anchor">` heading and what follows it
// up to the next such heading.
namespace HelpBook {

inline constexpr const char *kContentsPage = "contents.html";
// What the help window shows for a topic that has no section.
inline constexpr const char *kNoHelpText = "No help is written for this item yet.";

struct Topic
{
    int id;
    const char *page;   // the page's file name in the help folder
    const char *anchor; // the section's anchor; "" for the page's top
};

// Every topic id the program opens, in the order of the ids.
const QList<Topic> &topics();
// The line of an id; nullptr for an id that no screen opens.
const Topic *topicOf(int id);

struct Section
{
    QString page;
    QString anchor;
    QString title;
    QString text; // the plain text, tags removed
};

// The sections of a page's HTML.
QList<Section> sections(const QString &page, const QString &html);

// The sections of the folder's pages (the contents page's first) that hold every word of
// `words`, whatever their case; none for no words.
QList<Section> search(const QString &folder, const QString &words);

// The HTML text of a page of the folder; empty when the page cannot be read.
QString readPage(const QString &folder, const QString &page);

} // namespace HelpBook
