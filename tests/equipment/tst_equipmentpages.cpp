/*
 * Tests the equipment screen's depreciation, pictures, documents and service-history pages with
 * GoogleTest fixtures, each over a fresh database and data root. EquipmentPages pins the clock,
 * grants every right, and swaps the file picker and URL opener for members: tests assign m_picked
 * before a click and read m_opened afterwards. TearDown clears those hooks again. Derived fixtures
 * add a form open on unit 1 with its documents page, builders for service-history rows, and the
 * History tab's two grids. Tests drive the pages by calling click handlers or pressing named
 * buttons, then check database rows, files on disk, grid text and the prompts raised.
 */
#include "admin/desktop.h"
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/paths.h"
#include "equipment/depreciation.h"
#include "equipment/equipmentdepreciationpage.h"
#include "equipment/equipmentdocumentspage.h"
#include "equipment/equipmenthistorypage.h"
#include "equipment/equipmentpicturespage.h"
#include "equipment/equipmentscreendata.h"
#include "equipment/frmequipment.h"
#include "equipment/frmequipmentimage.h"
#include "equipment/servicehistory.h"
#include "kit/datagrid.h"
#include "kit/optionaldateedit.h"
#include "kit/urlopener.h"
#include "masterdata/screentestsupport.h"
#include "records/clsequipmentmanager.h"
#include "support/testdataroot.h"
#include "support/typing.h"
#include "support/workstations.h"

#include <QApplication>
#include <QBuffer>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTime>

#include <functional>
#include <sys/stat.h>

using namespace ScreenTest;

namespace {

// The one instant Clock returns in every EquipmentPages test, so any result that depends on
// today's date comes out the same on every run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 5, 6));

// The pictures, documents and depreciation pages of the equipment screen, over a fresh
// database and data root.
class EquipmentPages : public DatabaseTest
{
protected:
    // The order of steps matters: the database comes first, then the hooks that tests rely on.
    void SetUp() override
    {
        // The base fixture must run first, because the rows and options the tests write need its
        // fresh database.
        DatabaseTest::SetUp();
        Clock::set([] { return kNow; });
        // Every right is granted, so a test that checks a refusal has to clear one right itself,
        // as the tests that clear EqMod do.
        gUserRights.setAll(true);
        // The picker ignores its three string arguments and returns m_picked. A test therefore
        // chooses the picked file by assigning m_picked before the click, and an empty m_picked
        // acts as a cancelled dialog.
        setFilePicker(
            [this](const QString &, const QString &, const QString &) { return m_picked; });
        // Nothing is launched. The opener records the local path it was asked to open and reports
        // success, and a test can install its own opener to report failure instead.
        setUrlOpener([this](const QUrl &url) {
            m_opened << url.toLocalFile();
            return true;
        });
    }
    // Undoes SetUp in reverse order, so no hook or cleared right carries over into the next test.
    void TearDown() override
    {
        // This hook is installed only by the picture tests, but an empty hook is set on every
        // teardown so none is left behind.
        installEquipmentImageDialog({});
        setFilePicker({});
        setUrlOpener({});
        // Rights are reset because some tests clear EqMod partway through.
        gUserRights.setAll(true);
        Clock::set({});
        DatabaseTest::TearDown();
    }
    // Inserts an equipment row whose UnitNo is "U<id>" and whose EquipmentName is "Unit <id>",
    // with optional extra columns. One "?" is appended for each extra value. For example, unit(1,
    // "Totalcost, LifeYears", {1000, 5}) builds "(EquipmentID, UnitNo, EquipmentName, Totalcost,
    // LifeYears) VALUES (?, ?, ?, ?, ?)" and binds {1, "U1", "Unit 1", 1000, 5}. Callers must pass
    // as many values as they name columns.
    static void unit(qint32 id, const QString &columns = {}, const QVariantList &values = {})
    {
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName" +
                 (columns.isEmpty() ? QString() : ", " + columns) + ") VALUES (?, ?, ?" +
                 QString(", ?").repeated(values.size()) + ")",
             QVariantList{id, QString("U%1").arg(id), QString("Unit %1").arg(id)} + values);
    }
    // Loads the unit in mode "B", which the tests read back as the browsing mode. The form is
    // shown so that enabled state, focus and screenshots behave as they do on screen.
    static std::unique_ptr<frmEquipment> open(qint32 id)
    {
        auto form = std::make_unique<frmEquipment>();
        form->Load("B", id);
        form->show();
        return form;
    }
    // Looks up the page of the given kind and casts it to the page type the test expects. A wrong
    // type records a test failure and returns null.
    template <typename Page> static Page *page(frmEquipment *form, EquipmentLists::Kind kind)
    {
        auto *p = dynamic_cast<Page *>(form->listPage(kind));
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Finds the tab whose frame name matches and makes it visible, updating the buttons as a tab
    // change would. Tests call it before pressing a page's buttons and before taking screenshots.
    // An unknown frame name changes nothing.
    static void showTab(frmEquipment *form, const char *frame)
    {
        for (int i = 0; i < Equipment::tabs().size(); ++i) {
            if (qstrcmp(Equipment::tabs()[i].frame, frame) == 0) {
                form->FrameVisible(i);
                form->ChangeButtonState(i);
            }
        }
    }
    // Writes content to root()/picked/<name>, creating the folder first, and returns the path for
    // m_picked. Opening write-only truncates any earlier file of that name, so a test can rewrite
    // a picked file between steps.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = root() + "/picked/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Returns "<missing>" when the file cannot be opened. This lets an absent file be compared in
    // the same string expectations as real content, as the "delete, Save" case does.
    static QByteArray contentOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Returns the text of column 0 of each row of the named grid, in the grid's order. An empty
    // grid gives an empty list.
    static QStringList names(QWidget *form, const char *grid)
    {
        auto *g = child<DataGrid>(form, grid);
        QStringList out;
        for (int row = 0; row < g->rowCount(); ++row)
            out << g->cellValue(row, 0).toString();
        return out;
    }

    // The path the picker returns next. An empty value means the user cancelled.
    QString m_picked;
    // Every local path passed to the URL opener, in the order the calls were made.
    QStringList m_opened;
};

// ---- depreciation -------------------------------------------------------------------------

TEST(DepreciationChecks, AreToldInOrderWithTheFieldToFix)
{
    // Each case is a set of inputs and the first refusal expected. Inputs are in the order year,
    // total cost, salvage value, life. The order of the cases shows the order of the checks:
    // {"2010", "10", "11", ""} is refused for its salvage value before its blank life is reached.
    // A value of " " counts as blank, and "1.2.3" as not numeric.
    const struct
    {
        Depreciation::Inputs in;
        QString message; // empty: accepted
        // The control to focus after the refusal. It is empty for a blank purchase year, because
        // no control is named for that check.
        QString focus;
    } cases[] = {
        {{"", "10", "1", "3"},
         "Equipment purchase year is empty. First Enter Equipment purchase year.",
         ""},
        {{"2010", " ", "1", "3"}, "Total cost should not be blank.", "txtTotalCost"},
        {{"2010", "10", "", "3"}, "Salvage Value should not be blank.", "txtSalvageValue"},
        {{"2010", ".", "1", "3"}, "Total cost should be numeric.", "txtTotalCost"},
        {{"2010", "1.2.3", "1", "3"}, "Total cost should be numeric.", "txtTotalCost"},
        {{"2010", "10", ".", "3"}, "Salvage Value should be numeric.", "txtSalvageValue"},
        {{"2010", "10", "10", "3"},
         "Salvage Value should be less than the Total Cost.",
         "txtSalvageValue"},
        {{"2010", "10", "11", ""},
         "Salvage Value should be less than the Total Cost.",
         "txtSalvageValue"},
        {{"2010", "10", "1", ""}, "Life of Asset should not be blank.", "txtAssetYears"},
        {{"2010", "100.4", "100.2", "1"}, "", ""},
        {{"2010", "10", "1", "0"}, "", ""},
        {{"2010", "3000000000", "0", "2"}, "", ""},
    };
    // The trace names the total cost and salvage value, so a failing case can be told apart from
    // the others.
    for (const auto &c : cases) {
        const auto refusal = Depreciation::ValidationDepreciation(c.in);
        SCOPED_TRACE(c.in.totalCost.toStdString() + " / " + c.in.salvageValue.toStdString());
        // A null refusal reads as empty text and empty focus, so accepted cases compare equal to
        // their empty expectations.
        EXPECT_EQ(refusal ? refusal->message.text : QString(), c.message);
        EXPECT_EQ(refusal ? refusal->focus : QString(), c.focus);
        // What was left blank is told as every required field is, without an icon.
        if (refusal) {
            // The expected icon is derived from the message text. Messages with "blank" or "empty"
            // expect no icon, and every other refusal expects the information icon.
            EXPECT_EQ(refusal->message.icon,
                      c.message.contains("blank") || c.message.contains("empty")
                          ? Prompter::Icon::None
                          : Prompter::Icon::Information);
        }
    }
}

// The schedule's annual amount is (total − salvage) / life. Rows run from the acquisition year and
// the accumulated amount rises each year. For 10000, 1000 and 3 years, the annual amount is 3000,
// the accumulated amounts are 3000, 6000 and 9000, and the book values are 7000, 4000 and 1000,
// for the years ending 2010, 2011 and 2012.
TEST(DepreciationTable, IsStraightLineFromTheAcquisitionYearWithUnroundedValues)
{
    using R = Depreciation::Row;
    // Wraps schedule() so each check below fits on one line. The arguments are in the order year,
    // total, salvage, life.
    const auto table = [](int year, double total, double salvage, int life) {
        return Depreciation::schedule({year, total, salvage, life});
    };
    const QList<R> example = table(2010, 10000, 1000, 3);
    ASSERT_EQ(example.size(), 3);
    const R expected[] = {
        {2010, 3000, 3000, 7000}, {2011, 3000, 6000, 4000}, {2012, 3000, 9000, 1000}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(example[i].endOfYear, expected[i].endOfYear);
        EXPECT_DOUBLE_EQ(example[i].annual, expected[i].annual);
        EXPECT_DOUBLE_EQ(example[i].accumulated, expected[i].accumulated);
        EXPECT_DOUBLE_EQ(example[i].book, expected[i].book);
    }
    // With 1000 spread over 3 years, the annual amount stays 333.33…, not a rounded 333. A life of
    // 0 gives no rows at all.
    EXPECT_DOUBLE_EQ(table(2010, 1000, 0, 3)[0].annual, 1000.0 / 3);
    EXPECT_TRUE(table(2010, 10, 1, 0).isEmpty());
    // Cost and salvage are not rounded to whole units, and no 32-bit limit applies.
    EXPECT_NEAR(table(2010, 100.4, 100.2, 1)[0].annual, 0.2, 1e-9);
    // Two years of 3e9 accumulate 3e9, above the 2,147,483,647 that a signed 32-bit integer holds.
    EXPECT_DOUBLE_EQ(table(2010, 3e9, 0, 2)[1].accumulated, 3e9);
}

// Unit 1 has a stray 1999 row, and unit 2 has one as well. After recalculating, unit 1 holds only
// the three new rows, while unit 2's row stays: the old table is replaced for this unit alone.
TEST_F(EquipmentPages, RecalculateReplacesTheTableWholeAndShowsMoney)
{
    unit(1, "Acquisitiondate, Totalcost, SalvageValue, LifeYears", {"2010-05-01", 10000, 1000, 3});
    unit(2);
    exec(gcnMain,
         "INSERT INTO tblEquipmentDepreciation (EquipmentID, EndofYear, AnnualDepreciation, "
         "AccumualtedDepreciation, BookValue) VALUES (1, 1999, 1, 1, 1), (2, 1999, 1, 1, 1)");
    auto form = open(1);
    auto *depreciation =
        page<EquipmentDepreciationPage>(form.get(), EquipmentLists::Kind::Depreciation);
    EXPECT_TRUE(enabled(form.get(), "cmdRecalculate"));
    // Clicking twice must still leave exactly three rows, so each recalculation removes the
    // previous table before writing the new one.
    depreciation->cmdRecalculate_Click();
    depreciation->cmdRecalculate_Click(); // twice leaves one table
    EXPECT_EQ(form->mode(), "B") << "Recalculate switches no mode";
    // While browsing, the rows are written straight away, with no edit transaction left open.
    EXPECT_FALSE(gblnTransaction) << "stored at once while browsing";
    EXPECT_EQ(rows(gcnMain,
                   "SELECT EndofYear, AnnualDepreciation, AccumualtedDepreciation, BookValue "
                   "FROM tblEquipmentDepreciation WHERE EquipmentID = 1 ORDER BY EndofYear"),
              QStringList({"2010|3000|3000|7000", "2011|3000|6000|4000", "2012|3000|9000|1000"}));
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentDepreciation", "EquipmentID = 2"), 1);
    auto *grid = child<DataGrid>(form.get(), "grdDepreciation");
    ASSERT_EQ(grid->rowCount(), 3);
    // Column 1 holds the annual amount and column 3 the book value, both formatted as dollars with
    // thousands separators and two decimal places.
    EXPECT_EQ(grid->cellText(0, 1), "$3,000.00");
    EXPECT_EQ(grid->cellText(2, 3), "$1,000.00");
    EXPECT_TRUE(prompts().texts().isEmpty());
    showTab(form.get(), "fraDepreciation");
    screenshot(form.get(), "equipment-depreciation");

    // Typed values count as shown; a life of 0 empties the table; Revert brings it back.
    retype(form.get(), "txtAssetYears", "0");
    // The typed life of 0, which has not been saved, is what the next recalculation uses. The
    // typing has put the form into mode "M".
    EXPECT_EQ(form->mode(), "M");
    depreciation->cmdRecalculate_Click();
    EXPECT_EQ(grid->rowCount(), 0);
    // Reverting rolls back the empty table written inside the edit. Both the stored rows and the
    // grid return to three.
    form->revert();
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentDepreciation", "EquipmentID = 1"), 3);
    EXPECT_EQ(grid->rowCount(), 3);

    // A refusal names its field and writes nothing.
    retype(form.get(), "txtSalvageValue", "10000");
    // The salvage value, now 10000, equals the total of 10000, so the check that salvage must be
    // less than total refuses it. Focus moves to that field and the stored table is left as it
    // was.
    depreciation->cmdRecalculate_Click();
    EXPECT_EQ(prompts().texts(), QStringList{"Salvage Value should be less than the Total Cost."});
    EXPECT_EQ(form->focusWidget(), field(form.get(), "txtSalvageValue"));
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentDepreciation", "EquipmentID = 1"), 3);
}

// A life of 5 from 2010 gives rows for 2010 to 2014. The trigger refuses the third, 2012, and only
// the old 1999 row may remain, so the delete and the inserts succeed or fail together.
TEST_F(EquipmentPages, ARecalculateThatFailsPartWayKeepsTheOldTable)
{
    unit(1, "Acquisitiondate, Totalcost, SalvageValue, LifeYears", {"2010-05-01", 1000, 0, 5});
    exec(gcnMain,
         "INSERT INTO tblEquipmentDepreciation (EquipmentID, EndofYear, AnnualDepreciation, "
         "AccumualtedDepreciation, BookValue) VALUES (1, 1999, 1, 1, 1)");
    // The third year's row is refused.
    if (testsOnServer()) {
        // The server engine needs a plpgsql function for the trigger to call.
        exec(gcnMain,
             "CREATE FUNCTION stop_third() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
             "IF NEW.EndofYear = 2012 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END$$");
        exec(gcnMain,
             "CREATE TRIGGER stop_third BEFORE INSERT ON tblEquipmentDepreciation "
             "FOR EACH ROW EXECUTE FUNCTION stop_third()");
    } else {
        // On the other engine, the WHEN clause with RAISE(ABORT) refuses the same row.
        exec(gcnMain,
             "CREATE TRIGGER stop_third BEFORE INSERT ON tblEquipmentDepreciation "
             "WHEN NEW.EndofYear = 2012 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    auto form = open(1);
    auto *depreciation =
        page<EquipmentDepreciationPage>(form.get(), EquipmentLists::Kind::Depreciation);
    // The recalculation is run first while browsing, then inside an edit. errors() keeps counting
    // across both passes, so the expected total goes from 1 to 2.
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "inside an edit" : "browsing");
        if (editing) {
            ASSERT_TRUE(form->enterModify());
        }
        depreciation->cmdRecalculate_Click();
        EXPECT_EQ(errors().size(), editing ? 2 : 1);
        EXPECT_EQ(rows(gcnMain, "SELECT EndofYear FROM tblEquipmentDepreciation"),
                  QStringList{"1999"});
    }
    // A failed recalculation inside an edit does not end that edit. The revert that follows closes
    // it.
    EXPECT_TRUE(gblnTransaction) << "the edit stays open";
    form->revert();
}

// Without EqMod, every button that changes something is disabled, while Preview stays available
// for the stored document. Calling the handlers directly, past the disabled buttons, must still
// change nothing.
TEST_F(EquipmentPages, WithoutTheModifyRightNothingChanges)
{
    unit(1, "Acquisitiondate, Totalcost, SalvageValue, LifeYears", {"2010-05-01", 1000, 0, 5});
    exec(gcnMain, "INSERT INTO tblEquipmentImage (EquipmentID, ImageName) VALUES (1, 'a')");
    exec(gcnMain,
         "INSERT INTO tblEquipmentDocument (EquipmentId, DocumentName) VALUES (1, 'd.txt')");
    gUserRights.EqMod = false;
    auto form = open(1);
    for (const char *button :
         {"cmdRecalculate", "cmdAddImage", "cmdRemoveImage", "cmdAddDocument", "cmdRemoveDocument"})
        EXPECT_FALSE(enabled(form.get(), button)) << button;
    EXPECT_TRUE(enabled(form.get(), "cmdPreview"));
    page<EquipmentDepreciationPage>(form.get(), EquipmentLists::Kind::Depreciation)
        ->cmdRecalculate_Click();
    // A real file is picked, so the add is stopped by the missing right and not by a cancelled
    // dialog.
    m_picked = file("x.txt", "x");
    page<EquipmentDocumentsPage>(form.get(), EquipmentLists::Kind::Documents)
        ->cmdAddDocument_Click();
    page<EquipmentPicturesPage>(form.get(), EquipmentLists::Kind::Pictures)->cmdRemoveImage_Click();
    EXPECT_EQ(form->mode(), "B");
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentDepreciation"), 0);
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentDocument"), 1);
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentImage"), 1);
}

// ---- pictures -----------------------------------------------------------------------------

// A real picture file of the format (Qt writes no GIF: a 1 by 1 one is spelt out).
QByteArray pictureFile(const char *format, QSize size = {40, 30})
{
    // For "gif", a fixed byte string is returned and size is not used.
    if (qstrcmp(format, "gif") == 0)
        return QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c0000"
                                   "0000010001000002024401003b");
    // Other formats are drawn as a white image with a red square, then encoded by Qt's own writer
    // for that format.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(5, 5, 10, 10, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A format that Qt cannot write records a failure here, and empty bytes are returned.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// Four formats are stored under unit 1, and each must come back byte for byte from ImageData, with
// no re-encoding.
TEST_F(EquipmentPages, PicturesAreStoredByteForByteShownAndRefused)
{
    unit(1);
    unit(2);
    frmEquipmentImage dialog(1);
    dialog.show();
    // Picks the path, browses, optionally overrides the name that the browse filled in, and saves.
    // A null name keeps the browsed name, while " " is set as a name and is refused as blank.
    const auto store = [&](const QString &path, const QString &name) {
        m_picked = path;
        dialog.cmdBrowse_Click();
        if (!name.isNull())
            field(&dialog, "txtFileName")->setText(name);
        return dialog.SaveImageInEquipment();
    };
    QHash<QString, QByteArray> stored;
    for (const char *format : {"bmp", "jpg", "gif", "png"}) {
        const QString name = QString("front.") + format;
        stored[name] = pictureFile(format);
        EXPECT_TRUE(store(file(name, stored[name]), {})) << format;
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(RecordTest::value(gcnMain,
                                    "SELECT ImageData FROM tblEquipmentImage WHERE "
                                    "EquipmentID = 1 AND ImageName = ?",
                                    {it.key()})
                      .toByteArray(),
                  it.value())
            << it.key().toStdString();
    EXPECT_TRUE(prompts().texts().isEmpty());

    // Each refusal case is a picked path, an optional name and the last message expected.
    // "FRONT.PNG" is refused because "front.png" is already stored, so the name check ignores
    // case.
    const struct
    {
        QString path;
        QString name; // null: the picked file's name
        QString message;
    } refused[] = {
        {file("notes.txt", "no picture"), {}, "Invalid Picture File!"},
        {root() + "/picked/gone.png", "gone.png", "Invalid path of picture."},
        {root() + "/no such folder/a.png", "a.png", "Invalid path of picture."},
        {"", "a.png", "File Path should not be blank."},
        {file("b.png", pictureFile("png")), " ", "File Name should not be blank."},
        {file("FRONT.PNG", pictureFile("png")),
         {},
         "File Name already exists. Please Enter Different Name"},
    };
    for (const auto &r : refused) {
        prompts().clear();
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_FALSE(store(r.path, r.name));
        // QList::value returns an empty string for an out-of-range index. A case that raises no
        // prompt therefore fails on the comparison rather than by indexing an empty list.
        EXPECT_EQ(prompts().texts().value(prompts().texts().size() - 1), r.message);
    }
    // None of the six refusals added a row, so the four stored pictures are still all there.
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentImage"), 4);
    frmEquipmentImage other(2);
    m_picked = file("FRONT.PNG", pictureFile("png"));
    other.cmdBrowse_Click();
    // The same name is accepted for unit 2, so names only have to be unique within one unit.
    EXPECT_TRUE(other.SaveImageInEquipment()) << "another unit may have the name";
}

// Adding a picture puts the form into mode "M", and the new row lasts only as long as the edit.
// Revert drops it and Save keeps it. A removal confirmed with Yes can still be undone by Revert.
TEST_F(EquipmentPages, AddedAndDeletedPicturesFollowSaveAndRevert)
{
    unit(1);
    auto form = open(1);
    auto *pictures = page<EquipmentPicturesPage>(form.get(), EquipmentLists::Kind::Pictures);
    EXPECT_FALSE(enabled(form.get(), "cmdRemoveImage")) << "no pictures";
    const QByteArray small = pictureFile("png", {40, 30});
    // The hook stands in for the image dialog. It receives the unit id and runs a real dialog's
    // browse and save against that unit. The name contains a quote, which tests that the name's
    // text reaches SQL intact.
    installEquipmentImageDialog([&](qint32 id) {
        frmEquipmentImage dialog(id);
        m_picked = file("it's.png", small);
        dialog.cmdBrowse_Click();
        EXPECT_TRUE(dialog.SaveImageInEquipment());
    });
    pictures->cmdAddImage_Click();
    EXPECT_EQ(form->mode(), "M");
    EXPECT_EQ(names(form.get(), "grdImages"), QStringList{"it's.png"});
    auto *view = child<QLabel>(form.get(), "picImage");
    // The label shows a 40 by 30 pixmap, the size of the stored picture.
    EXPECT_EQ(view->pixmap().size(), QSize(40, 30)) << "shown from the stored bytes";
    form->revert();
    EXPECT_EQ(names(form.get(), "grdImages"), QStringList{});

    pictures->cmdAddImage_Click();
    form->save();
    EXPECT_EQ(names(form.get(), "grdImages"), QStringList{"it's.png"});
    // Answering No to the removal question removes nothing, yet the form stays in mode "M".
    prompts().queueAnswer(Prompter::Answer::No);
    pictures->cmdRemoveImage_Click();
    EXPECT_EQ(form->mode(), "M") << "No leaves the screen modifying";
    EXPECT_EQ(names(form.get(), "grdImages"), QStringList{"it's.png"});
    prompts().queueAnswer(Prompter::Answer::Yes);
    pictures->cmdRemoveImage_Click();
    EXPECT_EQ(names(form.get(), "grdImages"), QStringList{});
    form->revert();
    EXPECT_EQ(names(form.get(), "grdImages"), QStringList{"it's.png"});
    EXPECT_TRUE(errors().isEmpty());
    showTab(form.get(), "fraImages");
    screenshot(form.get(), "equipment-pictures");
}

// A 4100 by 4100 picture has 16,810,000 pixels. The assertion makes sure the file really is larger
// than 50,000,000 bytes before the test checks that it is stored whole.
TEST_F(EquipmentPages, ALargePictureIsStoredWhole)
{
    unit(1);
    const QByteArray big = pictureFile("bmp", {4100, 4100}); // about 50 MB
    ASSERT_GT(big.size(), 50'000'000);
    frmEquipmentImage dialog(1);
    m_picked = file("big.bmp", big);
    dialog.cmdBrowse_Click();
    ASSERT_TRUE(dialog.SaveImageInEquipment());
    EXPECT_EQ(RecordTest::value(gcnMain, "SELECT ImageData FROM tblEquipmentImage").toByteArray(),
              big);
}

// ---- documents ----------------------------------------------------------------------------

class EquipmentDocumentFiles : public EquipmentPages
{
protected:
    // Two units are created, because the two-units case adds to unit 2. The form on unit 1 and its
    // documents page are opened once, for every test of this fixture.
    void SetUp() override
    {
        EquipmentPages::SetUp();
        unit(1);
        unit(2);
        form = open(1);
        documents = page<EquipmentDocumentsPage>(form.get(), EquipmentLists::Kind::Documents);
    }
    // The form is destroyed before the base teardown clears the hooks and the database.
    void TearDown() override
    {
        form.reset();
        EquipmentPages::TearDown();
    }
    // Picks a new file with this name and content and clicks Add. Any answer for a replace
    // question must be queued before calling it.
    void add(const QString &name, const QByteArray &content)
    {
        m_picked = file(name, content);
        documents->cmdAddDocument_Click();
    }
    // Reads the copy kept in the unit's document folder, or "<missing>" if there is none.
    static QString onDisk(const QString &name, qint32 id = 1)
    {
        return contentOf(clsEquipment_Manager::DocumentFolder(id) + "/" + name);
    }
    // Lists the file names in the unit's folder, hidden ones included, so a hidden waiting copy
    // would show up. A folder that does not exist gives an empty list.
    static QStringList folder(qint32 id = 1)
    {
        return QDir(clsEquipment_Manager::DocumentFolder(id)).entryList(QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<frmEquipment> form;
    EquipmentDocumentsPage *documents = nullptr;
};

// The unit's folder does not exist until the first document is added. The file is copied when it
// is added, before any save, and Preview opens that copy. Revert removes both the row and the
// copy.
TEST_F(EquipmentDocumentFiles, AnAddedDocumentIsCopiedAndGoesAgainWithRevert)
{
    EXPECT_FALSE(enabled(form.get(), "cmdPreview"));
    EXPECT_FALSE(QDir(clsEquipment_Manager::DocumentFolder(1)).exists());
    add("it's manual.pdf", "v1");
    EXPECT_EQ(form->mode(), "M");
    EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{"it's manual.pdf"});
    EXPECT_EQ(onDisk("it's manual.pdf"), "v1");
    documents->cmdPreview_Click();
    EXPECT_EQ(m_opened, QStringList{clsEquipment_Manager::DocumentFolder(1) + "/it's manual.pdf"});
    form->revert();
    EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{});
    EXPECT_EQ(folder(), QStringList{}) << "the copy of a reverted add goes";

    add("it's manual.pdf", "v1");
    form->save();
    EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{"it's manual.pdf"});
    EXPECT_EQ(onDisk("it's manual.pdf"), "v1");
    EXPECT_TRUE(prompts().texts().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

// Add, then Cancel in the file dialog: nothing was chosen, so the unit stays browsed and
// nothing is written; a file chosen then starts the edit.
TEST_F(EquipmentDocumentFiles, ACancelledFileDialogLeavesTheUnitBrowsed)
{
    // The button is pressed like a user would press it, so the documents tab is shown first.
    showTab(form.get(), "fraDocuments");
    // An empty pick is a cancelled dialog.
    m_picked.clear();
    press(form.get(), "cmdAddDocument");
    EXPECT_EQ(form->mode(), "B");
    EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{});
    EXPECT_TRUE(prompts().texts().isEmpty());
    m_picked = file("a.txt", "a");
    press(form.get(), "cmdAddDocument");
    EXPECT_EQ(form->mode(), "M");
    EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{"a.txt"});
}

// The cases run one after another on the same document, so each one starts from the content the
// previous case left. The queued answer is used by the replace question or by the delete
// confirmation. A file changes only when Save is chosen: "v2" arrives at "replace, Save", and the
// file is gone at "delete, Save".
TEST_F(EquipmentDocumentFiles, ReplaceAndDeleteReachTheFilesOnlyAtSave)
{
    add("Manual.pdf", "v1");
    form->save();
    const struct
    {
        const char *step;
        Prompter::Answer answer;
        bool save;
        QString content; // after the edit ended
        QStringList listed;
    } cases[] = {
        {"replace, No", Prompter::Answer::No, true, "v1", {"Manual.pdf"}},
        {"replace, Revert", Prompter::Answer::Yes, false, "v1", {"Manual.pdf"}},
        {"replace, Save", Prompter::Answer::Yes, true, "v2", {"Manual.pdf"}},
        {"delete, Revert", Prompter::Answer::Yes, false, "v2", {"Manual.pdf"}},
        {"delete, Save", Prompter::Answer::Yes, true, "<missing>", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        prompts().queueAnswer(c.answer);
        const QString before = onDisk("Manual.pdf");
        // Whether a case replaces or deletes is read from the prefix of its step text.
        if (QString(c.step).startsWith("replace")) {
            // The picked file is spelt "MANUAL.PDF", but the question names "Manual.pdf" and the
            // file keeps that name, so the match ignores case.
            add("MANUAL.PDF", "v2"); // the stored spelling names the file
            EXPECT_EQ(prompts().texts().last(),
                      "Manual.pdf already exists. Would you like to replace it.");
        } else {
            documents->cmdRemoveDocument_Click();
        }
        EXPECT_EQ(onDisk("Manual.pdf"), before) << "the file waits for Save";
        if (c.save)
            form->save();
        else
            form->revert();
        EXPECT_EQ(form->mode(), "B");
        EXPECT_EQ(onDisk("Manual.pdf"), c.content);
        EXPECT_EQ(names(form.get(), "grdDocuments"), c.listed);
        // The waiting copy has ".pending" in its name. It must be gone whether the edit was saved
        // or reverted.
        EXPECT_FALSE(folder().join(",").contains(".pending")) << "no waiting copy is left";
    }
    EXPECT_TRUE(errors().isEmpty());
}

// A document no program of the desktop opens is named in a plain message, not left unanswered.
TEST_F(EquipmentDocumentFiles, ADocumentNoProgramOpensIsToldPlainly)
{
    // The file is copied at Add, so the path below already exists when the opener is asked to open
    // it.
    add("a.txt", "v1");
    const QString path = clsEquipment_Manager::DocumentFolder(1) + "/a.txt";
    // This opener reports failure, as happens when no program is set to open the file.
    setUrlOpener([](const QUrl &) { return false; });
    documents->cmdPreview_Click();
    ASSERT_EQ(prompts().texts().size(), 1);
    // The message quotes the path in the platform's own separators, and it is a warning, not an
    // error report.
    EXPECT_TRUE(prompts().texts().last().startsWith(
        "\"" + QDir::toNativeSeparators(path) +
        "\" could not be opened: no program on this computer is set to open this kind of file."))
        << prompts().texts().last().toStdString();
    EXPECT_EQ(prompts().messages().last().icon, Prompter::Icon::Warning);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(EquipmentDocumentFiles, AFailedSaveKeepsTheFilesWaiting)
{
    add("a.txt", "v1");
    form->save();
    // The Yes answers the replace question for the second "a.txt".
    prompts().queueAnswer(Prompter::Answer::Yes);
    add("a.txt", "v2");
    // The refused UPDATE on tblEquipment makes the save fail, so the form stays in mode "M" and
    // the replacement has not reached the file yet.
    TestSql::refuse(gcnMain, "stop_save", "UPDATE", "tblEquipment");
    form->save();
    EXPECT_EQ(form->mode(), "M");
    EXPECT_EQ(onDisk("a.txt"), "v1") << "nothing is applied before the commit";
    TestSql::allow(gcnMain, "stop_save", "tblEquipment");
    form->revert();
    EXPECT_EQ(onDisk("a.txt"), "v1");
    // After the revert, only the stored "a.txt" is left, with no waiting copy beside it.
    EXPECT_EQ(folder(), QStringList{"a.txt"});
}

TEST_F(EquipmentDocumentFiles, MissingFilesAndFoldersAreHandled)
{
    // A file removed by hand: Delete removes the row without a message; adding again copies it.
    add("a.txt", "v1");
    form->save();
    // The file is removed behind the program's back. Adding the name again then asks no replace
    // question and copies the new bytes.
    QFile::remove(clsEquipment_Manager::DocumentFolder(1) + "/a.txt");
    add("a.txt", "v2");
    EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing to replace";
    EXPECT_EQ(onDisk("a.txt"), "v2");
    form->save();
    EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{"a.txt"});
    // The file is removed again, and deleting the row must still work even though its file is
    // gone.
    QFile::remove(clsEquipment_Manager::DocumentFolder(1) + "/a.txt");
    prompts().queueAnswer(Prompter::Answer::Yes);
    documents->cmdRemoveDocument_Click();
    form->save();
    EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{});

    // A picked file that is not there.
    m_picked = root() + "/picked/none.txt";
    documents->cmdAddDocument_Click();
    EXPECT_EQ(prompts().texts().last(), "Invalid File or Incorrect Path.");

    // Two units hold documents of one name, each its own file.
    add("same.txt", "one");
    form->save();
    auto second = open(2);
    m_picked = file("same.txt", "two");
    page<EquipmentDocumentsPage>(second.get(), EquipmentLists::Kind::Documents)
        ->cmdAddDocument_Click();
    second->save();
    EXPECT_EQ(onDisk("same.txt", 1), "one");
    EXPECT_EQ(onDisk("same.txt", 2), "two");
    EXPECT_TRUE(errors().isEmpty());
}

// A regular file sits at the path of the unit's folder, so the folder cannot be created there. The
// add must be refused with a message, and no row may be added.
TEST_F(EquipmentDocumentFiles, AFolderThatCannotBeMadeIsToldAndAddsNoRow)
{
    // A file where the unit's folder belongs (any user, the superuser too, is refused).
    const QString unitFolder = clsEquipment_Manager::DocumentFolder(1);
    // The parent folder is created first, so the blocking file can be written in it.
    QDir().mkpath(QFileInfo(unitFolder).path());
    QFile blocking(unitFolder);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    add("a.txt", "v1");
    ASSERT_EQ(prompts().messages().size(), 1);
    EXPECT_TRUE(
        prompts().texts().first().startsWith("The document could not be copied into the folder"));
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentDocument"), 0);
    EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{});
    EXPECT_TRUE(errors().isEmpty());
}

// Every file listed below `folder`, with its content: what a test must find unchanged.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files << QDir(folder).relativeFilePath(path) + "=" + QString::fromUtf8(f.readAll());
    }
    files.sort();
    return files;
}

// Any existing file is truncated. A failed open ends only this helper, not the test that called
// it.
void put(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// Removes a link, or a folder with its files, without following a link.
void removeEntry(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

// Links in the data root and stored names that lead out of the unit's folder: nothing outside
// it is written, opened or deleted, and each refusal names what it refuses.
TEST_F(EquipmentPages, NothingOutsideTheUnitsFolderIsWrittenOpenedOrDeleted)
{
    unit(1);
    const QString outside = root() + "/outside";
    // Both the Doc folder and the unit's folder are taken from the program's own functions, so the
    // tests can place links exactly where those folders are.
    const QString docs = DataRoot::path(DataRoot::kDocFolder);
    const QString unitFolder = clsEquipment_Manager::DocumentFolder(1);
    ASSERT_TRUE(QDir().mkpath(outside));
    put(outside + "/victim.txt", "keep");
    const QStringList untouched = filesBelow(outside);
    // Replaces the unit's folder with a link to "outside". The loop removes the folder first,
    // which this requires.
    const auto linkUnitFolder = [&] {
        ASSERT_TRUE(QFile::link(outside, unitFolder));
    };
    // Creates a real unit folder in which "d.txt" is a link to the file outside.
    const auto linkDocument = [&] {
        ASSERT_TRUE(QDir().mkpath(unitFolder));
        ASSERT_TRUE(QFile::link(outside + "/victim.txt", unitFolder + "/d.txt"));
    };
    // Add picks a file, Open previews, DeleteAndSave removes the document and saves, and
    // DeleteUnit deletes the whole unit.
    enum Action { Add, Open, DeleteAndSave, DeleteUnit };
    const struct
    {
        const char *what;
        std::function<void()> make;
        QString row; // a document name stored for the unit
        Action action;
        QString named;
        QString why;
    } cases[] = {
        {"the unit's folder is a link, Add", linkUnitFolder, {}, Add, unitFolder, "is a link"},
        {"the Doc folder is a link, Add",
         [&] {
             // The real Doc folder is removed and a link to "outside" is put in its place.
             removeEntry(docs);
             ASSERT_TRUE(QFile::link(outside, docs));
         },
         {},
         Add,
         docs,
         "is a link"},
        {"a document that is a link, Open",
         linkDocument,
         "d.txt",
         Open,
         unitFolder + "/d.txt",
         "is a link"},
        {"a document that is a link, Delete",
         linkDocument,
         "d.txt",
         DeleteAndSave,
         unitFolder + "/d.txt",
         "is a link"},
        {"a stored name out of the folder, Open",
         [] {},
         "../../outside/victim.txt",
         Open,
         "../../outside/victim.txt",
         "no file name of the unit's folder"},
        {"the unit's folder is a link, unit deleted",
         linkUnitFolder,
         {},
         DeleteUnit,
         unitFolder,
         "is a link"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing both folders and the rows makes each case independent of the case before it.
        removeEntry(unitFolder);
        removeEntry(docs);
        ASSERT_TRUE(QDir().mkpath(docs));
        exec(gcnMain, "DELETE FROM tblEquipmentDocument");
        c.make();
        if (!c.row.isEmpty())
            exec(gcnMain,
                 "INSERT INTO tblEquipmentDocument (EquipmentId, DocumentName) VALUES (1, ?)",
                 {c.row});
        prompts().clear();
        m_opened.clear();
        auto form = open(1);
        // The unit's Delete button sits on the equipment frame, and the other actions on the
        // documents frame.
        showTab(form.get(), c.action == DeleteUnit ? "fraEquipment" : "fraDocuments");
        switch (c.action) {
        case Add:
            m_picked = file("a.txt", "new");
            press(form.get(), "cmdAddDocument");
            break;
        case Open:
            press(form.get(), "cmdPreview");
            break;
        case DeleteAndSave:
            prompts().queueAnswer(Prompter::Answer::Yes);
            press(form.get(), "cmdRemoveDocument");
            press(form.get(), "cmdUpdate");
            break;
        case DeleteUnit:
            prompts().queueAnswer(Prompter::Answer::Yes);
            press(form.get(), "cmdDelete");
            // Refusing to touch the linked folder must not stop the unit's row from being deleted.
            EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipment"), 0) << "the unit itself goes";
            break;
        }
        EXPECT_EQ(filesBelow(outside), untouched);
        EXPECT_EQ(m_opened, QStringList{});
        const QString told = prompts().texts().join(" | ");
        // The path is compared in native separators, because the messages show it in that form.
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(c.named)) && told.contains(c.why))
            << told.toStdString();
        if (c.action == Add) {
            EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentDocument"), 0);
        }
        // Cases that left the form in an edit are reverted, so the next case opens a browsing
        // form.
        if (form->mode() != "B")
            form->revert();
    }
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join(" | ").toStdString();
}

// A unit's folder is emptied of its regular files only: a link in it is left, with its target.
TEST_F(EquipmentPages, DeletingAUnitDeletesOnlyTheRegularFilesOfItsFolder)
{
    unit(1);
    const QString unitFolder = clsEquipment_Manager::DocumentFolder(1);
    ASSERT_TRUE(QDir().mkpath(unitFolder + "/inner"));
    put(root() + "/outside.txt", "keep");
    ASSERT_TRUE(QFile::link(root() + "/outside.txt", unitFolder + "/link.txt"));
    put(unitFolder + "/manual.pdf", "v1");
    auto form = open(1);
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdDelete");
    // The System flag lists special entries too, so nothing that is left behind is missed by the
    // comparison.
    EXPECT_EQ(QDir(unitFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"inner", "link.txt"}));
    EXPECT_EQ(contentOf(root() + "/outside.txt"), "keep");
    EXPECT_TRUE(prompts().texts().join(" | ").contains(QDir::toNativeSeparators(unitFolder)))
        << "the folder left in place is named";
}

// A picture file is looked at before it is read: a pipe never blocks the dialog, a device never
// fills the memory, and a picture beyond the limit is refused with a plain message; a link to a
// picture is read as the picture.
TEST_F(EquipmentPages, PictureFilesAreLookedAtBeforeTheyAreRead)
{
    // The four cases are: a file far over the limit, a pipe, a link to a device and a link to a
    // real picture. Each is browsed and then saved in a fresh dialog.
    unit(1);
    const QByteArray small = pictureFile("png");
    const QString huge = file("huge.png", small);
    // Resizing pads the valid picture with zero bytes up to 300,000,000, which is over the 100 MB
    // limit. The file takes little room on disk.
    ASSERT_TRUE(QFile(huge).resize(300'000'000)) << "a picture with a long tail, sparse on disk";
    const QString pipe = root() + "/picked/pipe.png";
    // A named pipe with owner-only permissions. Reading it before checking what it is would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = root() + "/picked/zero.png";
    // A link to /dev/zero never reaches end of file, so reading it in full would never finish.
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    const QString linked = root() + "/picked/linked.png";
    ASSERT_TRUE(QFile::link(file("real.png", small), linked));
    const QString tooLarge =
        "The picture is larger than 100 MB and cannot be stored. Please choose a smaller picture.";
    const struct
    {
        QString path;
        QString browsed; // the message of the browse, empty for none
        QString saved;   // the message of Save, empty when the picture is stored
    } cases[] = {
        {huge, tooLarge, tooLarge},
        {pipe, "Invalid Picture File!", "Invalid path of picture."},
        {device, "Invalid Picture File!", "Invalid path of picture."},
        {linked, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        frmEquipmentImage dialog(1);
        dialog.show();
        prompts().clear();
        m_picked = c.path;
        press(&dialog, "cmdBrowse");
        EXPECT_EQ(prompts().texts().join(" | "), c.browsed);
        prompts().clear();
        press(&dialog, "cmdUpdate");
        EXPECT_EQ(prompts().texts().join(" | "), c.saved);
    }
    // Only the linked picture was stored, and it is stored under the link's name, not the
    // target's.
    EXPECT_EQ(RecordTest::value(gcnMain, "SELECT ImageName FROM tblEquipmentImage").toString(),
              "linked.png");
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentImage"), 1);
}

// The file picked as a document is looked at before it is copied, as a picture is, and again
// on the open file: a pipe or a link to a device is refused and adds nothing (a pipe never
// blocks the program), also when the picked file becomes one while the replace question is
// open; a link to a regular file adds that file's bytes.
TEST_F(EquipmentDocumentFiles, APickedFileThatIsNoRegularFileIsRefused)
{
    // Every case first picks a file of a kind that is not a regular file. The add must be refused
    // and the stored "doc.txt" left as it was.
    const QString picked = root() + "/picked";
    ASSERT_TRUE(QDir().mkpath(picked));
    const auto makePipe = [](const QString &path) {
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    const auto linkDevice = [](const QString &path) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::link("/dev/zero", path));
    };
    // "doc.txt" is stored first, so picking a new "doc.txt" raises the replace question that the
    // later cases need.
    add("doc.txt", "stored");
    form->save();
    const struct
    {
        const char *what;
        std::function<void(const QString &)> make;
        bool whileAsked; // made while the replace question of doc.txt is open
    } cases[] = {
        {"a pipe", makePipe, false},
        {"a link to a device", linkDevice, false},
        {"a pipe by the time of the answer", makePipe, true},
        {"a link to a device by the time of the answer", linkDevice, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        // The previous case may have left a pipe at this path. Writing to it with file() would
        // block, so it is removed first.
        QFile::remove(picked + "/doc.txt");
        m_picked = c.whileAsked ? file("doc.txt", "new") : picked + "/other.txt";
        // The answer's callback turns the picked file into a pipe or device link while the
        // question is still open. This tests that the file is checked again after the answer.
        if (c.whileAsked)
            prompts().queueAnswer(Prompter::Answer::Yes, [&] { c.make(m_picked); });
        else
            c.make(m_picked);
        showTab(form.get(), "fraDocuments");
        press(form.get(), "cmdAddDocument");
        EXPECT_EQ(prompts().texts().last(), "Invalid File or Incorrect Path.");
        // Saving after the refusal must keep exactly the one stored document and its original
        // bytes.
        form->save();
        EXPECT_EQ(names(form.get(), "grdDocuments"), QStringList{"doc.txt"});
        EXPECT_EQ(folder(), QStringList{"doc.txt"});
        EXPECT_EQ(onDisk("doc.txt"), "stored");
    }
    const QString linked = picked + "/linked.txt";
    ASSERT_TRUE(QFile::link(file("real.txt", "linked bytes"), linked));
    m_picked = linked;
    showTab(form.get(), "fraDocuments");
    press(form.get(), "cmdAddDocument");
    // The link's own name is used, and the target's bytes are copied.
    EXPECT_EQ(onDisk("linked.txt"), "linked bytes");
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join(" | ").toStdString();
}

// ---- service history ----------------------------------------------------------------------

class ServiceHistoryStore : public EquipmentPages
{
protected:
    // Adds a history entry for service 'Oil' with crew 0/0, a labour estimate of 1.5, a cost
    // estimate of 10, a count of 1200 and the note 'old', completed on the given date. The unit
    // defaults to 1.
    static void entry(qint32 workorder, qint32 line, const QString &completed, qint32 unit = 1)
    {
        exec(gcnMain,
             "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
             "ServiceName, CrewID, CrewNumber, LaborEstimate, CostEstimate, CountValue, "
             "CompleteDate, Note) VALUES (?, ?, ?, 'Oil', 0, 0, 1.5, 10, 1200, ?, 'old')",
             {workorder, line, unit, completed});
    }
    // Adds a part line for the history line with this ServiceusedID. The part cost is quantity ×
    // price.
    static void part(qint32 line, const QString &part, double quantity, double price)
    {
        exec(gcnMain,
             "INSERT INTO tblWoPartHistory (ServiceusedID, PartID, QuantityUsed, Price) "
             "VALUES (?, ?, ?, ?)",
             {line, part, quantity, price});
    }
    // The first to the tenth of March 2026, inclusive at both ends.
    static EquipmentLists::Range march() { return {QDate(2026, 3, 1), QDate(2026, 3, 10)}; }
};

// Entries 11 and 12 fall in the range. Entry 13, on the 11th, and entry 14, on 28 February, fall
// outside it, and entry 15 belongs to unit 2.
TEST_F(ServiceHistoryStore, ListsTheDaysOfTheRangeWithTheirPartCosts)
{
    unit(1);
    unit(2);
    entry(1, 11, "2026-03-10");          // the last day counts
    entry(1, 12, "2026-03-01 08:30:00"); // so does the first, whatever the time
    entry(2, 13, "2026-03-11");
    entry(3, 14, "2026-02-28");
    entry(4, 15, "2026-03-05", 2);
    part(11, "P1", 3, 10);
    part(11, "P2", 1, 5.5);
    part(15, "P3", 1, 99);
    const RowSet rows = ServiceHistory::refreshServiceHistory(1, march());
    QStringList lines;
    for (int r = 0; r < rows.count(); ++r)
        lines << rows.valueAt(r, "ServiceUsedID").toString();
    EXPECT_EQ(lines, QStringList({"11", "12"}));
    const auto costs = ServiceHistory::SetAllPastCost(1, march());
    ASSERT_TRUE(costs);
    EXPECT_EQ(ServiceHistory::costText(costs->value(11)), "$35.50");
    EXPECT_EQ(ServiceHistory::costText(costs->value(12)), "$0.00");
    EXPECT_EQ(costs->size(), 1);
    EXPECT_DOUBLE_EQ(ServiceHistory::SetPastCost(11), 35.5);
}

// Two entries share line number 11 under different work orders. The {1, 11} pair must reach only
// work order 1, while work order 2 keeps count 1200, its date and crew 0.
TEST_F(ServiceHistoryStore, CorrectionsStoreTheirColumnsOfOneEntry)
{
    unit(1);
    entry(1, 11, "2026-03-10");
    entry(2, 11, "2026-03-09"); // another entry of the same line number
    exec(gcnIndicator,
         "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (7, 42, 'Night')");
    using C = ServiceHistory::Column;
    const struct
    {
        C column;
        QVariant value;
        QString sql;
        QString stored;
    } cases[] = {
        {C::Count, "1250", "CountValue", "1250"},
        {C::Count, "", "CountValue", ""},
        {C::CompleteDate, QDate(2026, 2, 3), "CompleteDate", "2026-02-03"},
        {C::LaborCost, 12.5, "CostEstimate", "12.5"},
        {C::Crew, 7, "CrewID || '/' || CrewNumber", "7/42"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(ServiceHistory::UpdateEquipmentServiceHistory({1, 11}, c.column, c.value),
                  ServiceHistory::Written::Stored);
        EXPECT_EQ(RecordTest::value(gcnMain,
                                    "SELECT " + c.sql +
                                        " FROM tblWOServiceUsedHistory "
                                        "WHERE WorkorderNo = 1")
                      .toString(),
                  c.stored);
    }
    EXPECT_EQ(rows(gcnMain,
                   "SELECT CountValue, CompleteDate, CrewID FROM tblWOServiceUsedHistory "
                   "WHERE WorkorderNo = 2"),
              QStringList{"1200|2026-03-09|0"})
        << "the other entry keeps its values";
    EXPECT_EQ(ServiceHistory::writeNote({1, 11}, "it's done"), ServiceHistory::Written::Stored);
    EXPECT_EQ(ServiceHistory::noteOf({1, 11}), "it's done");
    EXPECT_EQ(ServiceHistory::noteOf({2, 11}), "old");
    // No entry exists for {3, 11}, so noteOf returns no value rather than an empty note.
    EXPECT_FALSE(ServiceHistory::noteOf({3, 11}));
}

TEST_F(ServiceHistoryStore, DeleteTakesTheEntryAndItsPartsTogether)
{
    unit(1);
    entry(1, 11, "2026-03-10");
    entry(1, 12, "2026-03-10");
    part(11, "P1", 3, 10);
    part(12, "P1", 1, 1);
    // With the DELETE on the entries refused, both part lines must still be there. The parts and
    // the entry are removed together or not at all.
    TestSql::refuse(gcnMain, "keep_entries", "DELETE", "tblWOServiceUsedHistory");
    EXPECT_EQ(ServiceHistory::DeleteServiceHistoryRecord({1, 11}), ServiceHistory::Written::Failed);
    EXPECT_EQ(RecordTest::count(gcnMain, "tblWoPartHistory"), 2) << "neither or both";
    TestSql::allow(gcnMain, "keep_entries", "tblWOServiceUsedHistory");
    EXPECT_EQ(ServiceHistory::DeleteServiceHistoryRecord({1, 11}), ServiceHistory::Written::Stored);
    EXPECT_EQ(rows(gcnMain, "SELECT ServiceUsedID FROM tblWOServiceUsedHistory"),
              QStringList{"12"});
    EXPECT_EQ(rows(gcnMain, "SELECT ServiceusedID FROM tblWoPartHistory"), QStringList{"12"});
}

// ---- the History tab ----------------------------------------------------------------------

class HistoryTab : public ServiceHistoryStore
{
protected:
    // The date range options cover the first to the tenth of March. Entry 11 has two parts, for a
    // part cost of $35.50. Entry 12 has no parts, a note and a start time of 14:30. Crew 7/42 has
    // an active employee, E1, with a labour cost of 20.
    void SetUp() override
    {
        ServiceHistoryStore::SetUp();
        SetOption(OptionKey::EqDateFrom, "2026-03-01", true);
        SetOption(OptionKey::EqDateTo, "2026-03-10", true);
        unit(1);
        entry(1, 11, "2026-03-10");
        entry(2, 12, "2026-03-05");
        exec(gcnMain,
             "UPDATE tblWOServiceUsedHistory SET Note = 'second', StartTime = '14:30' "
             "WHERE ServiceUsedID = 12");
        part(11, "P1", 3, 10);
        part(11, "P2", 1, 5.5);
        exec(gcnIndicator,
             "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (7, 42, 'Night')");
        exec(gcnMain,
             "INSERT INTO tblEmployee (EmployeeID, FirstName, Crew, LaborCost, Inactive, "
             "IncludeWoList) VALUES ('E1', 'Ann', 7, 20, '0', '1')");
    }
    // The time dialog hook is cleared and the form destroyed before the base teardown runs.
    void TearDown() override
    {
        installHistoryTimeDialog({});
        form.reset();
        ServiceHistoryStore::TearDown();
    }
    // Must be called before rowOf, cell or select, which use the grids cached here.
    void openUnit()
    {
        form = open(1);
        history = page<EquipmentHistoryPage>(form.get(), EquipmentLists::Kind::ServiceHistory);
        grid = child<DataGrid>(form.get(), "grdServiceHistory");
        parts = child<DataGrid>(form.get(), "grdPartHistory");
    }
    // Searches by the ServiceUsedID column, because the grid's row order is not fixed. Returns -1
    // when the line is not listed.
    int rowOf(qint32 line) const
    {
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->cellValue(row, grid->columnIndex("ServiceUsedID")).toInt() == line)
                return row;
        }
        return -1;
    }
    QString cell(qint32 line, const char *caption) const
    {
        return grid->cellText(rowOf(line), grid->columnIndex(caption));
    }
    // Clicks the centre of the Service Name cell with the mouse, so the grid's own click handling
    // runs and the note and parts follow the selection.
    void select(qint32 line)
    {
        const QModelIndex index =
            grid->model()->index(rowOf(line), grid->columnIndex("Service Name"));
        const QRect place = grid->visualRect(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, place.center());
    }

    std::unique_ptr<frmEquipment> form;
    EquipmentHistoryPage *history = nullptr;
    DataGrid *grid = nullptr;
    DataGrid *parts = nullptr;
};

TEST_F(HistoryTab, ListsTheRangeWithPartCostsPartsAndNote)
{
    openUnit();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cell(11, "Part Cost"), "$35.50");
    EXPECT_EQ(cell(12, "Part Cost"), "$0.00");
    EXPECT_EQ(form->mode(), "B") << "filling the costs starts no edit";
    // The start time is shown in the locale's 12-hour format with AM or PM.
    EXPECT_EQ(cell(12, "StartTime"), QLocale().toString(QTime(14, 30), "hh:mm AP"));
    const int costColumn = grid->columnIndex("Part Cost");
    // Part Cost must stand directly to the right of Labor Cost.
    EXPECT_EQ(grid->columnPosition(costColumn),
              grid->columnPosition(grid->columnIndex("Labor Cost")) + 1);
    select(12);
    EXPECT_EQ(child<QPlainTextEdit>(form.get(), "txtNote")->toPlainText(), "second");
    EXPECT_EQ(parts->rowCount(), 0);
    select(11);
    EXPECT_EQ(parts->rowCount(), 2);
    EXPECT_FALSE(child<QPlainTextEdit>(form.get(), "txtNote")->isReadOnly());
    EXPECT_TRUE(enabled(form.get(), "cmdDeleteHistory"));
    showTab(form.get(), "fraHistory");
    screenshot(form.get(), "equipment-history");

    // A range that ends before it begins ends on its first day.
    child<OptionalDateEdit>(form.get(), "datDateFrom")->setOptionalDate(QDate(2026, 3, 11));
    EXPECT_EQ(prompts().texts(), QStringList{"Date To should not be less than Date From"});
    EXPECT_EQ(child<OptionalDateEdit>(form.get(), "datDateTo")->optionalDate(), QDate(2026, 3, 11));
    EXPECT_EQ(grid->rowCount(), 2) << "the list follows the range at Refresh only";
    press(form.get(), "cmdRefresh");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_FALSE(enabled(form.get(), "cmdDeleteHistory"));
    EXPECT_TRUE(child<QPlainTextEdit>(form.get(), "txtNote")->isReadOnly());
}

// An entry posted skipped reads as every report prints it: no labour spent ($0.00 although its
// row keeps the estimate), no part cost, "Yes" under Skip. Its labour cannot be corrected; a new
// crew still stores the crew's estimate without showing it as spent.
TEST_F(HistoryTab, ASkippedEntryShowsNoLabourAndItsSkipInWords)
{
    // Entry 12 is marked skipped and keeps an estimate of 57, which must not appear as labour
    // spent.
    exec(gcnMain,
         "UPDATE tblWOServiceUsedHistory SET Skip = 1, CostEstimate = 57 "
         "WHERE ServiceUsedID = 12");
    openUnit();
    EXPECT_EQ(cell(12, "Labor Cost"), "$0.00");
    EXPECT_EQ(cell(12, "Part Cost"), "$0.00");
    EXPECT_EQ(cell(12, "Skip"), "Yes");
    // Entry 11 shows its cost estimate of 10 as labour.
    EXPECT_EQ(cell(11, "Labor Cost"), "$10.00");
    EXPECT_EQ(cell(11, "Skip"), "No");
    EXPECT_EQ(grid->columnPosition(grid->columnIndex("Skip")),
              grid->columnPosition(grid->columnIndex("Part Cost")) + 1)
        << "the skip in sight beside the costs";
    showTab(form.get(), "fraHistory");
    screenshot(form.get(), "equipment-history-skipped");

    // The user's click on the cell, then F2 to edit it.
    const auto editCell = [this](qint32 line, const char *caption) {
        const QModelIndex index = grid->model()->index(rowOf(line), grid->columnIndex(caption));
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QTest::keyClick(grid, Qt::Key_F2);
    };
    // Counts the line editors open in the grid. Zero means the cell refused to be edited.
    const auto editors = [this] {
        return grid->viewport()->findChildren<QLineEdit *>().size();
    };
    editCell(12, "Labor Cost");
    EXPECT_EQ(editors(), 0);
    EXPECT_EQ(form->mode(), "B");
    editCell(11, "Labor Cost");
    EXPECT_EQ(editors(), 1);
    EXPECT_EQ(form->mode(), "M");
    form->revert();

    // Setting the crew on the skipped entry stores crew 7 and an estimate of 30, which is the
    // entry's 1.5 times E1's cost of 20. The cell still shows $0.00.
    grid->setCellValue(rowOf(12), grid->columnIndex("Service Crew"), 7);
    EXPECT_EQ(rows(gcnMain,
                   "SELECT CrewID, CostEstimate FROM tblWOServiceUsedHistory "
                   "WHERE ServiceUsedID = 12"),
              QStringList{"7|30"});
    EXPECT_EQ(cell(12, "Labor Cost"), "$0.00");
    form->revert();
}

// Each correction is stored at once inside the unit's edit, in mode "M", and Revert restores
// "1200|2026-03-10|0|0|10". A null shown value means the cell's text is not checked for that case.
TEST_F(HistoryTab, CorrectionsAreStoredInTheUnitsEdit)
{
    openUnit();
    const struct
    {
        const char *column;
        QVariant value;
        QString message;
        QString stored; // of the entry, after the change
        QString shown;  // the changed cell
    } cases[] = {
        {"Count",
         1250,
         "Changing the count will not affect the schedule",
         "1250|2026-03-10|0|0|10",
         "1250"},
        {"Count",
         QVariant(),
         "Changing the count will not affect the schedule",
         "|2026-03-10|0|0|10",
         ""},
        {"Date",
         QDate(2026, 3, 2),
         "Changing the date will not adjust the schedule",
         "1200|2026-03-02|0|0|10",
         {}},
        {"Service Crew", 7, "", "1200|2026-03-10|7|42|30", {}},
        {"Labor Cost", 12.5, "", "1200|2026-03-10|0|0|12.5", {}},
    };
    // Prompts are cleared for each case, so only that case's message is compared.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        prompts().clear();
        grid->setCellValue(rowOf(11), grid->columnIndex(c.column), c.value);
        EXPECT_EQ(prompts().texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(form->mode(), "M");
        EXPECT_EQ(rows(gcnMain,
                       "SELECT CountValue, CompleteDate, CrewID, CrewNumber, CostEstimate FROM "
                       "tblWOServiceUsedHistory WHERE ServiceUsedID = 11"),
                  QStringList{c.stored});
        if (!c.shown.isNull()) {
            EXPECT_EQ(cell(11, c.column), c.shown);
        }
        form->revert();
        EXPECT_EQ(rows(gcnMain,
                       "SELECT CountValue, CompleteDate, CrewID, CrewNumber, CostEstimate FROM "
                       "tblWOServiceUsedHistory WHERE ServiceUsedID = 11"),
                  QStringList{"1200|2026-03-10|0|0|10"});
    }
    // A value that cannot be stored gives way to the stored one.
    TestSql::refuse(gcnMain, "keep_history", "UPDATE", "tblWOServiceUsedHistory");
    grid->setCellValue(rowOf(11), grid->columnIndex("Labor Cost"), 99);
    EXPECT_EQ(grid->cellValue(rowOf(11), grid->columnIndex("Labor Cost")).toDouble(), 10);
    TestSql::allow(gcnMain, "keep_history", "tblWOServiceUsedHistory");
    form->revert();
}

TEST_F(HistoryTab, PartCorrectionsUpdateThePartCost)
{
    openUnit();
    select(11);
    const int qty = parts->columnIndex("Qty Used");
    const int price = parts->columnIndex("Price");
    // The parts grid has no fixed order, so the row holding P1 is found first.
    int p1 = parts->cellValue(0, 0).toString() == "P1" ? 0 : 1;
    parts->setCellValue(p1, qty, 3); // the same value writes nothing
    EXPECT_TRUE(prompts().texts().isEmpty());
    // A quantity of 2 gives a part cost of 2 × 10 + 5.5 = 25.5. A price of 12 then gives 2 × 12 +
    // 5.5 = 29.5.
    parts->setCellValue(p1, qty, 2);
    EXPECT_EQ(prompts().texts(),
              QStringList{"This will not adjust the quantity on hand for the inventory. "
                          "You will manually need to adjust this if needed."});
    EXPECT_EQ(cell(11, "Part Cost"), "$25.50");
    parts->setCellValue(p1, price, 12);
    EXPECT_EQ(prompts().texts().size(), 1) << "a price is stored without a message";
    EXPECT_EQ(cell(11, "Part Cost"), "$29.50");
    EXPECT_EQ(rows(gcnMain, "SELECT QuantityUsed, Price FROM tblWoPartHistory WHERE PartID = 'P1'"),
              QStringList{"2|12"});
    EXPECT_EQ(form->mode(), "M");
    form->revert();
    EXPECT_EQ(rows(gcnMain, "SELECT QuantityUsed, Price FROM tblWoPartHistory WHERE PartID = 'P1'"),
              QStringList{"3|10"});
}

// A line that held one part twice was posted as two part lines of history: a correction typed
// into one of them is stored into that one alone, and the part cost follows both.
TEST_F(HistoryTab, ACorrectionOfAPartPostedTwiceIsStoredInThatPartLineAlone)
{
    part(11, "P1", 1, 4);
    openUnit();
    select(11);
    const int qty = parts->columnIndex("Qty Used");
    int second = -1;
    // The P1 line with quantity 1 is the one to correct, as opposed to the P1 line with quantity
    // 3.
    for (int row = 0; row < parts->rowCount(); ++row) {
        if (parts->cellValue(row, 0).toString() == "P1" &&
            parts->cellValue(row, qty).toDouble() == 1)
            second = row;
    }
    ASSERT_GE(second, 0);
    // Changing the price to 6 gives 3 × 10 + 1 × 6 + 5.5 = 41.5. The quantity-3 line keeps its
    // price of 10.
    parts->setCellValue(second, parts->columnIndex("Price"), 6);
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('\n').toStdString();
    EXPECT_EQ(rows(gcnMain,
                   "SELECT QuantityUsed, Price FROM tblWoPartHistory WHERE PartID = 'P1' ORDER BY "
                   "QuantityUsed"),
              QStringList({"1|6", "3|10"}));
    EXPECT_EQ(cell(11, "Part Cost"), "$41.50");
    form->revert();
}

TEST_F(HistoryTab, ANoteReachesTheEntryItWasTypedFor)
{
    openUnit();
    select(11);
    auto *note = child<QPlainTextEdit>(form.get(), "txtNote");
    note->setFocus();
    note->moveCursor(QTextCursor::End);
    QTest::keyClicks(note, " and more");
    EXPECT_EQ(form->mode(), "M");
    // Moving to entry 12 stores the typed note on entry 11 straight away, before any Save, and
    // shows entry 12's own note.
    select(12);
    EXPECT_EQ(note->toPlainText(), "second");
    EXPECT_EQ(rows(gcnMain, "SELECT Note FROM tblWOServiceUsedHistory ORDER BY ServiceUsedID"),
              QStringList({"old and more", "second"}));
    form->save();
    EXPECT_EQ(rows(gcnMain, "SELECT Note FROM tblWOServiceUsedHistory ORDER BY ServiceUsedID"),
              QStringList({"old and more", "second"}));
}

// The clerk corrects entry 11 on the History tab while another workstation deletes it with its part
// lines: a part line's price, the entry's count, its completed date or its note, typed and left as
// the clerk does, then Save. Nothing is stored, the clerk is told which row went in plain words
// (never an error report), and nothing typed is shown as stored: the list is read again with the
// clerk at the entry's place, entry 12 with its own parts and note. On both engines.
TEST_F(HistoryTab, ACorrectionOfAnEntryDeletedElsewhereIsToldAndNotShownAsStored)
{
    // Opens the cell's editor with its text erased, types, and presses Return. If no editor opens,
    // it does nothing.
    const auto typeIntoCell = [](DataGrid *list, int row, const char *caption, const char *typed) {
        QLineEdit *editor =
            openCellErased(list, list->model()->index(row, list->columnIndex(caption)));
        if (!editor)
            return;
        QTest::keyClicks(editor, QLatin1String(typed));
        QTest::keyClick(editor, Qt::Key_Return);
    };
    const struct
    {
        const char *what;
        std::function<void()> correct;
        const char *first; // told before the refusal
    } cases[] = {
        {"a part line's price",
         [&] {
             int p1 = 0;
             while (p1 < parts->rowCount() && parts->cellText(p1, 0) != "P1")
                 ++p1;
             typeIntoCell(parts, p1, "Price", "6");
         },
         nullptr},
        {"the count",
         [&] { typeIntoCell(grid, rowOf(11), "Count", "1250"); },
         "Changing the count will not affect the schedule"},
        {"the completed date",
         [this] {
             // The date editor is a compound widget, so the keys go to its focus proxy. The date
             // is typed as month/day/year.
             const QModelIndex date = grid->model()->index(rowOf(11), grid->columnIndex("Date"));
             grid->setCurrentIndex(date);
             grid->edit(date);
             QWidget *editor = grid->indexWidget(date);
             ASSERT_NE(editor, nullptr);
             QTest::keyClicks(editor->focusProxy(), "3/2/2026");
             QTest::keyClick(editor->focusProxy(), Qt::Key_Return);
         },
         "Changing the date will not adjust the schedule"},
        {"the note",
         [this] {
             auto *note = child<QPlainTextEdit>(form.get(), "txtNote");
             QTest::mouseClick(note->viewport(), Qt::LeftButton);
             note->moveCursor(QTextCursor::End);
             // Selecting entry 12 is what sends the note typed for entry 11 to be stored.
             QTest::keyClicks(note, " and more");
             select(12);
         },
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(gcnMain, "DELETE FROM tblWoPartHistory");
        exec(gcnMain, "DELETE FROM tblWOServiceUsedHistory");
        entry(1, 11, "2026-03-10");
        entry(2, 12, "2026-03-05");
        exec(gcnMain,
             "UPDATE tblWOServiceUsedHistory SET Note = 'second' WHERE ServiceUsedID = 12");
        part(11, "P1", 3, 10);
        part(11, "P2", 1, 5.5);
        // The first function runs on the other workstation and returns the Written value as a
        // number. The second opens the clerk's form at entry 11. The third makes the correction,
        // presses Update and sums up what the screen shows. As the checks below show, outcomes[0]
        // is the clerk's and outcomes[1] is the other workstation's.
        const QList<Workstation> outcomes = whileTheClerkWorks(
            [] {
                return QString::number(int(ServiceHistory::DeleteServiceHistoryRecord({1, 11})));
            },
            [&] {
                openUnit();
                QApplication::setActiveWindow(form.get());
                EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
                showTab(form.get(), "fraHistory");
                select(11);
            },
            [&] {
                c.correct();
                // Lets queued events run before pressing Update, and again before the screen is
                // read.
                QCoreApplication::processEvents();
                press(form.get(), "cmdUpdate");
                QCoreApplication::processEvents();
                return QStringLiteral("%1 entries, at %2, parts %3, note %4, %5")
                    .arg(grid->rowCount())
                    .arg(grid->cellValue(grid->focusedRow(), grid->columnIndex("ServiceUsedID"))
                             .toInt())
                    .arg(parts->rowCount())
                    .arg(child<QPlainTextEdit>(form.get(), "txtNote")->toPlainText(), form->mode());
            });
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_EQ(outcomes[1].outcome, QString::number(int(ServiceHistory::Written::Stored)));
        EXPECT_FALSE(outcomes[0].failed);
        // The clerk sees the case's own message first, if there is one, then the message saying
        // the entry has gone.
        QStringList told{ServiceHistory::entryGone()};
        if (c.first)
            told.prepend(QLatin1String(c.first));
        EXPECT_EQ(outcomes[0].told.join('\n').toStdString(), told.join('\n').toStdString());
        EXPECT_TRUE(outcomes[0].reported.isEmpty())
            << outcomes[0].reported.join('\n').toStdString();
        // One entry is left and the clerk is placed on entry 12, which has no parts and its own
        // note. The form is back in mode "B".
        EXPECT_EQ(outcomes[0].outcome.toStdString(), "1 entries, at 12, parts 0, note second, B");
        EXPECT_EQ(rows(gcnMain,
                       "SELECT WorkorderNo, ServiceUsedID, CountValue, CompleteDate, Note FROM "
                       "tblWOServiceUsedHistory"),
                  QStringList{"2|12|1200|2026-03-05|second"});
        EXPECT_EQ(RecordTest::count(gcnMain, "tblWoPartHistory"), 0);
    }
}

TEST_F(HistoryTab, DeleteTakesThePartsAndRevertBringsThemBack)
{
    openUnit();
    select(11);
    // Answering No to the delete question keeps both entries, while the form is still in mode "M".
    prompts().queueAnswer(Prompter::Answer::No);
    history->cmdDeleteHistory_Click();
    EXPECT_EQ(prompts().messages().last().text,
              "Are you sure you want to Delete this record? history");
    EXPECT_EQ(form->mode(), "M");
    EXPECT_EQ(grid->rowCount(), 2);
    prompts().queueAnswer(Prompter::Answer::Yes);
    select(11);
    history->cmdDeleteHistory_Click();
    EXPECT_EQ(grid->rowCount(), 1);
    // The confirmed delete removes entry 11's two part lines inside the edit, and Revert brings
    // both back.
    EXPECT_EQ(RecordTest::count(gcnMain, "tblWoPartHistory"), 0);
    form->revert();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(RecordTest::count(gcnMain, "tblWoPartHistory"), 2);

    // Refresh while modifying asks to save first.
    ASSERT_TRUE(form->enterModify());
    prompts().queueAnswer(Prompter::Answer::No);
    history->cmdRefresh_Click();
    EXPECT_EQ(form->mode(), "M");
    prompts().queueAnswer(Prompter::Answer::Yes);
    history->cmdRefresh_Click();
    EXPECT_EQ(form->mode(), "B");
}

TEST_F(HistoryTab, TheTimesOpenTheDialogOnlyForAUserWhoMayChange)
{
    QStringList opened;
    // The hook records the line and the start, end and hours it was given, then writes new hours.
    // This shows whether the list is read again after the dialog closes.
    installHistoryTimeDialog(
        [&](qint32 line, const QString &start, const QString &end, const QString &hours) {
            opened << QString("%1 %2 %3 %4").arg(line).arg(start, end, hours);
            exec(gcnMain,
                 "UPDATE tblWOServiceUsedHistory SET Workhrs = '01:00' WHERE ServiceUsedID = ?",
                 {line});
        });
    openUnit();
    // A click on Service Name does not open the dialog. A click on WorkHrs opens it once, for
    // entry 12.
    history->grdServiceHistory_Click(rowOf(12), grid->columnIndex("Service Name"));
    history->grdServiceHistory_Click(rowOf(12), grid->columnIndex("WorkHrs"));
    EXPECT_EQ(opened, QStringList{"12 14:30 00:00 00:00"});
    EXPECT_EQ(cell(12, "WorkHrs"), "01:00") << "the list is read again";
    EXPECT_EQ(form->mode(), "B");
    form.reset();
    // Without EqMod, a click on the times opens nothing, the note is read-only and Delete is
    // disabled.
    gUserRights.EqMod = false;
    openUnit();
    history->grdServiceHistory_Click(rowOf(12), grid->columnIndex("StartTime"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(child<QPlainTextEdit>(form.get(), "txtNote")->isReadOnly());
    EXPECT_FALSE(enabled(form.get(), "cmdDeleteHistory"));
}

} // namespace
