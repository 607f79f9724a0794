/*
 * A non-modal window that lists the units whose inspection or licence date falls in a range, and
 * lets the user give each unit a new date, either typed into the last grid column or set by the
 * row's Select button to one year after the old date. m_kind, chosen by the RollDate, supplies the
 * names, captions, option keys and error module names; loading, checking, saving and printing go
 * through the roll-forward functions. m_state moves from Clean to Changed on any edit, and back to
 * Clean after a save or revert reloads the grid. setState asks rollButtons which buttons show and
 * whether the window may close. ShowRollForward keeps at most one window for each kind of date.
 */
#include "reportfilters/frmdaterollforward.h"

#include "core/errorhandler.h"
#include "core/options.h"
#include "core/prompter.h"
#include "kit/datagrid.h"
#include "kit/frmcalender.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"
#include "records/managersupport.h"
#include "reportfilters/filterscreen.h"
#include "reportfilters/filterwidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The form that the grid's format handler uses to show any text that reads as a date.
constexpr const char *kDateFormat = "MM/dd/yyyy";
// Wide enough for the longer captions of the licence window.
constexpr int kDateColumnWidth = 175;

// The "Select" cells: a push button labelled with the cell's text.
class ButtonDelegate : public QStyledItemDelegate
{
public:
    // Paints each cell of its column as a raised push button carrying the cell's text, and reports
    // a click as the row number.
    ButtonDelegate(std::function<void(int row)> clicked, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_clicked(std::move(clicked))
    {
    }
    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionButton button;
        // A one-pixel inset keeps the buttons of neighbouring rows from touching.
        button.rect = option.rect.adjusted(1, 1, -1, -1);
        button.text = index.data(Qt::DisplayRole).toString();
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
    bool editorEvent(QEvent *event,
                     QAbstractItemModel *,
                     const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // A release inside the cell calls back with the row. Presses and double clicks are also
        // consumed, so they do not start editing the cell; other events return false.
        if (event->type() == QEvent::MouseButtonRelease &&
            option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            m_clicked(index.row());
            return true;
        }
        return event->type() == QEvent::MouseButtonPress ||
               event->type() == QEvent::MouseButtonDblClick;
    }

private:
    std::function<void(int row)> m_clicked;
};

// Column widths are given to the grid in twips, at fifteen per pixel: 175 pixels give 2625.
int twips(int pixels)
{
    return pixels * 15;
}

} // namespace

// The range boxes must exist and hold their opening dates before refresh runs, and setState comes
// last so the buttons match the freshly loaded grid.
frmDateRollForward::frmDateRollForward(RollDate date, QWidget *parent)
    : GuardedDialog(parent)
    , m_kind(rollForwardKind(date))
{
    setObjectName(QLatin1String(m_kind.form));
    setWindowTitle(QLatin1String(m_kind.caption));
    setModal(false);

    m_from = newRequiredDate(
        QLatin1String(date == RollDate::Inspection ? "datINPDateFrom" : "datLICDateFrom"), this);
    m_to = newRequiredDate(
        QLatin1String(date == RollDate::Inspection ? "datINPDateTo" : "datLICDateTo"), this);
    m_cmdRefresh = commandButton("cmdRefresh", QStringLiteral("Refresh"), this);
    m_cmdPrint = commandButton("cmdPrint", QStringLiteral("&Print"), this);
    m_cmdUpdate = defaultButton("cmdUpdate", QStringLiteral("&Save"), this);
    m_cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    m_cmdCancel = commandButton("cmdCancel", QStringLiteral("Re&vert"), this);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &frmDateRollForward::refresh);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmDateRollForward::print);
    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmDateRollForward::save);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmDateRollForward::revert);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(date == RollDate::Inspection ? QStringLiteral("grdInspectiondate")
                                                       : QStringLiteral("grdLicensedate"));
    // The value is passed by reference, so onChange can empty a refused date before it is stored.
    m_grid->setChangeHandler(
        [this](int row, int column, QVariant &value) { onChange(row, column, value); });
    // Save is there to click while a new date is typed.
    m_grid->setEditHandler([this](int, int) {
        markChanged();
        return true;
    });
    // Text that does not read as a date is shown unchanged.
    m_grid->setFormatHandler([](int, int, QString &text) {
        const QDate d = frmCalender::readDate(text);
        if (d.isValid())
            text = d.toString(QLatin1String(kDateFormat));
    });
    // The delegate is parented to the grid, so it is deleted with it.
    m_grid->setItemDelegateForColumn(
        SelectColumn, new ButtonDelegate([this](int row) { addOneYear(row); }, m_grid));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QLatin1String(m_kind.firstLabel), this));
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("To"), this));
    row->addWidget(m_to);
    row->addWidget(m_cmdRefresh);
    row->addStretch();
    for (QPushButton *b : {m_cmdPrint, m_cmdUpdate, m_cmdExit, m_cmdCancel})
        row->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_grid, 1);
    resize(720, 480);
    PrepareForm(this);

    // A year back from today to today, unless a range was remembered under the kind's keys.
    const DateRange range = openingRange(RangeStart::YearBack, m_kind.fromKey, m_kind.toKey);
    m_from->setOptionalDate(range.from);
    m_to->setOptionalDate(range.to);
    refresh();
    setState(RollState::Clean);
}

// When loading fails the error is reported and the grid keeps its previous rows.
void frmDateRollForward::refresh()
{
    auto rows = loadRollForwardRows(m_kind, m_from->optionalDate(), m_to->optionalDate());
    if (!rows) {
        HandleError(
            QLatin1String(m_kind.gridModule), QStringLiteral("RefreshRecordSet"), rows.error());
        return;
    }
    // Repainting is held off while the columns are rebuilt and is turned back on at the end.
    m_grid->setUpdatesEnabled(false);
    // Binding replaces the columns, so the new-date column is appended again on every refresh. It
    // lands at NewColumn only when the loaded rows have exactly the six columns that come before
    // it in the Column enum.
    m_grid->bind(rows.value());
    m_newColumn = m_grid->addColumn(QLatin1String(m_kind.newCaption));
    Q_ASSERT(m_newColumn == NewColumn);
    m_grid->setColumnVisible(KeyColumn, false);
    m_grid->setColumnVisible(VersionColumn, false);
    const std::pair<int, int> widths[] = {
        {UnitColumn, 55}, {NameColumn, 200}, {OldColumn, kDateColumnWidth}, {SelectColumn, 90}};
    // Each of these columns gets its pixel width and has no editor, which leaves the new-date
    // column as the one typed into.
    for (const auto &[column, pixels] : widths) {
        m_grid->setColumnWidthTwips(column, twips(pixels));
        m_grid->setColumnEditor(column, DataGrid::Editor::None);
    }
    m_grid->setColumnEditor(VersionColumn, DataGrid::Editor::None);
    m_grid->setColumnWidthTwips(m_newColumn, twips(kDateColumnWidth));
    // The program's date entry: a cell only visited stays empty, a typed date is kept as typed.
    m_grid->setColumnEditor(m_newColumn, DataGrid::Editor::Date);
    m_grid->setColumnFormatted(OldColumn, true);
    m_grid->setColumnFormatted(m_newColumn, true);
    m_grid->setUpdatesEnabled(true);
}

// Only a Clean window becomes Changed; any other state is left as it is.
void frmDateRollForward::markChanged()
{
    if (m_state == RollState::Clean)
        setState(RollState::Changed);
}

// Any change marks the window changed, but only the new-date column is checked. When
// newDateRefusal returns a text, it is shown and the cell's value is emptied.
void frmDateRollForward::onChange(int row, int column, QVariant &value)
{
    markChanged();
    if (column != m_newColumn)
        return;
    const QDate oldDate = frmCalender::readDate(m_grid->cellValue(row, OldColumn));
    const QString refusal = newDateRefusal(m_kind, oldDate, frmCalender::readDate(value));
    if (!refusal.isEmpty()) {
        prompter().inform(refusal, Prompter::Icon::None);
        value = QVariant();
    }
}

// A row whose old date cannot be read is left as it is.
void frmDateRollForward::addOneYear(int row)
{
    const QDate oldDate = frmCalender::readDate(m_grid->cellValue(row, OldColumn));
    if (oldDate.isValid())
        m_grid->setCellValue(row, m_newColumn, oneYearLater(oldDate));
}

// The cell being edited is committed first; if that fails, nothing is saved.
void frmDateRollForward::save()
{
    if (!m_grid->endEdit())
        return;
    QList<NewDate> dates;
    // Only rows with a readable new date are written, each with its key and the version the grid
    // loaded; empty cells are skipped.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QDate date = frmCalender::readDate(m_grid->cellValue(row, m_newColumn));
        if (date.isValid())
            dates << NewDate{m_grid->cellValue(row, KeyColumn).toLongLong(),
                             date,
                             m_grid->cellValue(row, VersionColumn).toLongLong()};
    }
    const auto saved = saveRollForward(m_kind, dates);
    // On failure the error is reported and the typed dates stay in the grid with the state
    // unchanged, so the user can try again.
    if (!saved) {
        HandleError(QLatin1String(m_kind.module), QStringLiteral("cmdUpdate_Click"), saved.error());
        return;
    }
    // The units another user saved meanwhile keep what that user saved; the list shows it now.
    if (!saved.value().isEmpty())
        prompter().inform(QLatin1String(ManagerSupport::kRecordChangedMessage),
                          Prompter::Icon::Warning);
    // Reloading shows the saved dates, and the state returns to Clean.
    refresh();
    setState(RollState::Clean);
}

void frmDateRollForward::revert()
{
    // Reloading from the range discards every typed date.
    refresh();
    setState(RollState::Clean);
}

void frmDateRollForward::print()
{
    // Printing uses the range boxes as they stand.
    printRollForward(m_kind, m_from->optionalDate(), m_to->optionalDate());
}

void frmDateRollForward::setState(RollState state)
{
    // The state is stored first, then rollButtons decides which buttons show, whether Refresh is
    // enabled and whether the close button is allowed.
    m_state = state;
    const RollButtons b = rollButtons(state);
    m_cmdRefresh->setEnabled(b.refreshEnabled);
    m_cmdPrint->setVisible(b.printShown);
    m_cmdUpdate->setVisible(b.saveShown);
    m_cmdExit->setVisible(b.returnShown);
    m_cmdCancel->setVisible(b.revertShown);
    EnableCloseButton(b.closeAllowed);
}

void frmDateRollForward::done(int result)
{
    // The window's geometry and its range are stored only when closing is enabled.
    if (isCloseEnabled()) {
        storeFormGeometry(this);
        storeRange(m_kind.fromKey, m_kind.toKey, {m_from->optionalDate(), m_to->optionalDate()});
    }
    GuardedDialog::done(result);
}

frmDateRollForward *frmDateRollForward::ShowRollForward(RollDate date)
{
    // One slot for each kind of date: 0 for inspection, 1 for licence. QPointer becomes null when
    // the window is deleted on close.
    static QPointer<frmDateRollForward> windows[2];
    QPointer<frmDateRollForward> &window = windows[date == RollDate::Inspection ? 0 : 1];
    // A window that still exists but is hidden is deleted, so the next opening rebuilds it and
    // reloads the remembered range.
    if (window && !window->isVisible())
        delete window; // closed by Return: the next opening starts afresh
    if (!window) {
        // On first creation the window is parented to whichever window is active at the time.
        window = new frmDateRollForward(date, QApplication::activeWindow());
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
