/*
 * A pick list that shows the rows of a PickListRequest in a grid and lets the user take several
 * rows by ticking them, or one unit by selecting it. The constructor lays out the window, loads
 * the rows and wires the search box, the grid and the buttons. The mode fixed at construction
 * decides which Process button shows and whether the Select column is visible. process and
 * processSingle store the outcome and accept, done clears it on any other close, and the two
 * static Show functions return it after the modal loop.
 */
#include "finders/frmitemlist.h"

#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/datagrid.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kModule = QStringLiteral("frmItemList");

} // namespace

frmItemList::frmItemList(const PickListRequest &request, bool singleChoice, QWidget *parent)
    : QDialog(parent)
    , m_request(request)
    , m_singleChoice(singleChoice)
{
    setObjectName(QStringLiteral("frmItemList"));
    setWindowTitle(QStringLiteral("Item's List"));
    auto *lblSearch = new QLabel(QStringLiteral("Search On"), this);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    auto *lblFilter = new QLabel(request.labelCaption, this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    m_txtSearchText = new QLineEdit(this);
    m_txtSearchText->setObjectName(QStringLiteral("txtSearchText"));
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdlist"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    QPushButton *cmdSelect = commandButton("cmdSelect", QStringLiteral("&Process"), this);
    QPushButton *cmdSelectForEqpUti =
        commandButton("cmdSelectForEqpUti", QStringLiteral("&Process"), this);
    QPushButton *cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblSearch, 0, 0);
    layout->addWidget(lblFilter, 1, 0);
    layout->addWidget(m_txtSearchText, 1, 1);
    // Both Process buttons share one cell, and only one of them is visible at a time.
    layout->addWidget(cmdSelect, 0, 3, 2, 1);
    layout->addWidget(cmdSelectForEqpUti, 0, 3, 2, 1);
    layout->addWidget(cmdExit, 0, 4, 2, 1);
    layout->addWidget(m_grid, 2, 0, 1, 5);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);
    resize(580, 300);

    cmdSelect->setVisible(!singleChoice);
    cmdSelectForEqpUti->setVisible(singleChoice);
    (singleChoice ? cmdSelectForEqpUti : cmdSelect)->setDefault(true);
    connect(cmdSelect, &QPushButton::clicked, this, [this] { process(); });
    connect(cmdSelectForEqpUti, &QPushButton::clicked, this, [this] { processSingle(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_txtSearchText, &QLineEdit::textChanged, this, [this] { search(); });
    // Editing a Select cell also selects its row.
    connect(m_grid, &DataGrid::cellChanged, this, [this](int row, int column) {
        if (column == m_selectColumn)
            m_grid->selectRow(row);
    });
    // A double-click on any cell except a Select cell toggles that row's tick; with a negative
    // column index nothing happens.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_selectColumn >= 0 && index.column() != m_selectColumn)
            m_grid->setCellValue(
                index.row(), m_selectColumn, !m_grid->isChecked(index.row(), m_selectColumn));
    });
    // The filter lets the request decide which keys the search box accepts.
    m_txtSearchText->installEventFilter(this);
    PrepareForm(this);
    load();
}

void frmItemList::load()
{
    auto loaded = loadPickList(m_request);
    if (!loaded) {
        // After a failed load the grid stays empty, and search returns early on the empty rows.
        HandleError(kModule, QStringLiteral("Form_Load"), loaded.error());
        return;
    }
    // When the filter fails, the message is shown and the rows that were loaded are still listed.
    if (loaded.value().filterFailed)
        prompter().inform(QStringLiteral("Incorrect Filter"));
    m_rows = loaded.value().rows;
    m_grid->bind(m_rows);
    // The Select column is added after binding, so it comes last. In single-choice mode it is
    // hidden but still exists.
    m_selectColumn = m_grid->addColumn(QStringLiteral("Select"));
    m_grid->setColumnEditor(m_selectColumn, DataGrid::Editor::CheckBox);
    m_grid->setColumnWidthTwips(m_selectColumn, 64 * 15);
    m_grid->setColumnVisible(m_selectColumn, !m_singleChoice);
}

void frmItemList::search()
{
    if (m_rows.isEmpty())
        return;
    const QString text = m_txtSearchText->text().trimmed();
    if (text.isEmpty())
        return; // the selection stays where it was
    // findPickRow reads cells by column name through the lambda. When no row matches, both the
    // selection and the current index are cleared, so processSingle then refuses.
    const int row = findPickRow(
        m_grid->rowCount(),
        [this](int r, const QString &column) {
            return m_grid->cellValue(r, m_grid->columnIndex(column));
        },
        m_request,
        text);
    if (row < 0) {
        m_grid->clearSelection();
        m_grid->setCurrentIndex({});
        return;
    }
    // The current index is set as well as the selection, because processSingle needs the focused
    // row to be selected.
    m_grid->setCurrentIndex(m_grid->model()->index(row, 0));
    m_grid->selectRow(row);
}

void frmItemList::process()
{
    QStringList ticked;
    // The first-column values of the ticked rows are collected in grid order. With nothing ticked,
    // pickedValues gets an empty list and the window still accepts.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->isChecked(r, m_selectColumn))
            ticked << m_grid->cellValue(r, 0).toString();
    }
    m_result = pickedValues(ticked, m_request);
    accept();
}

void frmItemList::processSingle()
{
    const int row = m_grid->focusedRow();
    const int unitColumn = m_grid->columnIndex(QStringLiteral("UnitNo"));
    // A row counts only when it is both focused and selected; after a search that found nothing,
    // no row is.
    if (row < 0 || !m_grid->selectionModel()->isRowSelected(row, {})) {
        prompter().inform(QStringLiteral("Please select one record."));
        return;
    }
    // Without a UnitNo column the unit number is empty, yet the window still accepts.
    m_unitNo = unitColumn >= 0 ? m_grid->cellValue(row, unitColumn).toString() : QString();
    accept();
}

bool frmItemList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtSearchText && event->type() == QEvent::KeyPress) {
        const int code = keyPressCode(static_cast<QKeyEvent *>(event));
        // Returning true swallows a key the request refuses, so it never reaches the line edit.
        if (code > 0 && !acceptPickKey(code, m_request))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmItemList::done(int result)
{
    // Any close other than Accepted clears both outcomes, so the Show functions return empty
    // values after Return or Escape.
    if (result != QDialog::Accepted) {
        m_result = {};
        m_unitNo.clear();
    }
    storeFormGeometry(this, false);
    QDialog::done(result);
}

PickResult frmItemList::ShowItemListDetail(const PickListRequest &request)
{
    frmItemList window(request, false, QApplication::activeWindow());
    window.exec();
    return window.result();
}

QString frmItemList::ShowItemListDetailForEquUti(const PickListRequest &request)
{
    frmItemList window(request, true, QApplication::activeWindow());
    // The return value is the unit number kept by processSingle, and it is empty when the window
    // was not accepted.
    window.exec();
    return window.unitNo();
}
