/*
 * Fills a QTableWidget from a row set and aligns its columns. AssignData writes padded bold
 * headers and shown values, optionally inserts a select column after the first field, then aligns
 * each field's column through ColAlign, which turns a code into an alignment for the header and
 * every cell.
 */
#include "kit/flexgrid.h"

#include "core/shownformats.h"
#include "core/tableaccess.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

const QString kSelectTitle = QStringLiteral("Select   ");

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A field is a number column when every value it holds is a number.
bool isNumberColumn(const RowSet &rows, int field)
{
    // Nulls and rows too short for the field are skipped; a column holding only nulls is not
    // numeric.
    bool any = false;
    for (const QVariantList &row : rows.rows()) {
        const QVariant v = row.value(field);
        if (v.isNull())
            continue;
        if (!isNumber(v))
            return false;
        any = true;
    }
    return any;
}

QString title(const QString &name, bool longText)
{
    if (longText)
        return name.leftJustified(25);
    // A 5-character name is padded to 15; an 11-character name gets 5 blanks, 16 in all.
    return name.size() >= 9 ? name + QString(5, QLatin1Char(' ')) : name.leftJustified(15);
}

QTableWidgetItem *cell(QTableWidget *grid, int row, int column)
{
    QTableWidgetItem *item = grid->item(row, column);
    // Missing items are made and handed to the grid.
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

Qt::Alignment alignmentOf(int code, bool numeric)
{
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // Code 2 gives horizontal[0] and vertical[2], left and bottom; any code outside 0 to 8 puts
    // numbers right, text left, centred vertically.
    if (code < 0 || code > 8)
        return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    return horizontal[code / 3] | vertical[code % 3];
}

} // namespace

void AssignData(QTableWidget *grid,
                RowSet &rows,
                bool withSelectColumn,
                int &extraRows,
                const QSet<QString> &longTextFields)
{
    grid->clear();
    const QStringList fields = rows.columns();
    QStringList titles;
    for (const QString &field : fields)
        titles << title(columnCaptionFor(field), longTextFields.contains(field));
    if (withSelectColumn && !titles.isEmpty())
        titles.insert(1, kSelectTitle);

    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    grid->horizontalHeader()->setFont(bold);

    // extraRows changes for the caller too: an empty set still gets one blank row.
    if (rows.isEmpty())
        extraRows += 1;
    grid->setRowCount(rows.count() + extraRows);
    // With the select column, fields A, B, C land in columns 0, 2, 3.
    auto columnOf = [&](int field) {
        return withSelectColumn && field > 0 ? field + 1 : field;
    };
    for (int r = 0; r < rows.count(); ++r) {
        for (int j = 0; j < fields.size(); ++j)
            cell(grid, r, columnOf(j))
                ->setText(shownValueText(ReplaceNull(rows.valueAt(r, fields.at(j)))));
        if (withSelectColumn) {
            QTableWidgetItem *select = cell(grid, r, 1);
            select->setText(QStringLiteral("N"));
            QFont f = select->font();
            f.setBold(true);
            select->setFont(f);
            select->setTextAlignment(alignmentOf(2, false));
        }
    }
    rows.moveFirst();

    for (int j = 0; j < fields.size(); ++j) {
        // Code 9 aligns each cell by its own text; code 0 puts text left and top.
        const bool numeric = isNumberColumn(rows, j);
        for (int r = 0; r < grid->rowCount(); ++r)
            cell(grid, r, columnOf(j));
        if (numeric)
            ColAlign(grid, columnOf(j), 9);
        else
            ColAlign(grid, columnOf(j), 0);
    }
    if (withSelectColumn && !fields.isEmpty())
        ColAlign(grid, 1, 2);

    // A current column of -1 becomes 0; row 0 is selected from that column to the last.
    if (grid->rowCount() > 0 && grid->columnCount() > 0) {
        const int column = qMax(0, grid->currentColumn());
        grid->setCurrentCell(0, column);
        grid->setRangeSelected(QTableWidgetSelectionRange(0, column, 0, grid->columnCount() - 1),
                               true);
    }
}

void ColAlign(QTableWidget *grid, int column, int alignmentCode)
{
    if (column < 0 || column >= grid->columnCount())
        return;
    if (QTableWidgetItem *header = grid->horizontalHeaderItem(column))
        header->setTextAlignment(alignmentOf(alignmentCode, false));
    // Each cell's text is tested, so blank rows and "N" cells stay left under code 9; the header
    // is aligned as text.
    for (int r = 0; r < grid->rowCount(); ++r) {
        QTableWidgetItem *item = cell(grid, r, column);
        bool numeric = false;
        item->text().toDouble(&numeric);
        item->setTextAlignment(alignmentOf(alignmentCode, numeric));
    }
}
