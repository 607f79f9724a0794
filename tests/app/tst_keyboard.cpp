#include "app/windowtable.h"
#include "kit/leavecheck.h"
#include "reports/bandview.h"
#include "reports/frmreportmodify.h"
#include "support/testdataroot.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

// The keyboard as a user meets it, on the program's windows (the table of tests/app/windowtable)
// driven by real key events: Enter presses the window's main action and nothing else, Tab runs
// in reading order, typing goes to the first field, and the close box does what Escape does.

namespace {

class KeyboardTest : public DatabaseTest
{
};

std::unique_ptr<QWidget> openWindow(const QString &name)
{
    for (const ProgramWindow &entry : programWindows()) {
        if (entry.name != name)
            continue;
        std::unique_ptr<QWidget> window = entry.make();
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        QCoreApplication::processEvents();
        return window;
    }
    ADD_FAILURE() << "no window " << name.toStdString() << " in the window table";
    return {};
}

QWidget *control(QWidget *window, const char *name)
{
    QWidget *w = window->findChild<QWidget *>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// Counts the presses of a button in place of its action, so that pressing it changes nothing.
class PressCounter
{
public:
    explicit PressCounter(QAbstractButton *button)
    {
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++m_presses; });
    }
    int presses() const { return m_presses; }

private:
    int m_presses = 0;
};

// The field the focus is in: the inner line edit of a combo box, spin box or date field stands
// for it.
QString focusedField()
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("nothing");
    QWidget *parent = w->parentWidget();
    if (parent && (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent) ||
                   parent->focusProxy() == w))
        w = parent;
    return w->objectName();
}

} // namespace

// Enter in a field presses the dialog's main action; a record screen's is its Save.
TEST_F(KeyboardTest, EnterInAFieldPressesTheMainAction)
{
    const struct
    {
        const char *window;
        const char *field;
        const char *button;
    } cases[] = {
        {"frmChangePassword", "txtPassword", "cmdSave"},
        {"frmCostCenter-adding", "txtDescription", "cmdUpdate"},
        {"frmLocation-adding", "txtDescription", "cmdUpdate"},
        {"frmSetup-general", "txtCompanyName", "cmdApply"},
        {"frmAssignCrew", "cboCrew", "cmdUpdate"},
        {"frmSendEmail", "txtEmail", "cmdSend"},
        {"frmScanHistory", "txtNoofdays", "cmdViewReport"},
        {"frmWorkorder", "txtCrewRange", "cmdRefreshWo"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> window = openWindow(QLatin1String(c.window));
        QWidget *field = control(window.get(), c.field);
        auto *button = qobject_cast<QAbstractButton *>(control(window.get(), c.button));
        ASSERT_TRUE(field && button) << c.window;
        PressCounter counter(button);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("1"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(counter.presses(), 1) << c.window << ": Enter in " << c.field;
        prompts().clear();
    }
}

// A property box of the report designer takes its value on Enter; Save is not pressed.
TEST_F(KeyboardTest, EnterInAPropertyOfTheReportDesignerTakesTheValueWithoutSaving)
{
    std::unique_ptr<QWidget> window = openWindow(QStringLiteral("frmReportModify"));
    auto *designer = static_cast<frmReportModify *>(window.get());
    PressCounter save(qobject_cast<QAbstractButton *>(control(designer, "cmdUpdate")));
    const auto selected = [designer]() -> const ReportObject & {
        const ReportLayout &layout = designer->design().report().layout();
        const BandView *view = designer->bandView();
        return layout.bands[view->selectedBand()].objects[view->selectedObject()];
    };
    const struct
    {
        const char *field;
        const char *typed;
        std::function<QString()> stored;
    } cases[] = {
        {"txtName",
         "lblUnit",
         [&] {
             return selected().name;
         }},
        {"spnX",
         "36",
         [&] {
             return QString::number(selected().x);
         }},
        {"cboFormat",
         "number:0",
         [&] {
             return selected().format;
         }},
    };
    for (const auto &c : cases) {
        QWidget *field = control(designer, c.field);
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(c.stored(), QLatin1String(c.typed)) << c.field;
        EXPECT_EQ(save.presses(), 0) << c.field << ": Enter pressed Save";
        EXPECT_TRUE(designer->isVisible());
    }
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
}

// Tab goes from a field to the next one in reading order, never past a field to the buttons.
TEST_F(KeyboardTest, TabGoesToTheNextFieldInReadingOrder)
{
    const struct
    {
        const char *window;
        const char *from;
        const char *to;
    } cases[] = {
        {"frmLocation-adding", "txtLocationName", "txtDescription"},
        {"frmLocation-adding", "txtDescription", "cboSite"},
        {"frmEmployee-adding", "txtLastName", "datBirthDate"},
        {"frmEmployee-adding", "cboGender", "txtAddress"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> window = openWindow(QLatin1String(c.window));
        QWidget *from = control(window.get(), c.from);
        ASSERT_TRUE(from);
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
        EXPECT_EQ(focusedField().toStdString(), c.to) << c.window << ": Tab from " << c.from;
    }
}

// A window opens with the focus in its first field: what is typed first goes there.
TEST_F(KeyboardTest, WhatIsTypedFirstGoesToTheFirstField)
{
    const struct
    {
        const char *window;
        const char *field;
    } cases[] = {
        {"frmSetup-general", "txtCompanyName"},
        {"frmSetup-userfields", "txtField1"},
        {"frmAssignCrew", "cboCrew"},
        {"frmReportModify-new", "spnBandHeight"},
        {"frmWorkorder", "datDateFrom"},
        {"frmEquipment", "cboType"},
        {"frmUserRoles", "chkAddEq"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> window = openWindow(QLatin1String(c.window));
        EXPECT_EQ(focusedField().toStdString(), c.field) << c.window;
    }
}

// Escape and the close box of a window with unsaved changes say the same and keep it open.
TEST_F(KeyboardTest, TheCloseBoxAsksWhatEscapeAsks)
{
    const struct
    {
        const char *window;
        const char *field;
        std::optional<Prompter::Answer> answer; // the answer to a question, none: a message
    } cases[] = {
        {"frmSetup-general", "txtCompanyName", std::nullopt},
        {"frmCostCenter-adding", "txtDescription", std::nullopt},
        {"frmReportModify", "txtName", Prompter::Answer::Cancel},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> window = openWindow(QLatin1String(c.window));
        QWidget *field = control(window.get(), c.field);
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("x"));
        const std::function<void()> closers[] = {
            [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
            // What the title bar's close box does: the window system asks the window to close.
            [&window] { window->windowHandle()->close(); },
        };
        QStringList asked[2];
        for (int i = 0; i < 2; ++i) {
            prompts().clear();
            if (c.answer)
                prompts().queueAnswer(*c.answer);
            closers[i]();
            QCoreApplication::processEvents();
            asked[i] = prompts().texts();
            EXPECT_TRUE(window->isVisible()) << c.window;
        }
        EXPECT_FALSE(asked[0].isEmpty()) << c.window;
        EXPECT_EQ(asked[0], asked[1]) << c.window << ": Escape, then the close box";
    }
}

// A button that throws the edit away (Revert, Cancel, Return) makes no leave check, so a refused
// box never holds it back; every other button checks the focused field first. Each window of the
// table is held to it by its buttons' captions, so a new dialog's Cancel is not left checking.
TEST_F(KeyboardTest, OnlyTheButtonsThatThrowTheEditAwaySkipTheLeaveCheck)
{
    const QStringList throwingAway{"Cancel", "Revert", "Return"};
    int buttons = 0;
    for (const ProgramWindow &entry : programWindows()) {
        std::unique_ptr<QWidget> window = entry.make();
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            const QString caption = button->text().remove(QLatin1Char('&')).trimmed();
            if (caption.isEmpty())
                continue;
            ++buttons;
            EXPECT_EQ(throwsEditAway(button), throwingAway.contains(caption))
                << entry.name.toStdString() << ": " << caption.toStdString() << " ("
                << button->objectName().toStdString() << ")";
        }
    }
    EXPECT_GT(buttons, 0);
}
