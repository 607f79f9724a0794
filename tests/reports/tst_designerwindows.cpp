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

// A position typed into the designer is taken as typed, or a key that makes no number of the
// box's range and decimals is refused at once with a word, the text before it kept.
TEST_F(ReportTest, APositionIsTakenAsTypedOrRefusedWithAWord)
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
    auto *x = window.findChild<QDoubleSpinBox *>(QStringLiteral("spnX"));
    ASSERT_NE(x, nullptr);
    const QString range = "This field takes a number from 0 to 2000 with up to 1 decimal.";
    const struct
    {
        QString typed;
        QString says;
        QString kept;
    } cases[] = {
        {"12.5", {}, "12.5"},
        {"12.55", range, "12.5"},
        {"-5", range, "5"},
        {"3000", range, "300"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts().clear();
        x->setFocus();
        x->selectAll();
        QTest::keyClick(x, Qt::Key_Backspace);
        // A key the box cannot take is told beside it (nothing modal that would take the keys
        // typed on) and left out, as its validator would; the keys after it go on.
        QStringList told;
        for (const QChar key : c.typed) {
            QTest::keyClick(x, key.toLatin1());
            if (!noticeBeside(x).isEmpty())
                told << noticeBeside(x);
        }
        EXPECT_TRUE(prompts().texts().isEmpty());
        EXPECT_EQ(told, c.says.isEmpty() ? QStringList() : QStringList{c.says});
        EXPECT_EQ(x->cleanText(), c.kept);
    }
    x->selectAll();
    QTest::keyClicks(x, "12.5");
    QTest::keyClick(x, Qt::Key_Tab);
    EXPECT_EQ(layout.bands[detail].objects[0].x, 12.5);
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
