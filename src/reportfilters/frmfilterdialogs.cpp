/*
 * The report filter dialogs for equipment utilisation, service history, equipment lists, scan
 * history and posted work-order history, all built on FilterDialog. Each subclass constructor
 * fills m_grid on m_page through the shared widget helpers and then calls finish(), which puts the
 * title, Return, View List and Reset around the page and prepares the form. View List closes the
 * dialog with accept only when view() returns true. Every close goes through done, which calls
 * remember() and stores the geometry. values() gathers the page's boxes into a plain struct, and
 * mode functions decide which rows are enabled.
 */
#include "reportfilters/frmfilterdialogs.h"

#include "core/clock.h"
#include "core/options.h"
#include "core/typingrules.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "reportfilters/filterscreen.h"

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
#include <QVBoxLayout>

namespace {

QCheckBox *check(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// The dialog lives on the stack and exec blocks, so it is destroyed as soon as it closes; it is
// parented to the active window.
template <typename Dialog> void showDialog()
{
    Dialog dialog(QApplication::activeWindow());
    dialog.exec();
}

} // namespace

// --- FilterDialog -----------------------------------------------------------------------------

FilterDialog::FilterDialog(const char *name,
                           const QString &title,
                           const QString &caption,
                           QWidget *parent)
    : QDialog(parent)
    , m_title(title)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    m_page = new QWidget(this);
    m_grid = new QGridLayout(m_page);
    // Column 1 holds the value boxes and date rows; it takes any extra width and is never narrower
    // than 260 pixels.
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnMinimumWidth(1, 260);
}

// This must run after the subclass has filled the page, because it places m_page into the dialog's
// layout.
void FilterDialog::finish()
{
    auto *exit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    auto *viewButton = defaultButton("cmdViewReport", QStringLiteral("&View List"), this);
    auto *resetButton = commandButton("cmdReset", QStringLiteral("R&eset"), this);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // When view() returns false the dialog stays open with its entries as they are.
    connect(viewButton, &QPushButton::clicked, this, [this] {
        if (view())
            accept();
    });
    connect(resetButton, &QPushButton::clicked, this, [this] { reset(); });
    auto *top = new QHBoxLayout;
    top->addWidget(newTitleLabel(m_title, this), 1);
    top->addWidget(exit, 0, Qt::AlignTop);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(viewButton);
    bottom->addWidget(resetButton);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_page);
    // The stretch keeps the button row at the bottom of the dialog.
    layout->addStretch();
    layout->addLayout(bottom);
    PrepareForm(this);
}

void FilterDialog::done(int result)
{
    // This runs on every close, Return included, so a range is remembered even when no report was
    // shown.
    remember();
    storeFormGeometry(this, false);
    QDialog::done(result);
}

// --- Utilisation ------------------------------------------------------------------------------

frmEquipmentUtilization::frmEquipmentUtilization(QWidget *parent)
    : FilterDialog("frmEquipmentUtilization",
                   QStringLiteral("Equipment Utilization"),
                   QStringLiteral("Utilization of Equipment"),
                   parent)
{
    // The value boxes take two rows each, so the rows used are 0, 2, 5 and 7, with the tick box on
    // row 4.
    m_page->setObjectName(QStringLiteral("fraEqUtilization"));
    m_type = addValueBox(
        m_grid, 0, QStringLiteral("Type"), "txtEQUTType", "cmdEQUTType", FilterHint::Names, m_page);
    m_crew = addValueBox(
        m_grid, 2, QStringLiteral("Crew"), "txtEQUTCrew", "cmdEQUTcrew", FilterHint::Crews, m_page);
    installCrewKeys(m_crew.box);
    m_chkEquipment = check("chkEquipment", QStringLiteral("Individual Equipment"), m_page);
    m_grid->addWidget(m_chkEquipment, 4, 1);
    m_unit = addValueBox(m_grid,
                         5,
                         QStringLiteral("Unit No"),
                         "txtEQUTUnitNo",
                         "cmdEQUTUnit",
                         FilterHint::Units,
                         m_page);
    m_grid->addWidget(new QLabel(QStringLiteral("Date Range"), m_page), 7, 0);
    m_grid->addWidget(newRangeRow(m_from, m_to, "dtpFrom", "dtpTo", m_page), 7, 1, 1, 2);
    // This page always opens on today to today; it reads no remembered range, and its remember is
    // not overridden here.
    m_from->setOptionalDate(Clock::today());
    m_to->setOptionalDate(Clock::today());
    connect(m_chkEquipment, &QCheckBox::toggled, this, &frmEquipmentUtilization::setIndividual);
    // Called once by hand so the rows are enabled correctly before the tick box is first toggled.
    setIndividual(false);
    finish();
}

// Setting the tick to the state it already has emits no toggled signal, so calling this from the
// signal does not recurse. An individual unit enables only the unit row; otherwise type and crew
// are enabled.
void frmEquipmentUtilization::setIndividual(bool individual)
{
    m_chkEquipment->setChecked(individual);
    m_unit.setEnabled(individual);
    m_type.setEnabled(!individual);
    m_crew.setEnabled(!individual);
}

UtilizationValues frmEquipmentUtilization::values() const
{
    // Every box's text is read, including the boxes that are disabled.
    return {m_chkEquipment->isChecked(),
            m_type.box->text(),
            m_crew.box->text(),
            m_unit.box->text(),
            m_from->optionalDate(),
            m_to->optionalDate()};
}

// The Individual Equipment tick keeps its state.
void frmEquipmentUtilization::reset()
{
    for (QLineEdit *box : {m_type.box, m_crew.box, m_unit.box})
        box->clear();
    m_from->setOptionalDate(Clock::today());
    m_to->setOptionalDate(Clock::today());
}

void frmEquipmentUtilization::ShowEqUtilization()
{
    showDialog<frmEquipmentUtilization>();
}

// --- Service history --------------------------------------------------------------------------

frmServiceHistory::frmServiceHistory(QWidget *parent)
    : FilterDialog("frmServiceHistory",
                   QStringLiteral("Service History"),
                   QStringLiteral("List of Service History"),
                   parent)
{
    m_page->setObjectName(QStringLiteral("fraServiceHistory"));
    m_unit = addValueBox(m_grid,
                         0,
                         QStringLiteral("Unit No"),
                         "txtSHUnitNo",
                         "cmdSHUnitNo",
                         FilterHint::Units,
                         m_page);
    m_chkSite = check("chkgrouponsite", QStringLiteral("Group On Site"), m_page);
    m_chkCrew = check("chkgrouponCrew", QStringLiteral("Group On Crew"), m_page);
    auto *ticks = new QHBoxLayout;
    ticks->addWidget(m_chkSite);
    ticks->addWidget(m_chkCrew);
    ticks->addStretch();
    m_grid->addLayout(ticks, 2, 1, 1, 2);
    m_site = addValueBox(
        m_grid, 3, QStringLiteral("Site"), "txtSite", "cmdSite", FilterHint::Sites, m_page);
    m_grid->addWidget(new QLabel(QStringLiteral("Complete Date From"), m_page), 5, 0);
    m_grid->addWidget(
        newRangeRow(m_from, m_to, "datComDateFrom", "datComDateTo", m_page), 5, 1, 1, 2);
    // Opens on the remembered completion range, or on today to today when none is remembered.
    const DateRange range = openingRange(
        RangeStart::Today, OptionKey::ServiceHistoryDateFrom, OptionKey::ServiceHistoryDateTo);
    m_from->setOptionalDate(range.from);
    m_to->setOptionalDate(range.to);
    // The two ticks exclude each other: turning one on clears the other, whose own toggled signal
    // then runs applyModes a second time.
    connect(m_chkSite, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_chkCrew->setChecked(false);
        applyModes();
    });
    connect(m_chkCrew, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_chkSite->setChecked(false);
        applyModes();
    });
    // Called once by hand so the first state matches the unticked boxes.
    applyModes();
    finish();
}

void frmServiceHistory::applyModes()
{
    // serviceHistoryModeState decides, from the two ticks, which rows and which ticks are enabled.
    const ServiceHistoryModes modes =
        serviceHistoryModeState(m_chkSite->isChecked(), m_chkCrew->isChecked());
    m_site.setEnabled(modes.siteRow);
    m_unit.setEnabled(modes.unitRow);
    m_chkSite->setEnabled(modes.groupOnSiteEnabled);
    m_chkCrew->setEnabled(modes.groupOnCrewEnabled);
}

ServiceHistoryValues frmServiceHistory::values() const
{
    return {m_chkSite->isChecked(),
            m_chkCrew->isChecked(),
            m_unit.box->text(),
            m_site.box->text(),
            m_from->optionalDate(),
            m_to->optionalDate()};
}

// The ticks keep their state, and the dates go back to today rather than to the remembered range.
void frmServiceHistory::reset()
{
    m_unit.box->clear();
    m_site.box->clear();
    m_from->setOptionalDate(Clock::today());
    m_to->setOptionalDate(Clock::today());
}

// Stores the range on every close, whatever the dates are.
void frmServiceHistory::remember()
{
    storeRange(OptionKey::ServiceHistoryDateFrom,
               OptionKey::ServiceHistoryDateTo,
               {m_from->optionalDate(), m_to->optionalDate()});
}

void frmServiceHistory::ShowServiceHistory()
{
    showDialog<frmServiceHistory>();
}

// --- Equipment lists --------------------------------------------------------------------------

frmEquipmentListReport::frmEquipmentListReport(bool landscape, QWidget *parent)
    : FilterDialog(landscape ? "frmEquipmentListLandScape" : "frmEquipmentListReport",
                   QStringLiteral("Equipment List"),
                   QStringLiteral("List of Equipment"),
                   parent)
    , m_landscape(landscape)
{
    m_page->setObjectName(QStringLiteral("fraEquipmentList"));
    // The row counter lets the landscape form, which has no version box, site box or ticks, start
    // its rows at the top.
    int row = 0;
    if (!landscape) {
        m_cmbVersion = new QComboBox(m_page);
        m_cmbVersion->setObjectName(QStringLiteral("cmbversion"));
        // Six entries, "Version 1" to "Version 6"; listVersionOf reads the chosen one back from
        // this text.
        for (int v = 1; v <= 6; ++v)
            m_cmbVersion->addItem(QStringLiteral("Version %1").arg(v));
        m_grid->addWidget(new QLabel(QStringLiteral("Report Version"), m_page), row, 0);
        // The combo fills one row; row++ moves past it.
        m_grid->addWidget(m_cmbVersion, row++, 1, Qt::AlignLeft);
    }
    m_type = addValueBox(
        m_grid, row, QStringLiteral("Type"), "txtType", "cmdType", FilterHint::Names, m_page);
    // Each value box uses two rows, its box and its hint.
    row += 2;
    m_crew = addValueBox(
        m_grid, row, QStringLiteral("Crew"), "txtCrew", "cmdCrew", FilterHint::Crews, m_page);
    installCrewKeys(m_crew.box);
    row += 2;
    // In the landscape form the combo, site box and ticks are never made and their pointers stay
    // null; values and reset check for that.
    if (!landscape) {
        m_site = addValueBox(
            m_grid, row, QStringLiteral("Site"), "txtSite", "cmdSite", FilterHint::Sites, m_page);
        row += 2;
        m_chkInactive = check("chkInactive", QStringLiteral("Show Inactive"), m_page);
        m_chkGroupOnSite = check("chkgrouponsite", QStringLiteral("Group On Site"), m_page);
        auto *ticks = new QHBoxLayout;
        ticks->addWidget(m_chkInactive);
        ticks->addWidget(m_chkGroupOnSite);
        ticks->addStretch();
        m_grid->addLayout(ticks, row, 1, 1, 2);
        connect(m_cmbVersion, &QComboBox::currentTextChanged, this, [this] { applyVersion(); });
        // Called once by hand so the enabled rows match the first version.
        applyVersion();
    }
    finish();
}

void frmEquipmentListReport::applyVersion()
{
    // equipmentListGroups says, for the chosen version, whether the site row, the type row and
    // Group On Site are enabled.
    const ListGroups groups = equipmentListGroups(listVersionOf(m_cmbVersion->currentText()));
    m_chkGroupOnSite->setEnabled(groups.groupOnSite);
    m_site.setEnabled(groups.site);
    m_type.setEnabled(groups.type);
}

EquipmentListValues frmEquipmentListReport::values() const
{
    EquipmentListValues v;
    // The landscape form always reports ListVersion::Landscape, since it has no combo to read.
    v.version = m_landscape ? ListVersion::Landscape : listVersionOf(m_cmbVersion->currentText());
    v.type = m_type.box->text();
    v.crew = m_crew.box->text();
    if (!m_landscape) {
        v.site = m_site.box->text();
        v.showInactive = m_chkInactive->isChecked();
        v.groupOnSite = m_chkGroupOnSite->isChecked();
    }
    return v;
}

void frmEquipmentListReport::reset()
{
    m_type.box->clear();
    m_crew.box->clear();
    // The site box exists only in the portrait form.
    if (m_site.box)
        m_site.box->clear();
}

void frmEquipmentListReport::ShowEquipmentList(bool landscape)
{
    // showDialog cannot be used here because this constructor needs the landscape argument.
    frmEquipmentListReport dialog(landscape, QApplication::activeWindow());
    dialog.exec();
}

// --- Scan history -----------------------------------------------------------------------------

frmScanHistory::frmScanHistory(QWidget *parent)
    : FilterDialog("frmScanHistory",
                   QStringLiteral("Equipment Scan History"),
                   QStringLiteral("List of Equipment Scan History"),
                   parent)
{
    m_page->setObjectName(QStringLiteral("fraServiceHistory"));
    // By Unit starts checked. The two options sit in one frame, so checking one unchecks the
    // other.
    m_optByUnit = newOption("optbyunit", QStringLiteral("By Unit #"), true, m_page);
    m_grid->addWidget(newOptionFrame("frarepopt",
                                     QStringLiteral("Report option"),
                                     m_optByUnit,
                                     newOption("optbylastday",
                                               QStringLiteral("By # last days (not scanned)"),
                                               false,
                                               m_page),
                                     m_page),
                      0,
                      0,
                      1,
                      3);
    m_unit = addValueBox(m_grid,
                         1,
                         QStringLiteral("Unit No"),
                         "txtSHUnitNo",
                         "cmdSHUnitNo",
                         FilterHint::Units,
                         m_page);
    auto *scanDate = namedLabel("lblScanDate_History", QStringLiteral("Scan Date From"), m_page);
    m_grid->addWidget(scanDate, 3, 0);
    m_dates = newRangeRow(m_from, m_to, "datComDateFrom", "datComDateTo", m_page);
    m_grid->addWidget(m_dates, 3, 1, 1, 2);
    auto *daysRow = new QHBoxLayout;
    auto *lastDay =
        namedLabel("lbllastday", QStringLiteral("Find equipment not scanned in last "), m_page);
    m_days = new QLineEdit(m_page);
    m_days->setObjectName(QStringLiteral("txtNoofdays"));
    m_days->setMaximumWidth(60);
    // The days box accepts numbers only, through takeNumbers.
    takeNumbers(m_days, {.digits = 3});
    auto *daysLabel = namedLabel("Label1", QStringLiteral("days"), m_page);
    auto *defaultLabel = namedLabel("Label2", QStringLiteral("Default Value Blank = 2"), m_page);
    daysRow->addWidget(lastDay);
    daysRow->addWidget(m_days);
    daysRow->addWidget(daysLabel);
    daysRow->addWidget(defaultLabel);
    daysRow->addStretch();
    m_grid->addLayout(daysRow, 4, 0, 1, 3);
    // The widgets of the last-days row, which are enabled only when By Unit is off.
    m_dayLabels = {lastDay, m_days, daysLabel, defaultLabel};
    m_dates->setProperty("label", QVariant::fromValue<QObject *>(scanDate));
    // Sorting by scan date and time starts checked.
    m_optScan = newOption("optScan", QStringLiteral("Scan Date and Time"), true, m_page);
    m_grid->addWidget(
        newOptionFrame("fraSortBy",
                       QStringLiteral("Sort By"),
                       newOption("optUnitNo", QStringLiteral("Unit No"), false, m_page),
                       m_optScan,
                       m_page),
        5,
        0,
        1,
        3);
    const DateRange range = openingRange(
        RangeStart::Today, OptionKey::ScanHistoryDateFrom, OptionKey::ScanHistoryDateTo);
    m_from->setOptionalDate(range.from);
    m_to->setOptionalDate(range.to);
    // Only By Unit is connected, because its toggled signal fires both when it is checked and when
    // the other option takes the check.
    connect(m_optByUnit, &QRadioButton::toggled, this, [this] { applyMode(); });
    applyMode();
    finish();
}

void frmScanHistory::applyMode()
{
    // By Unit enables the unit box, the date range and its label; the other option enables the
    // days row instead.
    const bool byUnit = m_optByUnit->isChecked();
    m_unit.setEnabled(byUnit);
    m_dates->setEnabled(byUnit);
    findChild<QLabel *>(QStringLiteral("lblScanDate_History"))->setEnabled(byUnit);
    for (QWidget *w : m_dayLabels)
        w->setEnabled(!byUnit);
}

ScanHistoryValues frmScanHistory::values() const
{
    // All the fields are read whatever the mode; the days box comes through typedText.
    return {m_optByUnit->isChecked(),
            m_unit.box->text(),
            m_from->optionalDate(),
            m_to->optionalDate(),
            typedText(m_days),
            m_optScan->isChecked()};
}

// The option buttons keep their state, and the dates go back to today.
void frmScanHistory::reset()
{
    m_unit.box->clear();
    m_days->clear();
    m_from->setOptionalDate(Clock::today());
    m_to->setOptionalDate(Clock::today());
}

void frmScanHistory::remember()
{
    // Stores the range on every close, even in last-days mode, where the dates are disabled.
    storeRange(OptionKey::ScanHistoryDateFrom,
               OptionKey::ScanHistoryDateTo,
               {m_from->optionalDate(), m_to->optionalDate()});
}

void frmScanHistory::ShowScanHistory()
{
    showDialog<frmScanHistory>();
}

// --- Posted work-order history ----------------------------------------------------------------

frmWorkorderhistoryReport::frmWorkorderhistoryReport(QWidget *parent)
    : FilterDialog("frmWorkorderhistoryReport",
                   QStringLiteral("Work Order History"),
                   QStringLiteral("List of Work Order History"),
                   parent)
{
    m_page->setObjectName(QStringLiteral("fraServiceHistory"));
    m_optSummary =
        newOption("optsummary", QStringLiteral("By Summary of Work Order"), false, m_page);
    m_grid->addWidget(
        newOptionFrame("frarepopt",
                       QStringLiteral("Report option"),
                       newOption("optdetail", QStringLiteral("By Detail Work Order"), true, m_page),
                       m_optSummary,
                       m_page),
        0,
        0,
        1,
        3);
    m_unit = addValueBox(m_grid,
                         1,
                         QStringLiteral("Unit No"),
                         "txtSHUnitNo",
                         "cmdSHUnitNo",
                         FilterHint::Units,
                         m_page);
    m_wo = new QLineEdit(m_page);
    m_wo->setObjectName(QStringLiteral("txtWo"));
    // Keys are judged by workOrderKeyAccepted, with a refusal text made by
    // numberListRefusal(true); the crew boxes use false.
    installKeyRule(m_wo, workOrderKeyAccepted, Typing::numberListRefusal(true));
    // The work-order box takes at most 50 characters.
    limitTyping(m_wo, 50);
    auto *woLabel = namedLabel("lblWorkorder", QStringLiteral("WO #"), m_page);
    woLabel->setBuddy(m_wo);
    m_grid->addWidget(woLabel, 3, 0);
    m_grid->addWidget(m_wo, 3, 1, 1, 2);
    // The hint under the box shows single numbers and a range.
    m_grid->addWidget(
        namedLabel("Label1", QStringLiteral("Examples: Blank = All, 1, 21, 1-11"), m_page),
        4,
        1,
        1,
        2);
    finish();
}

WorkOrderHistoryValues frmWorkorderhistoryReport::values() const
{
    // The summary option, the unit box and the work-order text, in the order the struct declares
    // them.
    return {m_optSummary->isChecked(), m_unit.box->text(), m_wo->text()};
}

void frmWorkorderhistoryReport::reset()
{
    // The Detail/Summary option keeps its state.
    m_unit.box->clear();
    m_wo->clear();
}

void frmWorkorderhistoryReport::ShowWorkOrderHistory()
{
    showDialog<frmWorkorderhistoryReport>();
}
