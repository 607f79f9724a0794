#include "core/clock.h"
#include "core/options.h"
#include "kit/colorscheme.h"
#include "kit/comboloaders.h"
#include "kit/datagrid.h"
#include "kit/dateentry.h"
#include "kit/flexgrid.h"
#include "kit/frmcalender.h"
#include "kit/guardeddialog.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"
#include "kit/moneybox.h"
#include "kit/optionaldateedit.h"
#include "kit/phonebox.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kDateMessage = "Please enter a date as MM/dd/yyyy, years 1900 to 2099.";

int twips(int pixels, int dpi)
{
    return int(std::lround(pixels * 1440.0 / dpi));
}

// A window as a screen builds it: named, with a few controls of each kind.
struct TestWindow : QWidget
{
    TestWindow()
    {
        setObjectName(QStringLiteral("frmSupplier"));
        resize(400, 300);
        auto *layout = new QVBoxLayout(this);
        label = new QLabel(QStringLiteral("Supplier:"), this);
        button = new QPushButton(QStringLiteral("&Save"), this);
        money = new MoneyBox({.digits = 10, .decimals = 2, .negative = true}, this);
        combo = new QComboBox(this);
        spin = new QSpinBox(this);
        check = new QCheckBox(QStringLiteral("Inactive"), this);
        grid = new DataGrid(this);
        for (QWidget *w : {static_cast<QWidget *>(label),
                           static_cast<QWidget *>(button),
                           static_cast<QWidget *>(money),
                           static_cast<QWidget *>(combo),
                           static_cast<QWidget *>(spin),
                           static_cast<QWidget *>(check),
                           static_cast<QWidget *>(grid)})
            layout->addWidget(w);
    }
    QLabel *label;
    QPushButton *button;
    MoneyBox *money;
    QComboBox *combo;
    QSpinBox *spin;
    QCheckBox *check;
    DataGrid *grid;
};

class PrepareFormTest : public DatabaseTest
{
protected:
    static void store(const char *suffix, const QString &value)
    {
        SetOption(QStringLiteral("frmSupplier") + QLatin1String(suffix), value, true);
    }
};

} // namespace

TEST_F(PrepareFormTest, PlacesAWindowByItsStoredValuesOrCentredOnItsParent)
{
    TestWindow probe;
    const int dpiX = probe.logicalDpiX();
    const int dpiY = probe.logicalDpiY();
    QWidget parent;
    parent.setGeometry(100, 80, 700, 500); // centre (450, 330): a 400x300 child at (250, 180)

    struct Case
    {
        const char *what;
        QStringList stored; // LEFT, TOP, HEIGHT, WIDTH ("" not stored)
        QRect expected;
    };
    const Case cases[] = {
        {"first time", {"", "", "", ""}, QRect(250, 180, 400, 300)},
        {"stored zero is a position", {"0", "0", "", ""}, QRect(0, 0, 400, 300)},
        {"height without width",
         {"", "", QString::number(twips(250, dpiY)), ""},
         QRect(250, 205, 400, 250)},
        {"everything stored",
         {QString::number(twips(20, dpiX)),
          QString::number(twips(30, dpiY)),
          QString::number(twips(200, dpiY)),
          QString::number(twips(320, dpiX))},
         QRect(20, 30, 320, 200)},
        {"not numbers", {"abc", "12.5x", "", "-"}, QRect(250, 180, 400, 300)},
        {"beyond 16 bits", {"40000", "-40000", "99999", ""}, QRect(250, 180, 400, 300)},
    };
    for (const Case &c : cases) {
        store("LEFT", c.stored.at(0));
        store("TOP", c.stored.at(1));
        store("HEIGHT", c.stored.at(2));
        store("WIDTH", c.stored.at(3));
        TestWindow window;
        window.setParent(&parent, Qt::Dialog);
        window.resize(400, 300);
        PrepareForm(&window);
        EXPECT_EQ(QRect(window.pos(), window.size()), c.expected) << c.what;
    }
}

TEST_F(PrepareFormTest, KeepsTheWindowOnTheScreensThatExist)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TestWindow probe;
    store("LEFT", QString::number(twips(area.right() + 500, probe.logicalDpiX())));
    store("TOP", QString::number(twips(area.bottom() + 500, probe.logicalDpiY())));
    store("HEIGHT", QString::number(twips(area.height() * 2, probe.logicalDpiY())));
    store("WIDTH", "");
    TestWindow window;
    PrepareForm(&window);
    const QRect placed(window.pos(), window.size());
    EXPECT_TRUE(area.contains(placed)) << "stored on a screen that is gone";
    EXPECT_EQ(window.height(), area.height());
    EXPECT_EQ(window.width(), 400);
}

TEST_F(PrepareFormTest, WithoutAParentAWindowOpensCentredOnTheScreen)
{
    TestWindow window;
    PrepareForm(&window);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(QRect(window.pos(), window.size()).center(),
              QRect(area.topLeft(),
                    QSize(area.width() - area.width() % 2, area.height() - area.height() % 2))
                  .center());
}

TEST_F(PrepareFormTest, StoredGeometryComesBackOnTheNextOpening)
{
    {
        TestWindow window;
        PrepareForm(&window);
        window.resize(333, 222);
        window.move(40, 50);
        storeFormGeometry(&window);
    }
    TestWindow again;
    PrepareForm(&again);
    EXPECT_EQ(QRect(again.pos(), again.size()), QRect(40, 50, 333, 222));

    SetOption(QStringLiteral("frmSupplierLEFT"), QString(), true);
    {
        TestWindow window;
        window.resize(300, 200);
        storeFormGeometry(&window, false);
    }
    EXPECT_EQ(GetOption(QStringLiteral("frmSupplierLEFT"), true), QString()) << "size only";
}

TEST_F(PrepareFormTest, GivesEveryKindOfControlItsLook)
{
    TestWindow window;
    const QFont comboFont = window.combo->font();
    const QFont spinEditFont = window.spin->findChild<QLineEdit *>()->font();
    PrepareForm(&window);

    EXPECT_EQ(window.palette().color(QPalette::Window), BackgroundColor());
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_FALSE(window.windowIcon().isNull());
    // One family and size, the desktop's general font, for labels (bold), fields and grids.
    const QFont general = QApplication::font();
    for (QWidget *w : {static_cast<QWidget *>(window.label),
                       static_cast<QWidget *>(window.button),
                       static_cast<QWidget *>(window.check),
                       static_cast<QWidget *>(window.money),
                       static_cast<QWidget *>(window.grid)}) {
        EXPECT_EQ(w->font().family(), general.family()) << w->metaObject()->className();
        EXPECT_EQ(w->font().pointSizeF(), general.pointSizeF()) << w->metaObject()->className();
    }
    EXPECT_TRUE(window.label->font().bold());
    EXPECT_TRUE(window.check->font().bold());
    EXPECT_FALSE(window.money->font().bold());
    EXPECT_FALSE(window.grid->font().bold());
    EXPECT_EQ(window.label->palette().color(QPalette::WindowText), TextColor());
    EXPECT_EQ(window.button->palette().color(QPalette::Button), ButtonColor());
    window.money->setAmount(QStringLiteral("-1234567890.12"));
    EXPECT_EQ(window.money->text(), "-$1,234,567,890.12") << "the shown form is never cut";
    EXPECT_EQ(window.check->palette().color(QPalette::WindowText), TextColor());
    EXPECT_EQ(window.combo->font(), comboFont) << "combo boxes keep their look";
    EXPECT_EQ(window.spin->findChild<QLineEdit *>()->font(), spinEditFont)
        << "inner parts are not controls";
    EXPECT_EQ(window.grid->palette().color(QPalette::AlternateBase), QColor(240, 240, 240));
    EXPECT_EQ(window.grid->palette().color(QPalette::Highlight), QColor(49, 101, 255));
    EXPECT_EQ(window.grid->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(window.grid->alternatingRowColors());
}

TEST(ColorScheme, ColoursTheMainWindowAndTheDashboardByName)
{
    QWidget main;
    auto *header = new QWidget(&main);
    header->setObjectName("picHeaderBar");
    auto *side = new QWidget(&main);
    side->setObjectName("picSideMenuBar");
    auto *quick = new QLabel("Equipment", side);
    quick->setObjectName("lblQuickMenu_1");
    ColorMainScreen(&main);
    EXPECT_EQ(header->palette().color(QPalette::Window), BackgroundColor());
    EXPECT_EQ(side->palette().color(QPalette::Window), QColor(175, 179, 186));
    EXPECT_EQ(quick->palette().color(QPalette::WindowText), TextColor());

    QWidget dashboard;
    auto *logo = new QWidget(&dashboard);
    logo->setObjectName("picLogoBar");
    auto *caption = new QLabel(" Memorized Report", &dashboard);
    caption->setObjectName("lblReport");
    auto *panel = new QWidget(&dashboard);
    panel->setObjectName("picWorkorder");
    ColorOverdueWork(&dashboard);
    EXPECT_EQ(logo->palette().color(QPalette::Window), QColor(138, 161, 199));
    EXPECT_EQ(caption->palette().color(QPalette::Window), QColor(127, 184, 127));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(dashboard.palette().color(QPalette::Window), BackgroundColor());
}

TEST(GuardedDialog, RefusesEveryWayOfClosingWhileEditing)
{
    GuardedDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.EnableCloseButton(false), 0);
    EXPECT_EQ(dialog.EnableCloseButton(false), 0) << "twice is still done";
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.close());
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());

    EXPECT_EQ(dialog.EnableCloseButton(true), 0);
    EXPECT_TRUE(dialog.close());
    EXPECT_FALSE(dialog.isVisible());
}

// The date control that can be empty: the mask without a date, filled from today by an arrow
// key, emptied again by Delete on each section.
TEST(OptionalDateEdit, ShowsNoDateAsBlankAndCanBeEmptiedAgain)
{
    Clock::set([] { return QDateTime(QDate(2025, 6, 10), QTime(8, 0)); });
    OptionalDateEdit edit;
    edit.show();
    QWidget *box = edit.focusProxy();
    QList<QDate> told;
    QObject::connect(
        &edit, &OptionalDateEdit::optionalDateChanged, [&told](const QDate &d) { told << d; });
    EXPECT_TRUE(edit.isEmpty());
    EXPECT_FALSE(edit.optionalDate().isValid());
    EXPECT_EQ(edit.text().trimmed(), "/  /");

    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(edit.optionalDate(), QDate(2025, 6, 10));
    EXPECT_EQ(edit.text(), "06/10/2025");

    for (int section = 0; section < 3; ++section) {
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Right);
    }
    EXPECT_TRUE(edit.isEmpty());
    EXPECT_EQ(told, (QList<QDate>{QDate(2025, 6, 10), QDate()}));

    edit.setOptionalDate(QDate(1980, 2, 29));
    EXPECT_EQ(edit.optionalDate(), QDate(1980, 2, 29));
    edit.setOptionalDate(QDate());
    EXPECT_TRUE(edit.isEmpty());
    Clock::set({});
}

// Every date control of the program takes a date as it is typed, the slashes included, and
// refuses what is no date of the years 1900 to 2099 with the program's date message when it is
// left: the focus stays there, the text as typed, and nothing is told.
struct DateEntryCase
{
    const char *typed;
    const char *shown;
    QDate told;
    const char *why = ""; // what the refusal says is wrong before the date message
};

void PrintTo(const DateEntryCase &c, std::ostream *out)
{
    *out << c.typed;
}

class DateEntry : public DataRootTest, public ::testing::WithParamInterface<DateEntryCase>
{
};

TEST_P(DateEntry, KeepsATypedDateOrRefusesItOnLeaving)
{
    const DateEntryCase &c = GetParam();
    QWidget window;
    auto *edit = new OptionalDateEdit(&window);
    auto *next = new QPushButton("Next", &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    QList<QDate> told;
    QObject::connect(
        edit, &OptionalDateEdit::optionalDateChanged, [&told](const QDate &d) { told << d; });
    int clicks = 0;
    QObject::connect(next, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    QTest::keyClicks(QApplication::focusWidget(), QLatin1String(c.typed));
    QTest::mouseClick(next, Qt::LeftButton);
    QCoreApplication::processEvents();

    const bool refused = !c.told.isValid();
    EXPECT_EQ(edit->text(), QLatin1String(c.shown));
    const QString says = *c.why ? QLatin1String(c.why) + u' ' + kDateMessage : kDateMessage;
    EXPECT_EQ(prompts().texts(), refused ? QStringList{says} : QStringList{});
    EXPECT_EQ(told, refused ? QList<QDate>{} : QList<QDate>{c.told});
    EXPECT_EQ(clicks, refused ? 0 : 1) << "a refused leave swallows the click";
    EXPECT_EQ(next->hasFocus(), !refused);
}

INSTANTIATE_TEST_SUITE_P(
    TypedTexts,
    DateEntry,
    ::testing::Values(DateEntryCase{"03/15/1985", "03/15/1985", QDate(1985, 3, 15)},
                      DateEntryCase{"03151985", "03/15/1985", QDate(1985, 3, 15)},
                      DateEntryCase{"12/31/2099", "12/31/2099", QDate(2099, 12, 31)},
                      DateEntryCase{"01/01/1900", "01/01/1900", QDate(1900, 1, 1)},
                      DateEntryCase{"03/14/1850", "03/14/1850", QDate()},
                      DateEntryCase{"01/01/2100", "01/01/2100", QDate()},
                      DateEntryCase{"03/14/22",
                                    "03/14/22",
                                    QDate(),
                                    "You typed 2 digits of the year; this field takes a year of "
                                    "four digits."},
                      DateEntryCase{"02/30/2022",
                                    "02/30/2022",
                                    QDate(),
                                    "February 2022 has no 30th: this field takes a day from 1 to "
                                    "28."},
                      DateEntryCase{"03/14", "03/14", QDate()}));

// Every kind of date entry of the program (the kit's OptionalDateEdit, the date field as the
// equipment screen binds it, a grid's date cell), typed as people type, pauses included, into an
// empty entry and over a date, and left by Tab, by Enter or by a click on Save: Save stores the
// date typed, or the entry refuses with the date message, keeps the focus and nothing is stored.
enum class DateEntryKind { OptionalDate, DateField, GridCell };
enum class DateLeave { Tab, Enter, ClickOnSave };

struct DateTyping
{
    const char *start;    // "" for no date
    const char *typed;    // "|" a pause longer than a digit once waited, "<Del>" Delete, a
                          // leading "<Right>" the Right key
    QDate meant;          // invalid: refused
    const char *why = ""; // what the refusal says is wrong before the date message
};

const DateTyping kDateTypings[] = {
    {"", "1/15/2025", QDate(2025, 1, 15)},
    {"2012-03-05", "1/15/2025", QDate(2025, 1, 15)},
    {"2012-03-05", "7/14/2024", QDate(2024, 7, 14)},
    {"2012-03-05", "12-5-2024", QDate(2024, 12, 5)},
    {"2012-03-05", "1|2/2|5/20|2|5", QDate(2025, 12, 25)},
    {"", "12312099", QDate(2099, 12, 31)},
    {"2012-03-05", "4/1/", QDate()}, // a date typed whole, not a month and day over the year
    {"2012-03-05",
     "1/15/20255",
     QDate(),
     "You typed 5 digits of the year; this field takes a year of four digits."},
    {"2012-03-05",
     "02/30/2025",
     QDate(),
     "February 2025 has no 30th: this field takes a day from 1 to 28."},
    {"2012-03-05", "13/1/2025", QDate(), "This field takes a month from 1 to 12."},
    {"2012-03-05",
     "3/9/26",
     QDate(),
     "You typed 2 digits of the year; this field takes a year of four digits."},
    {"",
     "3/9/26",
     QDate(),
     "You typed 2 digits of the year; this field takes a year of four digits."},
    {"2012-03-05", "02100309", QDate()},
    {"2012-03-05", "<Del>", QDate()},
    {"2012-03-05", "04312026", QDate(), "April has no 31st: this field takes a day from 1 to 30."},
    {"", "04312026", QDate(), "April has no 31st: this field takes a day from 1 to 30."},
    {"2012-03-05", "4/31/2026", QDate(), "April has no 31st: this field takes a day from 1 to 30."},
    {"", "4-31-2026", QDate(), "April has no 31st: this field takes a day from 1 to 30."},
    {"2012-03-05",
     "0415202",
     QDate(),
     "You typed 3 digits of the year; this field takes a year of four digits."},
    // One digit of the day, then the year: the day took the year's first digit.
    {"2012-03-05",
     "<Right>92027",
     QDate(),
     "March has no 92nd: this field takes a day from 1 to 31."},
};

// A dialog with one date entry and its default button Save, which stores the entry's date (a
// grid's editor ends first, as the screens' saves do).
class DateTypingWindow
{
public:
    DateTypingWindow(DateEntryKind kind, const QString &start)
        : m_kind(kind)
    {
        auto *layout = new QVBoxLayout(&m_dialog);
        const QDate date = QDate::fromString(start, Qt::ISODate);
        switch (kind) {
        case DateEntryKind::OptionalDate: {
            auto *edit = new OptionalDateEdit(&m_dialog);
            edit->setOptionalDate(date);
            m_entry = edit;
            break;
        }
        case DateEntryKind::DateField: {
            auto *day = new Kalendo(&m_dialog);
            QObject::connect(day, &Kalendo::Validate, &m_dialog, [day](bool &cancel) {
                cancel = !acceptDateField(*day);
            });
            day->setText(Kalendo::formatDate(date));
            m_entry = day;
            break;
        }
        case DateEntryKind::GridCell:
            m_grid = new DataGrid(&m_dialog);
            m_grid->bind(RowSet({"CompletedDate"}, {{start.isEmpty() ? QVariant() : start}}));
            m_grid->setColumnEditor(0, DataGrid::Editor::Date);
            m_entry = m_grid;
            break;
        }
        layout->addWidget(m_entry);
        layout->addWidget(new QLineEdit(&m_dialog));
        m_save = new QPushButton("&Save", &m_dialog);
        m_save->setAutoDefault(false);
        m_save->setDefault(true);
        layout->addWidget(m_save);
        QObject::connect(m_save, &QPushButton::clicked, [this] { m_saved << stored(); });
        m_dialog.show();
        QApplication::setActiveWindow(&m_dialog);
    }

    // Into the entry at its month: a click on a date field; a click on the cell and F2 in a grid.
    QWidget *begin()
    {
        if (m_grid) {
            QTest::mouseClick(m_grid->viewport(),
                              Qt::LeftButton,
                              {},
                              m_grid->visualRect(m_grid->model()->index(0, 0)).center());
            QTest::keyClick(m_grid->viewport(), Qt::Key_F2);
        } else {
            QWidget *box = m_entry->focusProxy();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
        }
        auto *field = m_grid ? m_grid->findChild<Kalendo *>() : static_cast<Kalendo *>(m_entry);
        field->setPendingDigitInterval(1);
        return QApplication::focusWidget();
    }

    void type(QWidget *box, QString typed)
    {
        if (typed == QLatin1String("<Del>")) {
            QTest::keyClick(box, Qt::Key_Delete);
            return;
        }
        if (typed.startsWith(QLatin1String("<Right>"))) {
            QTest::keyClick(box, Qt::Key_Right);
            typed.remove(0, 7);
        }
        for (const QChar c : typed) {
            if (c == u'|')
                QTest::qWait(10);
            else
                QTest::keyClick(box, c.toLatin1());
        }
    }

    void leave(QWidget *box, DateLeave how)
    {
        switch (how) {
        case DateLeave::Tab:
            QTest::keyClick(box, Qt::Key_Tab);
            break;
        case DateLeave::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case DateLeave::ClickOnSave:
            QTest::mouseClick(m_save, Qt::LeftButton);
            break;
        }
        QCoreApplication::processEvents();
        // Left without Save (Tab, or Enter that ends a grid's cell): Save now.
        if (m_saved.isEmpty() && !box->hasFocus())
            QTest::mouseClick(m_save, Qt::LeftButton);
    }

    const QList<QDate> &saved() const { return m_saved; }

private:
    QDate stored()
    {
        switch (m_kind) {
        case DateEntryKind::OptionalDate:
            return static_cast<OptionalDateEdit *>(m_entry)->optionalDate();
        case DateEntryKind::DateField:
            return Kalendo::parseDate(static_cast<Kalendo *>(m_entry)->text());
        case DateEntryKind::GridCell:
            m_grid->endEdit();
            return m_grid->cellValue(0, 0).toDate();
        }
        return {};
    }

    DateEntryKind m_kind;
    QDialog m_dialog;
    QWidget *m_entry = nullptr;
    DataGrid *m_grid = nullptr;
    QPushButton *m_save = nullptr;
    QList<QDate> m_saved;
};

class DateTypingEverywhere
    : public DataRootTest,
      public ::testing::WithParamInterface<std::tuple<DateEntryKind, DateLeave>>
{
};

TEST_P(DateTypingEverywhere, SavesTheDateTypedOrRefusesIt)
{
    const auto [kind, how] = GetParam();
    for (const DateTyping &c : kDateTypings) {
        SCOPED_TRACE(std::string(c.start) + " typed over with " + c.typed);
        prompts().clear();
        DateTypingWindow window(kind, QLatin1String(c.start));
        QWidget *box = window.begin();
        window.type(box, QLatin1String(c.typed));
        window.leave(box, how);

        const bool refused = !c.meant.isValid();
        EXPECT_EQ(window.saved(), refused ? QList<QDate>{} : QList<QDate>{c.meant});
        const QString told = *c.why ? QLatin1String(c.why) + u' ' + kDateMessage : kDateMessage;
        EXPECT_EQ(prompts().texts(), refused ? QStringList{told} : QStringList{});
        EXPECT_TRUE(!refused || box->hasFocus()) << "the focus stays in the refused entry";
    }
}

INSTANTIATE_TEST_SUITE_P(EntriesAndLeaves,
                         DateTypingEverywhere,
                         ::testing::Combine(::testing::Values(DateEntryKind::OptionalDate,
                                                              DateEntryKind::DateField,
                                                              DateEntryKind::GridCell),
                                            ::testing::Values(DateLeave::Tab,
                                                              DateLeave::Enter,
                                                              DateLeave::ClickOnSave)));

TEST(Calendar, StartsAtTheFieldsDateAndReturnsTheClickedDay)
{
    Clock::set([] { return QDateTime(QDate(2025, 6, 10), QTime(8, 0)); });
    const std::pair<QVariant, QDate> starts[] = {
        {QStringLiteral("02/15/2024"), QDate(2024, 2, 15)},
        {QDate(2023, 7, 4), QDate(2023, 7, 4)},
        {QString(), QDate(2025, 6, 10)},
        {QStringLiteral("not a date"), QDate(2025, 6, 10)},
        {QStringLiteral("13/45/2024"), QDate(2025, 6, 10)}};
    for (const auto &[start, expected] : starts) {
        frmCalender calendar;
        calendar.prepare(1500, 3000, start);
        EXPECT_EQ(calendar.findChild<QCalendarWidget *>("MonthView1")->selectedDate(), expected);
        EXPECT_EQ(calendar.result(), QVariant(QString()));
        EXPECT_EQ(calendar.pos(),
                  QPoint(int(std::lround(3000 * calendar.logicalDpiX() / 1440.0)),
                         int(std::lround(1500 * calendar.logicalDpiY() / 1440.0))));
    }

    frmCalender calendar;
    calendar.prepare(0, 0, QStringLiteral("01/31/2024"));
    calendar.show();
    auto *view = calendar.findChild<QTableView *>("qt_calendar_calendarview");
    ASSERT_NE(view, nullptr);
    // Moving into the next month with the keyboard does not end the choice; a click does.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(calendar.isVisible());
    EXPECT_EQ(calendar.result(), QVariant(QString()));
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
    EXPECT_FALSE(calendar.isVisible());
    EXPECT_EQ(calendar.result(), QVariant(QDate(2024, 2, 2)));
    Clock::set({});
}

TEST(ComboLoaders, FillTextsWithTheirIds)
{
    QComboBox combo;
    RowSet empty({"CrewID", "CrewNumber"}, {});
    IdTextCollection ids = LoadItemWithIdToCombo(&combo, empty, "CrewID", "CrewNumber", true);
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("  "));
    EXPECT_EQ(combo.itemData(0).toInt(), 0);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(ids, (IdTextCollection{{"0", "  "}}));

    ids = LoadItemWithIdToCombo(&combo, empty, "CrewID", "CrewNumber", false);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(ids.isEmpty());

    RowSet crews({"CrewID", "CrewNumber"},
                 {{12, "C-1"}, {3000000000LL, QVariant()}, {12, "C-dup"}});
    ids = LoadItemWithIdToCombo(&combo, crews, "CrewID", "CrewNumber", false);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), QString()) << "NULL as an empty entry";
    EXPECT_EQ(combo.itemData(1).toLongLong(), 3000000000LL) << "large ids are kept";
    EXPECT_EQ(ids.value("12"), QStringLiteral("C-1")) << "the first text of an id";
    EXPECT_EQ(ids.value("3000000000"), QString());
    EXPECT_TRUE(crews.eof());

    LoadItemOnlyIdToCombo(&combo, crews, "CrewNumber", true);
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("C-1"));
    EXPECT_FALSE(combo.itemData(1).isValid());
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(FlexGrid, FillsHeadersRowsAndTheSelectColumn)
{
    QTableWidget grid;
    RowSet readings({"UnitNo", "Description", "Hours"},
                    {{"U-1", "Mower", 10}, {"U-2", QVariant(), 12}});
    int extra = 2;
    AssignData(&grid, readings, true, extra, {QStringLiteral("Description")});
    EXPECT_EQ(grid.columnCount(), 4);
    EXPECT_EQ(grid.rowCount(), 4);
    // Headed in words, padded as the column names were.
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Unit No") + QString(8, ' '));
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("Select   "));
    EXPECT_EQ(grid.horizontalHeaderItem(2)->text(),
              QStringLiteral("Description").leftJustified(25));
    EXPECT_EQ(grid.horizontalHeaderItem(3)->text(), QStringLiteral("Hours") + QString(10, ' '));
    EXPECT_TRUE(grid.horizontalHeader()->font().bold());
    EXPECT_EQ(grid.item(1, 0)->text(), QStringLiteral("U-2"));
    EXPECT_EQ(grid.item(1, 2)->text(), QString());
    EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("N"));
    EXPECT_TRUE(grid.item(0, 1)->font().bold());
    EXPECT_EQ(grid.item(0, 1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignBottom));
    EXPECT_EQ(grid.item(0, 0)->textAlignment(), int(Qt::AlignLeft | Qt::AlignTop));
    EXPECT_EQ(grid.item(0, 3)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(extra, 2);

    RowSet none({"Description"}, {});
    int more = 0;
    AssignData(&grid, none, false, more);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Description     "));

    ColAlign(&grid, 0, 7);
    EXPECT_EQ(grid.item(0, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
}

class KeyFilterTyping : public DataRootTest
{
};

// Pasted text is taken whole, as typed, and judged with the field's keys: a text holding a
// character the field does not take is refused with what the field takes; letters are
// upper-cased.
TEST_F(KeyFilterTyping, PastedTextObeysTheFilter)
{
    QLineEdit number, code;
    installKeyFilter(&number, "INT");
    installKeyFilter(&code, QVariantList{"STRING", "INT"}, true);
    code.setText("T-1"); // a stored value the keys could not type
    code.setCursorPosition(2);
    QApplication::clipboard()->setText("ab 2");
    QTest::keyClick(&code, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(code.text(), "T-AB 21");
    EXPECT_EQ(code.cursorPosition(), 6);
    QApplication::clipboard()->setText("a-b 2");
    QTest::keyClick(&code, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(code.text(), "T-AB 2A-B 21");
    EXPECT_EQ(typedTextRefusal(&code), "This field takes letters, digits and blanks only.");

    QApplication::clipboard()->setText("2,5x");
    QTest::keyClick(&number, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(number.text(), "2,5x");
    EXPECT_EQ(typedTextRefusal(&number), "This field takes digits only.");
    number.setText("7");
    number.selectAll();
    QApplication::clipboard()->setText("12");
    QTest::keyClick(&number, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(number.text(), "12");
    EXPECT_TRUE(typedTextRefusal(&number).isEmpty());
    EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
}

// Ctrl+D puts the stamp in at the caret of a one-line box too, before a selection.
TEST(KeyEvents, TheTimeStampKeyWorksInALineBox)
{
    Clock::set([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 5)); });
    QLineEdit notes;
    installTimeStampKey(&notes);
    notes.setText("ab");
    notes.setSelection(1, 1);
    QTest::keyClick(&notes, Qt::Key_D, Qt::ControlModifier);
    const QString stamp = timeStampText(Clock::now());
    EXPECT_TRUE(stamp.startsWith("9:5 "));
    EXPECT_EQ(notes.text(), "a" + stamp + "b");
    EXPECT_EQ(notes.cursorPosition(), 1 + stamp.size());
    QTest::keyClick(&notes, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(notes.text(), "a" + stamp + "b") << "Ctrl+Shift+D types no stamp";
    Clock::set({});
}

// A refused leave keeps the focus in the field and swallows the click that took it away; Tab
// and a click after a passed check move on.
// An amount box beside another field, in an active window, as a screen has it.
struct MoneyWindow
{
    explicit MoneyWindow(const NumberForm &form)
    {
        money = new MoneyBox(form, &window);
        next = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(money);
        layout->addWidget(next);
        QObject::connect(
            money, &MoneyBox::amountEdited, [this](const QString &plain) { edits << plain; });
        next->setFocus();
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
    MoneyBox *money;
    QLineEdit *next;
    QStringList edits;
};

const NumberForm kSignedMoney{.digits = 10, .decimals = 2, .negative = true};
// The depreciation's amounts: digits and one point in five characters, no sign.
const NumberForm kUnsigned{.digits = 5, .decimals = 4, .length = 5};

struct MoneyTyping
{
    NumberForm form;
    QString typed;
    QString amount;        // what the box holds
    QString shown;         // what it shows once the focus left
    QStringList says = {}; // what it said of the keys it refused
};

class MoneyBoxTyping : public DataRootTest, public ::testing::WithParamInterface<MoneyTyping>
{
};

TEST_P(MoneyBoxTyping, TakesThePlainOrShownFormAndShowsMoneyWhenLeft)
{
    const MoneyTyping &c = GetParam();
    MoneyWindow w(c.form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.money->setAmount(QStringLiteral("5"));
    EXPECT_EQ(w.money->text(), "$5.00");
    w.money->setFocus();
    EXPECT_EQ(w.money->text(), "5") << "typed in, the box shows the plain number";
    w.money->selectAll();
    QTest::keyClick(w.money, Qt::Key_Backspace);
    QTest::keyClicks(w.money, c.typed);
    QTest::keyClick(w.money, Qt::Key_Tab);
    EXPECT_TRUE(w.next->hasFocus());
    EXPECT_EQ(w.money->amount(), c.amount);
    EXPECT_EQ(w.money->text(), c.shown);
    EXPECT_EQ(w.edits.value(w.edits.size() - 1), c.amount) << "the last edit told is the amount";
    EXPECT_EQ(prompts().texts(), c.says);
    w.money->setFocus();
    EXPECT_EQ(w.money->text(), c.amount) << "back in the box, the plain number again";
}

INSTANTIATE_TEST_SUITE_P(
    MoneyBox,
    MoneyBoxTyping,
    ::testing::Values(MoneyTyping{kSignedMoney, "1450.00", "1450.00", "$1,450.00"},
                      MoneyTyping{kSignedMoney, "$1,450.00", "1450.00", "$1,450.00"},
                      MoneyTyping{kSignedMoney, "1,450", "1450", "$1,450.00"},
                      MoneyTyping{kSignedMoney, "-$3.5", "-3.5", "-$3.50"},
                      MoneyTyping{kSignedMoney, "", "", ""},
                      MoneyTyping{kUnsigned, "12.5", "12.5", "$12.50"}));

// An amount the box cannot take is kept as typed, every key of it, and refused when the box is
// left, with what the box takes; the box keeps the focus and its plain text (not its money
// form) for correction.
TEST_F(KeyFilterTyping, TheAmountBoxRefusesWhatItCannotTakeOnLeaving)
{
    const struct
    {
        NumberForm form;
        QString typed;
        QString says;
    } cases[] = {
        {kSignedMoney, "1.234", "This field takes up to 2 decimals."},
        {kSignedMoney, "a7x", "This field takes a number."},
        {kSignedMoney, "12345678901", "This field takes up to 10 digits before the point."},
        {kSignedMoney, "-", "This field takes a number."},
        // No sign where the box takes none; the length counts the plain number.
        {kUnsigned, "-12", "This field takes no negative numbers."},
        {kUnsigned, "1.2.3", "This field takes a number."},
        {kUnsigned, "123456", "This field takes up to 5 digits before the point."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts().clear();
        MoneyWindow w(c.form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        w.money->setFocus();
        QTest::keyClicks(w.money, c.typed);
        EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
        QTest::keyClick(w.money, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(), QStringList{c.says});
        EXPECT_TRUE(w.money->hasFocus());
        EXPECT_EQ(w.money->text(), c.typed);
    }
}

TEST(MoneyBox, AValueNobodyTypedStaysAsSetAndIsNoEdit)
{
    MoneyWindow w(kSignedMoney);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.money->setAmount(QStringLiteral("14.505"));
    EXPECT_EQ(w.money->text(), "$14.51");
    w.money->setFocus();
    EXPECT_EQ(w.money->text(), "14.505");
    QTest::keyClick(w.money, Qt::Key_Tab);
    QTest::mouseClick(w.money, Qt::LeftButton);
    EXPECT_TRUE(w.money->hasFocus());
    w.next->setFocus();
    EXPECT_EQ(w.money->amount(), "14.505");
    EXPECT_EQ(w.money->text(), "$14.51");
    EXPECT_TRUE(w.edits.isEmpty()) << "coming and going changes no amount";

    // A "$" typed alone changes the text, not the amount; the program's own text is an amount.
    w.money->setFocus();
    QTest::keyClick(w.money, Qt::Key_Home);
    QTest::keyClick(w.money, '$');
    EXPECT_TRUE(w.edits.isEmpty());
    w.next->setFocus();
    w.money->setText(QStringLiteral("0"));
    EXPECT_EQ(w.money->text(), "$0.00");
    EXPECT_EQ(w.edits, QStringList{"0"});
}

TEST(LeaveCheck, ARefusalKeepsTheFocusAndSwallowsTheClick)
{
    QWidget window;
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    auto *button = new QPushButton("Go", &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(button);
    int checks = 0;
    installLeaveCheck(first, [&] {
        ++checks;
        return first->text() != "bad";
    });
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    first->setFocus();
    first->setText("bad");
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(checks, 2);

    first->setText("good");
    QTest::keyClick(first, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(second->hasFocus());
    first->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(checks, 4);
}

namespace {

// A field on the first page of two, with a list beside it and a tab button that takes no focus
// (it counts its clicks); the field's check passes while `refuse` is false.
struct LeaveWindow
{
    LeaveWindow()
    {
        auto *first = new QWidget;
        auto *page = new QVBoxLayout(first);
        page->addWidget(field);
        list->addItems({"one", "two", "three"});
        page->addWidget(list);
        tabs->addTab(first, "First");
        tabs->addTab(new QLineEdit, "Second");
        tabButton->setFocusPolicy(Qt::NoFocus);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(tabs);
        layout->addWidget(tabButton);
        QObject::connect(tabButton, &QToolButton::clicked, [this] { ++tabButtonClicks; });
        QObject::connect(list, &QListWidget::itemClicked, [this] { ++listClicks; });
        installLeaveCheck(field, [this] {
            if (refuse && modalMessage)
                showModalMessage();
            return !refuse;
        });
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Everything a click may change.
    std::string state() const
    {
        QStringList selected;
        for (const QListWidgetItem *item : list->selectedItems())
            selected << item->text();
        return QStringLiteral("row %1, selected %2, list clicks %3, tab %4, tab button clicks %5")
            .arg(list->currentRow())
            .arg(selected.join(','))
            .arg(listClicks)
            .arg(tabs->currentIndex())
            .arg(tabButtonClicks)
            .toStdString();
    }

    // A window of its own over this one, as the message telling a refusal is: the focus goes to
    // it, and comes back only once the window is active again.
    void showModalMessage()
    {
        QDialog message(&window);
        QTimer::singleShot(20, &message, &QDialog::accept);
        message.exec();
    }

    void typeInField(const QString &text, bool refused)
    {
        tabs->setCurrentIndex(0);
        list->setCurrentRow(0);
        field->setFocus();
        field->setText(text);
        refuse = refused;
    }

    QWidget window;
    QLineEdit *field = new QLineEdit;
    QListWidget *list = new QListWidget;
    QTabWidget *tabs = new QTabWidget;
    QToolButton *tabButton = new QToolButton;
    int listClicks = 0;
    int tabButtonClicks = 0;
    bool refuse = false;
    bool modalMessage = false;
};

void click(QWidget *widget, const QPoint &at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

} // namespace

// A refused leave leaves the window as it was wherever the click that took the focus away
// landed: a list keeps its current row and selection and tells of no click (press and release
// are both swallowed, on its viewport), a page keeps its tab, a tab button that takes no focus
// does not act. The field keeps the focus with its whole text selected. With the check passed,
// the same click acts. The same holds when the refusal is told in a window of its own.
TEST(LeaveCheck, ARefusedClickChangesNothingWhereverItLands)
{
    const struct
    {
        const char *name;
        std::function<void(LeaveWindow &)> click;
    } cases[] = {
        {"a row of a list",
         [](LeaveWindow &w) {
             click(w.list->viewport(), w.list->visualItemRect(w.list->item(2)).center());
         }},
        {"a page's tab",
         [](LeaveWindow &w) {
             click(w.tabs->tabBar(), w.tabs->tabBar()->tabRect(1).center());
         }},
        {"a tab button that takes no focus",
         [](LeaveWindow &w) {
             click(w.tabButton, w.tabButton->rect().center());
         }},
    };
    for (const auto &c : cases) {
        for (const bool modal : {false, true}) {
            SCOPED_TRACE(c.name + std::string(modal ? ", told in a window of its own" : ""));
            LeaveWindow w;
            w.modalMessage = modal;
            w.typeInField("good", false);
            const std::string before = w.state();
            c.click(w);
            EXPECT_NE(w.state(), before) << "a passed check lets the click act";

            w.typeInField("bad", true);
            const std::string kept = w.state();
            c.click(w);
            if (modal) {
                QApplication::setActiveWindow(&w.window);
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(w.state(), kept);
            EXPECT_TRUE(w.field->hasFocus());
            EXPECT_EQ(w.field->selectedText().toStdString(), "bad");
        }
    }
}

// After a refusal the field's whole text is selected and stays so through the click back into
// it, so that what is typed next replaces the refused value; the click after that places the
// caret as usual.
TEST(LeaveCheck, WhatIsTypedAfterARefusalReplacesTheValue)
{
    const struct
    {
        const char *name;
        std::function<void(LeaveWindow &)> leave;
    } cases[] = {
        {"Tab",
         [](LeaveWindow &w) {
             QTest::keyClick(w.field, Qt::Key_Tab);
         }},
        {"a click on a list",
         [](LeaveWindow &w) {
             click(w.list->viewport(), {5, 5});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LeaveWindow w;
        w.typeInField("12", true);
        c.leave(w);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.field->hasFocus());
        click(w.field, w.field->rect().center());
        QTest::keyClicks(w.field, "345");
        EXPECT_EQ(w.field->text().toStdString(), "345");
        click(w.field, {2, w.field->height() / 2});
        QTest::keyClicks(w.field, "6");
        EXPECT_EQ(w.field->text().toStdString(), "6345") << "a second click places the caret";
    }
}

namespace {

// A window of one checked field, a Save button counting its clicks and a list of two rows on the
// first, shown and active: the place where a refused leave must swallow the click that left.
struct RefusalWindow
{
    explicit RefusalWindow(const std::function<QWidget *(QWidget *)> &makeField)
    {
        field = makeField(&window);
        button = new QPushButton("Save", &window);
        list = new QListWidget(&window);
        list->addItems({"one", "two"});
        list->setCurrentRow(0);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addWidget(list);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
    QWidget *field = nullptr;
    QPushButton *button = nullptr;
    QListWidget *list = nullptr;
    int clicks = 0;
};

// The clicks that leave a field: on a button, and on a list's row (through its viewport).
const struct
{
    const char *name;
    void (*click)(RefusalWindow &);
} kLeavingClicks[] = {
    {"a button",
     [](RefusalWindow &w) {
         click(w.button, w.button->rect().center());
     }},
    {"a row of a list",
     [](RefusalWindow &w) {
         click(w.list->viewport(), w.list->visualItemRect(w.list->item(1)).center());
     }},
};

} // namespace

class PhoneBox : public DataRootTest
{
};

// A phone box left with digits missing tells its message and keeps the focus, as every leave
// check: the click that left it does nothing (a button does not act, a list keeps its row), and
// the number stays selected through the click back into the box, so that it is typed again
// whole.
TEST_F(PhoneBox, ARefusedLeaveSwallowsTheClickAndTheNumberIsTypedAgain)
{
    for (const auto &c : kLeavingClicks) {
        SCOPED_TRACE(c.name);
        RefusalWindow w([](QWidget *parent) { return new QLineEdit(parent); });
        auto *phone = static_cast<QLineEdit *>(w.field);
        installPhoneBox(phone, "Invalid phone No");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        prompts().clear();
        phone->setFocus();
        phone->setCursorPosition(0);
        QTest::keyClicks(phone, "555123");

        c.click(w);
        EXPECT_EQ(prompts().texts(), QStringList{"Invalid phone No"});
        EXPECT_TRUE(phone->hasFocus());
        EXPECT_EQ(w.clicks, 0);
        EXPECT_EQ(w.list->currentRow(), 0);

        click(phone, phone->rect().center());
        QTest::keyClicks(phone, "5551234567");
        EXPECT_EQ(phone->displayText().trimmed().toStdString(), "(555) 123-4567");
    }
}

class DateFieldLeave : public DataRootTest
{
};

// The date field as a screen binds it, its Validate answered by the program's date check, is
// checked by the leave check when the program has its date entry: a refusal swallows the click
// that left the field (a button does not act, a list keeps its row) and keeps the focus there.
TEST_F(DateFieldLeave, ARefusedValidateSwallowsTheClick)
{
    for (const auto &c : kLeavingClicks) {
        SCOPED_TRACE(c.name);
        RefusalWindow w([](QWidget *parent) {
            auto *day = new Kalendo(parent);
            QObject::connect(day, &Kalendo::Validate, parent, [day](bool &cancel) {
                cancel = !acceptDateField(*day);
            });
            return day;
        });
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        prompts().clear();
        QWidget *box = w.field->focusProxy();
        click(box, {3, box->height() / 2});
        QTest::keyClicks(box, "03141850");

        c.click(w);
        EXPECT_EQ(prompts().texts(), QStringList{kDateMessage});
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(w.clicks, 0);
        EXPECT_EQ(w.list->currentRow(), 0);
    }
}

// Every key is kept as typed, letters as capitals where the box takes them so; a text holding a
// character the box does not take is judged so (and refused when the box is left), nothing
// modal while typing; an upper-casing box refuses nothing.
TEST_F(KeyFilterTyping, FieldsTakeOnlyTheKeysOfTheirType)
{
    QLineEdit number, code, unit;
    installKeyFilter(&number, "INT");
    installKeyFilter(&code, QVariantList{"STRING", "INT"}, true);
    installUpperCaseFilter(&unit);
    QTest::keyClicks(&number, QStringLiteral("a1b2.3 "));
    EXPECT_EQ(typedTextRefusal(&number), "This field takes digits only.");
    QTest::keyClicks(&code, QStringLiteral("ab-12 x"));
    EXPECT_EQ(typedTextRefusal(&code), "This field takes letters, digits and blanks only.");
    QTest::keyClicks(&unit, QStringLiteral("ab-1/z"));
    EXPECT_TRUE(prompts().texts().isEmpty());
    EXPECT_EQ(number.text(), QStringLiteral("a1b2.3 "));
    EXPECT_EQ(code.text(), QStringLiteral("AB-12 X"));
    EXPECT_EQ(unit.text(), QStringLiteral("AB-1/Z"));
    number.setText("123");
    QTest::keyClick(&number, Qt::Key_Left);
    QTest::keyClick(&number, Qt::Key_Backspace);
    EXPECT_EQ(number.text(), QStringLiteral("13")) << "editing keys pass";

    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
    } keys[] = {{Qt::Key_A, {}, 65},
                {Qt::Key_4, Qt::KeypadModifier, 100},
                {Qt::Key_4, {}, 52},
                {Qt::Key_Tab, {}, 9},
                {Qt::Key_F1, {}, 112},
                {Qt::Key_Left, {}, 37},
                {Qt::Key_Delete, {}, 46},
                {Qt::Key_Menu, {}, 93},
                {Qt::Key_Egrave, {}, 0}};
    for (const auto &k : keys) {
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers);
        EXPECT_EQ(virtualKeyCode(&event), k.virtualKey) << k.key;
    }
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    EXPECT_EQ(keyPressCode(&paste), -1) << "shortcuts are not typing";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, {}, QStringLiteral("\r"));
    EXPECT_EQ(keyPressCode(&enter), 13);
}
