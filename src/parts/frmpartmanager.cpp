/*
 * Lists parts, leaving out those the caller names, either to open them or to pick several with
 * quantities. In browse mode (selectionColumn false), a double click or Process opens the part
 * screen. In selection mode, the Select ticks and Qty Req quantities are encoded by
 * PartSelection::encode as the dialog's result. ShowGrid rebuilds the grid, with its two added
 * columns, at opening and after each add or delete. ShowPartManager parses the caller's string,
 * runs the dialog modally, and writes back and reports an answer only when it differs from what
 * was passed in.
 */
#include "parts/frmpartmanager.h"
#include "core/shownformats.h"

#include "admin/userrights.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "parts/frmpart.h"
#include "parts/partgridsearch.h"
#include "parts/partselection.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kModule = QStringLiteral("frmPartManager");
const QString kTable = QStringLiteral("tblPart");
} // namespace

frmPartManager::frmPartManager(const QStringList &excluded, bool selectionColumn, QWidget *parent)
    : QDialog(parent)
    , m_excluded(excluded)
    , m_selectionColumn(selectionColumn)
{
    setObjectName(kModule);
    setWindowTitle(QStringLiteral("Part Manager"));
    const PartSearchControls search = makePartSearchControls(this);
    m_txtSearchText = search.txtSearchText;
    m_grid = search.grid;
    QPushButton *cmdAdd = commandButton("cmdAdd", QStringLiteral("Add &New"), this);
    m_cmdDelete = commandButton("cmdDelete", QStringLiteral("&Delete"), this);
    m_cmdSelect = defaultButton("cmdSelect", QStringLiteral("&Process"), this);
    QPushButton *cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(search.lblSearch, 0, 0);
    layout->addWidget(search.lblFilter, 1, 0);
    layout->addWidget(m_txtSearchText, 1, 1);
    layout->addWidget(m_grid, 2, 0, 1, 6);
    layout->addWidget(cmdAdd, 3, 2, Qt::AlignRight);
    layout->addWidget(m_cmdDelete, 3, 3);
    layout->addWidget(m_cmdSelect, 3, 4);
    layout->addWidget(cmdExit, 3, 5);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);
    resize(940, 400);

    m_grid->setChangeHandler(
        [this](int row, int column, QVariant &value) { onCellChange(row, column, value); });
    // For formatted columns (only Price is set so here), a non-null cell is shown as money text;
    // null cells keep the grid's own text.
    m_grid->setFormatHandler([this](int row, int column, QString &text) {
        const QVariant v = m_grid->cellValue(row, column);
        if (!v.isNull())
            text = moneyText(v.toDouble());
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_empty)
            return;
        // In browse mode a double click opens the part. In selection mode, a double click on any
        // column but Select flips that row's tick.
        if (!m_selectionColumn)
            showPart(index.row());
        else if (index.column() != m_selectCol)
            m_grid->setCellValue(
                index.row(), m_selectCol, !m_grid->isChecked(index.row(), m_selectCol));
    });
    // A part added here joins the caller's open transaction (the part manager saves through a
    // savepoint), so it stays or goes with the caller's save or revert.
    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        frmPart::showPartDetail(QStringLiteral("A"), QStringLiteral("0"));
        // Reloads so that a newly added part appears.
        ShowGrid();
    });
    connect(m_cmdSelect, &QPushButton::clicked, this, [this] { process(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        // Return answers with an empty result. ShowPartManager then reports a change unless the
        // string passed in was already empty.
        m_result.clear();
        m_answered = true;
        accept();
    });
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { deletePart(); });
    PrepareForm(this);
    ShowGrid();
}

void frmPartManager::ShowGrid()
{
    auto loaded = pickerPartList(m_excluded);
    if (!loaded) {
        HandleError(kModule, QStringLiteral("ShowGrid"), loaded.error());
        // On a load error the grid is bound to no rows, and the buttons are disabled by
        // EnableControls.
        m_rows = {};
    } else {
        m_rows = loaded.value();
    }
    m_empty = m_rows.isEmpty();
    m_grid->setUpdatesEnabled(false);
    m_grid->bind(m_rows);
    // Hidden but kept, because process() reads each pick's supplier from it.
    m_grid->setColumnVisible(m_grid->columnIndex(QStringLiteral("SupplierID")), false);
    m_qtyCol = m_grid->addColumn(QStringLiteral("Qty Req"), 0);
    m_grid->setColumnEditor(m_qtyCol, DataGrid::Editor::Number);
    m_grid->setNumberMask(m_qtyCol, 5, 2);
    m_grid->setColumnSortKind(m_qtyCol, DataGrid::SortKind::Number);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->setCellValue(r, m_qtyCol, 0.0);
    m_selectCol = m_grid->addColumn(QStringLiteral("Select"), 0);
    m_grid->setColumnEditor(m_selectCol, DataGrid::Editor::CheckBox);
    // 64 pixels at 15 twips per pixel.
    m_grid->setColumnWidthTwips(m_selectCol, 64 * 15);
    m_grid->setColumnVisible(m_selectCol, m_selectionColumn);
    for (const char *number : {"Price", "Qty on Hand"})
        m_grid->setColumnSortKind(m_grid->columnIndex(QLatin1String(number)),
                                  DataGrid::SortKind::Number);
    m_grid->setColumnEditor(m_grid->columnIndex(QStringLiteral("Inactive")),
                            DataGrid::Editor::CheckDisplay);
    m_grid->setColumnFormatted(m_grid->columnIndex(QStringLiteral("Price")), true);
    // The saved grid setting is applied once every column, including the added ones, exists.
    SetGridSetting(kTable, kModule, m_grid);
    m_grid->setUpdatesEnabled(true);
    if (!m_empty)
        m_grid->selectRow(0);
    EnableControls();
}

void frmPartManager::EnableControls()
{
    m_cmdSelect->setEnabled(!m_empty);
    m_cmdDelete->setEnabled(!m_empty);
}

void frmPartManager::onCellChange(int row, int column, QVariant &value)
{
    // Only a real row's Select column triggers this.
    if (column != m_selectCol || row < 0)
        return;
    // Ticking asks for one of the part, clearing the tick for none, whatever was typed before.
    m_grid->selectRow(row);
    // Example: ticking a row whose Qty Req was 3 sets it to 1; clearing the tick sets it to 0.
    m_grid->setCellValue(row, m_qtyCol, value.toBool() ? 1.0 : 0.0);
}

int frmPartManager::currentRow() const
{
    // Returns -1 when the grid is empty or nothing is selected; callers skip in that case.
    if (m_empty || !m_grid->selectionModel()->hasSelection())
        return -1;
    return m_grid->focusedRow();
}

void frmPartManager::process()
{
    if (m_empty)
        return;
    // Commits a quantity still being typed before it is read.
    if (!m_grid->endEdit())
        return;
    if (m_selectionColumn) {
        QList<PartPick> picks;
        const auto column = [this](const char *caption) {
            return m_grid->columnIndex(QLatin1String(caption));
        };
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            // Unticked rows are ignored even when a quantity was typed for them.
            if (!m_grid->isChecked(r, m_selectCol))
                continue;
            // A part stored without a price or supplier is picked at 0 and without a supplier.
            picks.append({m_grid->cellValue(r, column("Part Number")).toString(),
                          m_grid->cellValue(r, m_qtyCol).toDouble(),
                          m_grid->cellValue(r, column("Price")).toDouble(),
                          m_grid->cellValue(r, column("SupplierID")).toLongLong()});
        }
        m_result = PartSelection::encode(picks);
        // Only selection mode sets an answer; browse mode closes without one, so ShowPartManager
        // returns false.
        m_answered = true;
    } else {
        showPart(currentRow());
    }
    // The dialog closes in both modes, after the part screen when browsing.
    accept();
}

void frmPartManager::showPart(int row)
{
    if (row < 0)
        return;
    frmPart::showPartDetail(
        QStringLiteral("B"),
        m_grid->cellValue(row, m_grid->columnIndex(QStringLiteral("Part Number"))).toString());
}

void frmPartManager::deletePart()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (!gUserRights.PaDel) {
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    const QString partId =
        m_grid->cellValue(row, m_grid->columnIndex(QStringLiteral("Part Number"))).toString();
    // The default answer is No, so pressing Enter keeps the part.
    if (prompter().ask(QStringLiteral("Are you sure you want to Delete this record?"),
                       Prompter::Icon::Question,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    const PartDeletion outcome = deletePickerPart(partId);
    // A part still in use is refused, and the message names where it is used.
    if (!outcome.usedIn.isEmpty()) {
        prompter().inform(QStringLiteral("Deletion not allowed. Record is being used in %1.")
                              .arg(outcome.usedIn));
        return;
    }
    // The grid is reloaded only when the part was really deleted.
    if (outcome.deleted)
        ShowGrid();
}

void frmPartManager::done(int result)
{
    // Grid settings and geometry are saved on every close, whichever button was used.
    SaveGridSetting(kTable, kModule, m_grid);
    storeFormGeometry(this);
    QDialog::done(result);
}

bool frmPartManager::ShowPartManager(QString &strid, bool blnSelectionColumn)
{
    auto excluded = parseExclusionList(strid);
    // A string that cannot be parsed is reported and the dialog is not shown.
    if (!excluded) {
        HandleError(kModule, QStringLiteral("ShowPartManager"), excluded.error());
        return false;
    }
    frmPartManager window(excluded.value(), blnSelectionColumn, QApplication::activeWindow());
    window.exec();
    // Example: called with "" and closed with Return, the result "" equals strid, so it returns
    // false and strid is left as it was.
    if (!window.answered() || window.result() == strid)
        return false;
    strid = window.result();
    return true;
}
