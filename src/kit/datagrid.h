#pragma once

#include "core/rowset.h"

#include <QColor>
#include <QTableView>
#include <functional>

class GridModel;
class GridDelegate;

// The list grid of every screen: rows bound from a row set (one column per field, captioned with
// the field's name and headed by that name's words, columnCaptionFor) plus columns the screen adds,
// each column with its own editor (read-only, text, check box, drop-down list of value and caption
// items), sort kind (text, number, date), visibility and width; rows can carry their own colours.
// The user sorts by clicking a column header and moves and resizes columns; SaveGridSetting and
// SetGridSetting keep that layout.
//
// Columns are addressed by index (the order in which they were bound or added, which never
// changes) or found by caption; a column's position is where it is shown. Rows are addressed as
// shown, so after a sort row 0 is the first row of the sorted list.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    // CheckDisplay shows a yes/no value as a tick the user cannot change. Number takes digits
    // a number within the column's number mask (setNumberMask) and stores a double, or a whole
    // number when the mask has no decimals (an empty entry is 0, or Null where the mask says so).
    // Date edits a date that may be emptied: it stores a QDate, Null when emptied. A drop-down cell
    // whose value no item holds shows the value itself.
    enum class Editor { None, Text, CheckBox, CheckDisplay, DropDown, Number, Date };
    enum class SortKind { Text, Number, DateTime };
    struct DropDownItem
    {
        QVariant value;
        QString caption;
    };
    // Runs before a cell takes a new value (typed, ticked, chosen or set by the program) and may
    // replace the value.
    using ChangeHandler = std::function<void(int row, int column, QVariant &newValue)>;
    // Runs before an editor opens on a cell and before the user's click or key ticks or clears a
    // tick cell; returning false refuses the edit. Values set by the program do not ask it.
    using EditHandler = std::function<bool(int row, int column)>;
    // Runs for the shown text of the cells of columns marked as formatted.
    using FormatHandler = std::function<void(int row, int column, QString &text)>;

    explicit DataGrid(QWidget *parent = nullptr);

    // Replaces every row and column by the row set's; the sort is cleared, added columns go.
    void bind(const RowSet &rows);
    // The same from packed rows, which the grid keeps and reads as cells are shown: a large
    // result costs no QVariant per value until a row changes.
    void bind(const PackedRows &rows);
    // Adds an unbound column (empty cells) shown at `position`, or at the right end; returns its
    // index.
    int addColumn(const QString &caption, int position = -1);

    int columnCount() const;
    int rowCount() const;
    // -1 when no column has this caption or heading (compared without regard to case).
    int columnIndex(const QString &caption) const;
    // The caption a column was bound or added with: the name code finds it by.
    QString columnCaption(int column) const;
    // What the column's header shows: the words of its caption.
    QString columnHeading(int column) const;

    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    int columnPosition(int column) const;
    void setColumnPosition(int column, int position);
    // Width in twips; a hidden column keeps the width it had when shown.
    int columnWidthTwips(int column) const;
    void setColumnWidthTwips(int column, int twips);
    void setColumnEditor(int column, Editor editor);
    Editor columnEditor(int column) const;
    void setDropDownItems(int column, const QList<DropDownItem> &items);
    // The mask of a Number column: up to `wholeDigits` digits before the point and `decimals`
    // after it (none: no point is taken), with a leading minus sign when `negative`; with
    // `blankIsNull` an emptied entry stores Null in place of 0.
    void setNumberMask(
        int column, int wholeDigits, int decimals, bool negative = false, bool blankIsNull = false);
    // The least number a Number column takes (an interval of at least 1); a cell left with less
    // is refused with the range, as a box of the form is.
    void setNumberMinimum(int column, double minimum);
    // The caption of the drop-down item holding the value; empty when there is none.
    QString dropDownCaption(int column, const QVariant &value) const;
    void setColumnSortKind(int column, SortKind kind);
    void setColumnFormatted(int column, bool formatted);

    // 1 ascending, 2 descending, 0 not sorted; one column at a time is sorted.
    int sortType(int column) const;
    void setSortType(int column, int type);

    QVariant cellValue(int row, int column) const;
    // Writes a cell as an edit would: the change handler runs and cellChanged follows.
    void setCellValue(int row, int column, const QVariant &value);
    // The tick a cell shows. It follows the cell's value until setCellChecked shows a tick of
    // its own, and again from the next value the cell takes.
    bool isChecked(int row, int column) const;
    // Shows a tick (or none) without changing the value; no change handler runs, and
    // cellStateChanged follows when the shown tick changed.
    void setCellChecked(int row, int column, bool checked);
    // The text a cell shows.
    QString cellText(int row, int column) const;
    // A row keeps its colours when the grid is sorted; an invalid colour is the grid's own.
    void setRowColors(int row, const QColor &back, const QColor &fore = {});
    // The same colours for many rows, told to the view once (a long list coloured row by row
    // makes the view handle each row apart).
    void setRowColors(const QList<int> &rows, const QColor &back, const QColor &fore = {});
    // One cell's colours, over its row's; they stay with the row when the grid is sorted.
    void setCellColors(int row, int column, const QColor &back, const QColor &fore = {});
    // Colours of a cell as shown (its own, else its row's); invalid for the grid's own.
    QColor cellBackColor(int row, int column) const;
    QColor cellForeColor(int row, int column) const;

    // -1 when no row has the focus.
    int focusedRow() const;
    int focusedColumn() const;
    // Whether a cell editor is open.
    bool isEditing() const;
    // Closes an open cell editor, keeping what was typed. False when the cell may not take the
    // text (a number or date its field refuses): the refusal is told and the editor stays open
    // with the focus, so that the caller stops.
    bool endEdit();

    void setChangeHandler(ChangeHandler handler);
    void setEditHandler(EditHandler handler);
    void setFormatHandler(FormatHandler handler);

signals:
    void cellChanged(int row, int column);
    // The shown tick of a cell changed through the user's click or key, or setCellChecked; a
    // value set by setCellValue moves the tick without this signal.
    void cellStateChanged(int row, int column);
    void focusedRowChanged(int row);
    // A column was moved or resized.
    void columnLayoutChanged();
    // The user sorted the grid.
    void sorted();

private:
    // Every column shown again in its own place, the sort cleared, before a new fill.
    void resetHeader();
    int twipsFromPixels(int pixels) const;
    int pixelsFromTwips(int twips) const;

    GridModel *m_model = nullptr;
    GridDelegate *m_delegate = nullptr;
};
