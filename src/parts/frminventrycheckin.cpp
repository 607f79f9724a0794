/*
 * Lists parts for receiving with an editable "Qty Received" column and writes the typed quantities
 * as receipts. The constructor builds and wires the widgets, then ends with setEdited(false) and
 * ShowGrid(). ShowGrid reloads all parts, or only those to reorder when the box is ticked, and
 * appends the quantity column filled with 0. It sets m_loading around that fill so the fill does
 * not count as an edit. setEdited swaps Save, Revert and Return and disables closing while edits
 * are pending, and done() refuses to close in that state. save() checks the right, sends one
 * receipt per row, and on success clears the edited state and reloads.
 */
#include "parts/frminventrycheckin.h"

#include "admin/userrights.h"
#include "core/errorhandler.h"
#include "core/heldelsewhere.h"
#include "core/prompter.h"
#include "kit/datagrid.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "parts/partgridsearch.h"
#include "parts/receiving.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Module name reported with every error handled here.
const QString kModule = QStringLiteral("frmInventoryCheckIn");
}

frmInventryCheckIn::frmInventryCheckIn(QWidget *parent)
    : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmInventryCheckIn"));
    setWindowTitle(QStringLiteral("Inventory Check In"));
    m_chkReorderInventory = new QCheckBox(QStringLiteral("Reorder Inventory"), this);
    m_chkReorderInventory->setObjectName(QStringLiteral("chkReorderInventory"));
    const PartSearchControls search = makePartSearchControls(this);
    m_txtSearchText = search.txtSearchText;
    m_grid = search.grid;
    m_cmdUpdate = defaultButton("cmdUpdate", QStringLiteral("&Save"), this);
    m_cmdCancel = commandButton("cmdCancel", QStringLiteral("Re&vert"), this);
    m_cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_chkReorderInventory, 0, 0, 1, 2);
    layout->addWidget(search.lblSearch, 1, 0);
    layout->addWidget(search.lblFilter, 2, 0);
    layout->addWidget(m_txtSearchText, 2, 1);
    layout->addWidget(m_grid, 3, 0, 1, 5);
    layout->addWidget(m_cmdUpdate, 4, 3);
    // Revert and Return share one cell; setEdited shows exactly one of them at a time.
    layout->addWidget(m_cmdCancel, 4, 4);
    layout->addWidget(m_cmdExit, 4, 4);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(3, 1);
    resize(560, 420);

    // Only changes to the received column made after loading count as edits. m_loading filters out
    // the writes ShowGrid makes when it sets every quantity to 0.
    connect(m_grid, &DataGrid::cellChanged, this, [this](int, int column) {
        if (!m_loading && column == m_receivedCol)
            setEdited(true);
    });
    // So is a quantity being typed: Save is there to click while the cell is open.
    m_grid->setEditHandler([this](int, int) {
        setEdited(true);
        return true;
    });
    // Toggling reloads the list, which sets every received quantity back to 0.
    connect(m_chkReorderInventory, &QCheckBox::toggled, this, [this] { ShowGrid(); });
    connect(m_cmdUpdate, &QPushButton::clicked, this, [this] { save(); });
    // Revert discards typed quantities by clearing the edited state and reloading, which refills
    // the column with 0.
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        setEdited(false);
        ShowGrid();
    });
    connect(m_cmdExit, &QPushButton::clicked, this, [this] { accept(); });
    PrepareForm(this);
    setEdited(false);
    ShowGrid();
}

void frmInventryCheckIn::ShowGrid()
{
    auto loaded = receivingPartList(m_chkReorderInventory->isChecked());
    // On a load error the error is reported and the grid is bound to no rows, through valueOr({}).
    if (!loaded)
        HandleError(kModule, QStringLiteral("ShowGrid"), loaded.error());
    const RowSet rows = loaded.valueOr({});
    m_empty = rows.isEmpty();
    m_loading = true;
    m_grid->setUpdatesEnabled(false);
    m_grid->bind(rows);
    // m_receivedCol is refreshed on each load because the cellChanged handler and save() find the
    // quantities by it.
    m_receivedCol = m_grid->addColumn(QStringLiteral("Qty Received"));
    m_grid->setColumnEditor(m_receivedCol, DataGrid::Editor::Number);
    m_grid->setNumberMask(m_receivedCol, 9, 2, true);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->setCellValue(r, m_receivedCol, 0.0);
    m_grid->setColumnSortKind(m_receivedCol, DataGrid::SortKind::Number);
    // Qty on Hand also sorts by value rather than as text.
    m_grid->setColumnSortKind(m_grid->columnIndex(QStringLiteral("Qty on Hand")),
                              DataGrid::SortKind::Number);
    m_grid->setUpdatesEnabled(true);
    m_loading = false;
    if (!m_empty)
        m_grid->selectRow(0);
}

void frmInventryCheckIn::setEdited(bool edited)
{
    // Example: when edited is true, Save is enabled, Revert is shown, Return is hidden and the
    // window's close button is off; false reverses each of these.
    m_cmdUpdate->setEnabled(edited);
    m_cmdCancel->setVisible(edited);
    m_cmdExit->setVisible(!edited);
    EnableCloseButton(!edited);
}

void frmInventryCheckIn::save()
{
    // The right is checked first, before the open cell is ended, so nothing changes without it.
    if (!gUserRights.PaMod) {
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    // Commits a quantity still being typed so that it reaches the receipts. If ending the edit
    // fails, nothing is saved.
    if (!m_grid->endEdit())
        return;
    QList<Receipt> receipts;
    const int partCol = m_grid->columnIndex(QStringLiteral("Part Number"));
    // Every row becomes a receipt, including rows left at 0.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        receipts.append({m_grid->cellValue(r, partCol).toString(),
                         m_grid->cellValue(r, m_receivedCol).toDouble()});
    Status saved = saveReceipts(receipts);
    if (!saved) {
        // Nothing was written: the typed quantities stay for another try.
        if (saved.error().number == kPastStockBound)
            prompter().inform(saved.error().description, Prompter::Icon::Warning);
        else if (saved.error().isBusy())
            prompter().inform(HeldElsewhere::message(
                                  QStringLiteral("Nothing was saved; please choose Save again.")),
                              Prompter::Icon::Information);
        else
            HandleError(kModule, QStringLiteral("cmdUpdate_Click"), saved.error());
        return;
    }
    // Reloading after a save resets every quantity to 0, so pressing Save again does not add the
    // same quantities twice.
    setEdited(false);
    ShowGrid();
}

void frmInventryCheckIn::done(int result)
{
    // Any close that goes through done() is refused while unsaved quantities keep the close button
    // disabled.
    if (!isCloseEnabled())
        return;
    // The window's geometry is stored only when it actually closes.
    storeFormGeometry(this);
    GuardedDialog::done(result);
}

void frmInventryCheckIn::ShowInventoryCheckIn()
{
    // Modal: the call returns once the window is closed.
    frmInventryCheckIn window(QApplication::activeWindow());
    window.exec();
}
