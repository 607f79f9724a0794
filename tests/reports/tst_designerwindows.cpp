#include "kit/datagrid.h"
#include "reportfixture.h"
#include "reports/bandview.h"
#include "reports/frmreportmodify.h"
#include "reports/frmuserdefinedreports.h"
#include "reports/reportviewer.h"
#include "support/typing.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <optional>

using Answer = Prompter::Answer;

// In the designer: a field added to the detail band and dragged to its place is where it was
// put after a save and a new open, and the Preview shows the sample rows.
TEST_F(ReportTest, TheDesignerAddsAndMovesAFieldThatASaveKeeps)
{
    auto design = ReportDesign::open(DataRoot::path(DataRoot::kReportsFolder),
                                     QStringLiteral("rptEquipmentList.rpt"));
    ASSERT_TRUE(design.ok());
    ASSERT_TRUE(design.value().loadSampleRows().ok());
    frmReportModify window(std::move(design.value()));
    window.show();
    BandView *view = window.bandView();
    const ReportLayout &layout = window.design().report().layout();
    int detail = 0;
    while (layout.bands[detail].kind != ReportBand::Kind::Detail)
        ++detail;
    view->select(detail, -1);
    window.addObject(int(ReportObject::Type::Field));
    const int added = view->selectedObject();
    ASSERT_EQ(added, layout.bands[detail].objects.size() - 1);
    const ReportObject before = layout.bands[detail].objects[added];
    // A drag from the object's middle, 30 points right (at the view's scale).
    const QPointF start = view->toView(detail, {before.x + 5, before.y + 5});
    const QPointF end = view->toView(detail, {before.x + 35, before.y + 5});
    QTest::mousePress(view, Qt::LeftButton, {}, start.toPoint());
    QMouseEvent move(QEvent::MouseMove,
                     end,
                     view->mapToGlobal(end),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, end.toPoint());
    const ReportObject moved = layout.bands[detail].objects[added];
    EXPECT_NEAR(moved.x, before.x + 30, 1);
    EXPECT_EQ(moved.field, QStringLiteral("EquipmentName")); // the first sample column

    window.tabs()->setCurrentIndex(1);
    EXPECT_GE(window.viewer()->pageCount(), 1);
    bool sampleShown = false;
    for (const PageItem &item : window.viewer()->document()->page(0))
        sampleShown = sampleShown || item.text == QStringLiteral("Loader 'B'");
    EXPECT_TRUE(sampleShown);

    window.cmdUpdate_Click();
    window.cmdExit_Click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(prompts().messages().isEmpty()) << "nothing changed since the Save";
    auto reopened = gcrxApp().openReport(QDir(DataRoot::path(DataRoot::kCustomReportsFolder))
                                             .filePath(QStringLiteral("rptEquipmentList.rpt")));
    ASSERT_TRUE(reopened.ok()) << reopened.error().description.toStdString();
    EXPECT_EQ(reopened.value()->layout().bands[detail].objects.value(added), moved);
    EXPECT_TRUE(errors().isEmpty());
}

// Every number box of the designer takes a number as typed or refuses it, with a word, when it is
// left: no key is dropped to join the keys around it ("12,5" never becomes 125 pt), nothing is
// stored while it is typed, and a refused text is kept for correction with the value stored
// before it left as it was.
TEST_F(ReportTest, EveryNumberBoxOfTheDesignerStoresWhatWasTypedOrRefusesIt)
{
    auto design = ReportDesign::open(DataRoot::path(DataRoot::kReportsFolder),
                                     QStringLiteral("rptEquipmentList.rpt"));
    ASSERT_TRUE(design.ok());
    frmReportModify window(std::move(design.value()));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const ReportLayout &layout = window.design().report().layout();
    int detail = 0;
    while (layout.bands[detail].kind != ReportBand::Kind::Detail)
        ++detail;
    window.bandView()->select(detail, 0);
    // A band tall enough for every position typed into it.
    window.findChild<QDoubleSpinBox *>(QStringLiteral("spnBandHeight"))->setValue(1000);
    const auto object = [&] {
        return layout.bands[detail].objects[0];
    };
    const struct
    {
        const char *name;
        double maximum;
        std::function<double()> stored;
    } boxes[] = {
        {"spnX",
         2000,
         [&] {
             return object().x;
         }},
        {"spnY",
         2000,
         [&] {
             return object().y;
         }},
        {"spnWidth",
         2000,
         [&] {
             return object().width;
         }},
        {"spnHeight",
         2000,
         [&] {
             return object().height;
         }},
        {"spnFontSize",
         72,
         [&] {
             return object().font.size;
         }},
        {"spnBandHeight",
         2000,
         [&] {
             return layout.bands[detail].height;
         }},
        {"spnMarginLeft",
         200,
         [&] {
             return layout.margins.left();
         }},
        {"spnMarginTop",
         200,
         [&] {
             return layout.margins.top();
         }},
        {"spnMarginRight",
         200,
         [&] {
             return layout.margins.right();
         }},
        {"spnMarginBottom",
         200,
         [&] {
             return layout.margins.bottom();
         }},
    };
    // A typing and the number meant; none where the box must refuse it.
    const struct
    {
        QString keys;
        std::optional<double> meant;
    } typings[] = {
        {"12.5", 12.5},
        {"12,5", {}},
        {"1e3", {}},
        {"-1", {}},
        {"2001", {}},
        {"80", 80},
        {"12.55", {}},
        {"", {}},
        {"12,\b5", 125},
        {"1e\b\b8", 8},
        {"7.", 7},
        {"5 pt", {}},
    };
    // What the keys leave in a box, '\b' taking the character before it back.
    const auto keptText = [](const QString &keys) {
        QString text;
        for (const QChar key : keys) {
            if (key == u'\b')
                text.chop(1);
            else
                text += key;
        }
        return text;
    };
    for (const auto &box : boxes) {
        auto *spin = window.findChild<QDoubleSpinBox *>(QLatin1String(box.name));
        ASSERT_NE(spin, nullptr) << box.name;
        const QString range = QStringLiteral("This field takes a number from %1 to %2 with up to "
                                             "1 decimal.")
                                  .arg(spin->minimum())
                                  .arg(box.maximum);
        for (const auto &t : typings) {
            SCOPED_TRACE(std::string(box.name) + " \"" + t.keys.toStdString() + '"');
            spin->setValue(30);
            prompts().clear();
            spin->setFocus();
            spin->selectAll();
            QTest::keyClick(spin, Qt::Key_Backspace);
            for (const QChar key : t.keys) {
                if (key == u'\b')
                    QTest::keyClick(spin, Qt::Key_Backspace);
                else
                    QTest::keyClick(spin, key.toLatin1());
            }
            EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
            EXPECT_EQ(box.stored(), 30) << "nothing stored while typing";
            const bool takes = t.meant && *t.meant >= spin->minimum() && *t.meant <= box.maximum;
            EXPECT_EQ(noticeBeside(spin).isEmpty(), takes || t.keys.isEmpty());
            QTest::keyClick(spin, Qt::Key_Tab);
            QCoreApplication::processEvents();
            if (takes) {
                EXPECT_TRUE(prompts().texts().isEmpty());
                EXPECT_FALSE(spin->hasFocus());
                EXPECT_EQ(box.stored(), *t.meant);
            } else {
                EXPECT_EQ(prompts().texts(), QStringList{range});
                EXPECT_TRUE(spin->hasFocus());
                EXPECT_EQ(spin->cleanText(), keptText(t.keys)) << "kept as typed";
                EXPECT_EQ(box.stored(), 30);
            }
        }
        // The refused text corrected is taken.
        spin->selectAll();
        QTest::keyClicks(spin, "12.5");
        QTest::keyClick(spin, Qt::Key_Tab);
        EXPECT_EQ(box.stored(), 12.5) << box.name;
    }
}

// A new report's Save asks its name until one can be saved: blank and cancelled answers are
// asked again, a name that cannot be a file name is refused with a warning, a taken name only
// after Yes. Closing: Cancel keeps the window and writes nothing, Yes saves and puts the file
// in place.
TEST_F(ReportTest, TheDesignerAsksANewReportsNameAndWhetherToSaveOnClosing)
{
    const QString folder = DataRoot::path(DataRoot::kUserDefinedReportsFolder);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString taken = QDir(folder).filePath(QStringLiteral("Fleet.rpt"));
    ASSERT_TRUE(saveReportLayout(shippedLayout(QStringLiteral("rptServiceList.rpt")), taken).ok());
    const QString other = QDir(folder).filePath(QStringLiteral("Other.rpt"));
    const auto nameIn = [](const QString &path) {
        return loadReportLayout(path).valueOr({}).name;
    };
    const QString takenName = nameIn(taken);

    frmReportModify window(ReportDesign::createNew());
    window.show();
    window.design().report().layout().name = QStringLiteral("v1");
    // The refusal's message comes after the question, which takes the queued answer.
    for (const std::optional<QString> &typed : {std::optional<QString>(QString()),
                                                std::optional<QString>(),
                                                std::optional<QString>(QStringLiteral("Fleet")),
                                                std::optional<QString>(QStringLiteral("a/b")),
                                                std::optional<QString>(QStringLiteral("Other"))})
        prompts().queueText(typed);
    prompts().queueAnswer(Answer::No); // to replacing "Fleet"
    window.findChild<QPushButton *>(QStringLiteral("cmdUpdate"))->click();
    ASSERT_EQ(prompts().messages().size(), 7);
    const auto &replace = prompts().messages()[3];
    EXPECT_EQ(
        replace.text,
        QStringLiteral("A report named \"Fleet\" exists already. Do you want to replace it?"));
    EXPECT_EQ(replace.buttons, Prompter::Buttons::YesNoDefaultNo);
    EXPECT_EQ(replace.defaultAnswer, Answer::No);
    const auto &refusal = prompts().messages()[5];
    EXPECT_EQ(refusal.text,
              QStringLiteral("A report name cannot hold \"/\", \"\\\" or \"..\". Please "
                             "give another name."));
    EXPECT_EQ(refusal.icon, Prompter::Icon::Warning);
    EXPECT_EQ(refusal.buttons, Prompter::Buttons::Ok);
    EXPECT_EQ(nameIn(taken), takenName);
    EXPECT_EQ(nameIn(other), QStringLiteral("v1"));

    window.design().report().layout().name = QStringLiteral("at close");
    prompts().clear();
    prompts().queueAnswer(Answer::Cancel);
    window.cmdExit_Click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("Do you want to save the changes?")});
    EXPECT_EQ(nameIn(other), QStringLiteral("v1"));
    prompts().queueAnswer(Answer::Yes);
    window.cmdExit_Click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(nameIn(other), QStringLiteral("at close"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{QStringLiteral("Fleet.rpt"), QStringLiteral("Other.rpt")}));
    EXPECT_TRUE(errors().isEmpty());
}

// A save on closing that fails keeps the window with the report.
TEST_F(ReportTest, AFailedSaveOnClosingKeepsTheDesigner)
{
    ASSERT_TRUE(QDir().mkpath(QDir(DataRoot::path(DataRoot::kCustomReportsFolder))
                                  .filePath(QStringLiteral("@rptServiceList.rpt"))));
    auto design = ReportDesign::open(DataRoot::path(DataRoot::kReportsFolder),
                                     QStringLiteral("rptServiceList.rpt"));
    ASSERT_TRUE(design.ok());
    frmReportModify window(std::move(design.value()));
    window.show();
    window.design().report().layout().name = QStringLiteral("changed");
    prompts().queueAnswer(Answer::Yes);
    window.cmdExit_Click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(errors().size(), 1);
    prompts().queueAnswer(Answer::No);
    window.cmdExit_Click();
    EXPECT_FALSE(window.isVisible());
}

// Closing asks whether to save only a report changed since it was opened or last saved: not a
// new report nobody touched, not right after Save; a change after the Save asks again.
TEST_F(ReportTest, TheDesignerAsksOnlyAboutUnsavedChanges)
{
    const auto open = [] {
        auto design = ReportDesign::open(DataRoot::path(DataRoot::kReportsFolder),
                                         QStringLiteral("rptServiceList.rpt"));
        EXPECT_TRUE(design.ok());
        return std::move(design.value());
    };
    const auto addText = [](frmReportModify &window) {
        window.findChild<QPushButton *>(QStringLiteral("cmdAddText"))->click();
    };
    const auto save = [](frmReportModify &window) {
        window.cmdUpdate_Click();
    };
    const struct
    {
        const char *what;
        std::function<ReportDesign()> design;
        QList<std::function<void(frmReportModify &)>> steps;
        bool asks;
    } cases[] = {
        {"a new report untouched", ReportDesign::createNew, {}, false},
        {"a report opened", open, {}, false},
        {"a report changed", open, {addText}, true},
        {"a report changed and saved", open, {addText, save}, false},
        {"a report saved and changed", open, {save, addText}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        frmReportModify window(c.design());
        window.show();
        for (const auto &step : c.steps)
            step(window);
        if (c.asks)
            prompts().queueAnswer(Answer::No);
        window.cmdExit_Click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(prompts().texts(),
                  c.asks ? QStringList{QStringLiteral("Do you want to save the changes?")}
                         : QStringList());
    }
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ReportTest, TheReportListAnswersWithTheChosenFile)
{
    struct Case
    {
        frmUserDefinedReports::Entry entry;
        const char *button;
        bool userList;
        QString answer;
    };
    ASSERT_TRUE(QDir().mkpath(DataRoot::path(DataRoot::kUserDefinedReportsFolder)));
    const QString mine = QDir(DataRoot::path(DataRoot::kUserDefinedReportsFolder))
                             .filePath(QStringLiteral("Mine.rpt"));
    QFile(mine).open(QIODevice::WriteOnly);
    const QString firstShipped = QDir(DataRoot::path(DataRoot::kReportsFolder))
                                     .filePath(QStringLiteral("rptEmployeeReport.rpt"));
    const Case cases[] = {
        {frmUserDefinedReports::Entry::View,
         "cmdViewReport",
         false,
         QFileInfo(mine).absoluteFilePath()},
        {frmUserDefinedReports::Entry::View, "cmdAdd", false, QStringLiteral("A")},
        {frmUserDefinedReports::Entry::View, "cmdExit", false, QString()},
        {frmUserDefinedReports::Entry::Modify,
         "cmdViewReport",
         false,
         QFileInfo(firstShipped).absoluteFilePath()},
        {frmUserDefinedReports::Entry::Modify,
         "cmdViewReport",
         true,
         QFileInfo(mine).absoluteFilePath()},
        {frmUserDefinedReports::Entry::Modify, "cmdAdd", true, QStringLiteral("A")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        frmUserDefinedReports window(c.entry);
        window.show();
        EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("fraReports"))->isVisible(),
                  c.entry == frmUserDefinedReports::Entry::Modify);
        if (c.userList)
            window.findChild<QRadioButton *>(QStringLiteral("optUserReport"))->setChecked(true);
        window.findChild<QPushButton *>(QLatin1String(c.button))->click();
        EXPECT_EQ(window.answer(), c.answer);
    }
    // An empty folder: nothing to pick.
    QFile::remove(mine);
    frmUserDefinedReports empty(frmUserDefinedReports::Entry::View);
    EXPECT_EQ(empty.grid()->rowCount(), 0);
    EXPECT_FALSE(empty.findChild<QPushButton *>(QStringLiteral("cmdViewReport"))->isEnabled());
}

// A new report's data source lists its tables and columns in words, uncut; a column ticked with
// the keyboard is read by its name.
TEST_F(ReportTest, TheDataSourceShowsTablesAndColumnsInWords)
{
    frmReportModify window(ReportDesign::createNew());
    window.show();
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treDataSource"));
    ASSERT_NE(tree, nullptr);
    QStringList tables;
    QTreeWidgetItem *workOrders = nullptr;
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem *table = tree->topLevelItem(t);
        tables << table->text(0);
        if (table->text(0) == QLatin1String("Work Orders"))
            workOrders = table;
        for (int c = 0; c < table->childCount(); ++c)
            EXPECT_FALSE(table->child(c)->text(0).contains(QRegularExpression("[a-z][A-Z]")))
                << table->child(c)->text(0).toStdString();
    }
    EXPECT_EQ(tables,
              (QStringList{"Equipment",
                           "Services",
                           "Services of Units",
                           "Work Orders",
                           "Work Order Services",
                           "Parts",
                           "Parts of Services",
                           "Parts of Unit Services"}));
    ASSERT_NE(workOrders, nullptr);
    // The page is not cut off by the narrow tool panel: its button shows whole.
    auto *apply = window.findChild<QPushButton *>(QStringLiteral("cmdApplyDataSource"));
    QCoreApplication::processEvents();
    EXPECT_GE(apply->width(), apply->sizeHint().width());
    EXPECT_EQ(apply->visibleRegion().boundingRect().width(), apply->width());
    QTreeWidgetItem *date = nullptr;
    for (int c = 0; c < workOrders->childCount(); ++c)
        if (workOrders->child(c)->text(0) == QLatin1String("WO Date"))
            date = workOrders->child(c);
    ASSERT_NE(date, nullptr);
    tree->expandItem(workOrders);
    tree->setCurrentItem(date);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(date->checkState(0), Qt::Checked);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(
        window.design().report().layout().query.contains(QLatin1String("tblWorkorder.WoDate")))
        << window.design().report().layout().query.toStdString();
    EXPECT_TRUE(errors().isEmpty());
}
