/*
 * A dialog that lists services, either the library list or one unit's copies, in a grid and lets
 * the user open, add or delete them, switch between the two lists, and, when a Select column is
 * requested, tick rows and hand their ids back. The constructor builds the controls and calls
 * ShowGrid, which reloads the rows for the kind and unit held in m_pick, formats the grid again
 * and reselects a given service. m_pick carries the kind, unit and ids chosen; done clears the ids
 * unless the dialog was accepted, and ShowServicePicker returns m_pick after exec.
 * ShowServiceManager wraps this for callers that pass strings and references, and writes the pick
 * back into them.
 */
#include "services/frmservicesmanager.h"
#include "core/shownformats.h"

#include "admin/userrights.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "finders/frmquickfind.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "records/clsservicesmanager.h"
#include "services/frmservices.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// kModule names the dialog object and its error reports; with kTable it also keys the saved grid
// layout.
const QString kModule = QStringLiteral("frmServicesManager");
const QString kTable = QStringLiteral("tblService");
const QString kKeyColumn = QStringLiteral("Service ID");
} // namespace

frmServicesManager::frmServicesManager(const Request &request, QWidget *parent)
    : QDialog(parent)
    , m_request(request)
{
    setObjectName(kModule);
    setWindowTitle(QStringLiteral("Services Manager"));
    // m_pick starts from the request, so a dialog closed without switching lists hands back the
    // kind and unit it was opened with.
    m_pick.kind = request.kind;
    m_pick.unitId = request.unitId;

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdServices"));
    m_grid->installEventFilter(this);

    m_fraServices = new QGroupBox(QStringLiteral("Add service from"), this);
    m_fraServices->setObjectName(QStringLiteral("fraServices"));
    m_optServiceMaster = new QRadioButton(QStringLiteral("Master Service List"), m_fraServices);
    m_optServiceMaster->setObjectName(QStringLiteral("optServiceMaster"));
    // With no unit given, this option asks for a unit through quick find when a service is being
    // added (see unitListChosen).
    m_optEquipmentService =
        new QRadioButton(request.unitId != 0 ? QStringLiteral("This Equipment's Service List")
                                             : QStringLiteral("Another Piece of Equipment"),
                         m_fraServices);
    m_optEquipmentService->setObjectName(QStringLiteral("optEquipmentService"));
    m_lblUnitNo = namedLabel("lblUnitNo", {}, this);
    m_lblEquipmentName = namedLabel("lblEquipmentName", {}, this);
    auto *frameLayout = new QHBoxLayout(m_fraServices);
    frameLayout->addWidget(m_optServiceMaster);
    frameLayout->addWidget(m_optEquipmentService);
    frameLayout->addSpacing(16);
    frameLayout->addWidget(m_lblUnitNo);
    frameLayout->addWidget(m_lblEquipmentName, 1);

    m_cmdAdd = commandButton("cmdAdd", QStringLiteral("Add &New"), this);
    m_cmdDelete = commandButton("cmdDelete", QStringLiteral("&Delete"), this);
    m_cmdSelect =
        defaultButton("cmdSelect",
                      request.selectCaption ? QStringLiteral("Select") : QStringLiteral("&Process"),
                      this);
    QPushButton *cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fraServices);
    layout->addWidget(m_grid, 1);
    auto *buttons = rightAlignedRow({m_cmdAdd, m_cmdDelete, m_cmdSelect, cmdExit});
    layout->addLayout(buttons);
    resize(1060, 440);

    // Ticking Select on a row other than the focused one selects that row first, so currentRow
    // follows the row just ticked.
    m_grid->setChangeHandler([this](int row, int column, QVariant &) {
        if (column == m_selectCol && row >= 0 && row != m_grid->focusedRow())
            m_grid->selectRow(row);
    });
    // Interval text is built from the value and the hidden Period column's word, even when the
    // value is null; other null cells keep their text, Labor Cost shows as money and the rest with
    // two decimals.
    m_grid->setFormatHandler([this](int row, int column, QString &text) {
        const QVariant v = m_grid->cellValue(row, column);
        if (column == m_grid->columnIndex(QStringLiteral("Interval"))) {
            const int period = m_grid->columnIndex(QStringLiteral("Period"));
            text = intervalText(v, m_grid->cellValue(row, period).toString());
            return;
        }
        if (v.isNull())
            return;
        text = column == m_grid->columnIndex(QStringLiteral("Labor Cost"))
                   ? moneyText(v.toDouble())
                   : QString::number(v.toDouble(), 'f', 2);
    });
    // With the Select column shown, a double-click toggles the row's tick; otherwise it opens the
    // row's service.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = currentRow();
        if (row < 0)
            return;
        if (m_request.selectionColumn)
            m_grid->setCellValue(row, m_selectCol, !m_grid->isChecked(row, m_selectCol));
        else
            openService(serviceIdAt(row));
    });
    connect(m_cmdSelect, &QPushButton::clicked, this, [this] { process(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { addService(); });
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { deleteService(); });
    connect(m_optServiceMaster, &QRadioButton::clicked, this, [this] { masterListChosen(); });
    connect(m_optEquipmentService, &QRadioButton::clicked, this, [this] { unitListChosen(); });

    // Add is off for a unit's list, because addService only creates a library service (mode "A").
    const bool unitList = request.kind == ServiceListKind::Unit;
    m_optServiceMaster->setChecked(!unitList);
    m_optEquipmentService->setChecked(unitList);
    m_cmdAdd->setEnabled(!unitList);
    PrepareForm(this);
    ShowGrid(0);
}

void frmServicesManager::ShowGrid(qint64 serviceId)
{
    // A failed load is reported and leaves an empty row set, so m_empty turns true and
    // EnableControls turns Process and Delete off.
    auto loaded = servicesList(m_pick.kind, m_pick.unitId, m_request.excluded);
    RowSet rows;
    if (loaded)
        rows = loaded.value();
    else
        HandleError(kModule, QStringLiteral("ShowGrid"), loaded.error());
    m_empty = rows.isEmpty();
    // Painting is held off while binding and formatting so the grid is never shown half set.
    m_grid->setUpdatesEnabled(false);
    m_grid->bind(rows);
    formatGrid();
    SetGridSetting(kTable, kModule, m_grid);
    m_grid->setUpdatesEnabled(true);
    // Example: serviceId 42 found at row 3 selects row 3; serviceId 0 or an id not in the list
    // selects row 0; an empty grid selects nothing.
    int row = m_empty ? -1 : 0;
    for (int r = 0; serviceId != 0 && r < m_grid->rowCount(); ++r) {
        if (serviceIdAt(r) == serviceId) {
            row = r;
            break;
        }
    }
    if (row >= 0)
        m_grid->selectRow(row);
    EnableControls();
}

void frmServicesManager::formatGrid()
{
    const auto column = [this](const char *caption) {
        return m_grid->columnIndex(QLatin1String(caption));
    };
    m_grid->setColumnVisible(column("Service ID"), false);
    m_grid->setColumnVisible(column("Period"), false); // the interval's word
    m_grid->setColumnEditor(column("SeparateWo"), DataGrid::Editor::CheckDisplay);
    // ShowGrid calls this after every bind, so each reload starts with every tick cleared.
    m_selectCol = m_grid->addColumn(QStringLiteral("Select"), 0);
    m_grid->setColumnEditor(m_selectCol, DataGrid::Editor::CheckBox);
    m_grid->setColumnWidthTwips(m_selectCol, 64 * 15);
    m_grid->setColumnVisible(m_selectCol, m_request.selectionColumn);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->setCellValue(r, m_selectCol, false);
    // These columns sort as numbers, so 10 comes after 9 rather than before 2.
    for (const char *number : {"Service No", "Crew", "Interval", "Budgeted Hrs", "Labor Cost"})
        m_grid->setColumnSortKind(column(number), DataGrid::SortKind::Number);
    for (const char *formatted : {"Interval", "Budgeted Hrs", "Labor Cost"})
        m_grid->setColumnFormatted(column(formatted), true);
}

void frmServicesManager::EnableControls()
{
    m_cmdSelect->setEnabled(!m_empty);
    // A unit's list holds copies, whose keys are no library services: nothing to delete there.
    m_cmdDelete->setEnabled(!m_empty && m_pick.kind == ServiceListKind::Library);
    // The source frame shows only when a unit was given or a service is being added; otherwise the
    // dialog offers just the list it opened with.
    const bool frame = m_request.unitId != 0 || m_request.addingService;
    m_fraServices->setVisible(frame);
}

int frmServicesManager::currentRow() const
{
    // Returns -1 when the list is empty or nothing is selected, else the focused row.
    if (m_empty || !m_grid->selectionModel()->hasSelection())
        return -1;
    return m_grid->focusedRow();
}

qint64 frmServicesManager::serviceIdAt(int row) const
{
    return m_grid->cellValue(row, m_grid->columnIndex(kKeyColumn)).toLongLong();
}

void frmServicesManager::process()
{
    if (m_empty)
        return;
    // A pending cell edit is committed first so the ticks read below include it; if the commit
    // fails the dialog stays open.
    if (!m_grid->endEdit())
        return;
    // Without the Select column, Process opens the selected service and leaves the dialog open.
    if (!m_request.selectionColumn) {
        const int row = currentRow();
        if (row >= 0)
            openService(serviceIdAt(row));
        return;
    }
    // Ticked ids are collected in grid order; accept then keeps them through done.
    m_pick.ids.clear();
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->isChecked(r, m_selectCol))
            m_pick.ids << serviceIdAt(r);
    }
    accept();
}

void frmServicesManager::openService(qint64 serviceId)
{
    // The id is narrowed to 32 bits for the detail screens; mode "B" is a non-"A" mode, so the
    // service of the id is shown.
    qint32 id = qint32(serviceId);
    if (m_pick.kind == ServiceListKind::Unit)
        frmServices::ShowServiceUsedDetail(id);
    else
        frmServices::ShowServicesDetail(QStringLiteral("B"), id);
    // The reload reselects by the id opened, not by the id the detail screen hands back, so the
    // row just edited stays selected.
    ShowGrid(serviceId);
}

void frmServicesManager::addService()
{
    if (!gUserRights.SerAdd) {
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    // The service screen saves inside the caller's open transaction (as a savepoint of it), so
    // the caller's edit is neither committed nor lost here.
    qint32 id = 0;
    frmServices::ShowServicesDetail(QStringLiteral("A"), id);
    // The key handed back for the new service is not used: the reload selects the first row.
    ShowGrid(0);
}

void frmServicesManager::deleteService()
{
    if (!gUserRights.SerDel) {
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    const int row = currentRow();
    if (row < 0 || m_pick.kind != ServiceListKind::Library)
        return;
    const qint32 id = qint32(serviceIdAt(row));
    if (prompter().ask(QStringLiteral("Are you sure you want to Delete this record?"),
                       Prompter::Icon::Question,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    clsServicesManager manager;
    // No value means the check itself stopped, so nothing more is said; an empty text means the
    // service is unused; any other text names where it is used.
    const std::optional<QString> usedIn = manager.CanDeleteServices(id);
    if (!usedIn)
        return;
    if (!usedIn->isEmpty()) {
        prompter().inform(
            QStringLiteral("Deletion not allowed. Record is being used in %1.").arg(*usedIn));
        return;
    }
    // The grid reloads only when the delete succeeds.
    if (manager.DeleteRecord(id))
        ShowGrid(0);
}

// Also reached when quick find yields no unit number, falling back to the library list;
// m_pick.unitId keeps its last value.
void frmServicesManager::masterListChosen()
{
    m_optServiceMaster->setChecked(true);
    m_cmdAdd->setEnabled(true);
    m_lblUnitNo->clear();
    m_lblEquipmentName->clear();
    m_pick.kind = ServiceListKind::Library;
    ShowGrid(0);
}

void frmServicesManager::unitListChosen()
{
    m_cmdAdd->setEnabled(false);
    // Outside of adding a service, the unit list shown is the one for the unit already held in
    // m_pick.
    if (!m_request.addingService) {
        m_pick.kind = ServiceListKind::Unit;
        ShowGrid(0);
        return;
    }
    const QString chosen = frmQuickFind::ShowQuickFind({QStringLiteral("tblEquipment"),
                                                        QStringLiteral("Unit No"),
                                                        QStringLiteral("UnitNo"),
                                                        {},
                                                        true,
                                                        {}});
    bool ok = false;
    // Example: " 12 " gives unit 12; an empty or non-numeric result fails and returns to the
    // master list.
    const qint32 unitId = chosen.trimmed().toInt(&ok);
    if (!ok) {
        masterListChosen();
        return;
    }
    // A lookup error is reported but the unit is still taken; a lookup that finds no caption
    // leaves the labels as they were.
    auto caption = unitCaptionOf(unitId);
    if (!caption)
        HandleError(kModule, QStringLiteral("optEquipmentService_Click"), caption.error());
    else if (caption.value()) {
        m_lblUnitNo->setText(caption.value()->unitNo);
        m_lblEquipmentName->setText(caption.value()->name);
    }
    m_pick.unitId = unitId;
    m_pick.kind = ServiceListKind::Unit;
    ShowGrid(0);
}

bool frmServicesManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the grid runs Process only when a row is selected; otherwise the key goes on to
        // the normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentRow() >= 0) {
            process();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmServicesManager::done(int result)
{
    // Only Process with the Select column hands ids back: Return and the close box give none.
    if (result != QDialog::Accepted)
        m_pick.ids.clear();
    // The grid layout and window geometry are saved on every close, whatever the result.
    SaveGridSetting(kTable, kModule, m_grid);
    storeFormGeometry(this);
    QDialog::done(result);
}

ServicesPick frmServicesManager::ShowServicePicker(const Request &request)
{
    // The dialog is parented to the active window and its pick is read only after exec returns.
    frmServicesManager window(request, QApplication::activeWindow());
    window.exec();
    return window.pick();
}

bool frmServicesManager::ShowServiceManager(QString &strid,
                                            qint32 &lngEquipID,
                                            QString &strServiceCommingFrom,
                                            bool blnSelectionColumn,
                                            bool blnAddingService)
{
    Request request;
    // The text "Select" only sets the button caption; any other text is parsed as the list of
    // service ids to leave out of the grid.
    request.selectCaption = strid == QLatin1String("Select");
    if (!request.selectCaption) {
        auto excluded = parseServiceIdList(strid);
        if (!excluded) {
            HandleError(kModule, QStringLiteral("ShowServiceManager"), excluded.error());
            // On an unreadable list strid is cleared and false returned without showing the
            // dialog.
            strid.clear();
            return false;
        }
        request.excluded = excluded.value();
    }
    request.unitId = lngEquipID;
    // Source text that names no known kind falls back to the library list.
    request.kind = serviceListKindOf(strServiceCommingFrom).value_or(ServiceListKind::Library);
    request.selectionColumn = blnSelectionColumn;
    request.addingService = blnAddingService;
    const ServicesPick pick = ShowServicePicker(request);
    // The outputs are written back even when the user returned without choosing: no ids, plus the
    // kind and unit last shown.
    strid = pick.idText();
    lngEquipID = pick.unitId;
    strServiceCommingFrom = serviceListKindText(pick.kind);
    return true;
}
