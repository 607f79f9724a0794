#include "equipment/equipmentdepreciationpage.h"
#include "core/shownformats.h"

#include "core/prompter.h"
#include "equipment/depreciation.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/namedcontrols.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kGrid = QStringLiteral("grdDepreciation");
const QString kLayoutForm = QStringLiteral("Equipment");

} // namespace

EquipmentDepreciationPage::EquipmentDepreciationPage(EquipmentScreenHost &host, QWidget *parent)
    : m_host(host)
    , m_page(new QWidget(parent))
    , m_grid(new DataGrid(m_page))
    , m_recalculate(commandButton("cmdRecalculate", QStringLiteral("Re&calculate"), m_page))
{
    m_grid->setObjectName(kGrid);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Money columns show two decimals; the stored values stay unrounded.
    m_grid->setFormatHandler([this](int row, int column, QString &text) {
        text = moneyText(m_grid->cellValue(row, column).toDouble());
    });
    QObject::connect(
        m_recalculate, &QPushButton::clicked, m_page, [this] { cmdRecalculate_Click(); });
    auto *layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(rightAlignedRow({m_recalculate}));
    layout->addWidget(m_grid, 1);
}

int EquipmentDepreciationPage::rowCount() const
{
    return m_grid->rowCount();
}

void EquipmentDepreciationPage::storeLayout()
{
    SaveGridSetting(kGrid, kLayoutForm, m_grid);
}

void EquipmentDepreciationPage::RefreshDepreciationGrid(qint32 lngEquipmentID)
{
    m_grid->bind(EquipmentLists::read(EquipmentLists::Kind::Depreciation, lngEquipmentID));
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        m_grid->setColumnSortKind(column, DataGrid::SortKind::Number);
        m_grid->setColumnFormatted(column, column > 0);
    }
    m_grid->resizeColumnsToContents();
    SetGridSetting(kGrid, kLayoutForm, m_grid);
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(0);
    // A table needs the acquisition year; without the right to modify units it stays as stored.
    m_recalculate->setEnabled(
        lngEquipmentID != 0 && m_host.mayChange() &&
        !m_host.controlText(QStringLiteral("txtPurchaseYear")).trimmed().isEmpty());
}

// Replaces the stored table, all or nothing, from the inputs as shown. It switches no mode:
// inside an open edit the new table waits for Save or Revert, while browsing it is stored at once.
void EquipmentDepreciationPage::cmdRecalculate_Click()
{
    if (!m_host.mayChange())
        return;
    const Depreciation::Inputs inputs{m_host.controlText(QStringLiteral("txtPurchaseYear")),
                                      m_host.controlText(QStringLiteral("txtTotalCost")),
                                      m_host.controlText(QStringLiteral("txtSalvageValue")),
                                      m_host.controlText(QStringLiteral("txtAssetYears"))};
    if (const auto refusal = Depreciation::ValidationDepreciation(inputs)) {
        prompter().inform(refusal->message.text, refusal->message.icon);
        if (!refusal->focus.isEmpty())
            m_host.focusControl(refusal->focus);
        return;
    }
    const qint32 id = m_host.shownEquipmentID();
    if (Depreciation::replaceTable(id, Depreciation::schedule(Depreciation::valuesOf(inputs))))
        RefreshDepreciationGrid(id);
}
