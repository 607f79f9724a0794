/*
 * Runs a modal search over one table's rows. ShowQuickFindMain looks up the table's profile, and
 * build loads the searchable fields into the field combo. buildList then fills the grid from the
 * virtual listQuery and selects the requested row. Each edit of the search box runs search, which
 * selects the first matching row and sets m_found. Select, Enter and double-click read the hidden
 * key column and accept. Add New either runs the table's registered entry at once (part variant)
 * or flags m_addRequested and closes, and ShowQuickFind then runs the entry. done stores grid and
 * window settings on every close.
 */
#include "finders/frmquickfind.h"
#include "core/shownformats.h"

#include "admin/userrights.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "core/prompter.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kModule = QStringLiteral("Quick Find");

// A function-local static, so the registry exists on first use whatever the order of static setup.
// Keys are lower-cased table names.
QMap<QString, std::function<void()>> &addEntries()
{
    static QMap<QString, std::function<void()>> entries;
    return entries;
}

// Longest text each field type takes in the search boxes.
int maxLengthOf(const QString &fieldType)
{
    // Keys are matched after upper-casing, so "varchar" gives 40. An unlisted type gives 0, which
    // setLength treats as "leave the limit as it is".
    static const QMap<QString, int> lengths{{QStringLiteral("INT"), 10},
                                            {QStringLiteral("VARCHAR"), 40},
                                            {QStringLiteral("DECIMAL"), 10},
                                            {QStringLiteral("CHAR"), 1},
                                            {QStringLiteral("DATETIME"), 8},
                                            {QStringLiteral("BIT"), 1}};
    return lengths.value(fieldType.toUpper(), 0);
}

} // namespace

void setQuickFindAddEntry(const QString &table, std::function<void()> entry)
{
    // An empty function removes the table's entry, and ShowQuickFindMain then disables Add New for
    // that table.
    if (entry)
        addEntries().insert(table.toLower(), std::move(entry));
    else
        addEntries().remove(table.toLower());
}

frmQuickFind::frmQuickFind(QWidget *parent)
    : frmQuickFind(Variant{}, parent)
{
}

frmQuickFind::frmQuickFind(Variant variant, QWidget *parent)
    : QDialog(parent)
    , m_variant(variant)
{
    // The object name is the key, with the table, under which buildList and done read and store
    // the grid's settings.
    setObjectName(QLatin1String(variant.formName));
    setWindowTitle(QStringLiteral("Quick Find"));
    createControls();
    PrepareForm(this);
}

void frmQuickFind::createControls()
{
    auto *lblQuickFind = new QLabel(QStringLiteral("Quick Find"), this);
    lblQuickFind->setObjectName(QStringLiteral("lblQuickFind"));
    m_lblMainField = new QLabel(this);
    m_lblMainField->setObjectName(QStringLiteral("lblMainField"));
    m_txtSearchText = new QLineEdit(this);
    m_txtSearchText->setObjectName(QStringLiteral("txtSearchText"));
    m_txtSearchText2 = new QLineEdit(this);
    m_txtSearchText2->setObjectName(QStringLiteral("txtSearchText2"));
    m_cboFieldNames = new QComboBox(this);
    m_cboFieldNames->setObjectName(QStringLiteral("cboFieldNames"));
    auto *fraOption = new QGroupBox(this);
    fraOption->setObjectName(QStringLiteral("fraOption"));
    m_optAuto = new QRadioButton(QStringLiteral("Auto"), fraOption);
    m_optAuto->setObjectName(QStringLiteral("optOption_0"));
    m_optManual = new QRadioButton(QStringLiteral("Manual"), fraOption);
    m_optManual->setObjectName(QStringLiteral("optOption_1"));
    m_optAuto->setChecked(true);
    auto *optionLayout = new QVBoxLayout(fraOption);
    optionLayout->addWidget(m_optAuto);
    optionLayout->addWidget(m_optManual);
    m_chkInactive = new QCheckBox(QStringLiteral("Show Inactive"), this);
    m_chkInactive->setObjectName(QStringLiteral("chkInactive"));
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdDisplay"));
    // Rows bound anew, sorted or changed: the prepared search columns no longer show them.
    QAbstractItemModel *model = m_grid->model();
    // SearchColumn values are read by row index. After a rebind, sort or edit they would point at
    // the wrong rows, so search rebuilds them on next use.
    const auto dropSearchColumns = [this] {
        m_searchColumns.clear();
    };
    connect(model, &QAbstractItemModel::modelReset, this, dropSearchColumns);
    connect(model, &QAbstractItemModel::layoutChanged, this, dropSearchColumns);
    connect(model, &QAbstractItemModel::dataChanged, this, dropSearchColumns);
    m_cmdSelect = defaultButton("cmdSelect", QStringLiteral("Select"), this);
    m_cmdAdd = commandButton("cmdAdd", QStringLiteral("Add &New"), this);
    m_cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(lblQuickFind);
    top->addStretch();
    top->addWidget(m_cmdExit);
    auto *fields = new QGridLayout;
    fields->addWidget(m_lblMainField, 0, 0, 1, 3);
    fields->addWidget(fraOption, 1, 0, 2, 1);
    fields->addWidget(m_txtSearchText, 1, 1);
    fields->addWidget(m_cboFieldNames, 2, 1);
    fields->addWidget(m_txtSearchText2, 2, 2);
    // Only the part variant creates the category combo. Elsewhere m_cboCategory stays null.
    if (m_variant.partFinder) {
        auto *label = new QLabel(QStringLiteral("Filter On"), this);
        label->setObjectName(QStringLiteral("Label1"));
        m_cboCategory = new QComboBox(this);
        m_cboCategory->setObjectName(QStringLiteral("cboCategory"));
        fields->addWidget(label, 3, 0);
        fields->addWidget(m_cboCategory, 3, 1);
    }
    fields->addWidget(m_chkInactive, 3, 3, Qt::AlignRight);
    fields->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdSelect);
    buttons->addWidget(m_cmdAdd);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(600, 420);

    // The window opens in Auto mode with only the first search box. search tells the modes apart
    // by whether the combo is visible.
    m_cboFieldNames->hide();
    m_txtSearchText2->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A non-null cell is shown as money text, and a null cell keeps its text. buildList marks the
    // profile's currency columns as formatted.
    m_grid->setFormatHandler([this](int row, int column, QString &text) {
        const QVariant v = m_grid->cellValue(row, column);
        if (!v.isNull())
            text = moneyText(v.toDouble());
    });

    connect(m_txtSearchText, &QLineEdit::textChanged, this, [this] { search(); });
    // The manual box copies into the main box, so search always reads m_txtSearchText and its
    // textChanged reruns the search in both modes.
    connect(m_txtSearchText2, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_txtSearchText->setText(text);
    });
    connect(m_optAuto, &QRadioButton::clicked, this, [this] { setMode(false); });
    connect(m_optManual, &QRadioButton::clicked, this, [this] { setMode(true); });
    // Clearing the second box clears the main box through the copy above, so the list is searched
    // afresh for the new field.
    connect(m_cboFieldNames, &QComboBox::activated, this, [this] {
        m_txtSearchText2->clear();
        m_txtSearchText2->setFocus();
    });
    connect(m_chkInactive, &QCheckBox::clicked, this, [this](bool ticked) {
        // Only a user click (clicked, not toggled) reaches here. Before ShowQuickFindMain there is
        // no profile whose option could be saved.
        if (m_loading || !m_profile)
            return;
        SetOption(m_profile->inactiveOption, ticked ? 1 : 0, true);
        build();
    });
    // A click only marks the row as found, and Select still has to be pressed.
    connect(m_grid, &QAbstractItemView::clicked, this, [this] {
        if (m_grid->focusedRow() >= 0)
            m_found = true;
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_grid->focusedRow() < 0)
            return;
        m_found = true;
        select();
    });
    connect(m_cmdSelect, &QPushButton::clicked, this, [this] { select(); });
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { addNew(); });
    connect(m_cmdExit, &QPushButton::clicked, this, [this] { reject(); });
    // The filter lets Enter select from any of these and drops keys the current field type
    // refuses.
    for (QObject *o : {static_cast<QObject *>(m_txtSearchText),
                       static_cast<QObject *>(m_txtSearchText2),
                       static_cast<QObject *>(m_grid)})
        o->installEventFilter(this);
}

QString frmQuickFind::ShowQuickFind(const QuickFindRequest &request)
{
    frmQuickFind window(QApplication::activeWindow());
    window.ShowQuickFindMain(request);
    window.exec();
    // addNew has already closed the window, so the entry opens the record screen after exec
    // returns and the caller gets an empty key.
    if (window.addRequested()) {
        if (auto entry = addEntries().value(request.table.toLower()))
            entry();
        return {};
    }
    return window.chosenKey();
}

void frmQuickFind::ShowQuickFindMain(const QuickFindRequest &request)
{
    m_request = request;
    // Trimmed because selectDisplayedRow compares it exactly with the key column's text.
    m_request.displayId = request.displayId.trimmed();
    m_profile = quickFindProfile(request.table);
    // With no profile, exec still shows an empty window, and the empty m_chosenKey is returned.
    if (!m_profile) {
        HandleError(
            kModule,
            QStringLiteral("ShowQuickFindMain - ") + request.table,
            SqlError{5, QStringLiteral("The quick find does not search %1.").arg(request.table)});
        return;
    }
    m_lblMainField->setText(m_variant.partFinder
                                ? QStringLiteral("Enter Part Number")
                                : QStringLiteral("Enter ") + request.defaultFieldDesc);
    // A profile with no inactive option has no inactive filter, so the box stays hidden.
    const bool hasInactiveBox = !m_profile->inactiveOption.isEmpty();
    m_chkInactive->setVisible(hasInactiveBox && !request.fromWorkOrder);
    m_cmdAdd->setVisible(!request.fromWorkOrder);
    m_cmdAdd->setEnabled(addEntries().contains(request.table.toLower()));
    // The part variant set its box in its own constructor. m_loading stops the click handler from
    // re-saving the option.
    if (hasInactiveBox && !m_variant.partFinder) {
        m_loading = true;
        m_chkInactive->setChecked(GetOption(m_profile->inactiveOption, true).trimmed() ==
                                  QLatin1String("1"));
        m_loading = false;
    }
    build();
    // Runs after build so the grid already has its columns and widths.
    widenToShowEveryColumn();
}

// Widens the window, as far as the screen allows, so that every column of the list shows.
void frmQuickFind::widenToShowEveryColumn()
{
    // Activating the layout first makes m_grid->width() the current size.
    layout()->activate();
    // Example: frame 1 on each side, scroll bar 16 and visible columns 100 + 250 give 368. A
    // 300-wide grid gives extra 68, so the window grows by 68, capped at the screen's available
    // width.
    int needed = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < m_grid->columnCount(); ++column)
        if (m_grid->isColumnVisible(column))
            needed += m_grid->columnWidth(column);
    const int extra = needed - m_grid->width();
    if (extra <= 0)
        return;
    // With no screen known, the cap equals the wanted width, so there is no limit.
    const int room = screen() ? screen()->availableGeometry().width() : width() + extra;
    resize(std::min(width() + extra, room), height());
}

void frmQuickFind::build()
{
    // Clearing it makes a rebuild, such as after an inactive toggle, drop any earlier choice.
    m_chosenKey.clear();
    setWindowTitle(m_profile->caption);
    auto fields = m_variant.partFinder
                      ? loadSearchFields(m_profile->table,
                                         {QStringLiteral("PartS"), QStringLiteral("Inactive")})
                      : loadSearchFields(m_profile->table);
    if (!fields) {
        HandleError(
            kModule, QStringLiteral("ShowQuickFindMain - ") + m_profile->table, fields.error());
        return;
    }
    m_allFields = fields.value();
    // Except for the part variant and tblEmployee, the first field row stays out of the combo but
    // remains in m_allFields. Example: fields A, B, C for another table give a combo of B and C.
    const bool dropFirst =
        !m_variant.partFinder &&
        m_profile->table.compare(QLatin1String("tblEmployee"), Qt::CaseInsensitive) != 0;
    m_cboFieldNames->clear();
    for (int i = dropFirst ? 1 : 0; i < m_allFields.size(); ++i)
        m_cboFieldNames->addItem(m_allFields.at(i).fieldDesc, m_allFields.at(i).rowId);
    m_defaultDesc.clear();
    // There is no break, so when several rows share the FieldName the last one wins.
    for (const SearchField &f : std::as_const(m_allFields)) {
        if (f.fieldName.compare(m_request.defaultFieldName, Qt::CaseInsensitive) == 0)
            m_defaultDesc = f.fieldDesc;
    }
    if (m_defaultDesc.isEmpty())
        prompter().inform(
            QStringLiteral("One of the lookup items has been deleted\nmanually from the database"));
    // An empty or unlisted description leaves findText at -1, so the combo has no current item and
    // currentField returns an empty field.
    m_cboFieldNames->setCurrentIndex(m_cboFieldNames->findText(m_defaultDesc));
    buildList();
}

BoundQuery frmQuickFind::listQuery() const
{
    return quickFindQuery(m_profile->table, showInactive(), m_request.excludedKeys);
}

bool frmQuickFind::showInactive() const
{
    return m_chkInactive->isChecked();
}

void frmQuickFind::buildList()
{
    // listQuery is virtual, so the part variant adds its category filter here.
    auto rows = loadRows(listQuery());
    if (!rows) {
        HandleError(
            kModule, QStringLiteral("ShowQuickFindMain - ") + m_profile->table, rows.error());
        // A failed load shows the error and binds an empty set, so the grid is empty and Select is
        // disabled.
        m_rows = RowSet();
    } else {
        m_rows = rows.value();
    }
    m_empty = m_rows.isEmpty();
    m_found = !m_empty;
    m_grid->bind(m_rows);
    // Column 0 holds the row key. It is hidden but is what select returns and what
    // selectDisplayedRow compares.
    if (m_grid->columnCount() > 0)
        m_grid->setColumnVisible(0, false);
    for (const QString &c : m_profile->numberColumns)
        if (int i = m_grid->columnIndex(c); i >= 0)
            m_grid->setColumnSortKind(i, DataGrid::SortKind::Number);
    for (const QString &c : m_profile->currencyColumns)
        if (int i = m_grid->columnIndex(c); i >= 0)
            m_grid->setColumnFormatted(i, true);
    // The index is computed before the emptiness test, so both are needed to decide.
    if (int i = m_grid->columnIndex(m_profile->checkColumn);
        !m_profile->checkColumn.isEmpty() && i >= 0)
        m_grid->setColumnEditor(i, DataGrid::Editor::CheckDisplay);
    // Runs after the column setup above, on the columns as configured.
    SetGridSetting(m_profile->table, objectName(), m_grid);
    selectDisplayedRow();
    m_cmdSelect->setEnabled(!m_empty);
    // Reapplies the search box's current text to the new rows. With empty text, m_found just
    // follows whether a row is focused.
    search();
}

void frmQuickFind::selectDisplayedRow()
{
    if (m_empty)
        return;
    int row = 0;
    // With no displayId, or none matching, the first row is selected.
    if (!m_request.displayId.isEmpty()) {
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            if (m_grid->cellValue(r, 0).toString() == m_request.displayId) {
                row = r;
                break;
            }
        }
    }
    selectGridRow(row);
}

void frmQuickFind::selectGridRow(int row)
{
    if (row < 0) {
        m_grid->clearSelection();
        m_grid->setCurrentIndex({});
        return;
    }
    // The current cell is put on column 1 because column 0 is hidden. A one-column grid falls back
    // to column 0.
    const int visibleColumn = m_grid->columnCount() > 1 ? 1 : 0;
    m_grid->setCurrentIndex(m_grid->model()->index(row, visibleColumn));
    m_grid->selectRow(row);
    m_grid->scrollTo(m_grid->model()->index(row, visibleColumn));
}

SearchField frmQuickFind::fieldOf(const QString &desc) const
{
    for (const SearchField &f : m_allFields) {
        if (f.fieldDesc.compare(desc, Qt::CaseInsensitive) == 0)
            return f;
    }
    return {};
}

SearchField frmQuickFind::currentField() const
{
    // The field is found by the rowId stored as item data, not by its text. With no current item
    // the result is an empty field.
    if (m_cboFieldNames->currentIndex() < 0)
        return {};
    const int rowId = m_cboFieldNames->currentData().toInt();
    for (const SearchField &f : m_allFields) {
        if (f.rowId == rowId)
            return f;
    }
    return {};
}

int frmQuickFind::gridColumn(const QString &caption) const
{
    return caption.isEmpty() ? -1 : m_grid->columnIndex(caption);
}

void frmQuickFind::search()
{
    // Reset first so every early return leaves Select without a found row.
    m_found = false;
    const SearchField field = currentField();
    // The length limit follows the field even when the list is empty.
    setLength(field.fieldType);
    if (m_empty)
        return;
    const QString text = m_txtSearchText->text().trimmed();
    auto find = [this, &text](const QString &column, bool wholeValue) {
        const int c = gridColumn(column);
        if (c < 0)
            return -1;
        // Each grid column's values are prepared once and reused until one of the model signals
        // clears the cache.
        auto prepared = m_searchColumns.find(c);
        if (prepared == m_searchColumns.end())
            prepared = m_searchColumns.insert(c, SearchColumn(m_grid->rowCount(), [&](int r) {
                                                  return m_grid->cellValue(r, c);
                                              }));
        return prepared->find(text, wholeValue);
    };
    int row = -1;
    // With no text or no field, the selection is left as it is, and m_found only reflects whether
    // a row is focused.
    if (text.isEmpty() || field.fieldDesc.isEmpty()) {
        row = m_grid->focusedRow(); // the list stays where it is
    } else {
        row = find(field.fieldDesc, searchesWholeValue(field.fieldType));
        const bool autoMode = !m_cboFieldNames->isVisibleTo(this);
        // Only in Auto mode, and only when the primary field finds nothing, the profile's fallback
        // column is tried with a partial match.
        if (row < 0 && autoMode && !m_profile->fallbackField.isEmpty() &&
            field.fieldDesc.compare(m_profile->primaryField, Qt::CaseInsensitive) == 0)
            row = find(m_profile->fallbackField, false);
        // A row of -1 clears the selection, so a failed search leaves nothing to select.
        selectGridRow(row);
    }
    m_found = row >= 0;
}

void frmQuickFind::setLength(const QString &fieldType)
{
    const int length = maxLengthOf(fieldType);
    // A length of 0 (unknown type) keeps whatever limit the boxes had.
    if (length <= 0)
        return;
    limitTyping(m_txtSearchText, length);
    limitTyping(m_txtSearchText2, length);
}

void frmQuickFind::setMode(bool manual)
{
    if (!manual) {
        // Clearing the box reruns search with empty text. The field then goes back to the default
        // for the next typing.
        m_txtSearchText->clear();
        m_txtSearchText->show();
        m_cboFieldNames->hide();
        m_txtSearchText2->hide();
        m_cboFieldNames->setCurrentIndex(m_cboFieldNames->findText(m_defaultDesc));
    } else {
        m_txtSearchText->hide();
        m_cboFieldNames->show();
        m_txtSearchText2->show();
    }
}

void frmQuickFind::select()
{
    // m_found comes from the last search, click or load. After text that matched nothing, Select
    // does nothing.
    if (m_empty || !m_found)
        return;
    const int row = m_grid->focusedRow();
    if (row < 0)
        return;
    m_chosenKey = m_grid->cellValue(row, 0).toString();
    accept();
}

void frmQuickFind::addNew()
{
    // addRight is a pointer to a member of gUserRights. A null pointer means no right is needed.
    if (m_profile->addRight && !(gUserRights.*(m_profile->addRight))) {
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    // The part variant opens the record screen while the quick find stays open beneath it. The
    // list is not rebuilt here.
    if (m_variant.partFinder) {
        if (auto entry = addEntries().value(m_profile->table.toLower()))
            entry();
        return;
    }
    // Other tables close first, and ShowQuickFind runs the entry after exec returns.
    m_addRequested = true;
    reject();
}

bool frmQuickFind::keyAccepted(QObject *box, int keyCode)
{
    // Every key reaches the grid. The search boxes check keys against the type of the field named
    // in the combo and the text already typed.
    if (box == m_grid)
        return true;
    return acceptSearchKey(
        keyCode, fieldOf(m_cboFieldNames->currentText()).fieldType, m_txtSearchText->text());
}

bool frmQuickFind::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int code = keyPressCode(static_cast<QKeyEvent *>(event));
    // Code 13 is Enter. Consuming it makes select run once, without the key also reaching the box
    // or the dialog.
    if (code == 13) {
        select();
        return true;
    }
    // A refused key is swallowed. A code of 0 or less always passes on.
    if (code > 0 && !keyAccepted(watched, code))
        return true;
    return QDialog::eventFilter(watched, event);
}

void frmQuickFind::done(int result)
{
    // done runs for accept, reject and the close box alike. Without a profile there are no grid
    // settings to store.
    if (m_profile)
        SaveGridSetting(m_profile->table, objectName(), m_grid);
    storeFormGeometry(this);
    QDialog::done(result);
}
