/*
 * Drives the options dialog frmSetup and its SystemSettingsForm against a test database: edits
 * must mark the dialog changed, Save must write only the changed settings and in a fixed order,
 * typed boxes must check their text on leaving, Cancel must restore every tab, only some users may
 * switch security, and the lookup buttons and sizing must behave. Most tests seed options with
 * SetOption, build a fresh frmSetup, act on its child widgets found by object name, and compare
 * what is stored, read back through storedSettings or GetOption. The fixture puts a recording
 * lookup opener in place and clears gstrUserName around every test, so no list screen opens and
 * each test starts with a blank user.
 */
#include "admin/login.h"
#include "admin/systemsettings.h"
#include "admin/userrights.h"
#include "core/options.h"
#include "core/phonenumber.h"
#include "shell/frmsetup.h"
#include "shell/twips.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// Readable texts in failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Every global option but the seed rows' keys that the dialog does not touch.
QHash<QString, QString> storedSettings()
{
    // Holds one entry per key listed by systemSettings(); a repeated key would overwrite its
    // earlier value, so the hash holds each key once and two snapshots compare key by key.
    QHash<QString, QString> values;
    for (const SystemSetting &s : systemSettings())
        values.insert(s.key, GetOption(s.key, false));
    return values;
}

// m_opened collects one line per lookup button pressed, so a test can check which list would have
// opened without opening any.
class OptionsDialogTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A blank user may switch security, as OnlyAnAdministratorMaySwitchLogInOnOrOff expects,
        // so each test starts with that permission unless it sets a user.
        gstrUserName.clear();
        // Records each press as "button listId engineMakes"; the expected lines show the last
        // field as 0 or 1, for example "cmdEngineModel 9 1".
        frmSetup::setLookupOpener([this](const frmSetup::LookupButton &b) {
            m_opened << QStringLiteral("%1 %2 %3")
                            .arg(QLatin1String(b.button))
                            .arg(b.listId)
                            .arg(b.engineMakes);
        });
    }
    void TearDown() override
    {
        // The recorder captures this, which is gone after the test, so the default opener and the
        // blank user are put back before the base tear-down.
        frmSetup::setLookupOpener({});
        gstrUserName.clear();
        DatabaseTest::TearDown();
    }

    // Finds a child by object name and type; when none is found the failure names it, and the null
    // pointer is still handed back to the caller.
    template <typename T = QLineEdit> static T *control(const frmSetup &dialog, const char *name)
    {
        auto *c = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    // Replaces the whole text the way a user would (focus, select all, type), so the dialog's
    // change tracking sees a real edit. An empty text is sent as one Backspace over the selection,
    // because keyClicks with an empty string sends no key.
    static void typeInto(const frmSetup &dialog, const char *name, const QString &text)
    {
        QLineEdit *box = control(dialog, name);
        box->setFocus();
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, text);
    }
    // Save enabled, Cancel shown, Return shown, the dialog may close.
    static QString buttons(const frmSetup &dialog)
    {
        // Folds four states into one string, so a single comparison against kUnchanged or kChanged
        // reports every mismatch at once.
        return QStringLiteral("save %1, cancel %2, return %3, close %4")
            .arg(control<QPushButton>(dialog, "cmdApply")->isEnabled() ? "on" : "off",
                 control<QPushButton>(dialog, "cmdCancel")->isVisible() ? "shown" : "hidden",
                 control<QPushButton>(dialog, "cmdExit")->isVisible() ? "shown" : "hidden",
                 dialog.isCloseEnabled() ? "allowed" : "refused");
    }

    QStringList m_opened;
};

// State of a freshly opened or just saved dialog.
const QString kUnchanged = QStringLiteral("save off, cancel hidden, return shown, close allowed");
// State after any edit: Save is enabled, Cancel takes Return's place and closing is refused.
const QString kChanged = QStringLiteral("save on, cancel shown, return hidden, close refused");

} // namespace

// Each case makes one edit and then checks the whole cycle: the buttons switch to kChanged,
// nothing is stored before Save, close is refused, Save writes exactly the case's keys over the
// snapshot and shows the case's messages, and then the dialog closes.
TEST_F(OptionsDialogTest, EachChangeIsMarkedAndOnlyMarkedSettingsAreWritten)
{
    struct Case
    {
        const char *name;
        std::function<void(frmSetup &)> edit;
        QHash<QString, QString> written; // key -> value after Save
        // Prompt texts expected from the Save click alone; prompts are cleared just before it.
        QStringList messages;
    };
    // Builds an edit that clicks the named button, so cases that only click need no lambda of
    // their own.
    const auto click = [](const char *button) {
        return [button](frmSetup &d) {
            control<QAbstractButton>(d, button)->click();
        };
    };
    // The labels' tab, active for the focus to leave a box.
    const auto showLabels = [](frmSetup &d) {
        QApplication::setActiveWindow(&d);
        // An ASSERT inside a lambda returns only from that lambda, so the case goes on after a
        // failed wait and its later checks show what went wrong.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.showTab(1);
    };
    // Worked values: the phone digits "5551234567" are stored formatted, with trailing blanks; an
    // emptied number box stores an empty string, not the seeded 14; an emptied caption left by Tab
    // stores "User Field3". The default-size case writes no listed setting, and its effect is
    // checked through frmEmployeeLEFT.
    const Case cases[] = {
        {"company name",
         [](frmSetup &d) { typeInto(d, "txtCompanyName", "Acme Haulage"); },
         {{"GEN_COMPANY_NAME", "Acme Haulage"}},
         {}},
        {"phone",
         [](frmSetup &d) { typeInto(d, "txtCompanyPhone", "5551234567"); },
         {{"GEN_COMPANY_PHONE", "(555) 123-4567        "}},
         {}},
        {"an emptied number box",
         [](frmSetup &d) { typeInto(d, "txtServiceLateRed", ""); },
         {{"SERVICE_LATE_RED", ""}},
         {}},
        {"a number box",
         [](frmSetup &d) { typeInto(d, "txtCountReadingDelay", "12"); },
         {{"COUNT_READING_DELAY", "12"}},
         {}},
        {"a caption box",
         [](frmSetup &d) { typeInto(d, "txtField3", "Axle count"); },
         {{"UserDefinedField3", "Axle count"}},
         {}},
        {"a caption box emptied and left by Tab",
         [=](frmSetup &d) {
             showLabels(d);
             typeInto(d, "txtField3", "");
             QTest::keyClick(control(d, "txtField3"), Qt::Key_Tab);
         },
         {{"UserDefinedField3", "User Field3"}},
         {}},
        {"a caption box stored empty, visited and left by Tab",
         [=](frmSetup &d) {
             showLabels(d);
             // Field 5 is seeded empty, so just visiting and leaving it fills in its default
             // caption, and that counts as a change.
             control(d, "txtField5")->setFocus();
             QTest::keyClick(control(d, "txtField5"), Qt::Key_Tab);
         },
         {{"UserDefinedField5", "User Field5"}},
         {}},
        {"security ticked and unticked",
         [=](frmSetup &d) {
             // Two clicks bring the box back to its seeded state, yet the case still expects a
             // changed dialog, SECURITYONOFF written as "0" and the restart message.
             click("chkSecurity")(d);
             click("chkSecurity")(d);
         },
         {{"SECURITYONOFF", "0"}},
         {frmSetup::kRestartMessage}},
        {"security ticked",
         click("chkSecurity"),
         {{"SECURITYONOFF", "1"}},
         {frmSetup::kRestartMessage}},
        {"set to default", click("cmdDefaultFormSize"), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The seeds are reset before every case, so each case starts from the same stored values
        // whatever the previous Save wrote.
        SetOption(OptionKey::ServiceLateRed, "14", false);
        SetOption(OptionKey::SecurityOnOff, "0", false);
        // Every label named but the fifth; the third is "Axles".
        for (int n = 1; n <= 10; ++n)
            SetOption(OptionKey::userDefinedField(n),
                      n == 3 ? QStringLiteral("Axles")
                             : (n == 5 ? QString() : QStringLiteral("Label %1").arg(n)),
                      false);
        frmSetup dialog;
        dialog.show();
        EXPECT_EQ(buttons(dialog), kUnchanged);
        // Snapshot taken after the dialog is shown, so anything written while the dialog opens
        // counts as the starting state.
        const QHash<QString, QString> before = storedSettings();
        prompts().clear();
        c.edit(dialog);
        EXPECT_EQ(buttons(dialog), kChanged);
        // Proves that edits stay in the dialog until Save.
        EXPECT_EQ(storedSettings(), before) << "nothing is written before Save";
        dialog.close();
        EXPECT_TRUE(dialog.isVisible()) << "a changed dialog cannot be closed";
        // Cleared again so that only the prompts raised by Save are compared with the case's
        // messages.
        prompts().clear();
        control<QPushButton>(dialog, "cmdApply")->click();
        EXPECT_EQ(buttons(dialog), kUnchanged);
        EXPECT_EQ(prompts().texts(), c.messages);
        // The expected state is the snapshot with the case's written keys laid over it, so any
        // other key that changed fails the comparison.
        QHash<QString, QString> expected = before;
        for (auto it = c.written.cbegin(); it != c.written.cend(); ++it)
            expected.insert(it.key(), it.value());
        EXPECT_EQ(storedSettings(), expected);
        // Only the default-size case may leave frmEmployeeLEFT set, read with the true flag; every
        // other case must leave it empty.
        const bool geometry = QString(c.name) == "set to default";
        EXPECT_EQ(GetOption("frmEmployeeLEFT", true), geometry ? "2180" : "");
        // Save returned the dialog to its unchanged state, so this close succeeds, unlike the one
        // before Save.
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
    }
}

// A number of days, or the label of one of the equipment screen's own fields, is stored as it was
// meant, or refused on leaving with what its box takes and the text kept as typed for correction;
// the box is left by Tab, Enter and a click on Save. A label left empty (or blanks only) takes
// "User Field" and its number, shown in the box and stored by the Save.
TEST_F(OptionsDialogTest, TypedBoxesStoreWhatIsTypedOrSayWhatTheyTake)
{
    const QString days = QLatin1String(OptionKey::CountReadingDelay);
    const QString label = OptionKey::userDefinedField(3);
    // Each case gives the seeded value, the typed text, the value that must be stored after
    // leaving, and the refusal text, which stays empty for accepted input. For example "120" is
    // refused as more than 2 digits and the stored "30" stays, while "   " counts as empty and
    // becomes "User Field3".
    const struct
    {
        QString key;
        const char *box;
        QString start;
        QString typed;
        QString stored;
        QString says = {};
    } cases[] = {
        {days, "txtCountReadingDelay", "30", "12", "12"},
        {days, "txtCountReadingDelay", "30", "120", "30", "This field takes up to 2 digits."},
        {days, "txtCountReadingDelay", "30", "7.5", "30", "This field takes a whole number."},
        {days, "txtCountReadingDelay", "30", "-5", "30", "This field takes no negative numbers."},
        {days, "txtCountReadingDelay", "30", "1x2", "30", "This field takes a whole number."},
        {label, "txtField3", "Axles", "Axle count", "Axle count"},
        {label, "txtField3", "Axles", "", "User Field3"},
        {label, "txtField3", "Axles", "   ", "User Field3"},
    };
    const struct
    {
        const char *name;
        std::function<void(frmSetup &, QLineEdit *)> leave;
    } leaves[] = {
        {"Tab and Save",
         [](frmSetup &d, QLineEdit *box) {
             // When Tab is accepted the focus leaves the box and Save is clicked to store the
             // value. A refused box keeps the focus, so Save is not clicked and the refusal stays
             // the only prompt.
             QTest::keyClick(box, Qt::Key_Tab);
             QCoreApplication::processEvents();
             if (!box->hasFocus())
                 QTest::mouseClick(control<QPushButton>(d, "cmdApply"), Qt::LeftButton);
         }},
        {"Enter",
         [](frmSetup &, QLineEdit *box) {
             // Enter alone must both check and store, as the shared expectations require.
             QTest::keyClick(box, Qt::Key_Return);
         }},
        {"a click on Save",
         [](frmSetup &d, QLineEdit *) {
             // The click on Save must check the box that still has focus before it writes
             // anything.
             QTest::mouseClick(control<QPushButton>(d, "cmdApply"), Qt::LeftButton);
         }},
    };
    // Every case runs with each way of leaving: eight cases times three leaves gives twenty-four
    // dialogs.
    for (const auto &c : cases) {
        for (const auto &l : leaves) {
            SCOPED_TRACE(std::string(c.box) + " \"" + c.typed.toStdString() + "\" left by " +
                         l.name);
            SetOption(c.key, c.start, false);
            frmSetup dialog;
            dialog.show();
            // Focus moves only inside the active window, and the leave steps depend on focus
            // leaving the box.
            QApplication::setActiveWindow(&dialog);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            QLineEdit *box = control(dialog, c.box);
            auto *tabs = control<QTabWidget>(dialog, "tabSystemOption");
            // A box on a hidden tab page cannot take focus, so the page that holds the box is made
            // current.
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i)->isAncestorOf(box))
                    tabs->setCurrentIndex(i);
            }
            prompts().clear();
            // Empties the box, then appends the typed text key by key with keyClicks.
            typeInto(dialog, c.box, "");
            QTest::keyClicks(box, c.typed);
            // A keystroke must never raise a prompt; the text is checked only when the box is
            // left.
            EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
            l.leave(dialog, box);
            // Lets queued focus and click handling finish before the prompts and the store are
            // read.
            QCoreApplication::processEvents();
            EXPECT_EQ(prompts().texts(), c.says.isEmpty() ? QStringList() : QStringList{c.says});
            EXPECT_EQ(GetOption(c.key, false), c.stored);
            // An accepted box shows what was stored, for example "User Field3" after typing blanks
            // only. A refused box keeps the focus with the typed text selected.
            if (c.says.isEmpty()) {
                EXPECT_EQ(box->text(), c.stored) << "the box shows what was stored";
            } else {
                EXPECT_TRUE(box->hasFocus());
                EXPECT_EQ(box->selectedText(), c.typed) << "kept as typed for correction";
                box->clear();
            }
            dialog.close();
        }
    }
}

// The edits are made in a scrambled order, yet Save reports its own fixed order: labels first,
// with UserDefinedField1 before UserDefinedField10, then the other settings, and SECURITYONOFF
// last.
TEST_F(OptionsDialogTest, SaveWritesTheMarkedSettingsInTheirOrder)
{
    SystemSettingsForm form;
    form.load();
    form.edit("SERVICE_LATE_RED", "9");
    form.edit("GEN_COMPANY_WEBSITE", "fleet.example.org");
    form.setSecurityOn(true);
    form.edit("UserDefinedField10", "Tyres");
    form.edit("COUNT_READING_DELAY", "7");
    form.edit("SERVICE_LATE_YELLOW", "3");
    form.edit("UserDefinedField1", "Axles");
    const SystemSettingsForm::Saved saved = form.save();
    EXPECT_EQ(saved.keys,
              QStringList({"UserDefinedField1",
                           "UserDefinedField10",
                           "GEN_COMPANY_WEBSITE",
                           "COUNT_READING_DELAY",
                           "SERVICE_LATE_YELLOW",
                           "SERVICE_LATE_RED",
                           "SECURITYONOFF"}));
    EXPECT_TRUE(saved.security);
    EXPECT_FALSE(form.isChanged());
    // Save clears the changed marks, so a second save finds nothing to write.
    EXPECT_TRUE(form.save().keys.isEmpty()) << "a second save writes nothing";
}

// Changes one box on several tabs, ticks security and asks for the default size, then Cancel must
// bring every shown value back, keep the current tab and leave the stored settings untouched.
TEST_F(OptionsDialogTest, CancelRestoresEveryTabAndWritesNothing)
{
    SetOption(OptionKey::CompanyName, "Acme", false);
    SetOption(OptionKey::CompanyPhone, "(555) 123-4567        ", false);
    SetOption(OptionKey::userDefinedField(2), "Axles", false);
    SetOption(OptionKey::ServiceLateYellow, "5", false);
    SetOption(OptionKey::SecurityOnOff, "1", false);
    const QHash<QString, QString> before = storedSettings();
    frmSetup dialog;
    dialog.show();
    const auto shown = [&] {
        return QStringList(
            {control(dialog, "txtCompanyName")->text(),
             control(dialog, "txtCompanyPhone")->displayText(),
             control(dialog, "txtField2")->text(),
             control(dialog, "txtServiceLateYellow")->text(),
             control<QCheckBox>(dialog, "chkSecurity")->isChecked() ? "ticked" : "clear"});
    };
    const QStringList stored = {"Acme", "(555) 123-4567        ", "Axles", "5", "ticked"};
    EXPECT_EQ(shown(), stored);
    typeInto(dialog, "txtCompanyName", "Other");
    typeInto(dialog, "txtCompanyPhone", "999");
    typeInto(dialog, "txtField2", "Wheels");
    typeInto(dialog, "txtServiceLateYellow", "9");
    control<QCheckBox>(dialog, "chkSecurity")->click();
    control<QPushButton>(dialog, "cmdDefaultFormSize")->click();
    // Tab 3 is current when Cancel is clicked, and the check after Cancel shows that Cancel keeps
    // it current.
    dialog.showTab(3);
    control<QPushButton>(dialog, "cmdCancel")->click();
    EXPECT_EQ(shown(), stored);
    EXPECT_EQ(control<QTabWidget>(dialog, "tabSystemOption")->currentIndex(), 3);
    EXPECT_EQ(buttons(dialog), kUnchanged);
    // Return after Cancel must write nothing, including the default-size request made before
    // Cancel.
    control<QPushButton>(dialog, "cmdExit")->click();
    EXPECT_EQ(storedSettings(), before);
    EXPECT_EQ(GetOption("frmEmployeeLEFT", true), "") << "Cancel drops the default-size request";
    EXPECT_TRUE(prompts().texts().isEmpty());
}

// A blank user and "admin" may switch security and "clerk" may not; both the check box and the
// form's own Save must honour this.
TEST_F(OptionsDialogTest, OnlyAnAdministratorMaySwitchLogInOnOrOff)
{
    struct Case
    {
        const char *user;
        bool may;
    };
    for (const Case &c : {Case{"", true}, Case{"admin", true}, Case{"clerk", false}}) {
        SCOPED_TRACE(c.user);
        SetOption(OptionKey::SecurityOnOff, "1", false);
        gstrUserName = QLatin1String(c.user);
        frmSetup dialog;
        dialog.show();
        auto *box = control<QCheckBox>(dialog, "chkSecurity");
        EXPECT_EQ(box->isEnabled(), c.may);
        EXPECT_TRUE(box->isChecked());
        SystemSettingsForm form;
        form.load();
        // Security is switched off on the form as well, but for a clerk Save leaves SECURITYONOFF
        // out and the stored "1" stays. The company name edit makes sure Save has something to
        // write even when the security change is dropped.
        form.setSecurityOn(false);
        form.edit(OptionKey::CompanyName, "Acme");
        EXPECT_EQ(form.save().keys.contains("SECURITYONOFF"), c.may);
        EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), c.may ? "0" : "1");
    }
}

// Presses every button listed by lookupButtons, in that order, and expects one recorded line each:
// cmdEngineModel shares list 9 with cmdEquipmentModel but sets engineMakes to 1, and the last four
// buttons use list 0.
TEST_F(OptionsDialogTest, TheLookupButtonsOpenTheirListsAndScreens)
{
    frmSetup dialog;
    dialog.show();
    dialog.showTab(2);
    for (const frmSetup::LookupButton &b : frmSetup::lookupButtons())
        control<QPushButton>(dialog, b.button)->click();
    EXPECT_EQ(m_opened,
              QStringList({"cmdCountry 1 0",
                           "cmdEmployeePosition 3 0",
                           "cmdEquipmentType 4 0",
                           "cmdFuelType 5 0",
                           "cmdLeaseCompany 6 0",
                           "cmdEquipmentMake 7 0",
                           "cmdManufactureType 8 0",
                           "cmdEquipmentModel 9 0",
                           "cmdEngineModel 9 1",
                           "cmdPartCategory 10 0",
                           "cmdState 11 0",
                           "cmdTireType 12 0",
                           "cmdVehicleBodyType 13 0",
                           "cmdVehicleChassisType 14 0",
                           "cmdVehicleEngineType 15 0",
                           "cmdVehicleTransType 16 0",
                           "cmdEngineMake 17 0",
                           "cmdCostCenter 0 0",
                           "cmdCrew 0 0",
                           "cmdLocation 0 0",
                           "cmdSite 0 0"}));
    EXPECT_EQ(control<QLabel>(dialog, "lblEngineModel")->text(), "Engine Model");
    // Opening a list must not mark the options dialog changed.
    EXPECT_EQ(buttons(dialog), kUnchanged) << "opening a list changes nothing here";
}

// The inner block destroys the first dialog before the stored default is read and a second dialog
// is built.
TEST_F(OptionsDialogTest, TheDialogKeepsItsSizeUnderGlobalKeysAndOpensAtTheDefault)
{
    {
        frmSetup dialog;
        dialog.show();
        // Asks for the default size and saves, then resizes by 40 by 30 pixels and leaves by
        // Return. The stored width and height must equal the final size converted to twips, so the
        // size is stored on leaving.
        control<QPushButton>(dialog, "cmdDefaultFormSize")->click();
        control<QPushButton>(dialog, "cmdApply")->click();
        dialog.resize(dialog.width() + 40, dialog.height() + 30);
        control<QPushButton>(dialog, "cmdExit")->click();
        EXPECT_EQ(GetOption("frmSetupWIDTH", false).toInt(),
                  Twips::fromPixelsX(dialog.width(), &dialog));
        EXPECT_EQ(GetOption("frmSetupHEIGHT", false).toInt(),
                  Twips::fromPixelsY(dialog.height(), &dialog));
    }
    // Read with the true flag, this key gives 7965 for the width.
    EXPECT_EQ(GetOption("frmSetupWIDTH", true), "7965");
    frmSetup again;
    // The new dialog's width is 7965 twips converted to pixels, or the layout's minimum width when
    // that is larger.
    EXPECT_EQ(again.width(),
              std::max(Twips::toPixelsX(7965, &again), again.minimumSizeHint().width()));

    // Screenshots are taken only when this environment variable is set; each of the four tabs is
    // grabbed into its own numbered file.
    const QString shots = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        again.show();
        for (int tab = 0; tab < 4; ++tab) {
            again.showTab(tab);
            again.grab().save(QStringLiteral("%1/frmSetup-%2.png").arg(shots).arg(tab));
        }
    }
}
