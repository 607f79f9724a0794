/*
 * Shows one filter dialog for a chosen report. The constructor looks up the report's entry, builds
 * every filter page into a stacked widget and shows only the entry's page. Pages that carry a date
 * range register their from/to pair through rangeRow, keyed by the page. That pair is filled from
 * the stored range on opening and stored again in done(). values() gathers every page's boxes,
 * checks and options by name, plus the shown page's range, and viewReport hands them with the
 * report to viewFilterReport.
 */
#include "reportfilters/frmfilterscreen.h"

#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Column 1 holds the value boxes and range rows. Stretching it and keeping it at least 260 pixels
// wide lets the inputs take the extra width while column 0 keeps its labels at their natural size.
QGridLayout *pageGrid(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 260);
    return grid;
}

} // namespace

frmFilterScreen::frmFilterScreen(FilterReport report, QWidget *parent)
    : QDialog(parent)
    , m_entry(filterEntry(report))
{
    setObjectName(QStringLiteral("frmFilterScreen"));
    setWindowTitle(QLatin1String(m_entry.caption));

    // Every page is built whatever the report, so values() and reset() can find each named box.
    // m_pageIndex maps a page to its stack index because the indices come only from the order of
    // the addPage calls.
    m_pages = new QStackedWidget(this);
    const auto addPage = [this](FilterPage page, QWidget *widget) {
        m_pageIndex.insert(page, m_pages->addWidget(widget));
    };
    addPage(FilterPage::EquipmentServices, equipmentPage());
    addPage(FilterPage::InspectionDate,
            datePage("datINPDateFrom", "datINPDateTo", QStringLiteral("Inspection Date From")));
    addPage(FilterPage::LicenseDate,
            datePage("datLICDateFrom", "datLICDateTo", QStringLiteral("Lic. Renewal Date From")));
    addPage(FilterPage::Part, partPage());
    addPage(FilterPage::Reorder, reorderPage());
    addPage(FilterPage::InventoryPartUsage, partUsagePage());
    addPage(FilterPage::EquipmentCrewHistory, crewHistoryPage());
    addPage(FilterPage::InventoryPartHistory, partHistoryPage());
    addPage(FilterPage::ServiceHistoryTimes, serviceTimesPage());
    addPage(FilterPage::InventoryOrderUpcoming, upcomingPage());
    // Selects the entry's page. A page missing from m_pageIndex would give index 0, the equipment
    // page added first.
    m_pages->setCurrentIndex(m_pageIndex.value(m_entry.page));
    // Only the shown page decides the dialog's size.
    for (int i = 0; i < m_pages->count(); ++i)
        if (i != m_pages->currentIndex())
            m_pages->widget(i)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    auto *exit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    auto *view = defaultButton("cmdViewReport", QStringLiteral("&View List"), this);
    auto *resetButton = commandButton("cmdReset", QStringLiteral("R&eset"), this);
    // Return rejects, while View List goes through viewReport, which accepts only when the report
    // opens. Either way done() runs afterwards and stores the range.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(view, &QPushButton::clicked, this, &frmFilterScreen::viewReport);
    connect(resetButton, &QPushButton::clicked, this, &frmFilterScreen::reset);

    // The title takes all the spare width, which keeps Return pinned at the top right.
    auto *top = new QHBoxLayout;
    top->addWidget(newTitleLabel(QLatin1String(m_entry.title), this), 1);
    top->addWidget(exit, 0, Qt::AlignTop);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(view);
    bottom->addWidget(resetButton);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pages);
    // This stretch sits between the pages and the button row, so the buttons stay at the bottom
    // when the dialog is taller than its page.
    layout->addStretch();
    layout->addLayout(bottom);

    // This must run after the pages are built, since m_ranges is filled by rangeRow while they are
    // made. Only the two date pages, part history, service times and upcoming call rangeRow, and
    // only if an entry names that page; every other page skips this.
    if (const auto it = m_ranges.constFind(m_entry.page); it != m_ranges.constEnd()) {
        // The entry's rangeStart and its storage keys give the opening dates. done() later stores
        // the range under the same keys.
        const DateRange range = openingRange(m_entry.rangeStart, m_entry.fromKey, m_entry.toKey);
        it->first->setOptionalDate(range.from);
        it->second->setOptionalDate(range.to);
    }
    PrepareForm(this);
}

// newRangeRow fills from and to through its reference parameters. The page's filterPage property
// must be set before this call, because it is compared with each entry's page and every match
// stores the pair under that page. An unset property reads as 0.
QWidget *frmFilterScreen::rangeRow(QWidget *page, const char *fromName, const char *toName)
{
    OptionalDateEdit *from = nullptr;
    OptionalDateEdit *to = nullptr;
    QWidget *row = newRangeRow(from, to, fromName, toName, page);
    for (const FilterEntry &e : filterEntries())
        if (page->property("filterPage").toInt() == int(e.page))
            m_ranges.insert(e.page, {from, to});
    return row;
}

QWidget *frmFilterScreen::equipmentPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraEquipmentServices"));
    auto *grid = pageGrid(page);
    m_boxes.insert(
        QStringLiteral("txtUnitNo"),
        addValueBox(
            grid, 0, QStringLiteral("Unit No"), "txtUnitNo", "cmdUnitNo", FilterHint::Units, page)
            .box);
    m_chkInactive = new QCheckBox(QStringLiteral("Show Inactive"), page);
    m_chkInactive->setObjectName(QStringLiteral("chkInactive"));
    grid->addWidget(m_chkInactive, 2, 1);
    return page;
}

QWidget *frmFilterScreen::datePage(const char *fromName, const char *toName, const QString &caption)
{
    auto *page = new QWidget(this);
    // The from-box name alone decides which date page this is. Only "datINPDateFrom" gives the
    // inspection page; every other name gives the licence page, and that choice sets both the
    // object name and the filterPage property.
    const bool inspection = QLatin1String(fromName) == QLatin1String("datINPDateFrom");
    page->setObjectName(inspection ? QStringLiteral("fraInspectionDate")
                                   : QStringLiteral("fraLicenseDate"));
    // Set before rangeRow below, which reads it to register this page's range.
    page->setProperty("filterPage",
                      int(inspection ? FilterPage::InspectionDate : FilterPage::LicenseDate));
    auto *grid = pageGrid(page);
    grid->addWidget(new QLabel(caption, page), 0, 0);
    grid->addWidget(rangeRow(page, fromName, toName), 0, 1);
    return page;
}

QWidget *frmFilterScreen::partPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraPart"));
    auto *grid = pageGrid(page);
    m_boxes.insert(QStringLiteral("txtPartCategory"),
                   addValueBox(grid,
                               0,
                               QStringLiteral("Part Category"),
                               "txtPartCategory",
                               "cmdPartCategory",
                               FilterHint::Names,
                               page)
                       .box);
    m_boxes.insert(QStringLiteral("txtSupplier"),
                   addValueBox(grid,
                               2,
                               QStringLiteral("Supplier"),
                               "txtSupplier",
                               "cmdSupplier",
                               FilterHint::Suppliers,
                               page)
                       .box);
    // Defaults to "No", and reset() restores this on the part page. values() passes the chosen
    // text as it stands rather than as a flag.
    m_cboInactive = new QComboBox(page);
    m_cboInactive->setObjectName(QStringLiteral("cboInactive"));
    m_cboInactive->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    m_cboInactive->setCurrentText(QStringLiteral("No"));
    grid->addWidget(new QLabel(QStringLiteral("Inactive"), page), 4, 0);
    grid->addWidget(m_cboInactive, 4, 1, Qt::AlignLeft);
    return page;
}

QWidget *frmFilterScreen::reorderPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraReorder"));
    auto *grid = pageGrid(page);
    // Only Posted Services is kept as a member, checked by default. values() reports the choice as
    // whether it is checked, so the other option of the pair needs no member.
    m_optPostedServices =
        newOption("optPostedServices", QStringLiteral("Posted Services"), true, page);
    grid->addWidget(newOptionFrame("fraInclude",
                                   QStringLiteral("Include"),
                                   newOption("optPostedPartWO",
                                             QStringLiteral("Posted and Parts on Work Orders"),
                                             false,
                                             page),
                                   m_optPostedServices,
                                   page),
                    0,
                    0,
                    1,
                    3);
    m_boxes.insert(QStringLiteral("txtPartCategoryIn"),
                   addValueBox(grid,
                               1,
                               QStringLiteral("Part Category"),
                               "txtPartCategoryIn",
                               "cmdPartCategoryIn",
                               FilterHint::Names,
                               page)
                       .box);
    m_boxes.insert(QStringLiteral("txtSupplierIn"),
                   addValueBox(grid,
                               3,
                               QStringLiteral("Supplier"),
                               "txtSupplierIn",
                               "cmdSupplierIn",
                               FilterHint::Suppliers,
                               page)
                       .box);
    return page;
}

QWidget *frmFilterScreen::partUsagePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraInventoryPartUsage"));
    auto *grid = pageGrid(page);
    m_boxes.insert(
        QStringLiteral("txtPartIPU"),
        addValueBox(
            grid, 0, QStringLiteral("Part No"), "txtPartIPU", "cmdIPU", FilterHint::Units, page)
            .box);
    return page;
}

QWidget *frmFilterScreen::crewHistoryPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraEquipmentCrewHistory"));
    auto *grid = pageGrid(page);
    m_boxes.insert(QStringLiteral("txtEquipment"),
                   addValueBox(grid,
                               0,
                               QStringLiteral("Equipment"),
                               "txtEquipment",
                               "cmdEquipmentName",
                               FilterHint::Names,
                               page)
                       .box);
    QLineEdit *crew =
        addValueBox(
            grid, 2, QStringLiteral("Crew"), "txtCrewNo", "cmdCrewNo", FilterHint::Crews, page)
            .box;
    // The crew box gets its extra key handling before it is registered under txtCrewNo, the name
    // values() and reset() look it up by.
    installCrewKeys(crew);
    m_boxes.insert(QStringLiteral("txtCrewNo"), crew);
    return page;
}

QWidget *frmFilterScreen::partHistoryPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraInventoryPartHistory"));
    // Set before rangeRow below, so the part history range is registered under this page.
    page->setProperty("filterPage", int(FilterPage::InventoryPartHistory));
    auto *grid = pageGrid(page);
    grid->addWidget(new QLabel(QStringLiteral("Date Range"), page), 0, 0);
    grid->addWidget(rangeRow(page, "dtpPdateF", "dtpPdateT"), 0, 1, 1, 2);
    m_boxes.insert(
        QStringLiteral("txtPartH"),
        addValueBox(
            grid, 1, QStringLiteral("Part Number"), "txtPartH", "cmdPartH", FilterHint::Units, page)
            .box);
    // Detail starts checked, so summary is false until chosen. Sorting below starts on Part
    // Number, so sortByDate starts false.
    m_optSummary = newOption("optsummary", QStringLiteral("Summary"), false, page);
    grid->addWidget(newOptionFrame("fraShow",
                                   QStringLiteral("Show"),
                                   newOption("optdetail", QStringLiteral("Detail"), true, page),
                                   m_optSummary,
                                   page),
                    3,
                    0,
                    1,
                    3);
    m_optPDate = newOption("optPDate", QStringLiteral("Date"), false, page);
    grid->addWidget(
        newOptionFrame("fraSortBy",
                       QStringLiteral("Sort By"),
                       m_optPDate,
                       newOption("optPartNumber", QStringLiteral("Part Number"), true, page),
                       page),
        4,
        0,
        1,
        3);
    return page;
}

QWidget *frmFilterScreen::serviceTimesPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraServiceHistoryTimes"));
    // Set before rangeRow so the completion-date range registers under the service times page.
    page->setProperty("filterPage", int(FilterPage::ServiceHistoryTimes));
    auto *grid = pageGrid(page);
    grid->addWidget(new QLabel(QStringLiteral("Date Range"), page), 0, 0);
    grid->addWidget(rangeRow(page, "dtpCompleteDateF", "dtpCompleteDateT"), 0, 1, 1, 2);
    m_boxes.insert(QStringLiteral("txtSHEquipment"),
                   addValueBox(grid,
                               1,
                               QStringLiteral("Equipment"),
                               "txtSHEquipment",
                               "cmdSHEquipment",
                               FilterHint::Names,
                               page)
                       .box);
    // Equipment starts checked; values() reports sortByEquipment from this option alone.
    m_optEquipment = newOption("optEquipment", QStringLiteral("Equipment"), true, page);
    grid->addWidget(newOptionFrame("fraSortByTimes",
                                   QStringLiteral("Sort By"),
                                   m_optEquipment,
                                   newOption("optDate", QStringLiteral("Date"), false, page),
                                   page),
                    3,
                    0,
                    1,
                    3);
    return page;
}

QWidget *frmFilterScreen::upcomingPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraInventoryOrderUpcommingServices"));
    // Set before rangeRow so the upcoming range registers under this page.
    page->setProperty("filterPage", int(FilterPage::InventoryOrderUpcoming));
    auto *grid = pageGrid(page);
    grid->addWidget(new QLabel(QStringLiteral("Date Range"), page), 0, 0);
    grid->addWidget(rangeRow(page, "dtpInvFrom", "dtpInvTo"), 0, 1, 1, 2);
    m_boxes.insert(QStringLiteral("txtInv_Supplier"),
                   addValueBox(grid,
                               1,
                               QStringLiteral("Supplier"),
                               "txtInv_Supplier",
                               "cmdINv_Supplier",
                               FilterHint::Suppliers,
                               page)
                       .box);
    return page;
}

// Reads every page, not only the shown one, so fields of hidden pages carry their defaults or
// earlier entries. from and to keep FilterScreenValues' defaults unless the shown page registered
// a range.
FilterScreenValues frmFilterScreen::values() const
{
    FilterScreenValues v;
    // Looks up a box by its object name. Each name used below is inserted while the constructor
    // builds the pages.
    const auto text = [this](const char *box) {
        return m_boxes.value(QLatin1String(box))->text();
    };
    if (const auto it = m_ranges.constFind(m_entry.page); it != m_ranges.constEnd()) {
        v.from = it->first->optionalDate();
        v.to = it->second->optionalDate();
    }
    v.unitNo = text("txtUnitNo");
    v.showInactive = m_chkInactive->isChecked();
    v.partCategory = text("txtPartCategory");
    v.supplier = text("txtSupplier");
    v.inactive = m_cboInactive->currentText();
    v.postedServices = m_optPostedServices->isChecked();
    v.partCategoryIn = text("txtPartCategoryIn");
    v.supplierIn = text("txtSupplierIn");
    v.partIPU = text("txtPartIPU");
    v.equipment = text("txtEquipment");
    v.crewNo = text("txtCrewNo");
    v.partH = text("txtPartH");
    v.summary = m_optSummary->isChecked();
    v.sortByDate = m_optPDate->isChecked();
    v.shEquipment = text("txtSHEquipment");
    v.sortByEquipment = m_optEquipment->isChecked();
    v.invSupplier = text("txtInv_Supplier");
    return v;
}

void frmFilterScreen::viewReport()
{
    // On false the dialog stays open, so the filters can be changed and the report tried again.
    if (viewFilterReport(m_entry.report, values()))
        accept();
}

// Clears only text boxes of the shown page, and on the part page also sets Inactive back to No.
// Date ranges, options and the equipment page's check box are left as they are. Pages not listed,
// such as reorder, part usage, the date pages and upcoming, change nothing.
void frmFilterScreen::reset()
{
    QStringList boxes;
    switch (m_entry.page) {
    case FilterPage::EquipmentServices:
        boxes = {QStringLiteral("txtUnitNo")};
        break;
    case FilterPage::Part:
        boxes = {QStringLiteral("txtPartCategory"), QStringLiteral("txtSupplier")};
        m_cboInactive->setCurrentText(QStringLiteral("No"));
        break;
    case FilterPage::EquipmentCrewHistory:
        boxes = {QStringLiteral("txtEquipment"), QStringLiteral("txtCrewNo")};
        break;
    case FilterPage::ServiceHistoryTimes:
        boxes = {QStringLiteral("txtSHEquipment")};
        break;
    case FilterPage::InventoryPartHistory:
        boxes = {QStringLiteral("txtPartH")};
        break;
    default:
        break;
    }
    // Each name listed above was inserted into m_boxes while the pages were built.
    for (const QString &name : boxes)
        m_boxes.value(name)->clear();
}

// Runs on accept and reject alike, so the shown page's range is stored under the entry's keys
// whichever button closed the dialog. This happens before the geometry is saved and the base class
// ends the dialog.
void frmFilterScreen::done(int result)
{
    if (const auto it = m_ranges.constFind(m_entry.page); it != m_ranges.constEnd())
        storeRange(m_entry.fromKey,
                   m_entry.toKey,
                   {it->first->optionalDate(), it->second->optionalDate()});
    storeFormGeometry(this, false);
    QDialog::done(result);
}

void frmFilterScreen::ShowFilterScreen(FilterReport report)
{
    // The dialog lives on the stack for the whole modal exec(), parented to the active window, and
    // is destroyed when exec() returns.
    frmFilterScreen dialog(report, QApplication::activeWindow());
    dialog.exec();
}
