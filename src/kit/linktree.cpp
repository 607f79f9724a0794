/*
 * Shows top-level group rows with child rows under them. Each cell keeps its value in a data role
 * beside its text. A row's link flag and a group's picture state are kept on column 0. Clicks open
 * and close groups or raise linkClicked for link rows. Every opening, closing or added row ends in
 * showPicture, which recomputes a group's plus or minus icon. A fill left by setRowsWhenOpened
 * runs on the first expansion of any top-level group, and is then dropped.
 */
#include "kit/linktree.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <functional>
#include <utility>

namespace {

// Data roles kept beside the shown text, so a cell's value survives as it was set; the text of a
// Null value is empty.
constexpr int kValueRole = Qt::UserRole;
constexpr int kLinkRole = Qt::UserRole + 1;
constexpr int kPictureRole = Qt::UserRole + 2;
// A group whose rows a fill adds when it is first opened.
constexpr int kRowsLaterRole = Qt::UserRole + 3;

// A small boxed plus or minus, drawn rather than read from a file.
QIcon boxIcon(bool plus)
{
    // drawRect(0, 0, 10, 10) outlines the whole 11-pixel square, and the lines through pixel 5
    // centre the mark.
    QPixmap pixmap(11, 11);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 10, 10);
    p.setPen(Qt::black);
    p.drawLine(2, 5, 8, 5);
    if (plus)
        p.drawLine(5, 2, 5, 8);
    return QIcon(pixmap);
}

} // namespace

LinkTree::LinkTree(QWidget *parent)
    : QTreeWidget(parent)
{
    // No branch arrows are drawn, because groups show boxIcon instead; with double-click expansion
    // off, a mouse opens a group only through rowClicked.
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(true);
    connect(
        this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *row) { rowClicked(row); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *row) {
        groupExpanded(row);
    });
    // Collapsing only refreshes the picture; the fill runs only from groupExpanded.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *row) {
        showPicture(row);
    });
}

void LinkTree::setColumns(const QStringList &captions)
{
    // The pending fill is dropped before the rows go, so a fill meant for the old groups never
    // runs for new ones.
    m_fill = nullptr;
    clear();
    setColumnCount(int(captions.size()));
    setHeaderLabels(captions);
}

// Walks every row, collapsed children included, through the delegate, so icons and bold or
// underlined fonts count. In column 0 each depth adds one indentation (one more with root
// decoration): at indentation 20, a child row adds 20 px.
int LinkTree::widestRowPixels(int column) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    const std::function<void(const QTreeWidgetItem *, int)> measure =
        [&](const QTreeWidgetItem *row, int depth) {
            const QModelIndex index = indexFromItem(row, column);
            const int indent =
                column == 0 ? indentation() * (depth + (rootIsDecorated() ? 1 : 0)) : 0;
            widest =
                qMax(widest, itemDelegateForIndex(index)->sizeHint(option, index).width() + indent);
            for (int i = 0; i < row->childCount(); ++i)
                measure(row->child(i), depth + 1);
        };
    for (int i = 0; i < topLevelItemCount(); ++i)
        measure(topLevelItem(i), 0);
    return widest;
}

void LinkTree::setWholeRowsShown(bool whole)
{
    m_wholeRows = whole;
    // The layout asks minimumSizeHint again.
    updateGeometry();
}

// Worked out when the layout asks, with the fonts the tree is shown in.
QSize LinkTree::minimumSizeHint() const
{
    // Adds both frame edges and a vertical scroll bar's width, so the widest row still fits when a
    // scroll bar is shown.
    QSize hint = QTreeWidget::minimumSizeHint();
    if (m_wholeRows)
        hint.setWidth(qMax(hint.width(),
                           widestRowPixels(0) + 2 * frameWidth() +
                               style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)));
    return hint;
}

void LinkTree::setColumnWidthPixels(int column, int pixels)
{
    setColumnWidth(column, pixels);
}

// Header captions are compared without case; the first match wins, and -1 means none.
int LinkTree::columnIndex(const QString &caption) const
{
    for (int c = 0; c < columnCount(); ++c) {
        if (headerItem()->text(c).compare(caption, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

int LinkTree::addGroup(const QString &caption)
{
    // A new group has no rows, so showPicture gives it the minus picture; its value is its
    // caption.
    auto *row = new QTreeWidgetItem(this);
    row->setText(0, caption);
    row->setData(0, kValueRole, caption);
    QFont bold = font();
    bold.setBold(true);
    row->setFont(0, bold);
    showPicture(row);
    return indexOfTopLevelItem(row);
}

QTreeWidgetItem *LinkTree::makeRow(const QVariantList &values, bool link) const
{
    auto *row = new QTreeWidgetItem;
    // Values past the column count are dropped; columns with no value get no value role, so
    // value() returns an invalid QVariant.
    for (int c = 0; c < values.size() && c < columnCount(); ++c) {
        row->setData(c, kValueRole, values.at(c));
        row->setText(c, values.at(c).toString());
    }
    // An empty values list yields a Null first value, so such a row is never a link.
    const bool isLinkRow =
        link && !values.value(0).isNull() && !values.value(0).toString().isEmpty();
    row->setData(0, kLinkRole, isLinkRow);
    if (isLinkRow) {
        QFont underlined = font();
        underlined.setUnderline(true);
        row->setFont(0, underlined);
        // The link colour comes from the tree's palette when the row is made.
        row->setForeground(0, palette().color(QPalette::Link));
    }
    return row;
}

QTreeWidgetItem *LinkTree::addRow(int groupIndex, const QVariantList &values, bool link)
{
    // An index that is not a group gives nullptr, and then nothing is added.
    QTreeWidgetItem *parentRow = group(groupIndex);
    if (!parentRow)
        return nullptr;
    QTreeWidgetItem *row = makeRow(values, link);
    parentRow->addChild(row);
    // A collapsed group that just got its first row turns from minus to plus.
    showPicture(parentRow);
    return row;
}

void LinkTree::addRows(int groupIndex, const QList<QVariantList> &rows, const QList<bool> &links)
{
    QTreeWidgetItem *parentRow = group(groupIndex);
    if (!parentRow)
        return;
    QList<QTreeWidgetItem *> made;
    made.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        made << makeRow(rows.at(i), links.value(i));
    parentRow->addChildren(made);
    showPicture(parentRow);
}

QVariant LinkTree::value(const QTreeWidgetItem *row, int column) const
{
    return row ? row->data(column, kValueRole) : QVariant();
}

bool LinkTree::isLink(const QTreeWidgetItem *row) const
{
    return row && row->data(0, kLinkRole).toBool();
}

LinkTree::Picture LinkTree::picture(const QTreeWidgetItem *row) const
{
    // Child rows carry no picture role, and 0 reads as Picture::None.
    return row ? Picture(row->data(0, kPictureRole).toInt()) : Picture::None;
}

void LinkTree::setRowsWhenOpened(const QList<int> &withRows, std::function<void()> fill)
{
    m_fill = std::move(fill);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *groupRow = topLevelItem(i);
        // Every group is flagged anew by its index, so groups left out of withRows lose any
        // earlier flag.
        groupRow->setData(0, kRowsLaterRole, withRows.contains(i));
        showPicture(groupRow);
    }
}

void LinkTree::groupExpanded(QTreeWidgetItem *groupRow)
{
    // Any top-level group's expansion runs the pending fill, whether or not withRows named it.
    if (m_fill && groupRow && !groupRow->parent()) {
        // Taken first: the fill adds rows, and nothing it does may run it again.
        const std::function<void()> fill = std::exchange(m_fill, nullptr);
        // Updates stay off while the fill adds rows, so the tree repaints once afterwards.
        setUpdatesEnabled(false);
        fill();
        // After the fill, pictures follow real rows only: a named group the fill left empty shows
        // minus.
        for (int i = 0; i < topLevelItemCount(); ++i) {
            topLevelItem(i)->setData(0, kRowsLaterRole, false);
            showPicture(topLevelItem(i));
        }
        setUpdatesEnabled(true);
    }
    showPicture(groupRow);
}

void LinkTree::showPicture(QTreeWidgetItem *groupRow)
{
    if (!groupRow || groupRow->parent())
        return;
    // Plus only when the group is collapsed and has rows, real or promised; an empty group shows
    // minus, open or closed.
    const bool hasRows = groupRow->childCount() > 0 || groupRow->data(0, kRowsLaterRole).toBool();
    const bool plus = hasRows && !groupRow->isExpanded();
    groupRow->setData(0, kPictureRole, int(plus ? Picture::Plus : Picture::Minus));
    groupRow->setIcon(0, boxIcon(plus));
}

void LinkTree::rowClicked(QTreeWidgetItem *row)
{
    if (!row)
        return;
    // Toggling fires itemExpanded or itemCollapsed, which refresh the picture and may run the
    // fill; non-link child rows do nothing.
    if (!row->parent()) {
        row->setExpanded(!row->isExpanded());
        return;
    }
    if (isLink(row))
        emit linkClicked(row);
}
