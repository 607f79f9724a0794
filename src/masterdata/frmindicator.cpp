/*
 * Editor screen for one lookup list, built as a grid record screen. The public constructor reads
 * the list once with openIndicatorList and hands it to the private constructor. There it captions
 * the window and sizes the name field, and seeds an IndicatorSource with a copy and an
 * IndicatorWriter with its id and cascade flag. For a cascaded list, the filter combo decides
 * which parent's items the source reads: useFilterParent sets the source's filter parent and the
 * parent field's blank value together. A filter change re-reads the rows through the record
 * machine's Requery, and showFilterParent keeps the combo in line with the source's parent.
 * fieldsShown fills the read-only id box.
 */
#include "masterdata/frmindicator.h"

#include "kit/comboloaders.h"
#include "kit/datagrid.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Object name of the parent combo and the key it is bound and looked up under; it has to equal the
// parent field's name in IndicatorSource::fields.
const QString kParent = QStringLiteral("cboParentType");

// The editor opens with its left edge beside the main window's side bar, wherever it was left.
void placeBesideSideBar(QWidget *window)
{
    // The first other visible top-level window that has a child named picSideMenuBar sets the x;
    // when none has one, the editor stays where it is.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        if (auto *bar = top->findChild<QWidget *>(QStringLiteral("picSideMenuBar"))) {
            // Only x changes: it becomes the bar's right edge in screen coordinates. For example,
            // a bar at screen x 100 and 60 wide puts the editor at x 160, at its own y.
            window->move(bar->mapToGlobal(QPoint(bar->width(), 0)).x(), window->y());
            return;
        }
    }
}

} // namespace

// Delegating lets one read of the list feed the caption, the source and the writer.
frmIndicator::frmIndicator(const IndicatorArguments &arguments, QWidget *parent)
    : frmIndicator(arguments, openIndicatorList(arguments), parent)
{
}

frmIndicator::frmIndicator(const IndicatorArguments &arguments,
                           const IndicatorList &list,
                           QWidget *parent)
    : RecordScreen(RecordMachine::Variant::Grid,
                   std::make_unique<IndicatorSource>(list),
                   std::make_unique<IndicatorWriter>(list),
                   parent)
{
    setObjectName(QStringLiteral("frmIndicator"));
    // When the list id has no header row, the header is empty, so the window has no caption and
    // the list is treated as plain.
    setWindowTitle(list.header);
    resize(560, 360);

    // The list being edited, its filter (cascaded lists) and its items, made in tab order.
    auto *left = new QWidget(this);
    auto *lists = new QListWidget(left);
    lists->setObjectName(QStringLiteral("lstIndicatorP"));
    // The one row is the header itself, carrying the list id as its user data.
    auto *header = new QListWidgetItem(list.header, lists);
    header->setData(Qt::UserRole, list.listId);
    lists->setCurrentItem(header);
    // Fixed to the height of that single row, plus both frames and 4 pixels.
    lists->setFixedHeight(lists->sizeHintForRow(0) + 2 * lists->frameWidth() + 4);
    m_filter = new QComboBox(left);
    m_filter->setObjectName(QStringLiteral("cboIndicator"));
    auto *grid = new DataGrid(left);
    grid->setObjectName(QStringLiteral("lstIndicator"));
    grid->horizontalHeader()->hide(); // a list of names
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(lists);
    leftLayout->addWidget(m_filter);
    leftLayout->addWidget(grid, 1);

    auto *fields = new QFormLayout;
    auto *parentLabel = namedLabel("lblParentType", list.parentLabel, this);
    auto *parentType = new QComboBox(this);
    parentType->setObjectName(kParent);
    parentLabel->setBuddy(parentType);
    fields->addRow(parentLabel, parentType);
    QLineEdit *name = textField("txtName", list.nameLength);
    // Short names, such as the two-character states, get a box about four wide letters across,
    // plus 12 pixels.
    if (list.nameLength < 35)
        name->setMaximumWidth(name->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 12);
    fields->addRow(namedLabel("lblName", QStringLiteral("Name"), this), name);
    m_itemId = new QLineEdit(this);
    m_itemId->setObjectName(QStringLiteral("txtID"));
    m_itemId->setReadOnly(true);
    // The id can be seen but not typed into or tabbed to; the button-coloured base sets it apart
    // from the editable fields.
    m_itemId->setFocusPolicy(Qt::NoFocus);
    QPalette shownOnly = m_itemId->palette();
    shownOnly.setColor(QPalette::Base, QGuiApplication::palette().color(QPalette::Button));
    m_itemId->setPalette(shownOnly);
    fields->addRow(namedLabel("lblID", QStringLiteral("Item ID"), this), m_itemId);
    layOutGridScreen(left, fields);
    // The grid shows only the ItemName column, with its header hidden above.
    bindGrid(grid, {QStringLiteral("ItemName")});

    // Only a cascaded list binds the parent combo; a plain list has no parent field in its source,
    // so its combo and label are only hidden.
    if (list.cascaded()) {
        bindField(kParent, parentType);
        machine().setLookupItems(
            kParent,
            loadLookup(
                kParent, list.parents, QStringLiteral("ItemID"), QStringLiteral("ItemName")));
        setUpFilter(list, arguments);
    } else {
        m_filter->hide();
        parentLabel->hide();
        parentType->hide();
    }
    PrepareForm(this);
    // Runs after the resize and PrepareForm, and moves the window only sideways.
    placeBesideSideBar(this);
}

IndicatorSource &frmIndicator::source()
{
    // The machine's source is the IndicatorSource made in the private constructor, so this cast
    // matches it.
    return static_cast<IndicatorSource &>(machine().source());
}

// The filter offers the possible parents, on the one the caller meant or else the first.
void frmIndicator::setUpFilter(const IndicatorList &list, const IndicatorArguments &arguments)
{
    {
        const QSignalBlocker block(m_filter);
        RowSet parents = list.parents;
        // Fills the filter from a local copy of the possible parents, with ItemID as each entry's
        // data and ItemName as its text.
        LoadItemWithIdToCombo(
            m_filter, parents, QStringLiteral("ItemID"), QStringLiteral("ItemName"), false);
    }
    const QString meant = initialFilterParent(list, arguments);
    // When no parent was meant, the combo's current entry is used, which is normally the first
    // parent. An empty combo gives "", so no rows are read.
    useFilterParent(meant.isEmpty() ? m_filter->currentData().toString() : meant);
    showFilterParent();
    // Connected only after the first parent is in place, so setting it up does not start a
    // requery.
    connect(m_filter, &QComboBox::currentIndexChanged, this, &frmIndicator::cboIndicator_Click);
}

// The items read are the filter parent's, and a new item goes under it unless another is chosen.
void frmIndicator::useFilterParent(const QString &id)
{
    source().setFilterParent(id);
    // A new item's parent field starts on the filter parent, or on "0", the blank entry, when
    // there is none.
    machine().setEmptyValue(kParent, id.isEmpty() ? QStringLiteral("0") : id);
}

void frmIndicator::cboIndicator_Click()
{
    const QString chosen = m_filter->currentData().toString();
    // Picking the parent that is already being read does nothing.
    if (chosen == source().filterParent())
        return;
    // The first step switches the source to the chosen parent; the second sets the combo back to
    // whatever parent the source then holds.
    run(machine().Requery([this, chosen] { useFilterParent(chosen); },
                          [this] { showFilterParent(); }));
}

void frmIndicator::showFilterParent()
{
    const QSignalBlocker block(m_filter);
    // Signals are blocked, so moving the combo here does not call cboIndicator_Click. The loop
    // does not stop early, so the last match wins, and the index stays put when no entry matches.
    for (int i = 0; i < m_filter->count(); ++i) {
        if (m_filter->itemData(i).toString() == source().filterParent())
            m_filter->setCurrentIndex(i);
    }
}

// The id of the item shown; none while adding, as the database numbers the new item.
void frmIndicator::fieldsShown()
{
    // An item is shown only when the machine has rows and is not adding.
    const bool item = !machine().isEmpty() && machine().mode() != RecordMode::Add;
    m_itemId->setText(item ? machine().currentKey().toString() : QString());
}
