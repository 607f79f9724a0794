#include "admin/userrights.h"
#include "app/windowfleet.h"
#include "app/windowtable.h"
#include "core/clock.h"
#include "equipment/frmequipment.h"
#include "kit/datagrid.h"
#include "kit/dateentry.h"
#include "kit/optionaldateedit.h"
#include "kit/typedbox.h"
#include "masterdata/frmemployee.h"
#include "masterdata/recordscreen.h"
#include "parts/frmpart.h"
#include "parts/frmpartmanager.h"
#include "parts/partselection.h"
#include "reportfilters/frmdaterollforward.h"
#include "services/frmcountreading.h"
#include "services/frmservicedateconfirmation.h"
#include "services/frmservices.h"
#include "shell/messageboxprompter.h"
#include "support/testdataroot.h"
#include "support/typing.h"
#include "workorders/frmwocompleteddate.h"
#include "workorders/frmworkorder.h"

#include <kalendo1/kalendo.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

// What a person types into a field is stored as meant, or the field refuses it with a message and
// nothing else is stored; never a third value. Every typed field of the program's record screens,
// dialogs and grid editors (the table `typedFields()`) takes each typing of its kind
// (`typingsOf()`), typed with real keys over a stored value and into an empty field, and is left by
// Tab, by Enter and by a click on Save; then what the database holds (or the dialog answers) is
// compared with what was meant. `EveryTypedFieldOfTheTableHasARow` walks the windows of the table,
// so that a field added to one of them cannot be left out.

namespace {

enum class Kind { Date, Whole, Decimal, Money, Text, Time };
enum class Leave { Tab, Enter, SaveClick, AccessKey };

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Date:
        return "date";
    case Kind::Whole:
        return "whole number";
    case Kind::Decimal:
        return "decimal";
    case Kind::Money:
        return "money";
    case Kind::Time:
        return "time";
    case Kind::Text:
        break;
    }
    return "text";
}

const char *leaveName(Leave leave)
{
    switch (leave) {
    case Leave::Tab:
        return "Tab, then a click on Save";
    case Leave::Enter:
        return "Enter";
    case Leave::AccessKey:
        return "the access key of Save";
    case Leave::SaveClick:
        break;
    }
    return "a click on Save";
}

const QString kDateRefusal =
    QStringLiteral("Please enter a date as MM/dd/yyyy, years 1900 to 2099.");

// ---- What is typed -------------------------------------------------------------------------

// One typing and what it must come to. In `keys`, '|' is a pause longer than the date field waits
// for a section's second digit, '>' the Right key, '~' Delete, '<' Backspace, '*' Ctrl+A (the whole
// text selected) and '@' a click in the middle of the field; every other character is typed.
struct Typing
{
    enum class Expect { Meant, Refused, MeantOrRefused };
    QString keys;
    Expect expect;
    QString meant = {}; // as read back: ISO dates, numbers as QString::number writes them
    // A refusal in the screen's own words counts (a date the screen cannot take, not the field).
    bool ownWords = false;
    // A text pasted (Ctrl+V) after the keys: what no key types.
    QString paste = {};
    // What a date field says is wrong before the date refusal: the section that is wrong. Where
    // the month is the one the field showed, the words after its name.
    QString says = {};
    bool saysAfterTheMonth = false;
};

// What a date field tells for a typing it refuses: what is wrong with it, then the date refusal.
QString dateRefusalOf(const Typing &typing)
{
    return typing.says.isEmpty() ? kDateRefusal : typing.says + QLatin1Char(' ') + kDateRefusal;
}

// Whether a date field told the refusal of the typing, among the messages told.
bool toldDateRefusal(const Typing &typing, const QStringList &told)
{
    if (!typing.saysAfterTheMonth)
        return told.contains(dateRefusalOf(typing));
    const auto namesAMonth = [&typing](const QString &message) {
        for (int month = 1; month <= 12; ++month) {
            const QString name = QLocale(QLocale::English).standaloneMonthName(month);
            if (message.startsWith(name + QLatin1Char(' ') + typing.says))
                return true;
        }
        return false;
    };
    return std::any_of(told.begin(), told.end(), [&](const QString &message) {
        return namesAMonth(message) && message.endsWith(QLatin1Char(' ') + kDateRefusal);
    });
}

// Ctrl+A and Delete over a date: the field emptied.
const QString kDateEmptied = QStringLiteral("*~");

// What a field takes: how many characters its box holds (0: no limit worth typing past), whether
// a minus sign is part of its numbers, and the text a person types into it.
struct Limits
{
    int length = 0;
    bool negative = false;
    QString sample = QStringLiteral("Typed 12");
    bool capitals = false;
    bool lineBox = false;  // a one-line box (QLineEdit), which takes a paste
    bool required = false; // a number box whose least number is above 0
};

QList<Typing> dateTypings(bool overADate)
{
    using E = Typing::Expect;
    const QString april31 =
        QStringLiteral("April has no 31st: this field takes a day from 1 to 30.");
    QList<Typing> typings{
        {"1/15/2025", E::Meant, "2025-01-15"},
        {"7/14/2024", E::Meant, "2024-07-14"},
        {.keys = "02/30/2025",
         .expect = E::Refused,
         .says = "February 2025 has no 30th: this field takes a day from 1 to 28."},
        // A two-digit year is read as one of 2000 to 2099, or refused.
        {.keys = "3/9/26",
         .expect = E::MeantOrRefused,
         .meant = "2026-03-09",
         .says = "You typed 2 digits of the year; this field takes a year of four digits."},
        {"02100309", E::Refused}, // the year 0309
        // Pauses: after a lone first digit of the month, inside the month, inside the year.
        {"1|/15/2025", E::Meant, "2025-01-15"},
        {"1|2/25/2024", E::MeantOrRefused, "2024-12-25"},
        {"12/25/2|024", E::MeantOrRefused, "2024-12-25"},
        // The last year digit pressed twice: refused, never a new month.
        {.keys = "1/15/20255",
         .expect = E::Refused,
         .says = "You typed 5 digits of the year; this field takes a year of four digits."},
        // The slip corrected with Backspace.
        {"1/15/20255<", E::Meant, "2025-01-15"},
        // A day the month has not, typed whole with or without separators: the day's words.
        {.keys = "4/31/2026", .expect = E::Refused, .says = april31},
        {.keys = "04312026", .expect = E::Refused, .says = april31},
    };
    if (overADate) {
        // One digit of the day, then the year: the day took the year's first digit.
        typings << Typing{.keys = ">92027",
                          .expect = E::Refused,
                          .says = "has no 92nd: this field takes a day from 1 to",
                          .saysAfterTheMonth = true};
        typings << Typing{">~", E::Refused}; // the day blanked
        // A click in the middle of the date, then the whole date typed.
        typings << Typing{"@1/15/2025", E::Meant, "2025-01-15"};
        // The whole date selected and deleted: no date, where the field may hold none.
        typings << Typing{kDateEmptied, E::MeantOrRefused, "", true};
    }
    return typings;
}

QList<Typing> wholeNumberTypings(const Limits &limits)
{
    using E = Typing::Expect;
    const bool shortBox = limits.length > 0 && limits.length < 3;
    QList<Typing> typings{
        {"42", E::Meant, "42"},
        {"1234.5", E::Refused},
        {"1,23,567", E::Refused}, // a group broken by a slip
        {"-", E::Refused},
        {"4²", E::Refused}, // AltGr with 2
        limits.negative ? Typing{"-5", E::Meant, "-5"} : Typing{"-5", E::Refused},
        // Too long for a short box: refused, not cut to its first digits.
        shortBox ? Typing{"360", E::Refused} : Typing{"360", E::Meant, "360"},
        shortBox ? Typing{"3,600", E::Refused} : Typing{"3,600", E::MeantOrRefused, "3600"},
    };
    // A box that needs a number (its least is above 0) emptied: refused, not its least unsaid.
    if (limits.required)
        typings << Typing{"*~", E::Refused};
    return typings;
}

// An amount takes its shown form ("$1,450.00"); a quantity or hours may refuse the "$".
QList<Typing> decimalTypings(const Limits &limits, bool money)
{
    using E = Typing::Expect;
    return {
        {"12.5", E::Meant, "12.5"},
        {"12,50", E::Refused},
        {"1.450,00", E::Refused},
        {"1,450.00", E::Meant, "1450"},
        {"$1,450.00", money ? E::Meant : E::MeantOrRefused, "1450"},
        limits.negative ? Typing{"-5", E::Meant, "-5"} : Typing{"-5", E::Refused},
        {".", E::Refused},
        {"-", E::Refused},
        {"1²", E::Refused}, // AltGr with 2
    };
}

QList<Typing> textTypings(const Limits &limits)
{
    using E = Typing::Expect;
    QString sample = limits.sample;
    if (limits.length > 0)
        sample.truncate(limits.length);
    QList<Typing> typings{
        {sample, E::Meant, limits.capitals ? sample.toUpper() : sample},
        // A slip among the keys of a box of few kinds of characters: the rest goes on into it.
        {"a-11", E::MeantOrRefused, limits.capitals ? "A-11" : "a-11"},
    };
    if (limits.length > 0) {
        // Longer than the box: told, not cut.
        QString tooLong;
        while (tooLong.size() < limits.length + 5)
            tooLong += limits.sample;
        typings << Typing{tooLong.left(limits.length + 5), E::Refused};
    }
    return typings;
}

// Pastes into a line box: a character no database stores (a null character, half of a character
// pair) is refused on every engine alike; a text longer than the box is refused whole by its
// length, and where nothing limits the box, a text past a line box's default limit of 32,767
// characters is taken whole.
QList<Typing> pasteTypings(const Limits &limits)
{
    using E = Typing::Expect;
    QList<Typing> typings{
        {{}, E::Refused, {}, false, QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {{}, E::Refused, {}, false, QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")},
    };
    QString longPaste;
    while (longPaste.size() < (limits.length > 0 ? limits.length + 5 : 40000))
        longPaste += limits.sample;
    if (limits.length > 0)
        typings << Typing{{}, E::Refused, {}, false, longPaste.left(limits.length + 5)};
    else
        typings << Typing{
            {}, E::Meant, limits.capitals ? longPaste.toUpper() : longPaste, false, longPaste};
    return typings;
}

// A time box takes an hour, minutes and A or P; a slip (an hour above 12, minutes above 59) is no
// time and is refused (docs/workorders.md).
QList<Typing> timeTypings()
{
    using E = Typing::Expect;
    return {
        {"0830a", E::Meant, "08:30"},
        {"0530p", E::Meant, "17:30"},
        {"1", E::Meant, "01:00"}, // blank minutes are 00, a blank half of the day is A
        // No hour typed one place too far left, no minutes past 59: no time, refused.
        {"83:00", E::Refused},
        {"8:75", E::Refused},
    };
}

QList<Typing> typingsOf(Kind kind, const Limits &limits, bool overAValue)
{
    switch (kind) {
    case Kind::Date:
        return dateTypings(overAValue);
    case Kind::Whole:
        return wholeNumberTypings(limits);
    case Kind::Decimal:
        return decimalTypings(limits, false);
    case Kind::Money:
        return decimalTypings(limits, true);
    case Kind::Time:
        return timeTypings();
    case Kind::Text:
        break;
    }
    return textTypings(limits);
}

// ---- Where it is stored ----------------------------------------------------------------------

// Where a field's value is stored: a column of the row the window shows (`where` picks it), or
// of the rows the window adds (`added`: the start removes them, the read lists them).
struct Store
{
    const Connection *connection = nullptr;
    const char *table = nullptr;
    const char *column = nullptr;
    const char *where = nullptr;
    bool added = false;
    const char *read = nullptr; // what is read back, where it is not the column itself
    bool textColumn = false;    // numbers are stored in it as text
};

Store mainRow(const char *table, const char *column, const char *where)
{
    return {&gcnMain, table, column, where};
}

Store indicatorRow(const char *table, const char *column, const char *where)
{
    return {&gcnIndicator, table, column, where};
}

Store addedRows(const char *table, const char *column, const char *where)
{
    return {&gcnMain, table, column, where, true};
}

// An option: its row of tblSysOption (`where` names its key).
Store optionRow(const char *where)
{
    return {&gcnIndicator, "tblSysOption", "itemValue", where, false, nullptr, true};
}

// One typed field of a window: the table's row.
struct TypedField
{
    const char *window; // a window of the window table (windowtable.cpp) or of moreWindows()
    const char *field;  // the control's object name; a grid's column as "grid/Caption"
    Kind kind;
    Store store = {};
    Limits limits = {};
    const char *row = nullptr;      // a grid's row as "Caption=text"; the first row without
    int questions = 0;              // the save's questions, answered Yes
    bool emptyStart = true;         // a date also typed into the empty field
    const char *save = "cmdUpdate"; // the button that saves, or the list clicked to leave a cell
    // What the person does in the window first (another field the save needs, an option).
    std::function<void(QWidget *window)> prepare = {};
    // A dialog that hands its value to its caller instead of storing it: the value it answers
    // ("" for none).
    std::function<QString(QWidget *window)> answer = {};
    const char *notice = nullptr; // the start of a notice the change brings, read and closed
    bool startsEmpty = false;     // shows no value over the stored one (a new date beside the old)
};

// The value a stored column or an answer reads as, in the form of `Typing::meant`.
QString normalized(Kind kind, const QVariant &value)
{
    if (value.isNull() || value.toString().isEmpty())
        return {};
    switch (kind) {
    case Kind::Date:
        return value.toString().left(10);
    case Kind::Whole:
    case Kind::Decimal:
    case Kind::Money:
        return QString::number(value.toDouble(), 'g', 15);
    case Kind::Text:
    case Kind::Time:
        break;
    }
    return value.toString();
}

QString storedValue(const TypedField &f)
{
    const Store &s = f.store;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                            .arg(QLatin1String(s.read ? s.read : s.column), s.table, s.where);
    auto read = Sql::select(s.connection->db(), sql);
    EXPECT_TRUE(read.ok()) << read.error().description.toStdString();
    const RowSet rows = read.valueOr({});
    QStringList values;
    for (const QVariantList &row : rows.rows())
        values << normalized(f.kind, row.value(0));
    return values.join(QLatin1Char(','));
}

// The value a case starts from: stored over (a date, a number, a text) or none.
QVariant startValue(const TypedField &f, const Limits &limits, bool overAValue)
{
    if (!overAValue)
        return {};
    switch (f.kind) {
    case Kind::Date:
        return QDate(2012, 3, 5);
    case Kind::Whole:
        return qint64(7);
    case Kind::Decimal:
    case Kind::Money:
        return 7.25;
    case Kind::Time:
        return QStringLiteral("09:15");
    case Kind::Text:
        break;
    }
    const QString text = limits.capitals ? QStringLiteral("BEFORE") : QStringLiteral("Before");
    return limits.length > 0 ? text.left(limits.length) : text;
}

// What the row of a field holds in the fleet, written back once the field's cases are done, so
// that every field starts from the fleet (a retyped key is the key again).
std::optional<QVariant> fleetValue(const TypedField &f)
{
    const Store &s = f.store;
    if (!s.connection || s.added)
        return std::nullopt;
    auto read = Sql::selectValue(
        s.connection->db(),
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(s.column, s.table, s.where));
    EXPECT_TRUE(read.ok()) << read.error().description.toStdString();
    return read.valueOr({});
}

void restoreFleetValue(const TypedField &f, const std::optional<QVariant> &value)
{
    const Store &s = f.store;
    if (!value)
        return;
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(s.table, s.column, s.where);
    const auto done = Sql::execute(s.connection->db(), sql, {*value});
    EXPECT_TRUE(done.ok()) << done.error().description.toStdString() << " in " << sql.toStdString();
}

void storeStart(const TypedField &f, const Limits &limits, bool overAValue)
{
    const Store &s = f.store;
    if (!s.connection)
        return;
    const QString sql =
        s.added ? QStringLiteral("DELETE FROM %1 WHERE %2").arg(s.table, s.where)
                : QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(s.table, s.column, s.where);
    QVariant start = startValue(f, limits, overAValue);
    if (s.textColumn && !start.isNull())
        start = start.toString();
    const auto done =
        Sql::execute(s.connection->db(), sql, s.added ? QVariantList{} : QVariantList{start});
    ASSERT_TRUE(done.ok()) << done.error().description.toStdString() << " in " << sql.toStdString();
}

// ---- Driving a window as a person does -------------------------------------------------------

// The windows of the window table and the states of them that the table below needs besides.
QList<ProgramWindow> moreWindows();

std::unique_ptr<QWidget> openWindow(const QString &name)
{
    static QMap<QString, std::function<std::unique_ptr<QWidget>()>> factories;
    if (factories.isEmpty()) {
        for (const ProgramWindow &w : programWindows() + moreWindows())
            factories.insert(w.name, w.make);
    }
    const auto factory = factories.constFind(name);
    if (factory == factories.cend()) {
        ADD_FAILURE() << "no window " << name.toStdString();
        return {};
    }
    std::unique_ptr<QWidget> window = (*factory)();
    window->show();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    if (!window->isActiveWindow())
        (void)QTest::qWaitForWindowActive(window.get());
    return window;
}

// Closes a window as the window system does, hidden first (an open cell editor hands its text to
// the window that is still whole), then gone: a record screen still editing rolls its edit back.
void closeWindow(std::unique_ptr<QWidget> window)
{
    window->hide();
    QCoreApplication::processEvents();
    window.reset();
    QCoreApplication::processEvents();
}

struct GridCell
{
    DataGrid *grid = nullptr;
    int row = -1;
    int column = -1;
};

// The control of a field, or the grid of a grid's column.
QWidget *fieldControl(QWidget *window, const QString &field)
{
    return window->findChild<QWidget *>(field.section(QLatin1Char('/'), 0, 0));
}

GridCell gridCell(QWidget *window, const TypedField &f)
{
    const QString field = QLatin1String(f.field);
    GridCell cell{window->findChild<DataGrid *>(field.section(QLatin1Char('/'), 0, 0))};
    if (!cell.grid)
        return cell;
    cell.column = cell.grid->columnIndex(field.section(QLatin1Char('/'), 1));
    if (!f.row) {
        cell.row = cell.grid->rowCount() > 0 ? 0 : -1;
        return cell;
    }
    const QString row = QLatin1String(f.row);
    const int keyColumn = cell.grid->columnIndex(row.section(QLatin1Char('='), 0, 0));
    for (int r = 0; r < cell.grid->rowCount(); ++r) {
        if (cell.grid->cellText(r, keyColumn) == row.section(QLatin1Char('='), 1))
            cell.row = r;
    }
    return cell;
}

// Shows the page that holds the control: a tab clicked on its tab bar, a page behind the
// window's tab buttons by clicking them in turn.
void bringIntoView(QWidget *window, QWidget *control)
{
    QList<QWidget *> pages;
    for (QWidget *w = control; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<QStackedWidget *>(w->parentWidget()))
            pages.prepend(w);
    }
    for (QWidget *page : std::as_const(pages)) {
        auto *stack = static_cast<QStackedWidget *>(page->parentWidget());
        if (stack->currentWidget() == page)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            QTabBar *bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
            continue;
        }
        for (QToolButton *button : window->findChildren<QToolButton *>()) {
            if (stack->currentWidget() == page)
                break;
            if (button->isCheckable() && button->isVisible() && button->isEnabled())
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    QCoreApplication::processEvents();
}

Kalendo *dateFieldOf(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (auto *field = qobject_cast<Kalendo *>(w))
            return field;
    }
    return nullptr;
}

// Lets the date field's pending-digit timer run out now, as it does when a person pauses longer
// than it waits for a section's second digit. The timer runs out after a millisecond; the events
// handled after that see it, however long the machine takes to come back.
void runOutPendingDigit(Kalendo *field)
{
    const int interval = field->pendingDigitInterval();
    field->setPendingDigitInterval(1);
    QTest::qSleep(5);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    field->setPendingDigitInterval(interval);
}

void pause()
{
    Kalendo *field = dateFieldOf(QApplication::focusWidget());
    if (field)
        runOutPendingDigit(field);
    else
        ADD_FAILURE() << "a pause outside a date field";
}

// The keys of a typing, each to the control that has the focus as it is pressed. A message stops
// the typing: its box takes the keys that follow it (and the leave after them), so that a person
// reads it before typing on. False when one did.
bool typeKeys(const QString &keys, const ScriptedPrompter &prompts)
{
    const qsizetype messagesBefore = prompts.messages().size();
    for (const QChar c : keys) {
        if (prompts.messages().size() != messagesBefore)
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (c == QLatin1Char('|'))
            pause();
        else if (c == QLatin1Char('>'))
            QTest::keyClick(focus, Qt::Key_Right);
        else if (c == QLatin1Char('~'))
            QTest::keyClick(focus, Qt::Key_Delete);
        else if (c == QLatin1Char('<'))
            QTest::keyClick(focus, Qt::Key_Backspace);
        else if (c == QLatin1Char('*'))
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        else if (c == QLatin1Char('@'))
            QTest::mouseClick(focus, Qt::LeftButton, {}, focus->rect().center());
        else
            QTest::keyClick(focus, c.toLatin1());
    }
    return prompts.messages().size() == messagesBefore;
}

// Into the field as a person goes: a click on it (on a date field's month, on a grid's cell) and,
// in a text box, everything selected so that the typing replaces it. A typing that starts with a
// key that types nothing (an arrow, Delete, Ctrl+A) opens a grid's cell with F2 first, as a typed
// character would open it.
bool enterField(QWidget *window, const TypedField &f, const QString &keys)
{
    QWidget *control = fieldControl(window, QLatin1String(f.field));
    if (!control)
        return false;
    bringIntoView(window, control);
    if (!control->isVisible())
        return false;
    if (auto *grid = qobject_cast<DataGrid *>(control)) {
        const GridCell cell = gridCell(window, f);
        if (cell.row < 0 || cell.column < 0)
            return false;
        grid->scrollTo(grid->model()->index(cell.row, cell.column));
        const QRect rect = grid->visualRect(grid->model()->index(cell.row, cell.column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
        if (keys.startsWith(QLatin1Char('>')) || keys.startsWith(QLatin1Char('~')) ||
            keys.startsWith(QLatin1Char('*')))
            QTest::keyClick(grid, Qt::Key_F2);
        return true;
    }
    if (auto *date = qobject_cast<Kalendo *>(control)) {
        QWidget *box = date->focusProxy();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        return true;
    }
    QWidget *target = control;
    if (auto *notes = qobject_cast<QPlainTextEdit *>(control))
        target = notes->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    return true;
}

// A click on the control that saves: a button, or where the window stores as a value is left, a
// cell of another list. Answers whether there was one to click.
bool clickSave(QWidget *window, const char *save)
{
    auto *control = window->findChild<QWidget *>(QLatin1String(save));
    if (!control || !control->isVisible() || !control->isEnabled())
        return false;
    if (auto *list = qobject_cast<QAbstractItemView *>(control)) {
        const QRect cell = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, cell.isValid() ? cell.center() : QPoint(4, 4));
    } else {
        QTest::mouseClick(control, Qt::LeftButton);
    }
    return true;
}

// The letter of the save button's access key (Alt with it presses Save); 0 where the window
// saves by a click on a list.
char saveAccessKey(QWidget *window, const TypedField &f)
{
    const auto *button = window->findChild<QAbstractButton *>(QLatin1String(f.save));
    if (!button)
        return 0;
    const QString text = button->text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp + 1 < text.size() ? text.at(amp + 1).toLower().toLatin1() : 0;
}

// Whether the messages from the `from`th on stop the person: any but the questions the row's
// answers are for and the notice it brings.
bool stopsTheLeave(const TypedField &f, const ScriptedPrompter &prompts, qsizetype from)
{
    const QList<ScriptedPrompter::Message> &messages = prompts.messages();
    for (qsizetype i = from; i < messages.size(); ++i) {
        const ScriptedPrompter::Message &m = messages.at(i);
        const bool expected = m.buttons == Prompter::Buttons::Ok
                                  ? f.notice && m.text.startsWith(QLatin1String(f.notice))
                                  : f.questions > 0;
        if (!expected)
            return true;
    }
    return false;
}

// An access key presses its button a moment later (the button's animated click): waits until it
// is up again, or at once when the key did not press it.
void waitOutAnimatedClick(const QAbstractButton *button)
{
    const QPointer<const QAbstractButton> pressed(button);
    EXPECT_TRUE(QTest::qWaitFor([pressed] { return !pressed || !pressed->isDown(); }));
}

// Leaves the field the way of the case; answers whether the save was there to click.
bool leaveField(QWidget *window, const TypedField &f, Leave leave, const ScriptedPrompter &prompts)
{
    const qsizetype messagesBefore = prompts.messages().size();
    switch (leave) {
    case Leave::Tab:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        break;
    case Leave::Enter:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    case Leave::AccessKey:
        QTest::keyClick(QApplication::focusWidget(), saveAccessKey(window, f), Qt::AltModifier);
        waitOutAnimatedClick(window->findChild<QAbstractButton *>(QLatin1String(f.save)));
        return true;
    case Leave::SaveClick:
        break;
    }
    // What the key set going runs before a person's next click; a message it brought takes that
    // click, as its box would, unless it is one the row expects (read, or answered).
    QCoreApplication::processEvents();
    if (stopsTheLeave(f, prompts, messagesBefore))
        return true;
    const bool clicked = window->isVisible() && clickSave(window, f.save);
    QCoreApplication::processEvents();
    return clicked || leave == Leave::Enter;
}

// Ends a modal window that a case opened (none should): a window waiting for a person would stop
// the run. Names the windows it ended.
class ModalWatch
{
public:
    ModalWatch()
    {
        m_poll.setInterval(50);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_opened << dialog->objectName();
            dialog->QDialog::done(QDialog::Rejected);
        });
        m_poll.start();
    }
    const QStringList &opened() const { return m_opened; }

private:
    QTimer m_poll;
    QStringList m_opened;
};

// ---- The table -------------------------------------------------------------------------------

// A record screen or list shows its row as it is read when the window opens.
template <typename Screen> ProgramWindow recordOn(const char *name, const QVariant &key)
{
    return {QLatin1String(name), [key] {
                auto screen = std::make_unique<Screen>();
                screen->Load(QStringLiteral("B"), key);
                return std::unique_ptr<QWidget>(std::move(screen));
            }};
}

ProgramWindow serviceOn(const char *name, bool unitsCopy, qint32 id)
{
    return {QLatin1String(name), [unitsCopy, id] {
                auto screen = std::make_unique<frmServices>(unitsCopy);
                screen->LoadService(QStringLiteral("B"), id);
                return std::unique_ptr<QWidget>(std::move(screen));
            }};
}

// The reading dialog on the unit without readings, as its two entries open it.
ProgramWindow readingOf(const char *name, bool forService)
{
    return {QLatin1String(name), [forService] {
                auto dialog = std::make_unique<frmCountReading>();
                if (forService)
                    dialog->prepareForService(
                        3, 1, QStringLiteral("Oil and filter change"), QStringLiteral("Hours"));
                else
                    dialog->prepareForReading(3, QStringLiteral("Hours"));
                return std::unique_ptr<QWidget>(std::move(dialog));
            }};
}

// The first unit's service history over every date a case stores.
ProgramWindow unitHistory()
{
    return {QStringLiteral("frmEquipment-history"), [] {
                auto screen = std::make_unique<frmEquipment>();
                screen->Load(QStringLiteral("B"), 1);
                screen->findChild<OptionalDateEdit *>(QStringLiteral("datDateFrom"))
                    ->setOptionalDate(QDate(2000, 1, 1));
                screen->findChild<OptionalDateEdit *>(QStringLiteral("datDateTo"))
                    ->setOptionalDate(QDate(2030, 12, 31));
                screen->findChild<QAbstractButton *>(QStringLiteral("cmdRefresh"))->click();
                return std::unique_ptr<QWidget>(std::move(screen));
            }};
}

// A roll-forward window over every date a case stores.
ProgramWindow rollForward(const char *name, RollDate date, const char *from, const char *to)
{
    return {QLatin1String(name), [date, from, to] {
                auto window = std::make_unique<frmDateRollForward>(date);
                window->findChild<OptionalDateEdit *>(QLatin1String(from))
                    ->setOptionalDate(QDate(2000, 1, 1));
                window->findChild<OptionalDateEdit *>(QLatin1String(to))
                    ->setOptionalDate(QDate(2030, 12, 31));
                window->findChild<QAbstractButton *>(QStringLiteral("cmdRefresh"))->click();
                return std::unique_ptr<QWidget>(std::move(window));
            }};
}

// The work-order screen's print page over every date, on its newest work order.
ProgramWindow printPage()
{
    return {QStringLiteral("frmWorkorder-print"), [] {
                auto screen = std::make_unique<frmWorkorder>();
                screen->ShowPrintWorkorder(true);
                screen->findChild<OptionalDateEdit *>(QStringLiteral("datDateFrom"))
                    ->setOptionalDate(QDate(2000, 1, 1));
                screen->findChild<OptionalDateEdit *>(QStringLiteral("datDateTo"))
                    ->setOptionalDate(QDate(2030, 12, 31));
                screen->findChild<QAbstractButton *>(QStringLiteral("cmdRefreshWo"))->click();
                return std::unique_ptr<QWidget>(std::move(screen));
            }};
}

QList<ProgramWindow> moreWindows()
{
    return {
        recordOn<frmEquipment>("frmEquipment-102", 2), // the unit with a meter service
        unitHistory(),
        recordOn<frmPart>("frmPart-unused", QStringLiteral("P-300")),
        // The part and the employee whose key a case retypes, shown by the key it starts from.
        recordOn<frmPart>("frmPart-renamed", QStringLiteral("BEFORE")),
        recordOn<frmEmployee>("frmEmployee-renamed", QStringLiteral("BEFORE")),
        serviceOn("frmServices-library", false, 102), // an hours service: no days to pick
        rollForward(
            "frmInspectionDateReading-all", RollDate::Inspection, "datINPDateFrom", "datINPDateTo"),
        rollForward(
            "frmLicenseDateReading-all", RollDate::License, "datLICDateFrom", "datLICDateTo"),
        serviceOn("frmServices-unit-meter", true, 2),
        printPage(),
        readingOf("frmCountReading-unit", false),
        readingOf("frmCountReading-service", true),
        {QStringLiteral("frmServiceDateConfirmation-2020"),
         [] {
             auto dialog = std::make_unique<frmServiceDateConfirmation>();
             dialog->prepare(QDate(2020, 1, 1), 1);
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
    };
}

QString dateAnswer(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// Tick a grid's Select cell of the first row, as the user picks a part.
void tickFirstPick(QWidget *window)
{
    auto *grid = window->findChild<DataGrid *>(QStringLiteral("grdPart"));
    grid->setCellValue(0, grid->columnIndex(QStringLiteral("Select")), 1);
}

// A count typed into the reading dialog, which its save needs beside the date.
void typeACount(QWidget *window)
{
    auto *count = window->findChild<QLineEdit *>(QStringLiteral("txtCountValue"));
    QTest::mouseClick(count, Qt::LeftButton);
    QTest::keyClicks(count, QStringLiteral("100"));
}

void chooseNextScheduled(QWidget *window)
{
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("optNextScheduled")),
                      Qt::LeftButton);
}

// A click on the history entry of work order 90: its parts and note are shown.
void chooseEntry90(QWidget *window)
{
    auto *grid = window->findChild<DataGrid *>(QStringLiteral("grdServiceHistory"));
    const int number = grid->columnIndex(QStringLiteral("WorkOrderNo"));
    const int name = grid->columnIndex(QStringLiteral("Service Name"));
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->cellText(r, number) == QLatin1String("90")) {
            const QRect cell = grid->visualRect(grid->model()->index(r, name));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
    }
}

QString confirmedDate(QWidget *window)
{
    const auto &chosen = static_cast<frmServiceDateConfirmation *>(window)->chosenDate();
    return chosen.ok() ? dateAnswer(chosen.value()) : QString();
}

QString completedDate(QWidget *window)
{
    return dateAnswer(static_cast<frmWOCompletedDate *>(window)->completedDate());
}

// The quantity the part picker hands over for its first pick.
QString pickedQuantity(QWidget *window)
{
    auto *picker = static_cast<frmPartManager *>(window);
    const auto picks = PartSelection::decode(picker->result());
    if (!picker->answered() || !picks.ok() || picks.value().isEmpty())
        return {};
    return QString::number(picks.value().first().quantity, 'g', 15);
}

QList<TypedField> typedFields()
{
    using K = Kind;
    const Limits signedNumber{.negative = true};
    const Limits capitals{.capitals = true};
    // The record screens show their first row: cost centre 4, crew 11, employee E100 (the one of
    // gender 2), supplier 1, site 1, location 1, position 40, unit 1 (101), part P-300, service
    // 102, unit 1's service 1.
    // The fields of a screen over one row: a field, its kind, its column and what else it needs.
    const auto on =
        [](const char *window, const Connection *c, const char *table, const char *row) {
            return [=](const char *field,
                       K kind,
                       const char *column,
                       Limits limits = {},
                       int questions = 0) {
                return TypedField{
                    window, field, kind, {c, table, column, row}, limits, nullptr, questions};
            };
        };
    const Connection *main = &gcnMain;
    const Connection *indicator = &gcnIndicator;
    const auto costCenter = on("frmCostCenter", indicator, "tblCostCenter", "CostCenterID = 4");
    const auto crew = on("frmCrew", indicator, "tblCrew", "CrewID = 11");
    const auto employee = on("frmEmployee", main, "tblEmployee", "Gender = '2'");
    const auto supplier = on("frmSupplier", main, "tblSupplier", "SupplierID = 1");
    const auto site = on("frmSite", indicator, "tblSite", "SiteID = 1");
    const auto location = on("frmLocation", indicator, "tblLocation", "LocationID = 1");
    const auto unit = on("frmEquipment", main, "tblEquipment", "EquipmentID = 1");
    const auto part = on("frmPart-unused", main, "tblPart", "PartID = 'P-300'");
    const auto service = on("frmServices-library", main, "tblServices", "ServiceID = 102");
    const auto unitsService = on("frmServices-unit", main, "tblServiceUsed", "ServiceUsedID = 1");
    const auto reading = [](const char *window, const char *field, K kind, const char *column) {
        return TypedField{.window = window,
                          .field = field,
                          .kind = kind,
                          .store = addedRows("tblEquipmentCount", column, "EquipmentID = 3"),
                          .prepare = kind == K::Date ? typeACount : nullptr};
    };
    // The Options dialog on one of its pages, saved by its Save.
    const auto option = [](const char *window, const char *field, K kind, const char *key) {
        return TypedField{.window = window,
                          .field = field,
                          .kind = kind,
                          .store = optionRow(key),
                          .save = "cmdApply"};
    };
    const char *oilChange = "Name=Oil and filter change";
    return {
        costCenter("txtDescription", K::Text, "Description", {}, 1),
        costCenter("txtBudget", K::Money, "Budget", signedNumber),

        crew("txtCrewNumber", K::Whole, "CrewNumber", {}, 1),
        crew("txtDescription", K::Text, "Description"),

        // The key retyped: the screen on the employee of the key the case starts from.
        {.window = "frmEmployee-renamed",
         .field = "txtEmployeeId",
         .kind = K::Text,
         .store = mainRow("tblEmployee", "EmployeeID", "Gender = '2'"),
         .limits = capitals},
        employee("txtFirstName", K::Text, "FirstName"),
        employee("txtInitialName", K::Text, "InitialName"),
        employee("txtLastName", K::Text, "Lastname"),
        employee("datBirthDate", K::Date, "BirthDate"),
        employee("txtAddress", K::Text, "Address"),
        employee("txtCity", K::Text, "City"),
        employee("txtZip", K::Text, "Zip"),
        employee("txtEmail", K::Text, "Email"),
        employee("txtSS", K::Text, "SS", {.sample = QStringLiteral("123-45-6789")}),
        employee("txtLicenseNo", K::Text, "LicenseNo"),
        employee("txtSkills", K::Text, "Skills"),
        employee("txtLaborCost", K::Money, "LaborCost", signedNumber, 1),
        employee("txtLaborRate", K::Money, "LaborRate", signedNumber),

        supplier("txtName", K::Text, "Name"),
        supplier("txtTax", K::Text, "Tax", {.sample = QStringLiteral("12345")}),
        supplier("txtTerms", K::Text, "Terms"),
        supplier("txtCreditLimit", K::Money, "CreditLimit", signedNumber),
        supplier("txtLicenseNo", K::Text, "LicenseNo"),
        supplier("txtContactName", K::Text, "ContactName"),
        supplier("txtWebSite", K::Text, "WebSite"),
        supplier("txtEmail", K::Text, "Email"),
        supplier("txtAddress", K::Text, "Address"),
        supplier("txtAddress2", K::Text, "Address2"),
        supplier("txtCity", K::Text, "City"),
        supplier("txtZip", K::Text, "Zip"),
        supplier("txtAtten", K::Text, "Atten"),
        supplier("txtNotes", K::Text, "Notes"),

        site("txtSiteName", K::Text, "SiteName", {}, 1),
        site("txtAddress", K::Text, "Address"),
        site("txtCity", K::Text, "City"),
        site("txtZip", K::Text, "Zip"),

        location("txtLocationName", K::Text, "LocationName", {}, 1),
        location("txtDescription", K::Text, "Description"),

        {.window = "frmIndicator",
         .field = "txtName",
         .kind = K::Text,
         .store = indicatorRow("tblIndicator", "ItemName", "ItemID = 40"),
         .questions = 1},

        unit("txtName", K::Text, "EquipmentName"),
        unit("txtCapacity", K::Text, "Capacity"),
        unit("txtSerialNo", K::Text, "EquipmentSerialNo"),
        unit("txtUnitNo", K::Text, "UnitNo", capitals),
        unit("txtBarCode", K::Text, "Bar_Code"),
        unit("datInstalledDate", K::Date, "InstalledDate"),
        unit("txtAttachedTo", K::Text, "AttachedTo"),
        unit("datLeaseStartDate", K::Date, "LeaseStartDate"),
        unit("datLeaseEndDate", K::Date, "LeaseEndDate"),
        unit("txtLeaseInterval", K::Whole, "LeaseInterval"),
        unit("txtLeasePayment", K::Money, "LeasePayment", signedNumber),
        unit("datWarrantyStartDate", K::Date, "WarrantyStartDate"),
        unit("datWarrantyEnddate", K::Date, "WarrantyEndDate"),
        unit("txtWarrantyInterval", K::Whole, "WarrantyInterval"),
        unit("txtSupplierpartNo", K::Text, "SupplierPartNo"),
        unit("txtManufacturePartNo", K::Text, "ManufacturePartNo"),
        unit("datAcquisitionDate", K::Date, "Acquisitiondate"),
        unit("txtAcquisitionCost", K::Money, "AcquisitionCost", signedNumber),
        unit("txtAdditionalCost", K::Money, "AdditionalCost", signedNumber),
        unit("txtPurchaseNotes", K::Text, "PurchaseNotes"),
        unit("txtBeginingHub", K::Whole, "BeginingHub"),
        unit("txtLicenseNo", K::Text, "LicenseNo"),
        unit("txtStickerNo", K::Text, "StickerNumber"),
        unit("datLicenseRenewalDate", K::Date, "LicenseRenewalDate"),
        unit("datInspectionDate", K::Date, "InspectionDate"),
        unit("txtTires", K::Text, "Tyre"),
        unit("txtRearTires", K::Text, "Rear_Tires"),
        unit("txtWeight", K::Text, "Weight"),
        unit("txtVin", K::Text, "Vin"),
        unit("txtEngineNo", K::Text, "VehicleEngineNo"),
        unit("txtColor", K::Text, "VehicleColor"),
        unit("txtEngineModel", K::Text, "VehicleEngineModel"),
        unit("txtEngineSize", K::Text, "EngineSize", {.sample = QStringLiteral("V8 5.7")}),
        unit("txtESerialNo", K::Text, "EngineSerialNo"),
        unit("txtUserDefined1", K::Text, "UserDefined1"),
        unit("txtUserDefined2", K::Text, "UserDefined2"),
        unit("txtUserDefined3", K::Text, "UserDefined3"),
        unit("txtUserDefined4", K::Text, "UserDefined4"),
        unit("txtUserDefined5", K::Text, "UserDefined5"),
        unit("txtUserDefined6", K::Text, "UserDefined6"),
        unit("txtUserDefined7", K::Text, "UserDefined7"),
        unit("txtUserDefined8", K::Text, "UserDefined8"),
        unit("txtUserDefined9", K::Text, "UserDefined9"),
        unit("txtUserDefined10", K::Text, "UserDefined10"),
        unit("rtfNotes", K::Text, "Notes"),
        // The depreciation's amounts take no sign.
        unit("txtTotalCost", K::Money, "Totalcost"),
        unit("txtSalvageValue", K::Money, "SalvageValue"),
        unit("txtAssetYears", K::Whole, "LifeYears"),

        // The unit's services in place, its oil change; a next date on a row without one may not
        // be before today, so it is typed over a date only.
        {.window = "frmEquipment",
         .field = "grdService/Next Schedule",
         .kind = K::Date,
         .store = mainRow("tblServiceUsed", "NextScheduledDate", "ServiceUsedID = 1"),
         .row = oilChange,
         .questions = 1,
         .emptyStart = false},
        {.window = "frmEquipment",
         .field = "grdService/Budgeted Hrs",
         .kind = K::Decimal,
         .store = mainRow("tblServiceUsed", "LaborEstimate", "ServiceUsedID = 1"),
         .row = oilChange},
        {.window = "frmEquipment",
         .field = "grdService/Labor Cost",
         .kind = K::Money,
         .store = mainRow("tblServiceUsed", "CostEstimate", "ServiceUsedID = 1"),
         .row = oilChange},
        {.window = "frmEquipment",
         .field = "grdService/Interval",
         .kind = K::Whole,
         .store = mainRow("tblServiceUsed", "EInterval", "ServiceUsedID = 1"),
         .row = oilChange},
        {.window = "frmEquipment-102",
         .field = "grdService/Next Count",
         .kind = K::Whole,
         .store = mainRow("tblServiceUsed", "NextScheduledCount", "ServiceUsedID = 2"),
         .questions = 1},

        // The unit's posted history corrected in place, the entry of work order 90; a line
        // without a completed date is listed in no range.
        {.window = "frmEquipment-history",
         .field = "grdServiceHistory/Date",
         .kind = K::Date,
         .store = mainRow("tblWOServiceUsedHistory", "CompleteDate", "ServiceUsedID = 91"),
         .row = "WorkOrderNo=90",
         .emptyStart = false,
         .notice = "Changing the date will not adjust the schedule"},
        {.window = "frmEquipment-history",
         .field = "grdServiceHistory/Count",
         .kind = K::Whole,
         .store = mainRow("tblWOServiceUsedHistory", "CountValue", "ServiceUsedID = 91"),
         .row = "WorkOrderNo=90",
         .notice = "Changing the count will not affect the schedule"},
        {.window = "frmEquipment-history",
         .field = "grdServiceHistory/Labor Cost",
         .kind = K::Money,
         .store = mainRow("tblWOServiceUsedHistory", "CostEstimate", "ServiceUsedID = 91"),
         .row = "WorkOrderNo=90"},
        {.window = "frmEquipment-history",
         .field = "grdPartHistory/Qty Used",
         .kind = K::Decimal,
         .store = mainRow("tblWoPartHistory", "QuantityUsed", "ServiceusedID = 91"),
         .prepare = chooseEntry90,
         .notice = "This will not adjust the quantity on hand"},
        {.window = "frmEquipment-history",
         .field = "grdPartHistory/Price",
         .kind = K::Money,
         .store = mainRow("tblWoPartHistory", "Price", "ServiceusedID = 91"),
         .prepare = chooseEntry90},
        {.window = "frmEquipment-history",
         .field = "txtNote",
         .kind = K::Text,
         .store = mainRow("tblWOServiceUsedHistory", "Note", "ServiceUsedID = 91"),
         .prepare = chooseEntry90},

        // The key retyped: the screen on the part of the key the case starts from.
        {.window = "frmPart-renamed",
         .field = "txtPartID",
         .kind = K::Text,
         .store = mainRow("tblPart", "PartID", "Bin = 'C2'"),
         .limits = capitals},
        part("txtDescription", K::Text, "Description"),
        part("txtQuantity", K::Decimal, "Quantity"),
        part("txtPrice", K::Money, "Price", signedNumber),
        part("txtBin", K::Text, "Bin"),
        part("txtBarCode", K::Text, "Bar_Code"),
        part("txtMax", K::Decimal, "QtyMax"),
        part("txtMin", K::Decimal, "QtyMin"),
        part("txtNotes", K::Text, "Notes"),

        service("txtName", K::Text, "Name"),
        service("txtJobNo", K::Whole, "JobNo", {}, 1),
        service("txtBudgetedlabor", K::Decimal, "LaborEstimate"),
        service("txtLaborCost", K::Money, "CostEstimate", signedNumber),
        service("txtNotes", K::Text, "Note"),
        service("RRSpin1", K::Whole, "EInterval"),
        {.window = "frmServices-library",
         .field = "grdPartUsed/Qty Req",
         .kind = K::Decimal,
         .store = mainRow("tblServicesPart", "QuantityRequired", "ServiceID = 102")},
        {.window = "frmServices-library",
         .field = "grdPartUsed/Price",
         .kind = K::Money,
         .store = mainRow("tblServicesPart", "Price", "ServiceID = 102")},
        unitsService("txtName", K::Text, "Name", {}, 1),
        unitsService("txtBudgetedlabor", K::Decimal, "LaborEstimate"),
        unitsService("txtLaborCost", K::Money, "CostEstimate", signedNumber),
        unitsService("txtNotes", K::Text, "Note"),
        unitsService("datNextScheduledDate", K::Date, "NextScheduledDate", {}, 1),
        {.window = "frmServices-unit",
         .field = "grdPartUsed/Qty Req",
         .kind = K::Decimal,
         .store = mainRow("tblServiceUsedPart", "QuantityRequired", "ServiceUsedID = 1")},
        {.window = "frmServices-unit",
         .field = "grdPartUsed/Price",
         .kind = K::Money,
         .store = mainRow("tblServiceUsedPart", "Price", "ServiceUsedID = 1")},
        {.window = "frmServices-unit-meter",
         .field = "txtCount",
         .kind = K::Whole,
         .store = mainRow("tblServiceUsed", "NextScheduledCount", "ServiceUsedID = 2"),
         .questions = 1},

        // The Options dialog on its pages.
        option("frmSetup-general", "txtCompanyName", K::Text, "SysOption = 'GEN_COMPANY_NAME'"),
        option("frmSetup-general",
               "txtCompanyAddress1",
               K::Text,
               "SysOption = 'GEN_COMPANY_ADDRESS1'"),
        option("frmSetup-general",
               "txtCompanyAddress2",
               K::Text,
               "SysOption = 'GEN_COMPANY_ADDRESS2'"),
        option("frmSetup-general", "txtCompanyEmail", K::Text, "SysOption = 'GEN_COMPANY_EMAIL'"),
        option(
            "frmSetup-general", "txtCompanyWebSite", K::Text, "SysOption = 'GEN_COMPANY_WEBSITE'"),
        option("frmSetup-userfields", "txtField1", K::Text, "SysOption = 'UserDefinedField1'"),
        option("frmSetup-userfields", "txtField2", K::Text, "SysOption = 'UserDefinedField2'"),
        option("frmSetup-userfields", "txtField3", K::Text, "SysOption = 'UserDefinedField3'"),
        option("frmSetup-userfields", "txtField4", K::Text, "SysOption = 'UserDefinedField4'"),
        option("frmSetup-userfields", "txtField5", K::Text, "SysOption = 'UserDefinedField5'"),
        option("frmSetup-userfields", "txtField6", K::Text, "SysOption = 'UserDefinedField6'"),
        option("frmSetup-userfields", "txtField7", K::Text, "SysOption = 'UserDefinedField7'"),
        option("frmSetup-userfields", "txtField8", K::Text, "SysOption = 'UserDefinedField8'"),
        option("frmSetup-userfields", "txtField9", K::Text, "SysOption = 'UserDefinedField9'"),
        option("frmSetup-userfields", "txtField10", K::Text, "SysOption = 'UserDefinedField10'"),
        option(
            "frmSetup-settings", "txtServiceLateRed", K::Whole, "SysOption = 'SERVICE_LATE_RED'"),
        option("frmSetup-settings",
               "txtServiceLateYellow",
               K::Whole,
               "SysOption = 'SERVICE_LATE_YELLOW'"),
        option("frmSetup-settings",
               "txtCountReadingDelay",
               K::Whole,
               "SysOption = 'COUNT_READING_DELAY'"),

        // Readings of the unit without readings, typed in the reading dialog.
        reading("frmCountReading-unit", "txtCountValue", K::Whole, "CountValue"),
        reading("frmCountReading-unit", "datCountdate", K::Date, "ChangeDate"),
        reading("frmCountReading-service", "txtCountValue", K::Whole, "CountValue"),
        reading("frmCountReading-service", "datCountdate", K::Date, "ChangeDate"),
        // The dialogs of posting hand their date to it.
        {.window = "frmServiceDateConfirmation-2020",
         .field = "datNextScheduled",
         .kind = K::Date,
         .save = "cmdOk",
         .prepare = chooseNextScheduled,
         .answer = confirmedDate},
        {.window = "frmWOCompletedDate",
         .field = "dtpCompledDate",
         .kind = K::Date,
         .save = "cmdOk",
         .answer = completedDate},
        // The hours of the open work order's first line.
        {.window = "frmServiceTime",
         .field = "timeStart",
         .kind = K::Time,
         .store = mainRow("tblWoServiceUsed", "StartTime", "NServiceUsedID = 1")},
        {.window = "frmServiceTime",
         .field = "timeEnd",
         .kind = K::Time,
         .store = mainRow("tblWoServiceUsed", "EndTime", "NServiceUsedID = 1")},

        // The batch readings: the first unit's hours, read today.
        {.window = "frmEquipmentReading",
         .field = "txtGrid",
         .kind = K::Whole,
         .store = addedRows(
             "tblEquipmentCount", "CountValue", "EquipmentID = 1 AND ChangeDate = '2026-04-16'")},
        // The part picker hands the quantity of its pick to its caller.
        {.window = "frmPartManager",
         .field = "grdPart/Qty Req",
         .kind = K::Decimal,
         .row = "Part Number=P-100",
         .save = "cmdSelect",
         .prepare = tickFirstPick,
         .answer = pickedQuantity},
        // What is received is added to the stock the case starts from (7.25).
        {.window = "frmInventryCheckIn",
         .field = "grdPart/Qty Received",
         .kind = K::Decimal,
         .store = {&gcnMain, "tblPart", "Quantity", "PartID = 'P-100'", false, "Quantity - 7.25"},
         .limits = signedNumber},
        // The record page opens on work order 2 (unit 102), its hours line and that line's part;
        // a cell is left by a click on the other list.
        {.window = "frmWorkorder-record",
         .field = "grdRecordWo/CompletedDate",
         .kind = K::Date,
         .store = mainRow("tblWorkorder", "CompletedDate", "WorkorderNo = 2"),
         .row = "WorkOrderNo=2",
         .save = "grdRecordService"},
        {.window = "frmWorkorder-record",
         .field = "grdRecordService/Count",
         .kind = K::Whole,
         .store = mainRow("tblWoServiceUsed", "CountValue", "NServiceUsedID = 2"),
         .questions = 1,
         .save = "grdRecordWo"},
        {.window = "frmWorkorder-record",
         .field = "grdRecordPart/Qty Used",
         .kind = K::Decimal,
         .store = mainRow("tblWoPartUsed", "QuantityUsed", "ServiceUsedID = 2"),
         .save = "grdRecordService"},
        {.window = "frmWorkorder-record",
         .field = "grdRecordPart/Price",
         .kind = K::Money,
         .store = mainRow("tblWoPartUsed", "Price", "ServiceUsedID = 2"),
         .save = "grdRecordService"},
        {.window = "frmWorkorder-record",
         .field = "txtRecordNote",
         .kind = K::Text,
         .store = mainRow("tblWoServiceUsed", "Note", "NServiceUsedID = 2"),
         .save = "grdRecordService"},
        // The print page on work order 2: its line's part price and note, left by a click on the
        // list of work orders.
        {.window = "frmWorkorder-print",
         .field = "grdPrintPart/Price",
         .kind = K::Money,
         .store = mainRow("tblWoPartUsed", "Price", "ServiceUsedID = 2"),
         .save = "grdPrintWO"},
        {.window = "frmWorkorder-print",
         .field = "txtPrintNote",
         .kind = K::Text,
         .store = mainRow("tblWoServiceUsed", "Note", "NServiceUsedID = 2"),
         .save = "grdPrintWO"},
        // The roll-forwards' new date of the first unit; a unit without a date is not listed.
        {.window = "frmInspectionDateReading-all",
         .field = "grdInspectiondate/New Inspection Date",
         .kind = K::Date,
         .store = mainRow("tblEquipment", "InspectionDate", "EquipmentID = 1"),
         .row = "Unit #=101",
         .emptyStart = false,
         .startsEmpty = true},
        {.window = "frmLicenseDateReading-all",
         .field = "grdLicensedate/New License Renewal Date",
         .kind = K::Date,
         .store = mainRow("tblEquipment", "LicenseRenewalDate", "EquipmentID = 1"),
         .row = "Unit #=101",
         .emptyStart = false,
         .startsEmpty = true},
    };
}

// The typed controls of the table's windows that it leaves out, and why.
struct LeftOut
{
    const char *screen; // the window's object name
    const char *field;
    const char *reason;
};

QList<LeftOut> leftOut()
{
    const char *phone = "a phone box: its mask takes digits only and its leave check refuses an "
                        "incomplete number (tst_kit_screens)";
    const char *range = "the range of a list, not stored";
    const char *filter = "the print page's filter, kept for the machine as typed "
                         "(tst_workorders_screen)";
    return {
        {"frmEmployee", "txtPhone", phone},
        {"frmEmployee", "txtCellPhone", phone},
        {"frmEmployee", "txtPager", phone},
        {"frmSupplier", "txtPhone", phone},
        {"frmSupplier", "txtFax", phone},
        {"frmEquipment", "datDateFrom", range},
        {"frmEquipment", "datDateTo", range},
        {"frmInventryCheckIn", "txtSearchText", "a search"},
        {"frmPartManager", "txtSearchText", "a search"},
        {"frmInspectionDateReading", "datINPDateFrom", range},
        {"frmInspectionDateReading", "datINPDateTo", range},
        {"frmLicenseDateReading", "datLICDateFrom", range},
        {"frmLicenseDateReading", "datLICDateTo", range},
        {"frmSetup", "txtCompanyPhone", phone},
        {"frmWorkorder", "datDateFrom", filter},
        {"frmWorkorder", "datDateTo", filter},
        {"frmWorkorder", "txtCrewRange", filter},
        {"frmWorkorder", "txtAssignCrew", filter},
    };
}

// ---- Judging a case -------------------------------------------------------------------------

QString describe(const TypedField &f, const Typing &typing, bool overAValue, Leave leave)
{
    const QString what = typing.paste.isEmpty() ? typing.keys
                                                : QStringLiteral("%1 pasted (%2 characters)")
                                                      .arg(typing.paste.left(20).toHtmlEscaped())
                                                      .arg(typing.paste.size());
    return QStringLiteral("%1 %2 (%3): \"%4\" typed %5, left by %6")
        .arg(QLatin1String(f.window),
             QLatin1String(f.field),
             QLatin1String(kindName(f.kind)),
             what,
             overAValue ? QStringLiteral("over the value shown")
                        : QStringLiteral("into the empty field"),
             QLatin1String(leaveName(leave)));
}

// What the field's box holds (its digits, or its characters), with what its row says besides.
Limits limitsOf(QWidget *window, const TypedField &f)
{
    Limits limits = f.limits;
    auto *box = qobject_cast<QLineEdit *>(fieldControl(window, QLatin1String(f.field)));
    if (!box)
        return limits;
    limits.lineBox = true;
    const std::optional<NumberForm> form = numberFormOf(box);
    limits.required = form && form->minimum && *form->minimum > 0;
    if (limits.length == 0)
        limits.length = form ? form->digits : typingLimitOf(box);
    return limits;
}

// What a case came to.
struct Outcome
{
    QString start;  // stored (or answered) before the typing
    QString stored; // stored (or answered) after it
    QStringList told;
    QStringList asked;
    QStringList errors;
    QStringList opened; // modal windows the case brought up
    bool saveShown = true;
    bool notesBox = false;
};

QString listed(QStringList texts)
{
    for (QString &text : texts) {
        if (text.size() > 70)
            text = text.left(67) + QStringLiteral("...");
    }
    return texts.join(QStringLiteral(" | "));
}

// The fault of a case, empty when it came to what its typing must.
QString faultOf(const Typing &typing, Kind kind, Leave leave, const Outcome &o)
{
    const bool refused = !o.told.isEmpty() &&
                         (kind != Kind::Date || typing.ownWords || toldDateRefusal(typing, o.told));
    // A notice may come with the value stored; Enter in a notes box may start a new line.
    const bool meant = o.stored == typing.meant || (o.notesBox && leave == Leave::Enter &&
                                                    o.stored == typing.meant + QLatin1Char('\n'));
    const bool kept = refused && o.stored == o.start;
    bool passed = false;
    QString wanted;
    switch (typing.expect) {
    case Typing::Expect::Meant:
        passed = meant;
        wanted = QStringLiteral("\"%1\" stored").arg(typing.meant);
        break;
    case Typing::Expect::Refused:
        passed = kept;
        wanted = kind == Kind::Date
                     ? QStringLiteral("a refusal: ") +
                           (typing.saysAfterTheMonth ? "<month> " : "") + dateRefusalOf(typing)
                     : QStringLiteral("a refusal");
        break;
    case Typing::Expect::MeantOrRefused:
        passed = meant || kept;
        wanted = QStringLiteral("\"%1\" stored or a refusal").arg(typing.meant);
        break;
    }
    if (passed && o.errors.isEmpty() && o.opened.isEmpty())
        return {};
    QString fault = QStringLiteral("stored \"%1\" (was \"%2\"), wanted %3")
                        .arg(listed({o.stored}), o.start, listed({wanted}));
    const std::pair<const char *, const QStringList &> notes[] = {
        {"told", o.told}, {"asked", o.asked}, {"error reports", o.errors}, {"opened", o.opened}};
    for (const auto &[what, texts] : notes) {
        if (!texts.isEmpty())
            fault += QStringLiteral("; %1: ").arg(QLatin1String(what)) + listed(texts);
    }
    if (!o.saveShown)
        fault += QStringLiteral("; nothing to click to save");
    return fault;
}

// Whether a typing came to what it must, taken as meant or refused.
bool cameAsExpected(const Typing &typing, bool taken, bool refused)
{
    switch (typing.expect) {
    case Typing::Expect::Meant:
        return taken;
    case Typing::Expect::Refused:
        return refused;
    case Typing::Expect::MeantOrRefused:
        break;
    }
    return taken || refused;
}

// ---- The cases -------------------------------------------------------------------------------

// What the typing needs beside the window fleet: the fleet's state under a country (the state
// lists hold the states of countries), a part in no use (its number may be retyped), low and due
// readings of the first unit (the batch readings take counts from its last one on), no
// supplier's phone in another form than the phone box's, and the services below.
QList<std::pair<const Connection *, const char *>> sessionRows()
{
    return {
        {&gcnIndicator,
         "INSERT INTO tblIndicator (ItemID, ParentID, ItemName, Show, FSize) "
         "VALUES (26, 1, 'United States', 1, 0)"},
        {&gcnIndicator, "UPDATE tblIndicator SET ParentID = 26 WHERE ItemID = 25"},
        {&gcnMain, "UPDATE tblEmployee SET Country = 26"},
        {&gcnMain,
         "INSERT INTO tblPart (PartID, Description, PartCategoryID, Quantity, Price, SupplierID, "
         "QtyMax, QtyMin, Inactive, Bin) VALUES ('P-300', 'Spare belt', 41, 3, 9.5, 1, 4, 1, 0, "
         "'C2')"},
        {&gcnMain,
         "UPDATE tblEquipmentCount SET CountValue = 1, ChangeDate = '2026-01-05' WHERE "
         "EquipmentID = 1"},
        {&gcnMain, "UPDATE tblSupplier SET Phone = NULL"},
        // Library services rescheduled from the work order (the interval is typed), and an hours
        // service of the first unit on no work order (its readings are due).
        {&gcnMain, "UPDATE tblServices SET RenewalOn = 'W'"},
        {&gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, CrewID, "
         "CostCenterID, Period, EInterval, RenewalOn, SeparateWo, LaborEstimate, CostEstimate, "
         "Inactive, NextScheduledCount) VALUES (3, 1, 102, 'Hour check', 11, 4, 'H', 250, 'W', "
         "'0', 1, 10, 0, 500)"},
    };
}

// One installation with the small fleet for the whole program: each case first stores the value
// it starts from.
class FleetSession final : public DatabaseTest
{
public:
    void TestBody() override {}
    void open() { SetUp(); }
    void close() { TearDown(); }
    using DataRootTest::errors;
    using DataRootTest::prompts;
};

class TypingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_session = new FleetSession;
        s_session->open();
        const QString fault = seedWindowFleet();
        ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
        for (const auto &[connection, sql] : sessionRows()) {
            const auto done = Sql::execute(connection->db(), QLatin1String(sql));
            ASSERT_TRUE(done.ok()) << done.error().description.toStdString() << " in " << sql;
        }
        // Every option the Options dialog's boxes write has its row, empty.
        for (const TypedField &f : typedFields()) {
            if (f.store.table != QLatin1String("tblSysOption"))
                continue;
            const QString where = QLatin1String(f.store.where);
            for (const QString &sql : {QStringLiteral("DELETE FROM tblSysOption WHERE ") + where,
                                       QStringLiteral("INSERT INTO tblSysOption (SysOption, "
                                                      "itemValue) VALUES (%1, '')")
                                           .arg(where.section(QLatin1Char('='), 1).trimmed())}) {
                const auto done = Sql::execute(gcnIndicator.db(), sql);
                ASSERT_TRUE(done.ok()) << done.error().description.toStdString();
            }
        }
    }
    static void TearDownTestSuite()
    {
        s_session->close();
        delete s_session;
        s_session = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_session && !HasFatalFailure());
        // Today is none of the dates typed, so that a typing left as it was shown is no match.
        Clock::set([] { return QDateTime(QDate(2026, 4, 16), QTime(9, 0)); });
        takeTodayFromClock();
        gUserRights.setAll(true);
    }

    void TearDown() override
    {
        for (auto &kept : s_kept)
            closeWindow(std::move(kept.second));
        s_kept.clear();
    }

    static ScriptedPrompter &prompts() { return s_session->prompts(); }

    // A record screen that a case left in browse is kept for the next case, which has it show its
    // row afresh instead of building and showing the window again (most of a case's time).
    static std::unique_ptr<QWidget> takeWindow(const QString &name);
    static void keepWindow(const QString &name, std::unique_ptr<QWidget> window, bool reusable);

    // Every field of the kind, each typing of the kind, from each start, left each way.
    void typeEveryField(Kind kind);
    // Types one typing into the field and leaves it one way; nothing when the field is not there
    // to type into.
    std::optional<Outcome> runCase(const TypedField &f,
                                   const Limits &limits,
                                   const Typing &typing,
                                   bool overAValue,
                                   Leave leave);

    static FleetSession *s_session;
    static std::map<QString, std::unique_ptr<QWidget>> s_kept;
};

FleetSession *TypingTest::s_session = nullptr;
std::map<QString, std::unique_ptr<QWidget>> TypingTest::s_kept;

// The states of windows that showing the row again would not bring back: the history listed at
// Refresh, a row found by the key that its cases retype.
bool showsItsRowAgain(const QString &name)
{
    return name != QLatin1String("frmEquipment-history") &&
           name != QLatin1String("frmPart-renamed") && name != QLatin1String("frmEmployee-renamed");
}

std::unique_ptr<QWidget> TypingTest::takeWindow(const QString &name)
{
    const auto kept = s_kept.find(name);
    if (kept == s_kept.end())
        return openWindow(name);
    std::unique_ptr<QWidget> window = std::move(kept->second);
    s_kept.erase(kept);
    if (auto *service = qobject_cast<frmServices *>(window.get()))
        service->LoadService(QStringLiteral("B"), service->shownKey());
    else if (auto *screen = qobject_cast<RecordScreen *>(window.get()))
        screen->Load(QStringLiteral("B"), screen->machine().currentKey());
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    return window;
}

void TypingTest::keepWindow(const QString &name, std::unique_ptr<QWidget> window, bool reusable)
{
    auto *screen = qobject_cast<RecordScreen *>(window.get());
    bool keep = reusable && screen && screen->isVisible() && showsItsRowAgain(name);
    // An edit the case left open (a refused field, a swallowed Save) is dropped as closing the
    // window would drop it: its writes are rolled back before the stored value is read.
    if (keep && screen->machine().mode() != RecordMode::Browse) {
        screen->Load(QStringLiteral("B"), screen->machine().currentKey());
        keep = screen->machine().mode() == RecordMode::Browse;
    }
    if (!keep) {
        closeWindow(std::move(window));
        return;
    }
    s_kept[name] = std::move(window);
}

std::optional<Outcome> TypingTest::runCase(
    const TypedField &f, const Limits &limits, const Typing &typing, bool overAValue, Leave leave)
{
    prompts().clear();
    const ModalWatch modals;
    const qsizetype errorsBefore = s_session->errors().size();
    storeStart(f, limits, overAValue);
    // A grid keeps its current cell and editor, and a kept window's lists show what they read when
    // it opened: a grid's cases each get a window of their own.
    const bool reusable = !QLatin1String(f.field).contains(QLatin1Char('/'));
    std::unique_ptr<QWidget> window =
        reusable ? takeWindow(QLatin1String(f.window)) : openWindow(QLatin1String(f.window));
    if (!window)
        return std::nullopt;
    if (f.prepare)
        f.prepare(window.get());
    Outcome o;
    o.start = f.answer ? f.answer(window.get()) : storedValue(f);
    if (!enterField(window.get(), f, typing.keys)) {
        closeWindow(std::move(window));
        return std::nullopt;
    }
    o.notesBox = qobject_cast<QPlainTextEdit *>(fieldControl(window.get(), QLatin1String(f.field)));
    bool typed = typeKeys(typing.keys, prompts());
    if (typed && !typing.paste.isEmpty()) {
        QApplication::clipboard()->setText(typing.paste);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    }
    if (typed) {
        for (int i = 0; i < f.questions; ++i)
            prompts().queueAnswer(Prompter::Answer::Yes);
        o.saveShown = leaveField(window.get(), f, leave, prompts());
    }
    // A first digit left pending waits no longer than the case (the window may serve the next).
    if (auto *date = qobject_cast<Kalendo *>(fieldControl(window.get(), QLatin1String(f.field))))
        runOutPendingDigit(date);
    if (f.answer)
        o.stored = f.answer(window.get());
    keepWindow(QLatin1String(f.window), std::move(window), reusable && modals.opened().isEmpty());
    prompts().clearAnswers();
    if (!f.answer)
        o.stored = storedValue(f);
    for (const ScriptedPrompter::Message &m : prompts().messages())
        (m.buttons == Prompter::Buttons::Ok ? o.told : o.asked) << m.text;
    for (const ErrorReport &report : s_session->errors().mid(errorsBefore))
        o.errors << report.description;
    o.opened = modals.opened();
    return o;
}

void TypingTest::typeEveryField(Kind kind)
{
    int cases = 0;
    for (const TypedField &f : typedFields()) {
        if (f.kind != kind)
            continue;
        std::unique_ptr<QWidget> shown = openWindow(QLatin1String(f.window));
        ASSERT_TRUE(shown);
        const Limits limits = limitsOf(shown.get(), f);
        QList<Leave> leaves{Leave::Tab, Leave::Enter, Leave::SaveClick};
        if (saveAccessKey(shown.get(), f))
            leaves << Leave::AccessKey;
        closeWindow(std::move(shown));
        // A dialog starts from what it shows; a stored row from a value and, for a date, none.
        const bool dialog = f.answer || f.store.added;
        QList<bool> starts{true};
        if (kind == Kind::Date && f.emptyStart && !dialog)
            starts << false;
        const std::optional<QVariant> fleet = fleetValue(f);
        for (const bool overAValue : starts) {
            for (const Typing &typing : typingsOf(kind, limits, overAValue && !f.startsEmpty)) {
                // A dialog's date emptied means its default date, as the dialog says.
                if (dialog && typing.keys == kDateEmptied)
                    continue;
                for (const Leave leave : std::as_const(leaves)) {
                    ++cases;
                    const std::optional<Outcome> outcome =
                        runCase(f, limits, typing, overAValue, leave);
                    const QString fault = outcome ? faultOf(typing, kind, leave, *outcome)
                                                  : QStringLiteral("the field is not there");
                    if (fault.isEmpty())
                        continue;
                    ADD_FAILURE() << describe(f, typing, overAValue, leave).toStdString() << ": "
                                  << fault.toStdString();
                }
            }
        }
        restoreFleetValue(f, fleet);
    }
    EXPECT_GT(cases, 0);
}

// The typed controls of a window: date fields, amount and text boxes, notes, spin boxes that take
// keys, and the grids' columns that open a text, number or date editor ("grid/Caption"). The
// inner boxes of combo boxes, spin boxes and date fields belong to those.
QStringList typedControls(QWidget *window)
{
    QStringList names;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QWidget *parent = w->parentWidget();
        const bool inner =
            parent && (qobject_cast<QComboBox *>(parent) ||
                       qobject_cast<QAbstractSpinBox *>(parent) || dateFieldOf(parent));
        if (inner)
            continue;
        if (auto *grid = qobject_cast<DataGrid *>(w)) {
            for (int c = 0; c < grid->columnCount(); ++c) {
                const DataGrid::Editor editor = grid->columnEditor(c);
                if (editor == DataGrid::Editor::Text || editor == DataGrid::Editor::Number ||
                    editor == DataGrid::Editor::Date)
                    names << grid->objectName() + QLatin1Char('/') + grid->columnCaption(c);
            }
            continue;
        }
        auto *line = qobject_cast<QLineEdit *>(w);
        auto *notes = qobject_cast<QPlainTextEdit *>(w);
        auto *spin = qobject_cast<QAbstractSpinBox *>(w);
        const bool typed = qobject_cast<Kalendo *>(w) || (line && !line->isReadOnly()) ||
                           (notes && !notes->isReadOnly()) || (spin && !spin->isReadOnly());
        if (typed)
            names << w->objectName();
    }
    return names;
}

} // namespace

// The table leaves out no typed control of its windows: each has a row or a reason why what is
// typed there is not stored. The states of one screen (its object name) share their rows.
TEST_F(TypingTest, EveryTypedFieldOfTheTableHasARow)
{
    QMap<QString, QSet<QString>> listed;
    QMap<QString, QString> screens;
    for (const TypedField &f : typedFields()) {
        auto shown = screens.find(QLatin1String(f.window));
        if (shown == screens.end()) {
            std::unique_ptr<QWidget> window = openWindow(QLatin1String(f.window));
            ASSERT_TRUE(window);
            shown = screens.insert(QLatin1String(f.window), window->objectName());
            closeWindow(std::move(window));
        }
        listed[*shown].insert(QLatin1String(f.field));
    }
    for (const LeftOut &n : leftOut())
        listed[QLatin1String(n.screen)].insert(QLatin1String(n.field));
    for (auto window = screens.cbegin(); window != screens.cend(); ++window) {
        std::unique_ptr<QWidget> shown = openWindow(window.key());
        for (const QString &control : typedControls(shown.get()))
            EXPECT_TRUE(listed.value(window.value()).contains(control))
                << window.key().toStdString() << " (" << window.value().toStdString()
                << "): the typed field " << control.toStdString()
                << " has no row in the typing table";
        closeWindow(std::move(shown));
    }
    prompts().clear();
}

TEST_F(TypingTest, Dates)
{
    typeEveryField(Kind::Date);
}

// The dates of filters, which keep no value of their own (the print page's From date, a report's
// range), take a date typed as the stored dates do and refuse the rest in the same words: what is
// wrong, in the words of the section that is wrong, then the date refusal, the focus staying.
TEST_F(TypingTest, FilterDatesRefuseInTheWordsOfTheStoredDates)
{
    const TypedField filters[] = {
        {.window = "frmWorkorder-print", .field = "datDateFrom", .kind = Kind::Date},
        {.window = "frmFilterScreen-parthistory", .field = "dtpPdateF", .kind = Kind::Date},
        {.window = "frmEquipmentUtilization", .field = "dtpFrom", .kind = Kind::Date},
    };
    for (const TypedField &f : filters) {
        for (const auto &typing : dateTypings(true)) {
            SCOPED_TRACE(describe(f, typing, true, Leave::Tab).toStdString());
            prompts().clear();
            std::unique_ptr<QWidget> window = openWindow(QLatin1String(f.window));
            ASSERT_TRUE(window);
            auto *date = window->findChild<OptionalDateEdit *>(QLatin1String(f.field));
            ASSERT_TRUE(date);
            ASSERT_TRUE(enterField(window.get(), f, typing.keys));
            typeKeys(typing.keys, prompts());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();

            const QStringList told = prompts().texts();
            const bool taken = told.isEmpty() && dateAnswer(date->optionalDate()) == typing.meant;
            const bool refused =
                told.size() == 1 && toldDateRefusal(typing, told) && date->focusProxy()->hasFocus();
            EXPECT_TRUE(cameAsExpected(typing, taken, refused))
                << "holds " << date->text().toStdString() << ", told "
                << listed(told).toStdString();
            closeWindow(std::move(window));
        }
    }
}

TEST_F(TypingTest, WholeNumbers)
{
    typeEveryField(Kind::Whole);
}

TEST_F(TypingTest, Decimals)
{
    typeEveryField(Kind::Decimal);
}

TEST_F(TypingTest, Money)
{
    typeEveryField(Kind::Money);
}

TEST_F(TypingTest, Texts)
{
    typeEveryField(Kind::Text);
}

// A paste goes into a line box whole: the text is taken where the box takes it, or refused with
// a word on leaving, never cut at the box's default limit, and stored alike on both engines.
TEST_F(TypingTest, Pastes)
{
    int cases = 0;
    for (const TypedField &f : typedFields()) {
        if (f.kind != Kind::Text)
            continue;
        std::unique_ptr<QWidget> shown = openWindow(QLatin1String(f.window));
        ASSERT_TRUE(shown);
        const Limits limits = limitsOf(shown.get(), f);
        closeWindow(std::move(shown));
        if (!limits.lineBox)
            continue;
        const std::optional<QVariant> fleet = fleetValue(f);
        for (const auto &typing : pasteTypings(limits)) {
            ++cases;
            const std::optional<Outcome> outcome = runCase(f, limits, typing, true, Leave::Tab);
            const QString fault = outcome ? faultOf(typing, f.kind, Leave::Tab, *outcome)
                                          : QStringLiteral("the field is not there");
            if (!fault.isEmpty()) {
                ADD_FAILURE() << describe(f, typing, true, Leave::Tab).toStdString() << ": "
                              << fault.toStdString();
            }
        }
        restoreFleetValue(f, fleet);
    }
    EXPECT_GT(cases, 0);
}

TEST_F(TypingTest, Times)
{
    typeEveryField(Kind::Time);
}

namespace {

// Every column of a field's row, as one text: what a case compares before and after.
QString wholeRow(const Store &s)
{
    auto read = Sql::select(s.connection->db(),
                            QStringLiteral("SELECT * FROM %1 WHERE %2").arg(s.table, s.where));
    EXPECT_TRUE(read.ok()) << read.error().description.toStdString();
    QStringList values;
    for (const QVariantList &row : read.valueOr({}).rows()) {
        for (const QVariant &value : row)
            values << value.toString();
    }
    return values.join(QLatin1Char('|'));
}

const TypedField &typedField(const char *window, const char *field)
{
    static const QList<TypedField> fields = typedFields();
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const TypedField &f) {
        return QLatin1String(f.window) == QLatin1String(window) &&
               QLatin1String(f.field) == QLatin1String(field);
    });
    EXPECT_NE(found, fields.end()) << window << " " << field;
    return *found;
}

// The program's own message boxes in place of the scripted prompter, while it lives.
class RealMessageBoxes
{
public:
    RealMessageBoxes()
        : m_scripted(installPrompter(std::make_unique<MessageBoxPrompter>()))
    {
    }
    ~RealMessageBoxes() { installPrompter(std::move(m_scripted)); }

private:
    std::unique_ptr<Prompter> m_scripted;
};

} // namespace

// A fast typist copying from paper goes on typing after a slip, through the window system's own
// queue: on into the next field and on to Save by its access key. The box keeps every key; leaving
// it refuses the slip with its message, whose box takes none of the keys typed on before the
// person read it; so nothing is saved and no key lands in a box it was not typed for.
TEST_F(TypingTest, TypingAheadOfARefusalStoresNothingNobodyTyped)
{
    const struct
    {
        const char *window;
        const char *field;
        QString slip;
        QString says;
    } cases[] = {
        {"frmSupplier", "txtTax", "EIN 12-3456789", "This field takes digits only."},
        {"frmSupplier",
         "txtTerms",
         QString(23, QLatin1Char('x')),
         "You typed 23 characters; this field takes up to 20."},
        {"frmEquipment", "txtUnitNo", "a-11", {}},
        {"frmEquipment", "txtLeaseInterval", "1234.5", "This field takes a whole number."},
        {"frmEquipment", "txtAcquisitionCost", "12,50", {}},
        {"frmEquipment",
         "datInstalledDate",
         "1/15/20255",
         "You typed 5 digits of the year; this field takes a year of four digits. Please enter a "
         "date as MM/dd/yyyy, years 1900 to 2099."},
        {"frmPart-unused", "txtQuantity", "1.2.3", {}},
    };
    const RealMessageBoxes realBoxes;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.field + ": " + c.slip.toStdString());
        const TypedField &f = typedField(c.window, c.field);
        const QString before = wholeRow(f.store);
        std::unique_ptr<QWidget> window = openWindow(QLatin1String(f.window));
        ASSERT_TRUE(window);
        ASSERT_TRUE(enterField(window.get(), f, c.slip));
        const QString save =
            QString(QLatin1Char('^')) + QLatin1Char(saveAccessKey(window.get(), f));
        const QStringList read = typeAhead(keysOf(c.slip + QStringLiteral("\tNet 30") + save));
        ASSERT_FALSE(read.isEmpty()) << "the slip was not told";
        if (!c.says.isEmpty()) {
            EXPECT_EQ(read.first(), c.says);
        }
        EXPECT_EQ(wholeRow(f.store), before) << "read: " << read.join(" | ").toStdString();
        auto *box = qobject_cast<QLineEdit *>(fieldControl(window.get(), QLatin1String(c.field)));
        if (box) {
            EXPECT_EQ(box->text().toUpper(), c.slip.toUpper())
                << "the slip kept as typed (capitals where the box takes them) for correction";
        }
        closeWindow(std::move(window));
    }
}

// A refused box holds nothing back that throws the edit away: Revert (clicked or by its access
// key) restores the row as stored, and Escape or the close box, on an edit that holds nothing but
// the slip, throw it away and close the window, each without a second word for the slip; Escape
// on a new record nobody typed into leaves it.
TEST_F(TypingTest, ARefusedBoxLetsRevertAndEscapeThrowTheEditAway)
{
    const struct
    {
        const char *window;
        const char *field;
        QString slip;
    } cases[] = {
        {"frmEquipment", "txtAcquisitionCost", "12,50"},
        {"frmEquipment", "datInstalledDate", "1/15/20255"},
        {"frmSupplier", "txtTax", "EIN 12"},
    };
    enum class Away { RevertClick, RevertKey, Escape, CloseBox };
    const std::pair<Away, const char *> ways[] = {{Away::RevertClick, "a click on Revert"},
                                                  {Away::RevertKey, "Alt+V"},
                                                  {Away::Escape, "Escape"},
                                                  {Away::CloseBox, "the close box"}};
    for (const auto &c : cases) {
        for (const auto &[away, wayName] : ways) {
            SCOPED_TRACE(std::string(c.field) + ", " + wayName);
            prompts().clear();
            const TypedField &f = typedField(c.window, c.field);
            const QString before = wholeRow(f.store);
            std::unique_ptr<QWidget> window = openWindow(QLatin1String(f.window));
            ASSERT_TRUE(enterField(window.get(), f, c.slip));
            QTest::keyClicks(QApplication::focusWidget(), c.slip);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            ASSERT_EQ(prompts().messages().size(), 1) << "the slip is refused on leaving";
            auto *revert = window->findChild<QAbstractButton *>(QStringLiteral("cmdCancel"));
            ASSERT_TRUE(revert && revert->isVisible());
            switch (away) {
            case Away::RevertClick:
                QTest::mouseClick(revert, Qt::LeftButton);
                break;
            case Away::RevertKey:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
                waitOutAnimatedClick(revert);
                break;
            case Away::Escape:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Away::CloseBox:
                window->windowHandle()->close();
                break;
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(prompts().messages().size(), 1) << listed(prompts().texts()).toStdString();
            auto *screen = qobject_cast<RecordScreen *>(window.get());
            const bool closes = away == Away::Escape || away == Away::CloseBox;
            EXPECT_EQ(screen->machine().mode(), closes ? RecordMode::Closed : RecordMode::Browse);
            EXPECT_EQ(window->isVisible(), !closes);
            EXPECT_EQ(wholeRow(f.store), before);
            closeWindow(std::move(window));
        }
    }

    prompts().clear();
    for (const char *adding : {"frmSupplier-adding", "frmEquipment-adding"}) {
        SCOPED_TRACE(adding);
        std::unique_ptr<QWidget> window = openWindow(QLatin1String(adding));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isVisible()) << "Escape leaves the untouched new record";
        EXPECT_TRUE(prompts().texts().isEmpty()) << listed(prompts().texts()).toStdString();
        closeWindow(std::move(window));
    }
}

// Escape or the close box after a refusal throws away at most the slip: its field takes back what
// it held before, and the edit is then treated as it would be without the slip. A new record with
// other fields typed stays open holding them and says why, as it does when the last field holds a
// text it takes; nothing is stored and nothing is asked. Every record screen has a row.
TEST_F(TypingTest, EscapeAfterARefusalKeepsTheRestOfTheEdit)
{
    const struct
    {
        const char *window;
        Store table;
        QList<std::pair<const char *, QString>> typed; // each field clicked into and typed
        const char *last;                              // typed last, then left by Tab
        QString lastTyped;
        bool slip; // the last field refuses its text on leaving
    } cases[] = {
        {"frmEquipment-adding",
         mainRow("tblEquipment", nullptr, "1 = 1"),
         {{"txtName", "Loader 11"}, {"txtUnitNo", "T11"}, {"txtBarCode", "BC11"}},
         "datInstalledDate",
         "1/15/20255",
         true},
        {"frmEquipment-adding",
         mainRow("tblEquipment", nullptr, "1 = 1"),
         {{"txtName", "Loader 11"}, {"txtUnitNo", "T11"}, {"txtBarCode", "BC11"}},
         "datInstalledDate",
         "1/15/2025",
         false},
        {"frmEquipment-adding",
         mainRow("tblEquipment", nullptr, "1 = 1"),
         {{"txtUnitNo", "T11"}},
         "txtName",
         QString(51, QLatin1Char('x')),
         true},
        {"frmSupplier-adding",
         mainRow("tblSupplier", nullptr, "1 = 1"),
         {{"txtName", "Acme Haulage"}},
         "txtTax",
         "EIN 12",
         true},
        {"frmCostCenter-adding",
         indicatorRow("tblCostCenter", nullptr, "1 = 1"),
         {{"txtDescription", "Paint shop"}},
         "txtBudget",
         "12,50",
         true},
        {"frmCrew-adding",
         indicatorRow("tblCrew", nullptr, "1 = 1"),
         {{"txtDescription", "Night shift"}},
         "txtCrewNumber",
         "1234.5",
         true},
        {"frmSite-adding",
         indicatorRow("tblSite", nullptr, "1 = 1"),
         {{"txtSiteName", "North yard"}},
         "txtCity",
         QString(26, QLatin1Char('x')),
         true},
        {"frmLocation-adding",
         indicatorRow("tblLocation", nullptr, "1 = 1"),
         {{"txtLocationName", "Bay 4"}},
         "txtDescription",
         QString(36, QLatin1Char('x')),
         true},
        {"frmEmployee-adding",
         mainRow("tblEmployee", nullptr, "1 = 1"),
         {{"txtLastName", "Smith"}},
         "datBirthDate",
         "02/30/2025",
         true},
        {"frmPart-adding",
         mainRow("tblPart", nullptr, "1 = 1"),
         {{"txtPartID", "P-900"}},
         "txtPrice",
         "12,50",
         true},
        {"frmServices",
         mainRow("tblServices", nullptr, "1 = 1"),
         {{"txtName", "Brake check"}},
         "txtBudgetedlabor",
         "12,50",
         true},
    };
    const auto shownText = [](QWidget *control) {
        if (auto *box = qobject_cast<QLineEdit *>(control))
            return box->text();
        const Kalendo *date = dateFieldOf(control);
        return date ? date->text() : QString();
    };
    for (const auto &c : cases) {
        for (const bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(c.window) + " " + c.last + " " + c.lastTyped.toStdString() +
                         (closeBox ? ", the close box" : ", Escape"));
            prompts().clear();
            const QString stored = wholeRow(c.table);
            std::unique_ptr<QWidget> window = openWindow(QLatin1String(c.window));
            auto *screen = qobject_cast<RecordScreen *>(window.get());
            ASSERT_TRUE(screen);
            for (const auto &[field, text] : c.typed) {
                ASSERT_TRUE(enterField(window.get(), {.window = c.window, .field = field}, text));
                QTest::keyClicks(QApplication::focusWidget(), text);
            }
            const TypedField last{.window = c.window, .field = c.last};
            QWidget *lastControl = fieldControl(window.get(), QLatin1String(c.last));
            ASSERT_TRUE(enterField(window.get(), last, c.lastTyped));
            const RecordValues before = screen->machine().values();
            const QString shownBefore = shownText(lastControl);
            QTest::keyClicks(QApplication::focusWidget(), c.lastTyped);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            ASSERT_EQ(prompts().messages().size(), c.slip ? 1 : 0)
                << listed(prompts().texts()).toStdString();

            if (closeBox)
                window->windowHandle()->close();
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_EQ(prompts().texts().mid(c.slip ? 1 : 0),
                      QStringList{QLatin1String(GuardedDialog::kStaysOpenMessage)});
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(screen->machine().mode(), RecordMode::Add);
            for (const auto &[field, text] : c.typed) {
                EXPECT_EQ(shownText(fieldControl(window.get(), QLatin1String(field))), text)
                    << field;
            }
            if (c.slip) {
                EXPECT_EQ(screen->machine().values(), before) << "the slip alone thrown away";
                EXPECT_EQ(shownText(lastControl), shownBefore);
                EXPECT_EQ(noticeBeside(lastControl), QString());
            } else {
                EXPECT_NE(screen->machine().value(QLatin1String(c.last)),
                          before.value(QLatin1String(c.last)));
                EXPECT_NE(shownText(lastControl), shownBefore);
            }
            EXPECT_EQ(wholeRow(c.table), stored);
            closeWindow(std::move(window));
        }
    }
}

// Alt with a letter that no control of the window answers does nothing: a browsed record keeps its
// text and stays browsed (the letter once went into the first box and started an edit).
TEST_F(TypingTest, AnAccessKeyThatMatchesNothingDoesNothing)
{
    prompts().clear();
    const TypedField &f = typedField("frmSupplier", "txtName");
    std::unique_ptr<QWidget> window = openWindow(QLatin1String(f.window));
    auto *box = qobject_cast<QLineEdit *>(fieldControl(window.get(), QLatin1String(f.field)));
    ASSERT_TRUE(box);
    QTest::mouseClick(box, Qt::LeftButton);
    const QString before = box->text();
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_J, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->text(), before);
    EXPECT_EQ(qobject_cast<RecordScreen *>(window.get())->machine().mode(), RecordMode::Browse);
    EXPECT_TRUE(prompts().texts().isEmpty());
    closeWindow(std::move(window));
}
