#pragma once

#include <QTreeWidget>
#include <QVariantList>
#include <functional>

// A tree of group rows with link rows under them, for the dashboard's work tree and report
// navigator. A group row shows a plus picture while it is collapsed and has rows under it, a
// minus picture while it is expanded or empty; a click on a group row opens or closes it. A row
// added as a link shows its first cell as a link, unless that cell is empty (Null); a click on a
// link raises linkClicked. Cells keep their values, Null included. Rows nobody has looked at
// yet may be left to a fill that runs when a group is first opened (setRowsWhenOpened).
class LinkTree : public QTreeWidget
{
    Q_OBJECT
public:
    enum class Picture { None, Plus, Minus };

    explicit LinkTree(QWidget *parent = nullptr);

    // Replaces every column and row.
    void setColumns(const QStringList &captions);
    void setColumnWidthPixels(int column, int pixels);
    int columnIndex(const QString &caption) const;

    // Adds a group row at the end of the top level; returns its index.
    int addGroup(const QString &caption);
    // Adds a row with one value per column under the group.
    QTreeWidgetItem *addRow(int group, const QVariantList &values, bool link);
    // Adds many rows under the group at once; `links` holds each row's link flag.
    void addRows(int group, const QList<QVariantList> &rows, const QList<bool> &links);
    // Leaves the rows of the groups to `fill`, which adds them (to any group) when one of the
    // groups `withRows` names is first opened; until then those groups show their plus picture
    // as if the rows were there. Replaced by the next call, dropped by setColumns.
    void setRowsWhenOpened(const QList<int> &withRows, std::function<void()> fill);

    QTreeWidgetItem *group(int index) const { return topLevelItem(index); }
    QVariant value(const QTreeWidgetItem *row, int column) const;
    bool isLink(const QTreeWidgetItem *row) const;
    Picture picture(const QTreeWidgetItem *row) const;
    // The width the column needs to show every row's text uncut (collapsed groups' rows too).
    int widestRowPixels(int column) const;
    // With `whole`, the tree is never made narrower than its widest row needs.
    void setWholeRowsShown(bool whole);
    QSize minimumSizeHint() const override;

signals:
    void linkClicked(QTreeWidgetItem *row);

private:
    QTreeWidgetItem *makeRow(const QVariantList &values, bool link) const;
    void showPicture(QTreeWidgetItem *group);
    void rowClicked(QTreeWidgetItem *row);

    void groupExpanded(QTreeWidgetItem *group);

    bool m_wholeRows = false;
    std::function<void()> m_fill;
};
