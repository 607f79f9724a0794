/*
 * Builds the cost centre screen: a grid of cost centres beside a description box and a budget
 * money box. The cost centre source and writer stand behind it in the grid variant of the record
 * machine.
 */
#include "masterdata/frmcostcenter.h"

#include "kit/datagrid.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "masterdata/costcenterrecords.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

frmCostCenter::frmCostCenter(QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Grid,
                   std::make_unique<CostCenterSource>(),
                   std::make_unique<CostCenterWriter>(),
                   parent)
    , m_grdCostCenter(new DataGrid(this))
    , m_txtDescription(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmCostCenter"));
    setWindowTitle(QStringLiteral("Cost Center"));
    resize(620, 320);

    m_grdCostCenter->setObjectName(QStringLiteral("grdCostCenter"));
    m_txtDescription->setObjectName(QStringLiteral("txtDescription"));
    limitTyping(m_txtDescription, 35);

    auto *description = new QLabel(QStringLiteral("Description"), this);
    description->setObjectName(QStringLiteral("lblDescription"));
    auto *budget = new QLabel(QStringLiteral("Budget"), this);
    budget->setObjectName(QStringLiteral("lblBudget"));

    auto *fields = new QFormLayout;
    fields->addRow(description, m_txtDescription);
    fields->addRow(budget, moneyField("txtBudget"));
    // The grid sits beside the form of the two fields.
    layOutGridScreen(m_grdCostCenter, fields);

    // The grid lists only the description of each centre. The description box is bound under the
    // name the writer reads.
    bindGrid(m_grdCostCenter, {QStringLiteral("Description")});
    bindField(QStringLiteral("txtDescription"), m_txtDescription);
    // Runs last, once every child widget and binding exists.
    PrepareForm(this);
}
