/*
 * Tests the site, location and supplier screens against the gcnIndicator and gcnMain databases.
 * The SiteScreens fixture inserts indicator, site and location rows and returns their new ids. It
 * also opens a screen of a given type with a mode and id, and reads or chooses combo entries by
 * their text. Prompts are checked through prompts(), with answers queued before the press that
 * asks. Modal editors opened by a button are driven from QTimer::singleShot(0, ...) callbacks,
 * which find them with QApplication::activeModalWidget() before the press returns.
 */
#include "masterdata/frmsite.h"
#include "masterdata/frmsupplier.h"
#include "records/managersupport.h"
#include "screentestsupport.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTimer>

using namespace ScreenTest;

namespace {

class SiteScreens : public DatabaseTest
{
protected:
    // A failed insert fails the test expectation, and the helper returns 0 in place of the id.
    qint64 indicatorRow(const QString &sql, const QVariantList &binds)
    {
        auto id = Sql::insert(gcnIndicator.db(), sql, binds);
        EXPECT_TRUE(id.ok()) << id.error().description.toStdString();
        return id.valueOr(0);
    }
    qint64 site(const QString &name, const QVariant &state = 0)
    {
        return indicatorRow("INSERT INTO tblSite (SiteName, StateID) VALUES (?, ?)", {name, state});
    }
    qint64 location(const QString &name, qint64 site)
    {
        return indicatorRow("INSERT INTO tblLocation (LocationName, Site) VALUES (?, ?)",
                            {name, site});
    }
    // Rows of tblIndicator form a tree through ParentID. These tests put countries under parent 1
    // and states under their country's id.
    qint64 item(qint64 parent, const QString &name)
    {
        return indicatorRow(
            "INSERT INTO tblIndicator (ParentID, ItemName, Show, FSize) VALUES (?, ?, 1, 0)",
            {parent, name});
    }
    template <typename Screen> std::unique_ptr<Screen> open(const QString &mode, qint64 id)
    {
        auto form = std::make_unique<Screen>();
        form->Load(mode, id);
        form->show();
        return form;
    }
    static QString comboText(QWidget *form, const char *name)
    {
        return child<QComboBox>(form, name)->currentText();
    }
    // findText gives -1 when no entry matches, so an unknown text leaves the combo with no
    // selection; the location test uses "  " for this.
    static void choose(QWidget *form, const char *name, const QString &text)
    {
        auto *combo = child<QComboBox>(form, name);
        combo->setCurrentIndex(combo->findText(text));
    }
};

TEST_F(SiteScreens, SiteSavesTrimmedTextsAnEmptyZipAsEmptyAndListsEveryCountrysStates)
{
    const qint64 us = item(1, "United States");
    const qint64 ca = item(1, "Canada");
    // One state goes under each country, so the state list shows that states from every country
    // are listed.
    item(us, "NY");
    item(ca, "ON");
    auto form = open<frmSite>("A", 0);
    EXPECT_EQ(form->windowTitle(), "Site");
    auto *state = child<QComboBox>(form.get(), "cboState");
    EXPECT_EQ(state->count(), 3);
    EXPECT_EQ(state->itemText(2), "ON");

    QLineEdit *zip = field(form.get(), "txtZip");
    focusBox(zip);
    // The zip box keeps any key as typed and shows no prompt. Checking happens only on leaving the
    // field, which then shows the message and keeps the focus in the box.
    QTest::keyClicks(zip, "a1-b.2 c");
    EXPECT_EQ(zip->text(), "a1-b.2 c") << "every key kept as typed";
    EXPECT_TRUE(prompts().texts().isEmpty());
    QTest::keyClick(zip, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{"This field takes letters, digits and blanks only."});
    EXPECT_TRUE(zip->hasFocus());
    QTest::keyClicks(zip, "a1b2 c");
    prompts().clear();

    // Padded texts show that the saved values are trimmed. A zip of only blanks is saved as empty.
    retype(form.get(), "txtSiteName", " O'Hare ");
    retype(form.get(), "txtCity", " Chicago ");
    retype(form.get(), "txtZip", "   ");
    choose(form.get(), "cboState", "ON");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    // Ids go us, ca, NY, ON in insert order, so ON is expected at ca + 2; the test relies on the
    // ids being consecutive.
    EXPECT_EQ(rows(gcnIndicator, "SELECT SiteName, City, Zip, StateID FROM tblSite"),
              QStringList{"O'Hare|Chicago||" + QString::number(ca + 2)});
    EXPECT_EQ(field(form.get(), "txtZip")->text(), "");
    screenshot(form.get(), "frmSite-browse");
    EXPECT_TRUE(errors().isEmpty());
}

// Renaming a site in use asks, naming the first place that uses it; deleting is refused the same
// way; a site nothing uses takes its new name and goes without a question.
TEST_F(SiteScreens, RenameAndDeleteNameTheFirstPlaceThatUsesTheSite)
{
    // North is used in three places: a location, an equipment row and an employee.
    const qint64 north = site("North");
    location("Dock", north);
    exec(gcnMain,
         "INSERT INTO tblEquipment (EquipmentID, UnitNo, SiteID) VALUES (1, 'U1', ?)",
         {north});
    exec(gcnMain, "INSERT INTO tblEmployee (EmployeeID, Site) VALUES ('E1', ?)", {north});
    auto form = open<frmSite>("B", north);
    // The places are listed in the order the screen is expected to report them. Each pass deletes
    // the rows of one place, so the next one becomes the first user.
    const struct
    {
        const char *place;
        Connection &db;
        const char *release;
    } places[] = {{"Location", gcnIndicator, "DELETE FROM tblLocation"},
                  {"Equipment", gcnMain, "DELETE FROM tblEquipment"},
                  {"Employee", gcnMain, "DELETE FROM tblEmployee"}};
    for (const auto &p : places) {
        SCOPED_TRACE(p.place);
        prompts().clear();
        retype(form.get(), "txtSiteName", "South");
        // Answering No to the rename question puts the old name back in the box.
        prompts().queueAnswer(Prompter::Answer::No);
        press(form.get(), "cmdUpdate");
        EXPECT_EQ(
            prompts().texts(),
            QStringList{QString("This will change North for all your %1. Do you want to do this?")
                            .arg(p.place)});
        EXPECT_EQ(field(form.get(), "txtSiteName")->text(), "North");
        press(form.get(), "cmdCancel");

        prompts().clear();
        // Yes confirms the delete, and then the refusal naming the place must be the last prompt.
        prompts().queueAnswer(Prompter::Answer::Yes);
        press(form.get(), "cmdDelete");
        EXPECT_EQ(prompts().texts().last(),
                  QString("Deletion not allowed. Record is being used in %1.").arg(p.place));
        exec(p.db, p.release);
    }
    prompts().clear();
    retype(form.get(), "txtSiteName", "South");
    // With no place left, the rename saves without a question and the delete clears both the table
    // and the machine.
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty());
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdDelete");
    EXPECT_TRUE(rows(gcnIndicator, "SELECT SiteID FROM tblSite").isEmpty());
    EXPECT_TRUE(form->machine().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(SiteScreens, ASiteSaveOverAnotherProgramsChangeIsRefused)
{
    const qint64 north = site("North");
    auto form = open<frmSite>("B", north);
    retype(form.get(), "txtCity", "typed");
    // Bumping RowVersion makes the stored row differ from the one the screen loaded.
    exec(gcnIndicator, "UPDATE tblSite SET City = 'elsewhere', RowVersion = RowVersion + 1");
    prompts().queueAnswer(Prompter::Answer::Ok);
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdUpdate");
    ASSERT_EQ(prompts().texts().size(), 2);
    EXPECT_EQ(prompts().texts()[0], ManagerSupport::kRecordChangedMessage);
    // After the prompts, the screen shows the stored city and is back in browse mode, so the typed
    // value was not saved.
    EXPECT_EQ(field(form.get(), "txtCity")->text(), "elsewhere");
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
}

TEST_F(SiteScreens, LocationNeedsANameAndASite)
{
    site("North");
    auto form = open<frmLocation>("A", 0);
    EXPECT_EQ(form->windowTitle(), "Location");
    const struct
    {
        const char *name;
        const char *site;
        const char *said;
    } cases[] = {{" ", "North", "Location Name should not be blank."},
                 {"Dock", "  ", "Site Name should not be blank."}};
    for (const auto &c : cases) {
        prompts().clear();
        retype(form.get(), "txtLocationName", c.name);
        choose(form.get(), "cboSite", c.site);
        press(form.get(), "cmdUpdate");
        EXPECT_EQ(prompts().texts(), QStringList{c.said});
        EXPECT_EQ(form->machine().mode(), RecordMode::Add);
    }
    // Neither failed save may write a row.
    EXPECT_TRUE(rows(gcnIndicator, "SELECT * FROM tblLocation").isEmpty());
    // The name is still "Dock" from the last case. The description is trimmed on save, and the
    // expected Site 1 is North's id.
    retype(form.get(), "txtDescription", " by the gate ");
    choose(form.get(), "cboSite", "North");
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(rows(gcnIndicator, "SELECT LocationName, Description, Site FROM tblLocation"),
              QStringList{"Dock|by the gate|1"});
    screenshot(form.get(), "frmLocation-browse");
}

// The site button opens the site screen on the chosen site; afterwards the site list shows the
// sites as they are now, keeps the chosen one and, while editing, what was typed.
TEST_F(SiteScreens, TheSiteButtonReloadsTheSitesAndKeepsTypedValues)
{
    const qint64 north = site("North");
    const qint64 dock = location("Dock", north);
    // The same flow runs in browse and in modify, with a new screen on each pass.
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "modify" : "browse");
        auto form = open<frmLocation>("B", dock);
        if (editing)
            retype(form.get(), "txtDescription", "typed");
        QString opened;
        // The callback notes which modal opened and the site name it shows, then appends '+' to
        // every site name as if edited there, then closes it.
        QTimer::singleShot(0, [&opened] {
            QWidget *modal = QApplication::activeModalWidget();
            opened = modal ? modal->objectName() + ":" +
                                 modal->findChild<QLineEdit *>("txtSiteName")->text()
                           : QString();
            exec(gcnIndicator, "UPDATE tblSite SET SiteName = SiteName || '+'");
            if (modal)
                modal->close();
        });
        press(form.get(), "cmdSite");
        EXPECT_TRUE(opened.startsWith("frmSite:North")) << opened.toStdString();
        // The update runs once per pass, so the browse pass sees "North+" and the editing pass
        // sees "North++".
        EXPECT_EQ(comboText(form.get(), "cboSite"), editing ? "North++" : "North+");
        EXPECT_EQ(form->machine().mode(), editing ? RecordMode::Modify : RecordMode::Browse);
        // The location was inserted without a description, so browse shows it empty.
        EXPECT_EQ(field(form.get(), "txtDescription")->text(), editing ? "typed" : "");
        if (editing)
            press(form.get(), "cmdCancel");
    }
    EXPECT_TRUE(errors().isEmpty());
}

// The state button of the site and supplier screens opens the lookup-list editor on the states,
// at the state chosen; a state added there is listed when it closes, and the screen keeps its
// state and what was typed.
TEST_F(SiteScreens, TheStateButtonEditsTheStatesAndReloadsTheList)
{
    const qint64 us = item(1, "United States");
    const qint64 ny = item(us, "NY");
    const qint64 north = site("North", ny);
    exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name, State) VALUES (1, 'Acme', ?)", {ny});
    // Both screens are opened up front, on the site and on the supplier that use NY.
    std::unique_ptr<RecordScreen> screens[] = {open<frmSite>("B", north),
                                               open<frmSupplier>("B", 1)};
    int added = 0;
    for (auto &form : screens) {
        SCOPED_TRACE(form->objectName().toStdString());
        // Typing first puts the screen in modify, so the test can show that the edit survives the
        // editor.
        retype(form.get(), form->objectName() == "frmSite" ? "txtCity" : "txtAddress", "typed");
        QString opened;
        QTimer::singleShot(0, [&] {
            QWidget *editor = QApplication::activeModalWidget();
            // Without a modal the callback does nothing, and the check on opened then fails.
            if (!editor)
                return;
            opened = editor->objectName() + ":" + editor->findChild<QLineEdit *>("txtName")->text();
            press(editor, "cmdAdd");
            // Each pass adds a new state under a new name, A1 and then A2, so the check finds the
            // one added in this pass.
            retype(editor, "txtName", QString("A%1").arg(++added));
            press(editor, "cmdUpdate");
            press(editor, "cmdExit");
        });
        press(form.get(), "cmdState");
        EXPECT_EQ(opened, "frmIndicator:NY");
        auto *state = child<QComboBox>(form.get(), "cboState");
        // The reloaded list keeps NY chosen and also lists the state just added.
        EXPECT_EQ(state->currentText(), "NY");
        EXPECT_NE(state->findText(QString("A%1").arg(added)), -1);
        EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
        press(form.get(), "cmdCancel");
    }
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace
