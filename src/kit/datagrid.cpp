/*
 * Implements DataGrid, a table view over GridModel. The model reads a row set's or packed rows'
 * values in place and keeps stored values, colours and ticks only for the rows that carry them.
 * Each shown row maps to its fill row, through sortedFillRows after a sort, and every read and
 * write goes through that mapping. GridDelegate creates the number, date and drop-down editors and
 * keeps a number or date editor open until its text is accepted. A store runs the change handler
 * first and then checks the fill counter, so a handler that binds the grid again stops the store.
 */
#include "kit/datagrid.h"
#include "core/shownformats.h"
#include "kit/dateentry.h"
#include "kit/leavecheck.h"
#include "kit/optionaldateedit.h"
#include "kit/typedbox.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace {

// The settings of one column. A new column starts as a read-only text column that sorts as text,
// with a number form of 5 whole digits and 2 decimals, no negatives and no minimum.
struct GridColumn
{
    QString caption;
    DataGrid::Editor editor = DataGrid::Editor::None;
    DataGrid::SortKind sortKind = DataGrid::SortKind::Text;
    QList<DataGrid::DropDownItem> items;
    bool formatted = false;
    int wholeDigits = 5;
    int decimals = 2;
    bool negative = false;
    bool blankIsNull = false;
    std::optional<double> minimum;
    // -1 means that no width is held.
    int hiddenWidth = -1; // pixels, while hidden
};

struct CellColors
{
    QColor back;
    QColor fore;
};

// What a row carries besides the values of its fill: the values stored into it, its colours and
// the ticks shown apart from its values. Only rows that carry any have one, so a fill of many rows
// costs nothing per row.
struct RowState
{
    // The row's values from the first one stored on; until then it reads its fill's.
    std::optional<QVariantList> values;
    QColor back;
    QColor fore;
    // Ticks shown apart from the value, by column.
    QHash<int, bool> shownTicks = {};
    QHash<int, CellColors> cellColors = {};
};

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// Yes/no columns hold 0/1, text flags '0'/'1', added columns Booleans.
bool isTicked(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed();
    bool ok = false;
    // Any number that is not zero reads as ticked: "1", "-1" and "0.5" are ticked and "0" is not.
    // Text that is not a number is ticked only for "true", in any letter case.
    const double n = text.toDouble(&ok);
    if (ok)
        return n != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// A ticked or cleared cell keeps the kind of value its column holds.
QVariant tickValue(const QVariant &old, bool ticked)
{
    // Text stays text ("1"/"0"), a null or Boolean value becomes a Boolean, and any other type
    // becomes an int. For example, ticking an int 0 gives 1.
    if (isText(old))
        return ticked ? QStringLiteral("1") : QStringLiteral("0");
    if (old.isNull() || old.typeId() == QMetaType::Bool)
        return ticked;
    return ticked ? 1 : 0;
}

std::optional<double> numberOf(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    // Numeric types convert directly. Anything else is read from its trimmed text, and text that
    // is not a number gives no value, which sorts first.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        break;
    }
    bool ok = false;
    const double n = v.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

std::optional<QDateTime> dateTimeOf(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    // Bare times are all placed on the same fixed date, 30 December 1899, so bare times compare by
    // time of day alone.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    const QString text = v.toString().trimmed();
    static const char *dateTimeFormats[] = {"yyyy-MM-dd HH:mm:ss",
                                            "yyyy-MM-ddTHH:mm:ss",
                                            "MM/dd/yyyy hh:mm:ss AP",
                                            "M/d/yyyy h:mm:ss AP",
                                            "MM/dd/yyyy HH:mm:ss"};
    // The formats are tried in order and the first valid parse wins. For example, "03/04/2024"
    // fails the date-and-time forms and reads as 4 March 2024 through MM/dd/yyyy.
    for (const char *f : dateTimeFormats) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(f));
        if (t.isValid())
            return t;
    }
    static const char *dateFormats[] = {"yyyy-MM-dd", "MM/dd/yyyy", "M/d/yyyy", "MM/dd/yy"};
    for (const char *f : dateFormats) {
        const QDate d = QDate::fromString(text, QLatin1String(f));
        if (d.isValid())
            return d.startOfDay();
    }
    static const char *timeFormats[] = {"h:mm:ss AP", "h:mm AP", "HH:mm:ss", "HH:mm"};
    for (const char *f : timeFormats) {
        const QTime t = QTime::fromString(text, QLatin1String(f));
        if (t.isValid())
            return QDateTime(QDate(1899, 12, 30), t);
    }
    return std::nullopt;
}

// Three-way comparison; empty and unreadable values come first.
template <typename T> int compareOptional(const std::optional<T> &a, const std::optional<T> &b)
{
    // When a value is empty: both empty gives 0, only a empty gives -1, and only b empty gives 1.
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

} // namespace

static bool showsTick(DataGrid::Editor editor)
{
    return editor == DataGrid::Editor::CheckBox || editor == DataGrid::Editor::CheckDisplay;
}

// The grid's columns, rows and per-row extras. A shown row is the view's position and a fill row
// is the row's place in the bound data; fillRow converts the first to the second, and states is
// keyed by fill row.
class GridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    QList<GridColumn> columns;
    // The rows of the fill, read where they are: a row set's values or packed rows (one of the
    // two is empty). A row is addressed by its place in the fill, its "fill row".
    QList<QVariantList> listed;
    PackedRows packed;
    // The fill row shown at each position once the grid was sorted; empty while the rows are
    // shown in the fill's order.
    QList<int> sortedFillRows;
    // By fill row.
    QHash<int, RowState> states;
    DataGrid::ChangeHandler onChange;
    DataGrid::EditHandler onEdit;
    DataGrid::FormatHandler onFormat;
    std::function<void(int, int)> changed;
    std::function<void(int, int)> stateChanged;
    // Counts the fills, so that a store whose change handler filled the grid again stops.
    quint64 fills = 0;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Only one of listed and packed holds rows, so their sum is the fill's row count.
        return parent.isValid() ? 0 : int(listed.size()) + packed.count();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }

    // For example, after a sort that left sortedFillRows as [2, 0, 1], shown row 0 reads fill row
    // 2.
    int fillRow(int row) const { return sortedFillRows.isEmpty() ? row : sortedFillRows.at(row); }

    // The state of the row shown at `row`; null while it carries none.
    const RowState *stateOf(int row) const
    {
        const auto state = states.constFind(fillRow(row));
        return state == states.constEnd() ? nullptr : &*state;
    }
    // Creates an empty state on first use, so it is called only when the row is about to carry
    // something. Reads use stateOf, which creates nothing.
    RowState &stateAt(int row) { return states[fillRow(row)]; }

    QVariant value(int row, int column) const { return cell(fillRow(row), column); }

    // Once a row has stored values they replace its fill's values for every column. A column
    // beyond the stored list reads as null through value().
    QVariant cell(int fill, int column) const
    {
        const auto state = states.constFind(fill);
        if (state != states.constEnd() && state->values)
            return state->values->value(column);
        return fill < listed.size() ? listed.at(fill).value(column) : packed.value(fill, column);
    }

    // The values a fill row holds in its fill.
    QVariantList fillValues(int fill) const
    {
        if (fill < listed.size())
            return listed.at(fill);
        QVariantList values;
        values.reserve(columns.size());
        // Copies only the packed set's own columns; columns added later are padded by store when a
        // value is first stored in them.
        for (int column = 0; column < packed.columns().size(); ++column)
            values.append(packed.value(fill, column));
        return values;
    }

    QString text(int row, int column) const
    {
        const GridColumn &c = columns.at(column);
        const QVariant v = value(row, column);
        QString shown;
        // Tick columns show no text, only their check state. A formatted column's text is handed
        // to the format handler before it is returned.
        if (c.editor == DataGrid::Editor::DropDown)
            shown = shownCaption(column, v);
        else if (!showsTick(c.editor))
            shown = shownValueText(v);
        if (c.formatted && onFormat)
            onFormat(row, column, shown);
        return shown;
    }

    QString caption(int column, const QVariant &v) const
    {
        for (const DataGrid::DropDownItem &item : columns.at(column).items) {
            // Items match by equal value or, for a non-null value, by equal text. For example, an
            // int 3 matches an item whose value is the text "3".
            if (item.value == v || (!v.isNull() && item.value.toString() == v.toString()))
                return item.caption;
        }
        return {};
    }

    // A value no item holds shows as itself.
    QString shownCaption(int column, const QVariant &v) const
    {
        for (const DataGrid::DropDownItem &item : columns.at(column).items) {
            if (item.value == v || (!v.isNull() && item.value.toString() == v.toString()))
                return item.caption;
        }
        return v.isNull() ? QString() : v.toString();
    }

    bool shownTick(int row, int column) const
    {
        // A tick shown apart from the value wins over the tick the value itself gives.
        if (const RowState *state = stateOf(row)) {
            const auto own = state->shownTicks.constFind(column);
            if (own != state->shownTicks.constEnd())
                return *own;
        }
        return isTicked(value(row, column));
    }

    CellColors colors(int row, int column) const
    {
        const RowState *state = stateOf(row);
        if (!state)
            return {};
        const CellColors own = state->cellColors.value(column);
        // Each part of a cell's own colour falls back to the row's colour. An invalid colour
        // leaves the view's default in place.
        return {own.back.isValid() ? own.back : state->back,
                own.fore.isValid() ? own.fore : state->fore};
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const GridColumn &c = columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), index.column());
        case Qt::EditRole:
            return value(index.row(), index.column());
        case Qt::CheckStateRole:
            if (showsTick(c.editor))
                return shownTick(index.row(), index.column()) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::BackgroundRole: {
            const QColor back = colors(index.row(), index.column()).back;
            return back.isValid() ? QVariant(back) : QVariant();
        }
        case Qt::ForegroundRole: {
            const QColor fore = colors(index.row(), index.column()).fore;
            return fore.isValid() ? QVariant(fore) : QVariant();
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns.size())
            return columnCaptionFor(columns.at(section).caption);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Tick columns become checkable and typed columns editable, while None and CheckDisplay
        // stay read-only.
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        switch (columns.at(index.column()).editor) {
        case DataGrid::Editor::None:
        case DataGrid::Editor::CheckDisplay:
            break;
        case DataGrid::Editor::CheckBox:
            f |= Qt::ItemIsUserCheckable;
            break;
        case DataGrid::Editor::Text:
        case DataGrid::Editor::Number:
        case DataGrid::Editor::Date:
        case DataGrid::Editor::DropDown:
            f |= Qt::ItemIsEditable;
            break;
        }
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &v, int role) override
    {
        if (!index.isValid())
            return false;
        const int row = index.row();
        const int column = index.column();
        if (role == Qt::EditRole) {
            store(row, column, v);
            return true;
        }
        if (role != Qt::CheckStateRole)
            return false;
        // The user's click or key on a tick cell.
        if (onEdit && !onEdit(row, column))
            return false;
        // Taken before the store, so a change handler that fills the grid again is noticed before
        // this row is touched.
        const quint64 fill = fills;
        const bool before = shownTick(row, column);
        // Accepts the value either as a Qt::CheckState or as its int, where 2 means Checked.
        const bool ticked = v.value<Qt::CheckState>() == Qt::Checked || v.toInt() == Qt::Checked;
        // Both a store stopped by a new fill and a grid filled again during it end here. True
        // still tells the view that the click was handled, and no state signal is sent for rows
        // that are gone.
        if (!store(row, column, tickValue(value(row, column), ticked)) || fill != fills)
            return true;
        // The signal is sent only when the shown tick really changed. A tick shown apart from the
        // value, which store just removed, can leave it unchanged.
        if (shownTick(row, column) != before && stateChanged)
            stateChanged(row, column);
        return true;
    }

    // False when the change handler filled the grid again, which leaves nothing to store.
    bool store(int row, int column, QVariant newValue)
    {
        const quint64 fill = fills;
        if (onChange)
            onChange(row, column, newValue);
        // After the handler, the row may be gone or the grid filled again, and the index would
        // then name another row.
        if (fill != fills || row >= rowCount())
            return false;
        RowState &state = stateAt(row);
        // The first store copies the row's whole fill, so the row's other columns still read their
        // fill values afterwards.
        if (!state.values)
            state.values = fillValues(fillRow(row));
        QVariantList &values = *state.values;
        // Pads the list for columns added after the fill, whose cells have no fill value.
        while (values.size() <= column)
            values.append(QVariant());
        values[column] = newValue;
        // A stored value drops any tick shown apart from it, so the cell shows the new value's own
        // tick.
        state.shownTicks.remove(column);
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i);
        if (changed)
            changed(row, column);
        return true;
    }

    void showTick(int row, int column, bool ticked)
    {
        if (shownTick(row, column) == ticked)
            return;
        // When the wanted tick matches what the value gives, the override is removed instead of
        // kept.
        if (isTicked(value(row, column)) == ticked)
            stateAt(row).shownTicks.remove(column);
        else
            stateAt(row).shownTicks.insert(column, ticked);
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i, {Qt::CheckStateRole});
        if (stateChanged)
            stateChanged(row, column);
    }

    // What a cell sorts by, worked out once per sort: its number, its date and time, or its text.
    struct SortKey
    {
        std::optional<double> number;
        std::optional<QDateTime> when;
        QString text;
    };

    SortKey sortKey(int column, int fill) const
    {
        const QVariant v = cell(fill, column);
        switch (columns.at(column).sortKind) {
        case DataGrid::SortKind::Number:
            return {numberOf(v), {}, {}};
        case DataGrid::SortKind::DateTime:
            return {{}, dateTimeOf(v), {}};
        case DataGrid::SortKind::Text:
            break;
        }
        const bool dropDown = columns.at(column).editor == DataGrid::Editor::DropDown;
        return {{}, {}, dropDown ? shownCaption(column, v) : v.toString()};
    }

    int compare(int column, const SortKey &a, const SortKey &b) const
    {
        switch (columns.at(column).sortKind) {
        case DataGrid::SortKind::Number:
            return compareOptional(a.number, b.number);
        case DataGrid::SortKind::DateTime:
            return compareOptional(a.when, b.when);
        case DataGrid::SortKind::Text:
            break;
        }
        return QString::compare(a.text, b.text, Qt::CaseInsensitive);
    }

    // Each row's key is worked out once before sorting. stable_sort keeps rows with equal keys in
    // their present shown order, and the result is built through fillRow, so a second sort starts
    // from the first one's order.
    void sort(int column, Qt::SortOrder order) override
    {
        if (column < 0 || column >= columns.size())
            return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const int count = rowCount();
        QList<SortKey> keys;
        keys.reserve(count);
        for (int row = 0; row < count; ++row)
            keys.append(sortKey(column, fillRow(row)));
        QList<int> shown(count);
        std::iota(shown.begin(), shown.end(), 0);
        std::stable_sort(shown.begin(), shown.end(), [&](int x, int y) {
            const int c = compare(column, keys.at(x), keys.at(y));
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        QList<int> sortedOrder(count);
        QList<int> newRowOf(count);
        for (int i = 0; i < count; ++i) {
            sortedOrder[i] = fillRow(shown.at(i));
            // Maps each old shown row to its new one, so persistent indexes such as the current
            // cell and the selection follow their rows.
            newRowOf[shown.at(i)] = i;
        }
        sortedFillRows = std::move(sortedOrder);
        QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex &i : from)
            to.append(index(newRowOf.at(i.row()), i.column()));
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    void reset(const RowSet &set)
    {
        beginResetModel();
        clear(set.columns());
        listed = set.rows();
        endResetModel();
    }

    void reset(const PackedRows &set)
    {
        beginResetModel();
        clear(set.columns());
        packed = set;
        endResetModel();
    }

    void clear(const QStringList &names)
    {
        // Every fill, including a reset to new rows, bumps the counter that store and setData
        // compare against.
        ++fills;
        columns.clear();
        listed.clear();
        packed = PackedRows();
        sortedFillRows.clear();
        states.clear();
        // Each column starts with the defaults and takes its caption from the fill's column name.
        for (const QString &name : names)
            columns.append({name});
    }

    // An added column's cells read empty until a value is stored.
    void appendColumn(const QString &caption)
    {
        const int at = int(columns.size());
        beginInsertColumns({}, at, at);
        columns.append({caption});
        endInsertColumns();
    }

    void columnChanged(int column)
    {
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    }
};

// Opens a drop-down list for the cells of drop-down columns and remembers the open editor, so
// that the grid can close it.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(GridModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    QPointer<QWidget> openEditor;

    // Whether the open editor may close keeping its text; a refusal is told and the focus put
    // back in the editor.
    bool mayClose(QWidget *editor) const
    {
        // A date editor's box, which has the focus, maps back to the date editor itself. A plain
        // text or drop-down editor is not checked and may always close.
        QWidget *field = checkedEditorOf(editor->focusProxy() ? editor->focusProxy() : editor);
        if (!field || takes(field))
            return true;
        if (auto *date = qobject_cast<OptionalDateEdit *>(field))
            acceptDateField(*date, !date->isRequired());
        else
            typedTextMayLeave(static_cast<QLineEdit *>(field));
        editor->setFocus();
        return false;
    }

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Returning no editor keeps the cell from being edited when the edit handler refuses it.
        if (m_model->onEdit && !m_model->onEdit(index.row(), index.column()))
            return nullptr;
        QWidget *editor = nullptr;
        const GridColumn &c = m_model->columns.at(index.column());
        if (c.editor == DataGrid::Editor::Date) {
            // Its keys and focus go to its box: watched there as they are on a number editor.
            auto *date = new OptionalDateEdit(parent);
            // Keys and focus go to the date editor's box, so the filter watches the box.
            date->focusProxy()->installEventFilter(const_cast<GridDelegate *>(this));
            editor = date;
        } else if (c.editor == DataGrid::Editor::DropDown) {
            auto *combo = new QComboBox(parent);
            for (const DataGrid::DropDownItem &item : c.items)
                combo->addItem(item.caption, item.value);
            editor = combo;
        } else if (c.editor == DataGrid::Editor::Number) {
            auto *line = new QLineEdit(parent);
            takeNumbers(line, numberForm(c));
            editor = line;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // createEditor is const, so the cast is needed to remember the editor that endEdit closes.
        const_cast<GridDelegate *>(this)->openEditor = editor;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const QString caption = m_model->caption(index.column(), index.data(Qt::EditRole));
            // A value with no matching item gives an empty caption and index -1, and setModelData
            // then leaves the cell as it was.
            combo->setCurrentIndex(combo->findText(caption));
            return;
        }
        const GridColumn &c = m_model->columns.at(index.column());
        const QVariant v = index.data(Qt::EditRole);
        if (c.editor == DataGrid::Editor::Number) {
            const std::optional<double> n = numberOf(v);
            // Zero shows as an empty field unless blanks are null; there zero is a value of its
            // own. Up to 15 significant digits are shown, so 1450.5 shows as "1450.5".
            const bool blank = !n || (*n == 0 && !c.blankIsNull);
            static_cast<QLineEdit *>(editor)->setText(blank ? QString()
                                                            : QString::number(*n, 'g', 15));
            return;
        }
        if (c.editor == DataGrid::Editor::Date) {
            const std::optional<QDateTime> when = dateTimeOf(v);
            static_cast<OptionalDateEdit *>(editor)->setOptionalDate(when ? when->date() : QDate());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentData(), Qt::EditRole);
            return;
        }
        const GridColumn &c = m_model->columns.at(index.column());
        if (c.editor == DataGrid::Editor::Number) {
            // A refused text keeps the cell (its editor said why).
            const auto *line = static_cast<QLineEdit *>(editor);
            if (typedTextRefusal(line).isEmpty())
                model->setData(index, numberEntry(c, typedText(line)), Qt::EditRole);
            return;
        }
        if (c.editor == DataGrid::Editor::Date) {
            // A refused text keeps the cell; a cell only visited keeps its value as it was.
            const auto *date = static_cast<OptionalDateEdit *>(editor);
            const std::optional<QDateTime> shown = dateTimeOf(index.data(Qt::EditRole));
            // Only the date is compared, so a value that carries a time keeps it unless the user
            // changes the date.
            if (date->isAccepted() && date->optionalDate() != (shown ? shown->date() : QDate()))
                model->setData(index,
                               date->isEmpty() ? QVariant() : QVariant(date->optionalDate()),
                               Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // A number or date editor is left only as its field allows (a group of thousands left short,
    // a text that is no date, are refused): Tab and Enter make the field's leave check first and
    // are eaten on a refusal, and the focus going to another control, whose leave check told the
    // refusal and brings the focus back, keeps the editor open. Left with a text it takes, the
    // editor stores it and closes, whichever way the focus went (a date editor's box, which has
    // the focus, stands for the editor). The editor also stays open while a message or another
    // window has the focus, a refusal's message among them.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        QWidget *editor = checkedEditorOf(object);
        if (!editor)
            return QStyledItemDelegate::eventFilter(object, event);
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (!focusedFieldMayLeave(editor->window()))
                    return true;
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The view hides an editor it closes: its box then loses the focus with nothing left
            // to store (the view stops watching the editor itself, not its box).
            if (!editor->isVisible())
                return false;
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
                !takes(editor))
                return true;
        }
        // The editor, not its box, is passed on, so the base class commits and closes the editor
        // itself.
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    // The number or date editor whose field the object is; none for other editors.
    static QWidget *checkedEditorOf(QObject *object)
    {
        auto *line = qobject_cast<QLineEdit *>(object);
        // Number editors and plain text editors are both line edits; only number editors have a
        // number form.
        if (line && numberFormOf(line))
            return line;
        auto *date = qobject_cast<OptionalDateEdit *>(object ? object->parent() : nullptr);
        // The object is a date editor's box when its parent is an OptionalDateEdit whose focus
        // proxy it is.
        return date && date->focusProxy() == object ? date : nullptr;
    }

    // Whether a number or date editor may be left holding its text.
    static bool takes(QWidget *editor)
    {
        if (auto *date = qobject_cast<OptionalDateEdit *>(editor))
            return date->isAccepted();
        return typedTextRefusal(static_cast<QLineEdit *>(editor)).isEmpty();
    }

    // What a number column's editor takes; a column with decimals holds amounts, and takes
    // them in their shown form too ("$1,450.00").
    static NumberForm numberForm(const GridColumn &c)
    {
        // For example, 7 whole digits and 2 decimals give an amount field that takes "1,450.00".
        // With 0 decimals the field takes plain whole numbers.
        return {.digits = c.wholeDigits,
                .decimals = c.decimals,
                .negative = c.negative,
                .money = c.decimals > 0,
                .minimum = c.minimum};
    }

    static QVariant numberEntry(const GridColumn &c, const QString &text)
    {
        const bool blank = text.isEmpty();
        // An empty text is null only where blanks are null, and zero otherwise. Without decimals a
        // 64-bit integer is stored; with decimals, a double.
        if (blank && c.blankIsNull)
            return {};
        if (c.decimals == 0)
            return blank ? 0LL : text.toLongLong();
        return blank ? 0.0 : text.toDouble();
    }

    GridModel *m_model;
};

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new GridModel(this))
    , m_delegate(new GridDelegate(m_model, this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    // A selected row would set every heading in bold, wider than the column sized for it.
    horizontalHeader()->setHighlightSections(false);
    // Starts unsorted; a clearable indicator lets a header click also return to no sort indicator.
    horizontalHeader()->setSortIndicatorClearable(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);

    m_model->changed = [this](int row, int column) {
        emit cellChanged(row, column);
    };
    m_model->stateChanged = [this](int row, int column) {
        emit cellStateChanged(row, column);
    };
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DataGrid::columnLayoutChanged);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DataGrid::columnLayoutChanged);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &DataGrid::sorted);
    connect(selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &current) {
                emit focusedRowChanged(current.isValid() ? current.row() : -1);
            });
}

void DataGrid::bind(const RowSet &rows)
{
    // Only the grid's own signals are blocked while the header and the model reset; the model
    // still tells the view.
    const QSignalBlocker blocker(this);
    resetHeader();
    m_model->reset(rows);
}

void DataGrid::bind(const PackedRows &rows)
{
    const QSignalBlocker blocker(this);
    resetHeader();
    m_model->reset(rows);
}

void DataGrid::resetHeader()
{
    QHeaderView *header = horizontalHeader();
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // The header keeps moved and hidden sections across a reset of the model, by position: the
    // new fill would inherit them shifted onto other columns. Every fill starts with the row
    // set's columns shown in their order.
    {
        const QSignalBlocker quietHeader(header);
        for (int column = 0; column < header->count(); ++column) {
            // Going from left to right, each logical column is moved to its own position, so the
            // loop leaves the columns in their fill order.
            header->moveSection(header->visualIndex(column), column);
            header->setSectionHidden(column, false);
        }
    }
}

int DataGrid::addColumn(const QString &caption, int position)
{
    m_model->appendColumn(caption);
    const int column = columnCount() - 1;
    if (position >= 0)
        setColumnPosition(column, position);
    return column;
}

int DataGrid::columnCount() const
{
    return m_model->columnCount();
}

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

// Captions are tried first, then the shown headings, both without regard to letter case; -1 when
// neither matches.
int DataGrid::columnIndex(const QString &caption) const
{
    for (int i = 0; i < m_model->columns.size(); ++i) {
        if (m_model->columns.at(i).caption.compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < m_model->columns.size(); ++i) {
        if (columnHeading(i).compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString DataGrid::columnCaption(int column) const
{
    return m_model->columns.value(column).caption;
}

QString DataGrid::columnHeading(int column) const
{
    return columnCaptionFor(columnCaption(column));
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount() || visible == isColumnVisible(column))
        return;
    GridColumn &c = m_model->columns[column];
    if (visible) {
        setColumnHidden(column, false);
        if (c.hiddenWidth > 0)
            setColumnWidth(column, c.hiddenWidth);
        c.hiddenWidth = -1;
    } else {
        // Saved before hiding, because a hidden column reads as 0 pixels wide.
        c.hiddenWidth = columnWidth(column);
        setColumnHidden(column, true);
    }
}

bool DataGrid::isColumnVisible(int column) const
{
    return !isColumnHidden(column);
}

int DataGrid::columnPosition(int column) const
{
    return horizontalHeader()->visualIndex(column);
}

void DataGrid::setColumnPosition(int column, int position)
{
    const int from = columnPosition(column);
    if (from < 0 || position < 0 || position >= columnCount() || from == position)
        return;
    horizontalHeader()->moveSection(from, position);
}

int DataGrid::twipsFromPixels(int pixels) const
{
    // 1440 twips make an inch. For example, at 96 dpi, 100 pixels give 1500 twips.
    return int(std::lround(pixels * 1440.0 / logicalDpiX()));
}

int DataGrid::pixelsFromTwips(int twips) const
{
    return int(std::lround(twips * logicalDpiX() / 1440.0));
}

int DataGrid::columnWidthTwips(int column) const
{
    const GridColumn &c = m_model->columns.at(column);
    if (isColumnVisible(column))
        return twipsFromPixels(columnWidth(column));
    // A hidden column reports the width it will return to, or the header's default width when none
    // was saved.
    return twipsFromPixels(c.hiddenWidth >= 0 ? c.hiddenWidth
                                              : horizontalHeader()->defaultSectionSize());
}

void DataGrid::setColumnWidthTwips(int column, int twips)
{
    if (column < 0 || column >= columnCount() || twips < 0)
        return;
    if (isColumnVisible(column))
        setColumnWidth(column, pixelsFromTwips(twips));
    else
        m_model->columns[column].hiddenWidth = pixelsFromTwips(twips);
}

void DataGrid::setNumberMask(
    int column, int wholeDigits, int decimals, bool negative, bool blankIsNull)
{
    // The number settings are read only by the number editor and by what it stores, so the text
    // already shown is not repainted.
    m_model->columns[column].blankIsNull = blankIsNull;
    m_model->columns[column].negative = negative;
    m_model->columns[column].wholeDigits = wholeDigits;
    m_model->columns[column].decimals = decimals;
}

void DataGrid::setNumberMinimum(int column, double minimum)
{
    m_model->columns[column].minimum = minimum;
}

void DataGrid::setColumnEditor(int column, Editor editor)
{
    m_model->columns[column].editor = editor;
    m_model->columnChanged(column);
}

DataGrid::Editor DataGrid::columnEditor(int column) const
{
    return m_model->columns.at(column).editor;
}

void DataGrid::setDropDownItems(int column, const QList<DropDownItem> &items)
{
    m_model->columns[column].items = items;
    m_model->columnChanged(column);
}

QString DataGrid::dropDownCaption(int column, const QVariant &value) const
{
    return m_model->caption(column, value);
}

void DataGrid::setColumnSortKind(int column, SortKind kind)
{
    // Takes effect at the next sort; rows that are already sorted keep their order.
    m_model->columns[column].sortKind = kind;
}

void DataGrid::setColumnFormatted(int column, bool formatted)
{
    m_model->columns[column].formatted = formatted;
    m_model->columnChanged(column);
}

int DataGrid::sortType(int column) const
{
    const QHeaderView *h = horizontalHeader();
    if (column < 0 || h->sortIndicatorSection() != column)
        return 0;
    // 0 for a column that is not sorted, 1 for ascending and 2 for descending.
    return h->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 2;
}

void DataGrid::setSortType(int column, int type)
{
    if (type == 1 || type == 2)
        sortByColumn(column, type == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    else if (sortType(column) != 0)
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

QVariant DataGrid::cellValue(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_model->value(row, column);
}

void DataGrid::setCellValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    // Goes through store, so the change handler runs for values set in code too.
    m_model->store(row, column, value);
}

bool DataGrid::isChecked(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    return m_model->shownTick(row, column);
}

void DataGrid::setCellChecked(int row, int column, bool checked)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    m_model->showTick(row, column, checked);
}

QString DataGrid::cellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_model->text(row, column);
}

void DataGrid::setRowColors(int row, const QColor &back, const QColor &fore)
{
    if (row < 0 || row >= rowCount())
        return;
    RowState &state = m_model->stateAt(row);
    state.back = back;
    state.fore = fore;
    // Repaints the whole row, every column.
    emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, columnCount() - 1));
}

void DataGrid::setRowColors(const QList<int> &rows, const QColor &back, const QColor &fore)
{
    // A single dataChanged covers the lowest to the highest row given, so the rows in between
    // repaint too; indexes out of range are skipped.
    int first = rowCount();
    int last = -1;
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        RowState &state = m_model->stateAt(row);
        state.back = back;
        state.fore = fore;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= 0)
        emit m_model->dataChanged(m_model->index(first, 0),
                                  m_model->index(last, columnCount() - 1));
}

void DataGrid::setCellColors(int row, int column, const QColor &back, const QColor &fore)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    // A cell colour overrides the row colour part by part; an invalid part keeps the row's.
    m_model->stateAt(row).cellColors.insert(column, {back, fore});
    const QModelIndex i = m_model->index(row, column);
    emit m_model->dataChanged(i, i);
}

QColor DataGrid::cellBackColor(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_model->colors(row, column).back;
}

QColor DataGrid::cellForeColor(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_model->colors(row, column).fore;
}

int DataGrid::focusedRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int DataGrid::focusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

bool DataGrid::isEditing() const
{
    return state() == QAbstractItemView::EditingState;
}

// False when the editor holds a text it refuses, with the focus put back in it. Otherwise the text
// is committed before the editor closes, and true also covers having no editor open.
bool DataGrid::endEdit()
{
    QWidget *editor = m_delegate->openEditor;
    if (!isEditing() || !editor)
        return true;
    if (!m_delegate->mayClose(editor))
        return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataGrid::setChangeHandler(ChangeHandler handler)
{
    m_model->onChange = std::move(handler);
}

void DataGrid::setEditHandler(EditHandler handler)
{
    m_model->onEdit = std::move(handler);
}

void DataGrid::setFormatHandler(FormatHandler handler)
{
    m_model->onFormat = std::move(handler);
}
