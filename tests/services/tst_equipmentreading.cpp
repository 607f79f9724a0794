#include "core/options.h"
#include "masterdata/screentestsupport.h"
#include "reports/pagemodel.h"
#include "reports/reportpainter.h"
#include "reports/reportprocedure.h"
#include "reports/reportprocedures.h"
#include "services/duereadings.h"
#include "services/frmequipmentreading.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace ScreenTest;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));
const QDate kToday = kNow.date();

class EquipmentReadingTest : public RecordTest::ServicesTest
{
protected:
    EquipmentReadingTest()
        : ServicesTest(kNow)
    {
    }
    void SetUp() override
    {
        ServicesTest::SetUp();
        SetOption(QLatin1String(OptionKey::CountReadingDelay), "30", false);
        unit(1, "A-1");
        service(1, "H");
        reading(1, "Hours", 100, -45);
        reading(1, "Hours", 120, -45);
        reading(1, "Hours", 90, -60);
        unit(2, "A-2"); // read ten days ago
        service(2, "H");
        reading(2, "Hours", 10, -50);
        reading(2, "Hours", 20, -10);
        unit(3, "A-3"); // never read
        service(3, "C");
        unit(4, "A-4", "1"); // inactive
        service(4, "H");
        reading(4, "Hours", 5, -90);
        unit(5, "A-5"); // its meter service is on a work order
        onWorkOrder(service(5, "K"), 5, "K");
        reading(5, "Kilometers", 5, -90);
        unit(6, "A-6"); // one meter service on a work order, one not: every meter listed
        onWorkOrder(service(6, "H"), 6, "H");
        service(6, "I");
        reading(6, "Hours", 7, -40);
        reading(6, "Miles", 8, -31);
        unit(7, "A-7"); // calendar services only
        service(7, "D");
        reading(7, "Hours", 1, -90);
        // A work-order line without an attached service hides nothing.
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (ServiceUsedID, EquipmentID, Period) VALUES (NULL, 9, "
             "'D')");
    }

    void unit(qint32 id, const char *number, const char *inactive = "0")
    {
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, Inactive) VALUES (?, "
             "?, ?, ?)",
             {id, number, QStringLiteral("Unit %1").arg(id), inactive});
    }
    qint32 service(qint32 unitId, const char *period, qint32 nextCount = 1000000)
    {
        auto id = Sql::insert(
            gcnMain.db(),
            "INSERT INTO tblServiceUsed (EquipmentID, Name, Period, EInterval, NextScheduledCount) "
            "VALUES (?, 'Greasing', ?, 50, ?)",
            {unitId, period, nextCount});
        EXPECT_TRUE(id.ok());
        return qint32(id.valueOr(0));
    }
    void onWorkOrder(qint32 serviceUsedId, qint32 unitId, const char *period)
    {
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (ServiceUsedID, EquipmentID, Period) VALUES (?, ?, ?)",
             {serviceUsedId, unitId, period});
    }
    void reading(qint32 unitId, const char *word, qint32 value, int days)
    {
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
             "VALUES (?, ?, ?, ?)",
             {unitId, kToday.addDays(days), word, value});
    }
    static QStringList due(const RowSet &rows)
    {
        QStringList out;
        for (const QVariantList &row : rows.rows())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(row.at(1).toString(),
                            row.at(3).toString(),
                            row.at(4).toString(),
                            row.at(5).toString());
        return out;
    }
    static QStringList shown(frmEquipmentReading &w)
    {
        auto *grid = child<QTableWidget>(&w, "grdEquipment");
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (!grid->item(r, 0) || grid->item(r, 0)->text().isEmpty())
                continue;
            out << grid->item(r, 1)->text() + " " + grid->item(r, 3)->text() + " " +
                       (grid->item(r, 6) ? grid->item(r, 6)->text() : QString());
        }
        return out;
    }
    QStringList storedToday()
    {
        return rows(
            gcnMain,
            QStringLiteral("SELECT EquipmentID, CountType, CountValue FROM tblEquipmentCount "
                           "WHERE ChangeDate = '%1' ORDER BY EquipmentID, CountType")
                .arg(kToday.toString(Qt::ISODate)));
    }
    static QLineEdit *editor(frmEquipmentReading &w) { return field(&w, "txtGrid"); }
    static void type(frmEquipmentReading &w, const QString &text, Qt::Key then)
    {
        QTest::keyClicks(editor(w), text);
        QTest::keyClick(editor(w), then);
    }
};

} // namespace

TEST_F(EquipmentReadingTest, TheDueList)
{
    // Listed once with the highest value of the latest date; read ten days ago, never read,
    // inactive, every meter service in work and calendar services only: not listed.
    auto list = dueMeterReadings(30);
    ASSERT_TRUE(list.ok()) << list.error().description.toStdString();
    EXPECT_EQ(due(list.value()),
              (QStringList{
                  "A-1 Hours 2026-01-24 120", "A-6 Hours 2026-01-29 7", "A-6 Miles 2026-02-07 8"}));

    // Delay 0 lists a reading of today; an empty option counts as 0.
    reading(2, "Hours", 30, 0);
    SetOption(QLatin1String(OptionKey::CountReadingDelay), "", false);
    auto delay = readCountReadingDelay();
    ASSERT_TRUE(delay.ok());
    EXPECT_EQ(delay.value(), 0);
    EXPECT_TRUE(due(dueMeterReadings(0).value()).contains("A-2 Hours 2026-03-10 30"));
    EXPECT_EQ(due(dueMeterReadings(0).value()).size(), 4);

    for (const char *bad : {"abc", "1.5", "-2"}) {
        SetOption(QLatin1String(OptionKey::CountReadingDelay), bad, false);
        EXPECT_FALSE(readCountReadingDelay().ok()) << bad;
    }
}

TEST_F(EquipmentReadingTest, ADelayThatIsNoNumberGivesOneMessageAndAnEmptyList)
{
    SetOption(QLatin1String(OptionKey::CountReadingDelay), "ten", false);
    frmEquipmentReading w;
    w.show();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_TRUE(shown(w).isEmpty());
    EXPECT_FALSE(editor(w)->isVisible()) << "no row, no editor";
    press(&w, "cmdExit");
    EXPECT_FALSE(w.isVisible());
}

// Record Count lists each due meter's last date in the program's date form.
TEST_F(EquipmentReadingTest, TheLastDateIsShownInTheDateForm)
{
    frmEquipmentReading w;
    w.show();
    auto *grid = child<QTableWidget>(&w, "grdEquipment");
    ASSERT_EQ(grid->item(0, 1)->text(), "A-1");
    EXPECT_EQ(grid->item(0, 4)->text(), "01/24/2026");
    EXPECT_EQ(grid->item(0, 5)->text(), "120");
}

TEST_F(EquipmentReadingTest, TypingSavingAndTheEditorsKeys)
{
    frmEquipmentReading w;
    w.show();
    EXPECT_EQ(shown(w), (QStringList{"A-1 Hours ", "A-6 Hours ", "A-6 Miles "}));
    ASSERT_TRUE(editor(w)->isVisible());
    EXPECT_TRUE(enabled(&w, "cmdPrint") && ScreenTest::shown(&w, "cmdPrint"));
    EXPECT_FALSE(ScreenTest::shown(&w, "cmdUpdate"));

    QTest::keyClick(editor(w), Qt::Key_Up); // stays on the first row
    // A whole number: the slip is kept as typed and refused when the editor is left, selected so
    // that the count typed again replaces it.
    type(w, "1x", Qt::Key_Down);
    EXPECT_EQ(prompts().texts(), QStringList{"This field takes a whole number."});
    EXPECT_EQ(editor(w)->selectedText(), "1x");
    type(w, "125", Qt::Key_Down);
    EXPECT_TRUE(w.editing());
    EXPECT_TRUE(ScreenTest::shown(&w, "cmdUpdate") && ScreenTest::shown(&w, "cmdCancel"));
    EXPECT_FALSE(ScreenTest::shown(&w, "cmdExit"));
    w.close();
    EXPECT_TRUE(w.isVisible()) << "a pending value keeps the window open";
    prompts().clear();

    type(w, "6", Qt::Key_Return); // below the last count 7: refused, the cell is empty again
    EXPECT_EQ(prompts().texts(),
              QStringList{"Count value should be more than or equal to Last value"});
    EXPECT_EQ(editor(w)->text(), "");
    type(w, "9", Qt::Key_Return);
    type(w, "", Qt::Key_Down); // the last row: stays, nothing typed
    editor(w)->setText("8");
    QTest::keyClick(editor(w), Qt::Key_Up);
    EXPECT_EQ(shown(w), (QStringList{"A-1 Hours 125", "A-6 Hours 9", "A-6 Miles 8"}));
    screenshot(&w, "equipmentreading-edit");

    // A-6's hours service is on a work order: that reading is passed over with a message.
    prompts().clear();
    press(&w, "cmdUpdate");
    EXPECT_EQ(prompts().texts(),
              QStringList{"Service is in process for this equipment: counts can't be added "
                          "till the service is over."});
    EXPECT_EQ(storedToday(), (QStringList{"1|Hours|125", "6|Miles|8"}));
    EXPECT_EQ(shown(w), QStringList{"A-6 Hours "}) << "the stored readings are no longer due";
    EXPECT_FALSE(w.editing());
    EXPECT_TRUE(ScreenTest::shown(&w, "cmdExit"));
}

// A refused count is replaced by what is typed next, also after a click on its cell (which
// lands on the editor lying over it). A click elsewhere after a refusal does nothing: another
// row's cell leaves the editor on its row, Save stores nothing.
TEST_F(EquipmentReadingTest, WhatIsTypedAfterARefusalReplacesTheCount)
{
    frmEquipmentReading w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *grid = child<QTableWidget>(&w, "grdEquipment");
    const auto clickCell = [grid](int row) {
        const QPoint at = grid->visualItemRect(grid->item(row, 6)).center();
        QWidget *target =
            grid->viewport()->childAt(at) ? grid->viewport()->childAt(at) : grid->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid->viewport(), at));
        QCoreApplication::processEvents();
    };
    const QString refusal =
        QStringLiteral("Count value should be more than or equal to Last value");

    type(w, "90", Qt::Key_Return); // A-1's last count is 120
    EXPECT_EQ(prompts().texts(), QStringList{refusal});
    QCoreApplication::processEvents();
    clickCell(0);
    type(w, "360", Qt::Key_Return);
    EXPECT_EQ(shown(w).value(0), "A-1 Hours 360");

    const struct
    {
        const char *name;
        std::function<void()> click;
    } clicks[] = {
        {"another row's cell",
         [&] {
             clickCell(2);
         }},
        {"Save",
         [&] {
             press(&w, "cmdUpdate");
             QCoreApplication::processEvents();
         }},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        QTest::keyClicks(editor(w), "5"); // A-6's last count is 7
        c.click();
        EXPECT_EQ(prompts().texts(), QStringList{refusal});
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_TRUE(editor(w)->hasFocus());
        EXPECT_EQ(editor(w)->text(), "");
        EXPECT_TRUE(storedToday().isEmpty());
    }
    type(w, "9", Qt::Key_Return);
    EXPECT_EQ(shown(w), (QStringList{"A-1 Hours 360", "A-6 Hours 9", "A-6 Miles "}));
}

// A count refused for lying below the last one does not come back as the last count: the cell
// is empty again and Save stores nothing for it, also where a count was taken there before.
TEST_F(EquipmentReadingTest, ARefusedCountStoresNothing)
{
    const QString refusal =
        QStringLiteral("Count value should be more than or equal to Last value");
    for (const bool retyped : {false, true}) {
        SCOPED_TRACE(retyped ? "typed over a count taken" : "typed into an empty cell");
        frmEquipmentReading w;
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        prompts().clear();
        if (retyped) {
            type(w, "125", Qt::Key_Down);
            QTest::keyClick(editor(w), Qt::Key_Up);
        }
        type(w, "90", Qt::Key_Return); // A-1's last count is 120
        EXPECT_EQ(prompts().texts(), QStringList{refusal});
        EXPECT_EQ(editor(w)->text(), "");
        EXPECT_EQ(shown(w).value(0), "A-1 Hours ");
        press(&w, "cmdUpdate");
        EXPECT_TRUE(storedToday().isEmpty()) << "nobody typed the last count";
    }
}

// A count is stored as it was meant, or refused on leaving with what the editor takes and its
// text kept as typed for correction; the editor is left by Enter, Tab and a click on Save, on
// both engines.
TEST_F(EquipmentReadingTest, ATypedCountIsStoredAsMeantOrRefusedWithAWord)
{
    const struct
    {
        QString typed;
        QString stored;
        QString says = {};
    } cases[] = {
        {"1234", "1|Hours|1234"},
        {"3,600", "1|Hours|3600"},
        {"1234.5", {}, "This field takes a whole number."},
        {"-130", {}, "This field takes no negative numbers."},
        {"1234567890", {}, "This field takes up to 9 digits."},
        {"12,50", {}, "This field takes commas only between thousands."},
    };
    const struct
    {
        const char *name;
        std::function<void(frmEquipmentReading &)> leave;
    } leaves[] = {
        {"Enter",
         [](frmEquipmentReading &w) {
             QTest::keyClick(editor(w), Qt::Key_Return);
         }},
        {"Tab",
         [](frmEquipmentReading &w) {
             QTest::keyClick(editor(w), Qt::Key_Tab);
         }},
        {"a click on Save",
         [](frmEquipmentReading &w) {
             QTest::mouseClick(child<QPushButton>(&w, "cmdUpdate"), Qt::LeftButton);
         }},
    };
    for (const auto &c : cases) {
        for (const auto &l : leaves) {
            SCOPED_TRACE(c.typed.toStdString() + " left by " + l.name);
            frmEquipmentReading w;
            w.show();
            QApplication::setActiveWindow(&w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            prompts().clear();
            QTest::keyClicks(editor(w), c.typed);
            EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
            l.leave(w);
            QCoreApplication::processEvents();
            if (c.says.isEmpty()) {
                if (w.editing())
                    press(&w, "cmdUpdate");
                EXPECT_TRUE(prompts().texts().isEmpty());
                EXPECT_EQ(storedToday(), QStringList{c.stored});
                RecordTest::exec(
                    gcnMain, "DELETE FROM tblEquipmentCount WHERE ChangeDate = ?", {kToday});
                continue;
            }
            EXPECT_EQ(prompts().texts(), QStringList{c.says});
            EXPECT_TRUE(editor(w)->hasFocus());
            EXPECT_EQ(editor(w)->selectedText(), c.typed) << "kept as typed for correction";
            EXPECT_TRUE(storedToday().isEmpty());
        }
    }
}

TEST_F(EquipmentReadingTest, RevertDropsWhatWasTyped)
{
    frmEquipmentReading w;
    w.show();
    type(w, "130", Qt::Key_Down);
    press(&w, "cmdCancel");
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(shown(w), (QStringList{"A-1 Hours ", "A-6 Hours ", "A-6 Miles "}));
    EXPECT_TRUE(storedToday().isEmpty());
}

TEST_F(EquipmentReadingTest, ABatchStoresEveryReadingOrNone)
{
    // The third reading reaches a meter service's count; rescheduling it fails.
    const qint32 reached = service(6, "I", 8);
    TestSql::refuse(gcnMain, "no_dates", "UPDATE", "tblServiceUsed");
    const QList<BatchReading> batch{{1, "Hours", 125}, {6, "Hours", 9}, {6, "Miles", 8}};
    EXPECT_FALSE(storeBatchReadings(batch, kToday).ok());
    EXPECT_TRUE(storedToday().isEmpty());
    TestSql::allow(gcnMain, "no_dates", "tblServiceUsed");

    // A meter in work (of the unit, on any of its services) is passed over, the others are
    // stored and rescheduled.
    onWorkOrder(0, 1, "H");
    auto stored = storeBatchReadings(batch, kToday);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value(), (QList<int>{0, 1}));
    EXPECT_EQ(storedToday(), QStringList{"6|Miles|8"});
    EXPECT_EQ(
        RecordTest::value(gcnMain,
                          "SELECT NextScheduledDate FROM tblServiceUsed WHERE ServiceUsedID = ?",
                          {reached})
            .toString(),
        kToday.toString(Qt::ISODate));
    EXPECT_TRUE(storeBatchReadings({}, kToday).ok()) << "an empty list stores nothing";
}

TEST_F(EquipmentReadingTest, TheCountSheetHoldsTheDueUnits)
{
    ASSERT_EQ(installReportLayouts().toStdString(), "");
    QList<Report> reports;
    setReportWindow([&](Report &report) { reports << report; });
    EXPECT_TRUE(ReportPreview::ShowEquipmentCountReport());
    setReportWindow({});
    ASSERT_EQ(reports.size(), 1);
    const PageModel model = layOutReport(reports.first());
    QStringList texts;
    for (const QList<PageItem> &page : model.pages) {
        for (const PageItem &item : page)
            texts << item.text;
    }
    for (const char *unitNo : {"A-1", "A-6"})
        EXPECT_TRUE(texts.contains(unitNo)) << unitNo;
    EXPECT_FALSE(texts.contains("A-2"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("countsheet.pdf");
    ASSERT_TRUE(writeReportPdf(model, pdf).ok());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_GT(file.size(), 1000);
}
