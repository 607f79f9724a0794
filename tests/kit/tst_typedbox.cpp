#include "kit/datagrid.h"
#include "kit/dateentry.h"
#include "kit/keyevents.h"
#include "kit/moneybox.h"
#include "kit/optionaldateedit.h"
#include "kit/typedbox.h"
#include "support/testdataroot.h"
#include "support/typing.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

const QString kWhole = "This field takes a whole number.";
const QString kNumber = "This field takes a number.";
const QString kNegative = "This field takes no negative numbers.";
const QString kThousands = "This field takes commas only between thousands.";
const QString kPointAndThousands =
    "This field takes a point before the decimals and commas only between thousands.";

// Each kind of box the kit makes, as the screens make them: a meter reading, a number of days,
// a quantity or price, an amount, a name, a code of digits.
enum class Kind { Count, Days, Quantity, Money, Text, Digits };

QLineEdit *makeBox(Kind kind, QWidget *parent)
{
    if (kind == Kind::Money)
        return new MoneyBox({.digits = 10, .decimals = 2, .negative = true}, parent);
    auto *box = new QLineEdit(parent);
    switch (kind) {
    case Kind::Count:
        takeNumbers(box, {.digits = 9});
        break;
    case Kind::Days:
        takeNumbers(box, {.digits = 2});
        break;
    case Kind::Quantity:
        takeNumbers(box, {.digits = 5, .decimals = 2});
        break;
    case Kind::Text:
        limitTyping(box, 5);
        break;
    case Kind::Digits:
        installKeyFilter(box, QStringLiteral("INT"));
        limitTyping(box, 5);
        break;
    case Kind::Money:
        break;
    }
    return box;
}

// A dialog as a screen has one: the box, a field after it, and Save, its default button, which
// stores what the box holds (the amount of an amount box, the plain number of a number box).
struct TypingWindow
{
    explicit TypingWindow(Kind kind)
        : box(makeBox(kind, &dialog))
        , next(new QLineEdit(&dialog))
        , save(new QPushButton(QStringLiteral("&Save"), &dialog))
    {
        save->setDefault(true);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(box);
        layout->addWidget(next);
        layout->addWidget(save);
        QObject::connect(save, &QPushButton::clicked, [this] { stored << value(); });
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        box->setFocus();
    }
    QString value() const
    {
        const auto *money = qobject_cast<const MoneyBox *>(box);
        return money ? money->amount() : typedText(box);
    }

    QDialog dialog;
    QLineEdit *box;
    QLineEdit *next;
    QPushButton *save;
    QStringList stored;
};

enum class Leave { Tab, Enter, SaveClick };
const Leave kLeaves[] = {Leave::Tab, Leave::Enter, Leave::SaveClick};

const char *nameOf(Leave leave)
{
    switch (leave) {
    case Leave::Tab:
        return "Tab";
    case Leave::Enter:
        return "Enter";
    case Leave::SaveClick:
        return "a click on Save";
    }
    return "";
}

// What leaving stores: the value read after Tab, what Save stores after Enter or a click; none
// while the focus stays in the box.
std::optional<QString> leave(TypingWindow &w, Leave how)
{
    switch (how) {
    case Leave::Tab:
        QTest::keyClick(w.box, Qt::Key_Tab);
        break;
    case Leave::Enter:
        QTest::keyClick(w.box, Qt::Key_Return);
        break;
    case Leave::SaveClick:
        QTest::mouseClick(w.save, Qt::LeftButton);
        break;
    }
    QCoreApplication::processEvents();
    if (how == Leave::Tab)
        return w.box->hasFocus() ? std::nullopt : std::optional<QString>(w.value());
    return w.stored.isEmpty() ? std::nullopt : std::optional<QString>(w.stored.last());
}

struct TypingCase
{
    Kind kind;
    QString typed;
    QString stored;    // what every way of leaving stores, when the typing is taken
    QString says = {}; // the refusal: beside the box while typing, in a message on leaving
    // A text that may still become a number while it is typed ("12,50" on its way to "12,500")
    // is refused only when the box is left.
    bool onLeaving = false;
};

// A character that no plain key types: AltGr with a key, and a dead key's composed letter, which
// the box gets as input-method text.
void typeAltGr(QWidget *box, const QString &character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::GroupSwitchModifier, character);
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::GroupSwitchModifier, character);
    QCoreApplication::sendEvent(box, &release);
}

void composeDeadKey(QWidget *box, const QString &letter)
{
    QInputMethodEvent composed;
    composed.setCommitString(letter);
    QCoreApplication::sendEvent(box, &composed);
}

class TypedBoxTest : public DataRootTest
{
};

} // namespace

// Every kind of box over the typings people make, left by Tab, Enter and a click on Save: every
// key typed is kept (a slip among them gives the box's word beside it, and nothing modal that
// would take the keys after it), and what is typed is stored as meant, or refused on leaving
// with what the box takes, the whole text kept as typed and selected for correction.
TEST_F(TypedBoxTest, WhatIsTypedIsStoredOrRefusedWithAWord)
{
    const TypingCase cases[] = {
        {Kind::Count, "1234", "1234"},
        {Kind::Count, "3,600", "3600"},
        {Kind::Count, "123,456,789", "123456789"},
        {Kind::Count, "1234.5", {}, kWhole},
        {Kind::Count, "1.450,00", {}, kWhole},
        {Kind::Count, "-130", {}, kNegative},
        {Kind::Count, "12a", {}, kWhole},
        {Kind::Count, "1234567890", {}, "This field takes up to 9 digits."},
        {Kind::Count, "12,50", {}, kThousands, true},
        {Kind::Count, "1,23,567", {}, kThousands}, // a group broken by a slip
        {Kind::Days, "12", "12"},
        {Kind::Days, "360", {}, "This field takes up to 2 digits."},
        {Kind::Days, "7.5", {}, kWhole},
        {Kind::Quantity, "2.5", "2.5"},
        {Kind::Quantity, "1,450.5", "1450.5"},
        {Kind::Quantity, "-5", {}, kNegative},
        {Kind::Quantity, "123456", {}, "This field takes up to 5 digits before the point."},
        {Kind::Quantity, "1.450,00", {}, "This field takes up to 2 decimals."},
        {Kind::Quantity, "$1", {}, kNumber},
        {Kind::Quantity, "12,50", {}, kPointAndThousands, true},
        {Kind::Quantity, ".", {}, kNumber, true},
        {Kind::Money, "$1,450.00", "1450.00"},
        {Kind::Money, "3,600", "3600"},
        {Kind::Money, "-5", "-5"},
        {Kind::Money, "1.234", {}, "This field takes up to 2 decimals."},
        {Kind::Money, "a7", {}, kNumber},
        {Kind::Money, "12345678901", {}, "This field takes up to 10 digits before the point."},
        {Kind::Money, "12,50", {}, kPointAndThousands, true},
        {Kind::Money, "-", {}, kNumber, true},
        {Kind::Money, "+5", {}, "This field takes no plus sign."},
        {Kind::Text, "abc", "abc"},
        {Kind::Text, "abcdef", {}, "You typed 6 characters; this field takes up to 5."},
        {Kind::Digits, "12345", "12345"},
        {Kind::Digits, "12a", {}, "This field takes digits only."},
        {Kind::Digits, "a-11", {}, "This field takes digits only."},
        {Kind::Digits, "123456", {}, "You typed 6 characters; this field takes up to 5."},
    };
    for (const TypingCase &c : cases) {
        for (const Leave how : kLeaves) {
            SCOPED_TRACE(c.typed.toStdString() + ", left by " + nameOf(how));
            prompts().clear();
            TypingWindow w(c.kind);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w.dialog));
            QTest::keyClicks(w.box, c.typed);
            EXPECT_TRUE(prompts().messages().isEmpty()) << "nothing modal while typing";
            EXPECT_EQ(w.box->text(), c.typed) << "every key kept";
            EXPECT_EQ(noticeBeside(w.box), c.onLeaving ? QString() : c.says);
            const std::optional<QString> stored = leave(w, how);
            if (c.says.isEmpty()) {
                EXPECT_TRUE(prompts().texts().isEmpty());
                EXPECT_EQ(stored.value_or("(nothing)"), c.stored);
                continue;
            }
            EXPECT_EQ(prompts().texts(), QStringList{c.says});
            EXPECT_FALSE(stored) << "nothing is stored";
            EXPECT_TRUE(w.box->hasFocus());
            EXPECT_EQ(w.box->text(), c.typed);
            EXPECT_EQ(w.box->selectedText(), c.typed) << "selected for correction";
        }
    }
}

// Characters no plain key types (AltGr with a key, a dead key's letter composed by the input
// method) are typed as any key is: kept, and judged with the whole text when the box is left.
TEST_F(TypedBoxTest, AltGrAndComposedCharactersAreJudgedAsTyped)
{
    const struct
    {
        Kind kind;
        std::function<void(QWidget *)> type;
        QString typed;
        QString says;
    } cases[] = {
        {Kind::Money, [](QWidget *box) { typeAltGr(box, "²"); }, "1²", kNumber},
        {Kind::Digits,
         [](QWidget *box) { composeDeadKey(box, "é"); },
         "1é",
         "This field takes digits only."},
        {Kind::Text, [](QWidget *box) { composeDeadKey(box, "é"); }, "1é", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts().clear();
        TypingWindow w(c.kind);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.dialog));
        QTest::keyClick(w.box, '1');
        c.type(w.box);
        EXPECT_EQ(w.box->text(), c.typed);
        const std::optional<QString> stored = leave(w, Leave::SaveClick);
        EXPECT_EQ(prompts().texts(), c.says.isEmpty() ? QStringList() : QStringList{c.says});
        EXPECT_EQ(stored.value_or("(nothing)"), c.says.isEmpty() ? c.typed : "(nothing)");
    }
}

// A pasted text is taken whole, by the paste key and by the box's menu, never cut: the box says
// beside itself what breaks its rules, and a paste that is taken is stored as typing would be.
TEST_F(TypedBoxTest, APasteIsTakenWhole)
{
    const struct
    {
        Kind kind;
        QString pasted;
        QString says;
    } cases[] = {
        {Kind::Count, "1234567890", "This field takes up to 9 digits."},
        {Kind::Count, "3,600", {}},
        {Kind::Text, "abcdefg", "You typed 8 characters; this field takes up to 5."},
        {Kind::Digits, "1-2", "This field takes digits only."},
        {Kind::Money, ".255", "This field takes up to 2 decimals."},
        {Kind::Money, ",450.00", {}},
    };
    for (const auto &c : cases) {
        for (const bool byMenu : {false, true}) {
            SCOPED_TRACE(c.pasted.toStdString() + (byMenu ? " by the menu" : " by the key"));
            prompts().clear();
            TypingWindow w(c.kind);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w.dialog));
            QTest::keyClick(w.box, '5');
            QApplication::clipboard()->setText(c.pasted);
            if (byMenu) {
                QContextMenuEvent menuAsked(
                    QContextMenuEvent::Keyboard, {5, 5}, w.box->mapToGlobal(QPoint(5, 5)));
                QCoreApplication::sendEvent(w.box, &menuAsked);
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                const QList<QAction *> actions = menu->actions();
                const auto paste = std::find_if(actions.begin(), actions.end(), [](QAction *a) {
                    return a->text().startsWith("&Paste");
                });
                ASSERT_NE(paste, actions.end());
                (*paste)->trigger();
                menu->close();
            } else {
                QTest::keyClick(w.box, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_TRUE(prompts().texts().isEmpty());
            EXPECT_EQ(w.box->text(), "5" + c.pasted);
            EXPECT_EQ(noticeBeside(w.box), c.says);
        }
    }
}

// Upper-casing boxes take pasted letters as capitals; a stored value beyond the rules stays as it
// is and may be edited, though no key can make it longer.
TEST_F(TypedBoxTest, StoredValuesBeyondTheRulesStayEditable)
{
    QLineEdit code;
    installKeyFilter(&code, QVariantList{"STRING", "INT"}, true);
    code.setText("T-1");
    code.setCursorPosition(3);
    QApplication::clipboard()->setText("ab 2");
    QTest::keyClick(&code, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(&code, "c");
    EXPECT_EQ(code.text(), "T-1AB 2C");
    EXPECT_TRUE(prompts().texts().isEmpty());

    QLineEdit name;
    limitTyping(&name, 3);
    name.setText("abcdef");
    QTest::keyClick(&name, Qt::Key_Backspace);
    QTest::keyClick(&name, 'x');
    EXPECT_EQ(name.text(), "abcdex");
    EXPECT_TRUE(typedTextRefusal(&name).isEmpty()) << "no longer than it was stored";
    QTest::keyClick(&name, 'y');
    EXPECT_EQ(typedTextRefusal(&name), "You typed 7 characters; this field takes up to 3.");

    prompts().clear();
    QLineEdit amount;
    takeNumbers(&amount, {.digits = 5, .decimals = 2});
    amount.setText("14.505");
    amount.setCursorPosition(0);
    QTest::keyClick(&amount, '1');
    EXPECT_EQ(amount.text(), "114.505") << "more decimals than the box takes were stored";
    EXPECT_TRUE(prompts().texts().isEmpty());
}

namespace {

// A grid with another control to click, in a window of their own.
struct GridWindow
{
    QWidget window;
    DataGrid *grid = new DataGrid(&window);
    QPushButton *other = new QPushButton(QStringLiteral("Other"), &window);

    GridWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
    }
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

// The ways out of a grid cell's editor (its box has the focus): Tab, Enter and a click on another
// control of the window.
struct CellLeave
{
    const char *name;
    std::function<void(QWidget *box)> leave;
};

QList<CellLeave> cellLeaves(QWidget *other)
{
    return {{"Tab",
             [](QWidget *box) {
                 QTest::keyClick(box, Qt::Key_Tab);
             }},
            {"Enter",
             [](QWidget *box) {
                 QTest::keyClick(box, Qt::Key_Return);
             }},
            {"a click elsewhere", [other](QWidget *) {
                 QTest::mouseClick(other, Qt::LeftButton);
             }}};
}

} // namespace

// The list grid's number cells: every key typed is kept in the editor, a slip told beside it; the
// screen's end of the edit refuses it with the message and the editor open; a group of thousands
// left short, or a number below the column's least, keeps the editor open on Tab, Enter and a
// click elsewhere, and the cell keeps its value.
TEST_F(TypedBoxTest, GridNumberCellsSayWhatTheyTake)
{
    GridWindow shown;
    DataGrid *grid = shown.grid;
    QPushButton *other = shown.other;
    grid->bind(RowSet({"Count", "Price"}, {{100, 2.5}, {200, 3.5}}));
    grid->setColumnEditor(0, DataGrid::Editor::Number);
    grid->setNumberMask(0, 9, 0, false, true);
    grid->setColumnEditor(1, DataGrid::Editor::Number);
    grid->setNumberMask(1, 5, 2);
    grid->setNumberMinimum(0, 1);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    const auto openEditor = [grid](int column) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->setCurrentIndex(grid->model()->index(0, column));
        grid->edit(grid->model()->index(0, column));
        auto *line = grid->findChild<QLineEdit *>();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        return line;
    };

    const struct
    {
        int column;
        QString typed;
        QString says;
    } slips[] = {
        {0, "1234.5", kWhole},
        {0, "-130", kNegative},
        {0, "0", "This field takes a whole number from 1 to 999999999."},
        {1, "-5", kNegative},
        {1, "123456", "This field takes up to 5 digits before the point."},
        {1, "1.450,00", "This field takes up to 2 decimals."},
        {1, "-", kNegative},
    };
    for (const auto &c : slips) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts().clear();
        QLineEdit *line = openEditor(c.column);
        const QVariant before = grid->cellValue(0, c.column);
        QTest::keyClicks(line, c.typed);
        EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
        EXPECT_EQ(line->text(), c.typed);
        EXPECT_FALSE(grid->endEdit());
        EXPECT_EQ(prompts().texts(), QStringList{c.says});
        EXPECT_TRUE(line->isVisible()) << "the refusal leaves the editor open";
        EXPECT_EQ(grid->cellValue(0, c.column), before);
        line->clear();
        EXPECT_TRUE(grid->endEdit());
    }

    for (const CellLeave &l : cellLeaves(other)) {
        SCOPED_TRACE(l.name);
        prompts().clear();
        QLineEdit *line = openEditor(1);
        const QVariant before = grid->cellValue(0, 1);
        QTest::keyClicks(line, "12,50");
        l.leave(line);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(), QStringList{kPointAndThousands});
        EXPECT_TRUE(line->hasFocus());
        EXPECT_EQ(line->selectedText(), "12,50");
        EXPECT_EQ(grid->cellValue(0, 1), before) << "the cell keeps its value";
        QTest::keyClicks(line, "$1,450.5");
        l.leave(line);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->cellValue(0, 1).toDouble(), 1450.5);
        grid->endEdit();
    }
    prompts().clear();
    QLineEdit *line = openEditor(0);
    QTest::keyClicks(line, "3,600");
    EXPECT_EQ(line->text(), "3,600");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->cellValue(0, 0), QVariant(3600LL));
    EXPECT_TRUE(prompts().texts().isEmpty());
}

// The list grid's date cells are left as the date field allows: a text that is no date keeps the
// editor open on Tab, Enter, a click elsewhere and the screen's own end of the edit, with the date
// message, and the cell its value; a date typed is stored by each way out.
TEST_F(TypedBoxTest, GridDateCellsAreLeftAsTheirFieldAllows)
{
    GridWindow shown;
    DataGrid *grid = shown.grid;
    QPushButton *other = shown.other;
    grid->bind(RowSet({"Due", "Note"}, {{QDate(2026, 3, 1), "oil"}}));
    grid->setColumnEditor(0, DataGrid::Editor::Date);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    const auto typeIntoCell = [grid](const QString &keys) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *box = grid->findChild<OptionalDateEdit *>()->focusProxy();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        for (const QChar c : keys)
            QTest::keyClick(box, c == QLatin1Char('>') ? Qt::Key_Right : Qt::Key_Delete);
        return box;
    };

    int day = 1;
    for (const CellLeave &l : cellLeaves(other)) {
        SCOPED_TRACE(l.name);
        prompts().clear();
        const QVariant before = grid->cellValue(0, 0);
        QWidget *box = typeIntoCell(QStringLiteral(">~")); // the day blanked
        l.leave(box);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(), QStringList{kDateRefusal});
        EXPECT_TRUE(grid->isEditing());
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(grid->cellValue(0, 0), before) << "the cell keeps its value";

        ++day;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QTest::keyClicks(box, QStringLiteral("04/%1/2027").arg(day, 2, 10, QLatin1Char('0')));
        l.leave(box);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->cellValue(0, 0), QVariant(QDate(2027, 4, day)));
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(prompts().texts(), QStringList{kDateRefusal}) << "no second message";
    }

    // A screen that ends the edit itself before it acts (a Save by its shortcut) is told to stop.
    prompts().clear();
    const QVariant before = grid->cellValue(0, 0);
    QWidget *box = typeIntoCell(QStringLiteral(">~"));
    EXPECT_FALSE(grid->endEdit());
    EXPECT_EQ(prompts().texts(), QStringList{kDateRefusal});
    EXPECT_TRUE(grid->isEditing());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(grid->cellValue(0, 0), before);
}

// A spin box takes every key as typed (its validator would drop a key and join the rest), says a
// text that is no number of its range and decimals beside itself, refuses it when left with what
// is wrong with it (a number below the range too, which it would put back to its last value) and
// takes no number before it is left. A step (a key, the wheel) starts from the number typed, once
// the box's own check has taken it.
TEST_F(TypedBoxTest, SpinBoxesSayTheirRange)
{
    QWidget window;
    auto *points = new QDoubleSpinBox(&window);
    points->setRange(0, 2000);
    points->setDecimals(1);
    guardSpinBox(points);
    auto *next = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(points);
    layout->addWidget(next);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy taken(points, &QDoubleSpinBox::valueChanged);
    const QString range = "This field takes a number from 0 to 2000 with up to 1 decimal.";

    const struct
    {
        QString typed;
        QString notice; // beside the box while it is typed
        QString refusal;
    } slips[] = {
        {"12.55", "This field takes up to 1 decimal.", "This field takes up to 1 decimal."},
        {"-5", kNegative, kNegative},
        {"+5", "This field takes no plus sign.", "This field takes no plus sign."},
        {"3000", range, range},
        {"1,5", "", kPointAndThousands},
        {"1e3", kNumber, kNumber},
    };
    for (const auto &slip : slips) {
        SCOPED_TRACE(slip.typed.toStdString());
        prompts().clear();
        points->setFocus();
        points->selectAll();
        QTest::keyClick(points, Qt::Key_Backspace);
        QTest::keyClicks(points, slip.typed);
        EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
        EXPECT_EQ(noticeBeside(points), slip.notice);
        QTest::keyClick(points, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(), QStringList{slip.refusal});
        EXPECT_TRUE(points->hasFocus());
        EXPECT_EQ(points->cleanText(), slip.typed) << "kept as typed";
        // A step is refused as leaving is: it would read the text with the box's own validator.
        prompts().clear();
        QTest::keyClick(points, Qt::Key_Up);
        EXPECT_EQ(prompts().texts(), QStringList{slip.refusal});
        EXPECT_EQ(points->cleanText(), slip.typed) << "kept as typed";
    }
    EXPECT_EQ(taken.count(), 0);

    // A step from a number typed starts from it: by a key, by the wheel.
    prompts().clear();
    points->selectAll();
    QTest::keyClicks(points, "1,000");
    QTest::keyClick(points, Qt::Key_Up);
    EXPECT_EQ(points->value(), 1001);
    points->selectAll();
    QTest::keyClicks(points, "12.5");
    QWheelEvent wheel(QPointF(5, 5),
                      points->mapToGlobal(QPointF(5, 5)),
                      {},
                      {0, 120},
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(points, &wheel);
    EXPECT_EQ(points->value(), 13.5);
    EXPECT_TRUE(prompts().texts().isEmpty());
    // By a click on its up arrow: from the number typed, or not at all with the refusal.
    QStyleOptionSpinBox arrows;
    arrows.initFrom(points);
    arrows.subControls = QStyle::SC_All;
    arrows.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QPoint up =
        points->style()
            ->subControlRect(QStyle::CC_SpinBox, &arrows, QStyle::SC_SpinBoxUp, points)
            .center();
    points->selectAll();
    QTest::keyClicks(points, "20.5");
    QTest::mouseClick(points, Qt::LeftButton, {}, up);
    EXPECT_EQ(points->value(), 21.5);
    EXPECT_TRUE(prompts().texts().isEmpty());
    points->selectAll();
    QTest::keyClicks(points, "1,5");
    QTest::mouseClick(points, Qt::LeftButton, {}, up);
    EXPECT_EQ(prompts().texts(), QStringList{kPointAndThousands});
    EXPECT_EQ(points->cleanText(), "1,5") << "kept as typed";
    EXPECT_EQ(points->value(), 21.5);
    prompts().clear();

    points->setRange(4, 72);
    points->setValue(10);
    taken.clear();
    prompts().clear();
    points->setFocus();
    points->selectAll();
    QTest::keyClicks(points, "2");
    QTest::keyClick(points, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(),
              QStringList{"This field takes a number from 4 to 72 with up to 1 decimal."});
    EXPECT_TRUE(points->hasFocus());
    EXPECT_EQ(points->cleanText(), "2") << "not put back to 10 without a word";
    QTest::keyClicks(points, "24"); // over the refused text, selected for correction
    EXPECT_EQ(taken.count(), 0) << "no number taken while typed";
    QTest::keyClick(points, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(points->value(), 24);
    EXPECT_EQ(taken.count(), 1);
}
