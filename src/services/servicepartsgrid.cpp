/*
 * A widget that shows a service target's parts in a DataGrid, with part-cost and total-cost
 * labels, driven by a host screen. The host calls followScreen with its editing state. That
 * decides whether the quantity and price cells get number editors, and it reloads the grid when
 * the target key, edit mode or editability changes. setLaborCost supplies the labor share of the
 * total. Adding, removing and typing a cell each first ask the host to enter modify through
 * startEdit. Each then writes through ServiceParts and refreshes the grid or the costs. Failures
 * are reported to HandleError under the frmServices module name.
 */
#include "services/servicepartsgrid.h"
#include "core/shownformats.h"

#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/datagrid.h"
#include "kit/namedcontrols.h"
#include "parts/frmpartmanager.h"
#include "services/serviceparts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kModule = QStringLiteral("frmServices");
const QString kPartNumber = QStringLiteral("Part Number");
const QString kQuantity = QStringLiteral("Qty Req");
const QString kPrice = QStringLiteral("Price");

QString currency(double value)
{
    return moneyText(value);
}

} // namespace

ServicePartsGrid::ServicePartsGrid(std::shared_ptr<Services::Target> target,
                                   Host host,
                                   QWidget *parent)
    : QWidget(parent)
    , m_target(std::move(target))
    , m_host(std::move(host))
{
    setObjectName(QStringLiteral("fraParts"));
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdPartUsed"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid takes the height the service's fields leave.
    m_grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_grid->setMinimumHeight(80);
    m_add = commandButton("cmdAddPart", QStringLiteral("Add Par&t"), this);
    m_remove = commandButton("cmdRemove", QStringLiteral("Remove"), this);
    m_partCost = namedLabel("txtPartCost", currency(0), this);
    m_totalCost = namedLabel("txtTotalCost", currency(0), this);
    for (QLabel *cost : {m_partCost, m_totalCost})
        cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(namedLabel("lblPartneeded", QStringLiteral("Parts Needed"), this), 0, 0);
    layout->addWidget(m_add, 0, 2);
    layout->addWidget(m_remove, 0, 3);
    layout->addWidget(m_grid, 1, 0, 1, 4);
    layout->addWidget(namedLabel("lblPartcost", QStringLiteral("Part Cost"), this), 2, 2);
    layout->addWidget(m_partCost, 2, 3);
    layout->addWidget(namedLabel("lblTotalCost", QStringLiteral("Total Cost"), this), 3, 2);
    layout->addWidget(m_totalCost, 3, 3);
    // Column 1 stretches and pushes the buttons and cost labels to the right edge; row 1, the
    // grid, takes the spare height.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    m_grid->setChangeHandler(
        [this](int row, int column, QVariant &value) { cellChanging(row, column, value); });
    // A cell opens only once the service may change, and turns a browsed one into a modified one
    // first, so that Save is there to click while the cell is typed.
    m_grid->setEditHandler([this](int, int) { return startEdit(); });
    m_grid->setFormatHandler([this](int row, int column, QString &text) {
        const QVariant v = m_grid->cellValue(row, column);
        // A null cell shows as empty text rather than as zero money.
        text = v.isNull() ? QString() : currency(v.toDouble());
    });
    connect(m_add, &QPushButton::clicked, this, &ServicePartsGrid::cmdAddPart_Click);
    connect(m_remove, &QPushButton::clicked, this, &ServicePartsGrid::cmdRemove_Click);
}

void ServicePartsGrid::RefreshPartGrid()
{
    auto parts = ServiceParts::partList(*m_target);
    // On a failed read the error is reported and an empty row set is bound, so the grid shows no
    // parts and Remove stays disabled.
    if (!parts)
        HandleError(kModule, QStringLiteral("RefreshPartGrid"), parts.error());
    const RowSet rows = parts.valueOr({});
    m_noParts = rows.isEmpty();
    m_grid->setUpdatesEnabled(false);
    m_grid->bind(rows);
    // Every column is first made read-only. Only quantity and price get number editors, and only
    // while editable. Number sorting is set for them in both cases.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnEditor(c, DataGrid::Editor::None);
    for (const QString &caption : {kQuantity, kPrice}) {
        const int column = m_grid->columnIndex(caption);
        if (m_editable) {
            m_grid->setColumnEditor(column, DataGrid::Editor::Number);
            m_grid->setNumberMask(column, 5, 2);
        }
        m_grid->setColumnSortKind(column, DataGrid::SortKind::Number);
    }
    m_grid->setColumnFormatted(m_grid->columnIndex(kPrice), true);
    // Narrow enough for the four columns to show beside the service's fields.
    for (const auto &[caption, twips] : {std::pair{kPartNumber, 1300},
                                         std::pair{QStringLiteral("Description"), 1600},
                                         std::pair{kQuantity, 900},
                                         std::pair{kPrice, 1000}})
        m_grid->setColumnWidthTwips(m_grid->columnIndex(caption), twips);
    m_grid->setUpdatesEnabled(true);
    if (!m_noParts)
        m_grid->selectRow(0);
    m_remove->setEnabled(m_editable && !m_noParts);
    // The part cost is read again from the database on every rebind, so the labels match the rows
    // just bound.
    SetPastCost();
    showCosts();
}

double ServicePartsGrid::SetPastCost()
{
    auto cost = ServiceParts::partCost(*m_target);
    if (!cost) {
        HandleError(kModule, QStringLiteral("SetPastCost"), cost.error());
        // The last known cost is kept, so the labels do not drop to zero on a read error.
        return m_partCostValue;
    }
    m_partCostValue = cost.value();
    return m_partCostValue;
}

void ServicePartsGrid::followScreen(bool editing, bool editable, bool undone)
{
    // An edit ends when editing goes from true to false, or when the host reports an undo. Either
    // way the stored rows are shown again, so a Revert also clears cells typed during the edit.
    const bool editEnded = (m_editing && !editing) || undone;
    m_editing = editing;
    const bool rebind = editable != m_editable;
    m_editable = editable;
    m_add->setEnabled(editable);
    m_remove->setEnabled(editable && !m_noParts);
    // Editability changes force a rebind, because the cell editors are assigned only in
    // RefreshPartGrid.
    if (m_target->key != m_shownKey || editEnded || rebind) {
        m_shownKey = m_target->key;
        RefreshPartGrid();
    }
}

void ServicePartsGrid::setLaborCost(double laborCost)
{
    m_laborCost = laborCost;
    showCosts();
}

void ServicePartsGrid::showCosts()
{
    m_partCost->setText(currency(m_partCostValue));
    // The total is labor plus parts: for example, 40 and 12.38 give 52.38.
    m_totalCost->setText(currency(m_laborCost + m_partCostValue));
}

QString ServicePartsGrid::partAt(int row) const
{
    return m_grid->cellValue(row, m_grid->columnIndex(kPartNumber)).toString();
}

// Turns the screen to modify (opening its edit transaction) before a write.
bool ServicePartsGrid::startEdit()
{
    return m_host.enterModify();
}

void ServicePartsGrid::cmdAddPart_Click()
{
    // A library service only gets a note; the add still goes on.
    if (!m_target->unitsCopy)
        prompter().inform(QStringLiteral(
            "Note: You should not add equipment specific parts to the master service list."));
    // A record still being added is saved first. If that save fails, nothing is added.
    if (m_host.adding() && !m_host.saveNewRecord())
        return;
    if (!startEdit())
        return;
    QStringList listed;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        listed << partAt(r);
    // The part numbers already listed go in as the exclusion list. ShowPartManager replaces that
    // text with its encoded pick, and an empty result means nothing was picked.
    QString picked = ServiceParts::exclusionList(listed);
    if (!frmPartManager::ShowPartManager(picked, true) || picked.isEmpty())
        return;
    auto picks = PartSelection::decode(picked);
    // A pick that fails to decode goes to the same error report as a failed insert, and the grid
    // is refreshed either way.
    Status added = picks ? ServiceParts::addParts(*m_target, picks.value()) : Status(picks.error());
    if (!added)
        HandleError(kModule, QStringLiteral("cmdAddPart_Click"), added.error());
    RefreshPartGrid();
}

void ServicePartsGrid::cmdRemove_Click()
{
    const int row = m_grid->focusedRow();
    if (m_noParts || row < 0)
        return;
    // No is the default answer. The question comes before startEdit, so declining leaves the
    // screen in its current mode.
    if (prompter().ask(QStringLiteral("Are you sure you want to Delete this record?"),
                       Prompter::Icon::Question,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    if (!startEdit())
        return;
    if (Status removed = ServiceParts::removePart(*m_target, partAt(row)); !removed)
        HandleError(kModule, QStringLiteral("cmdRemove_Click"), removed.error());
    RefreshPartGrid();
}

// A quantity or price typed into a row is written at once; the same number again writes nothing.
// A write that fails keeps the cell as it was.
void ServicePartsGrid::cellChanging(int row, int column, QVariant &value)
{
    const int quantityColumn = m_grid->columnIndex(kQuantity);
    const int priceColumn = m_grid->columnIndex(kPrice);
    if (row < 0 || (column != quantityColumn && column != priceColumn))
        return;
    const QVariant old = m_grid->cellValue(row, column);
    // Typing the same number over a non-null cell writes nothing, for example 2.00 over 2. A null
    // cell is always written, even when 0 is typed.
    if (value.toDouble() == old.toDouble() && !old.isNull())
        return;
    if (!startEdit()) {
        // Putting the old value back into value resets the cell when the host refuses to enter
        // modify.
        value = old;
        return;
    }
    // The row's other field is read from the grid, because savePartRow writes quantity and price
    // together.
    const double quantity = column == quantityColumn
                                ? value.toDouble()
                                : m_grid->cellValue(row, quantityColumn).toDouble();
    const double price =
        column == priceColumn ? value.toDouble() : m_grid->cellValue(row, priceColumn).toDouble();
    if (Status saved = ServiceParts::savePartRow(*m_target, partAt(row), quantity, price); !saved) {
        HandleError(kModule, QStringLiteral("SavePartGirdChanges"), saved.error());
        value = old;
        return;
    }
    // The part cost is read back after the write, so the total reflects the stored values.
    SetPastCost();
    showCosts();
}
