/*
 * Lists the meter readings that are due and lets today's counts be typed into a last column, then
 * stores them together. RefreshRecordSet fills the grid from the due readings. A QLineEdit lying
 * over the Count cell of one row (m_editRow) does the typing, and commitEditor copies its text
 * into the cell after checking it against the row's last count. The event filter and the leave
 * check move or close that editor, Save collects every filled Count cell into one batch, and
 * Revert reloads. openEditor needs rows already loaded, because it only opens a row with a unit
 * key in the first column.
 */
#include "services/frmequipmentreading.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/flexgrid.h"
#include "kit/leavecheck.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "reports/reportprocedures.h"
#include "services/duereadings.h"
#include "services/meterreading.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("Equipment Reading");
// Column order of the grid: the first six come from the due readings as loaded, and Count is added
// by RefreshRecordSet and holds nothing until a count is typed.
enum Column {
    UnitKey = 0,
    UnitNo = 1,
    Name = 2,
    CountType = 3,
    LastDate = 4,
    LastCount = 5,
    Count = 6
};
constexpr int kColumns = 7;
// Widths below are given in twips and turned into pixels at 15 twips a pixel; for example, 2250
// twips gives 150 pixels.
constexpr int kTwipsPerPixel = 15;

} // namespace

frmEquipmentReading::frmEquipmentReading(QWidget *parent)
    : GuardedDialog(parent)
    , m_grid(new QTableWidget(this))
    , m_txtGrid(new QLineEdit(m_grid->viewport()))
    , m_cmdPrint(commandButton("cmdPrint", QStringLiteral("&Print"), this))
    , m_cmdExit(commandButton("cmdExit", QStringLiteral("&Return"), this))
    , m_cmdUpdate(defaultButton("cmdUpdate", QStringLiteral("&Save"), this))
    , m_cmdCancel(commandButton("cmdCancel", QStringLiteral("Re&vert"), this))
{
    setObjectName(QStringLiteral("frmEquipmentReading"));
    setWindowTitle(QStringLiteral("Equipment Reading"));
    m_grid->setObjectName(QStringLiteral("grdEquipment"));
    // The table never edits its own cells; only the overlay editor writes the Count column.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the editor lying over the list for the next control, as a click elsewhere.
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    // Both the grid and the editor send their key presses through eventFilter.
    m_grid->installEventFilter(this);
    m_txtGrid->setObjectName(QStringLiteral("txtGrid"));
    m_txtGrid->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 192)"));
    m_txtGrid->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txtGrid->hide();
    m_txtGrid->installEventFilter(this);
    // After the screen's own keys, so that the box sees Enter first.
    takeNumbers(m_txtGrid, kReadingForm);
    // Leaving the editor for another control runs leaveEditor; a refused count keeps the focus in
    // the editor.
    addLeaveCheck(m_txtGrid, [this] { return leaveEditor(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(rightAlignedRow({m_cmdPrint, m_cmdUpdate, m_cmdExit, m_cmdCancel}));
    resize(760, 420);

    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row) { openEditor(row); });
    // The editor is placed by pixels and is not attached to its cell, so any scroll hides it
    // rather than leaving it over another row.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, m_txtGrid, &QWidget::hide);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_txtGrid, &QWidget::hide);
    // textEdited fires only for the user's typing and not for openEditor's setText, so opening the
    // editor on a row never enters the edit state.
    connect(m_txtGrid, &QLineEdit::textEdited, this, [this] {
        if (!editing())
            setEditState(true);
    });
    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmEquipmentReading::cmdUpdate_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmEquipmentReading::cmdCancel_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(
        m_cmdPrint, &QPushButton::clicked, this, [] { ReportPreview::ShowEquipmentCountReport(); });
    PrepareForm(this);
    // Loads the rows first, then starts outside the edit state.
    RefreshRecordSet();
    setEditState(false);
}

void frmEquipmentReading::RefreshRecordSet()
{
    // Hiding the editor and clearing m_editRow first makes commitEditor do nothing until a row is
    // opened again, since the old row may be gone.
    m_txtGrid->hide();
    m_editRow = -1;
    RowSet rows;
    auto delay = readCountReadingDelay();
    // A failure to read the delay or the due readings is reported and leaves the grid without
    // rows.
    if (!delay) {
        HandleError(kModule, QStringLiteral("RefreshRecordSet"), delay.error());
    } else {
        auto due = dueMeterReadings(delay.value());
        if (due)
            rows = due.value();
        else
            HandleError(kModule, QStringLiteral("RefreshRecordSet"), due.error());
    }
    // When no column names were read, the six headings are set anyway so that the grid keeps its
    // columns.
    if (rows.columns().isEmpty())
        rows = RowSet({QStringLiteral("EquipmentID"),
                       QStringLiteral("UnitNo"),
                       QStringLiteral("Equipment Name"),
                       QStringLiteral("CountType"),
                       QStringLiteral("Last Date"),
                       QStringLiteral("Last Count")},
                      {});
    int extraRows = 0;
    AssignData(m_grid, rows, false, extraRows);
    // One column more than the data, the Count column, which gets a bold heading.
    m_grid->setColumnCount(kColumns);
    auto *header = new QTableWidgetItem(QStringLiteral("Count"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    m_grid->setHorizontalHeaderItem(Count, header);
    // The unit key stays hidden, but rowHasUnit and the save both read it.
    m_grid->setColumnHidden(UnitKey, true);
    // Wide enough for the padded caption.
    m_grid->setColumnWidth(Name, 2250 / kTwipsPerPixel);
    // 1282 twips give 85 pixels after integer division.
    m_grid->setColumnWidth(Count, 1282 / kTwipsPerPixel);
    for (int c = UnitNo; c <= Count; ++c)
        ColAlign(m_grid, c, 0);
}

bool frmEquipmentReading::rowHasUnit(int row) const
{
    const QTableWidgetItem *key = m_grid->item(row, UnitKey);
    // A row counts only when it is in range and has a non-empty unit key; item() gives null for a
    // cell that has no item.
    return row >= 0 && row < m_grid->rowCount() && key && !key->text().isEmpty();
}

void frmEquipmentReading::openEditor(int row)
{
    // A row without a unit, or -1 from an empty grid, opens nothing and leaves m_editRow as it
    // was.
    if (!rowHasUnit(row))
        return;
    m_editRow = row;
    m_grid->setCurrentCell(row, Count);
    m_grid->scrollToItem(m_grid->item(row, Count));
    const QRect cell = m_grid->visualItemRect(m_grid->item(row, Count));
    // The editor is a child of the viewport, so visualItemRect's coordinates place it directly; it
    // sits one pixel in from the cell's left edge and takes the cell's full height.
    m_txtGrid->setGeometry(cell.adjusted(1, 0, 0, 0));
    const QTableWidgetItem *item = m_grid->item(row, Count);
    m_txtGrid->setText(item ? item->text() : QString());
    m_txtGrid->raise();
    m_txtGrid->show();
    m_txtGrid->setFocus();
    // All the text is selected, so a typed digit replaces the shown count.
    m_txtGrid->selectAll();
}

bool frmEquipmentReading::commitEditor()
{
    // With no open row there is nothing to write and nothing to refuse.
    if (m_editRow < 0)
        return true;
    const QString typed = typedText(m_txtGrid);
    // An empty editor skips the check and empties the cell, which Save then passes over.
    if (!typed.isEmpty()) {
        const qint64 last = m_grid->item(m_editRow, LastCount)->text().toLongLong();
        // The values are compared as 64-bit numbers; for example, with a last count of 1200, a
        // typed 1150 is refused and 1200 itself is taken.
        if (typed.toLongLong() < last) {
            prompter().inform(
                QStringLiteral("Count value should be more than or equal to Last value"),
                Prompter::Icon::Critical);
            // Nobody typed the last count: the refused cell is empty again and stores nothing.
            m_txtGrid->clear();
            writeCell(QString());
            return false;
        }
    }
    writeCell(typed);
    return true;
}

bool frmEquipmentReading::commitTyped()
{
    // The editor's own number check runs first, and commitEditor runs only when that check passes.
    return typedTextMayLeave(m_txtGrid) && commitEditor();
}

void frmEquipmentReading::writeCell(const QString &count)
{
    QTableWidgetItem *cell = m_grid->item(m_editRow, Count);
    // Count cells have no item until their first write, so one is made here.
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_grid->setItem(m_editRow, Count, cell);
    }
    cell->setText(count);
}

bool frmEquipmentReading::leaveEditor()
{
    // A hidden editor has nothing pending.
    if (!m_txtGrid->isVisible())
        return true;
    if (!commitEditor())
        return false;
    m_txtGrid->hide();
    return true;
}

void frmEquipmentReading::moveEditor(int step)
{
    // A refused value keeps the editor on its row, with the refused text selected.
    if (!commitTyped()) {
        m_txtGrid->setFocus();
        selectRefusedText(m_txtGrid);
        return;
    }
    const int next = m_editRow + step;
    // Past either end, for example Up on the first row or Down on the last unit row, the same row
    // is opened again.
    openEditor(rowHasUnit(next) ? next : m_editRow);
}

bool frmEquipmentReading::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtGrid && event->type() == QEvent::KeyPress) {
        // Return, Enter and Down move one row down and Up moves one row up; the key is consumed,
        // so the line edit never sees it.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            moveEditor(1);
            return true;
        case Qt::Key_Up:
            moveEditor(-1);
            return true;
        default:
            break;
        }
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // On the grid itself these keys open the editor on the current row, as a click would.
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Return ||
            key == Qt::Key_Enter) {
            openEditor(m_grid->currentRow());
            return true;
        }
    }
    return GuardedDialog::eventFilter(watched, event);
}

void frmEquipmentReading::showEvent(QShowEvent *event)
{
    GuardedDialog::showEvent(event);
    // Opens the first row each time the dialog is shown, and nothing when the list is empty.
    openEditor(0);
}

void frmEquipmentReading::setEditState(bool editing)
{
    m_cmdUpdate->setVisible(editing);
    m_cmdCancel->setVisible(editing);
    m_cmdPrint->setVisible(!editing);
    m_cmdExit->setVisible(!editing);
    // The close box is off while editing, and editing() reads exactly that state.
    EnableCloseButton(!editing);
}

void frmEquipmentReading::cmdUpdate_Click()
{
    // Save by its access key leaves the focus in the editor: its checks first.
    if (m_txtGrid->isVisible() && !commitTyped())
        return;
    QList<BatchReading> readings;
    QList<int> rows;
    // Rows are read from the top, and the loop stops at the first row without a unit; rows whose
    // Count gives no value are left out.
    for (int r = 0; r < m_grid->rowCount() && rowHasUnit(r); ++r) {
        const QTableWidgetItem *count = m_grid->item(r, Count);
        const std::optional<qint32> value = count ? countValueOf(count->text()) : std::nullopt;
        if (!value)
            continue;
        readings.append(
            {m_grid->item(r, UnitKey)->text().toInt(), m_grid->item(r, CountType)->text(), *value});
        rows << r;
    }
    // All readings are stored in one call, dated today. On failure the error is reported and the
    // dialog stays in the edit state with the typed counts.
    auto stored = storeBatchReadings(readings, Clock::today());
    if (!stored) {
        HandleError(kModule, QStringLiteral("cmdUpdate_Click"), stored.error());
        return;
    }
    // One message is shown for each reading the store skipped.
    for (int skipped : stored.value()) {
        Q_UNUSED(skipped);
        prompter().inform(
            QStringLiteral("Service is in process for this equipment: counts can't be added till "
                           "the service is over."),
            Prompter::Icon::None);
    }
    // After storing, the list is read again, which also empties the Count column, and the first
    // row is opened.
    RefreshRecordSet();
    setEditState(false);
    openEditor(0);
}

void frmEquipmentReading::cmdCancel_Click()
{
    // Reloading throws away every typed count.
    RefreshRecordSet();
    setEditState(false);
    openEditor(0);
}

void frmEquipmentReading::done(int result)
{
    // Stores the window's geometry before the dialog closes.
    storeFormGeometry(this);
    GuardedDialog::done(result);
}
