#include "kit/datagrid.h"
#include "reportfixture.h"
#include "reports/bandview.h"
#include "reports/frmreportmodify.h"
#include "reports/frmuserdefinedreports.h"
#include "reports/layoutediting.h"
#include "reports/reportviewer.h"
#include "support/typing.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBox>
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
// stored while it is typed, a refused text is kept for correction with the value stored before it
// left as it was, and the refusal says what is wrong with the text. The text stays as typed while
// the focus is in another window or in the box's menu. A place or size is refused beyond what the
// object can be given on its page and in its band, with that range: the object holds what the box
// shows, never a number moved into the page unsaid.
TEST_F(ReportTest, EveryNumberBoxOfTheDesignerStoresWhatWasTypedOrRefusesIt)
{
    auto design = ReportDesign::open(DataRoot::path(DataRoot::kReportsFolder),
                                     QStringLiteral("rptEquipmentList.rpt"));
    ASSERT_TRUE(design.ok());
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.show();
    frmReportModify window(std::move(design.value()));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const ReportLayout &layout = window.design().report().layout();
    ASSERT_EQ(LayoutEditing::printableWidth(layout), 540); // Letter less two margins of 36
    int detail = 0;
    while (layout.bands[detail].kind != ReportBand::Kind::Detail)
        ++detail;
    // The detail's first object alone on the page: no margin typed leaves another outside it
    // (which is told).
    for (int b = 0; b < layout.bands.size(); ++b)
        window.design().report().layout().bands[b].objects.resize(b == detail ? 1 : 0);
    window.bandView()->select(detail, 0);
    const auto spin = [&](const char *name) {
        return window.findChild<QDoubleSpinBox *>(QLatin1String(name));
    };
    const auto object = [&] {
        return layout.bands[detail].objects[0];
    };
    // Each box with what the object placed at 30 points, 30 points wide and high, in a band of
    // 1000 points can be given there.
    const struct
    {
        const char *name;
        double least, most;
        std::function<double()> stored;
    } boxes[] = {
        {"spnX",
         0,
         540 - 30,
         [&] {
             return object().x;
         }},
        {"spnY",
         0,
         1000 - 30,
         [&] {
             return object().y;
         }},
        {"spnWidth",
         1,
         540 - 30,
         [&] {
             return object().width;
         }},
        {"spnHeight",
         1,
         1000 - 30,
         [&] {
             return object().height;
         }},
        {"spnFontSize",
         4,
         72,
         [&] {
             return object().font.size;
         }},
        {"spnBandHeight",
         0,
         2000,
         [&] {
             return layout.bands[detail].height;
         }},
        {"spnMarginLeft",
         0,
         200,
         [&] {
             return layout.margins.left();
         }},
        {"spnMarginTop",
         0,
         200,
         [&] {
             return layout.margins.top();
         }},
        {"spnMarginRight",
         0,
         200,
         [&] {
             return layout.margins.right();
         }},
        {"spnMarginBottom",
         0,
         200,
         [&] {
             return layout.margins.bottom();
         }},
    };
    const auto placeObject = [&] {
        spin("spnBandHeight")->setValue(1000);
        for (const char *name : {"spnX", "spnY", "spnWidth", "spnHeight"})
            spin(name)->setValue(30);
    };
    const QString number = QStringLiteral("This field takes a number.");
    // A typing and the number meant (taken where the box's range holds it, else refused with the
    // range), or the word that refuses it.
    const struct
    {
        QString keys;
        std::optional<double> meant;
        QString refusal = {};
    } typings[] = {
        {"12.5", 12.5},
        {"12,5",
         {},
         "This field takes a point before the decimals and commas only between "
         "thousands."},
        {"1,000", 1000},
        {"+5", {}, "This field takes no plus sign."},
        {"-1", {}, "This field takes no negative numbers."},
        {"1e3", {}, number},
        {"12.55", {}, "This field takes up to 1 decimal."},
        {"5 pt", {}, number},
        {"80", 80},
        {"3", 3},
        {"500", 500},
        {"600", 600},
        {"0", 0},
        {"2001", 2001},
        {"", {}},
        {"12,\b5", 125},
        {"1e\b\b8", 8},
        {"7.", 7},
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
    // What comes between the typing and leaving the box (nothing, the focus in another window and
    // back, the box's menu opened and closed), and how it is left.
    enum class Between { Nothing, OtherWindow, Menu };
    enum class Leave { Tab, Enter, Click };
    const struct
    {
        Between between;
        Leave leave;
        const char *name;
    } ways[] = {
        {Between::Nothing, Leave::Tab, "Tab"},
        {Between::Nothing, Leave::Enter, "Enter"},
        {Between::Nothing, Leave::Click, "a click elsewhere"},
        {Between::OtherWindow, Leave::Tab, "another window and back, then Tab"},
        {Between::Menu, Leave::Click, "the box's menu, then a click elsewhere"},
    };
    QWidget *elsewhere = window.findChild<QLineEdit *>(QStringLiteral("txtName"));
    auto *tools = window.findChild<QToolBox *>(QStringLiteral("tlbDesigner"));
    for (const auto &box : boxes) {
        QDoubleSpinBox *typed = spin(box.name);
        ASSERT_NE(typed, nullptr) << box.name;
        for (int page = 0; page < tools->count(); ++page) {
            if (tools->widget(page)->isAncestorOf(typed))
                tools->setCurrentIndex(page);
        }
        QLineEdit *line = typed->findChild<QLineEdit *>();
        const QString range = QStringLiteral("This field takes a number from %1 to %2 with up to "
                                             "1 decimal.")
                                  .arg(box.least)
                                  .arg(box.most);
        for (const auto &t : typings) {
            for (const auto &[between, leave, way] : ways) {
                SCOPED_TRACE(std::string(box.name) + " \"" + t.keys.toStdString() + "\", " + way);
                placeObject();
                typed->setValue(30);
                prompts().clear();
                typed->setFocus();
                typed->selectAll();
                QTest::keyClick(typed, Qt::Key_Backspace);
                for (const QChar key : t.keys) {
                    if (key == u'\b')
                        QTest::keyClick(typed, Qt::Key_Backspace);
                    else
                        QTest::keyClick(typed, key.toLatin1());
                }
                const QString notice = noticeBeside(typed);
                if (between == Between::OtherWindow) {
                    QApplication::setActiveWindow(&other);
                    QApplication::setActiveWindow(&window);
                } else if (between == Between::Menu) {
                    QTimer::singleShot(0, [] {
                        if (QWidget *menu = QApplication::activePopupWidget())
                            menu->close();
                    });
                    QTest::mouseClick(line, Qt::RightButton, {}, line->rect().center());
                    QCoreApplication::processEvents();
                    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                }
                EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
                EXPECT_EQ(box.stored(), 30) << "nothing stored while typing";
                EXPECT_EQ(typed->cleanText(), keptText(t.keys)) << "the text as typed";
                if (leave == Leave::Tab)
                    QTest::keyClick(typed, Qt::Key_Tab);
                else if (leave == Leave::Enter)
                    QTest::keyClick(typed, Qt::Key_Return);
                else
                    QTest::mouseClick(elsewhere, Qt::LeftButton);
                QCoreApplication::processEvents();
                const bool takes = t.meant && *t.meant >= box.least && *t.meant <= box.most;
                if (takes) {
                    EXPECT_TRUE(prompts().texts().isEmpty());
                    EXPECT_TRUE(notice.isEmpty());
                    EXPECT_EQ(typed->hasFocus(), leave == Leave::Enter);
                    EXPECT_EQ(box.stored(), *t.meant);
                    EXPECT_EQ(typed->value(), *t.meant) << "the box shows what is stored";
                } else {
                    const QString word = t.refusal.isEmpty() ? range : t.refusal;
                    EXPECT_EQ(prompts().texts().join(u'|').toStdString(), word.toStdString());
                    EXPECT_TRUE(notice.isEmpty() || notice == word) << notice.toStdString();
                    EXPECT_TRUE(typed->hasFocus());
                    EXPECT_EQ(typed->cleanText(), keptText(t.keys)) << "kept as typed";
                    EXPECT_EQ(box.stored(), 30);
                }
            }
        }
        // The refused text corrected is taken.
        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, "12.5");
        QTest::keyClick(typed, Qt::Key_Tab);
        EXPECT_EQ(box.stored(), 12.5) << box.name;
    }
}

// A margin that leaves an element outside its page moves nothing and says so; the element's Left
// box then takes what the element can be given there, not the place where it stands, and stores
// a number typed inside that range as typed. Another box typed into changes only its own measure.
// A band made lower than an element, by its box or by a drag of its edge, says so as well.
TEST_F(ReportTest, AChangeThatLeavesAnElementOutsideItsPageSaysSoAndItsBoxesTakeWhatItCanBeGiven)
{
    frmReportModify window(ReportDesign::createNew());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const ReportLayout &layout = window.design().report().layout();
    window.findChild<QPushButton *>(QStringLiteral("cmdAddText"))->click();
    ASSERT_EQ(window.bandView()->selectedObject(), 0);
    const auto element = [&] {
        return layout.bands[0].objects[0];
    };
    const auto spin = [&](const char *name) {
        return window.findChild<QDoubleSpinBox *>(QLatin1String(name));
    };
    auto *tools = window.findChild<QToolBox *>(QStringLiteral("tlbDesigner"));
    // Typed as a person types into a box and leaves it (by Tab unless told).
    const auto type = [&](QWidget *box, const char *keys, Qt::Key leave = Qt::Key_Tab) {
        for (int page = 0; page < tools->count(); ++page) {
            if (tools->widget(page)->isAncestorOf(box))
                tools->setCurrentIndex(page);
        }
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QLatin1String(keys));
        QTest::keyClick(box, leave);
        QCoreApplication::processEvents();
    };
    type(spin("spnWidth"), "108");
    type(spin("spnX"), "400");
    ASSERT_EQ(element().x, 400);
    ASSERT_EQ(element().width, 108);

    prompts().clear();
    type(spin("spnMarginRight"), "136");
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral(
                  "This change leaves an element outside the page or its band:\n\nText \"Text\" "
                  "in Detail: Left 400 pt and Width 108 pt end at 508 pt, past the printable "
                  "width of 440 pt.\n\nMove or size it to bring it back in.")});
    EXPECT_EQ(element().x, 400) << "it stands where it stood";
    QDoubleSpinBox *left = spin("spnX");
    EXPECT_EQ(left->minimum(), 0);
    EXPECT_EQ(left->maximum(), 440 - 108) << "what the element can be given";
    EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("lblSelection"))
                    ->text()
                    .endsWith(QStringLiteral("Left 400 pt and Width 108 pt end at 508 pt, past "
                                             "the printable width of 440 pt.")));
    prompts().clear();
    type(spin("spnY"), "1");
    type(window.findChild<QLineEdit *>(QStringLiteral("txtName")), "Title");
    EXPECT_EQ(element().y, 1);
    EXPECT_EQ(element().name, QStringLiteral("Title"));
    EXPECT_EQ(element().x, 400) << "only the box typed into changes its measure";
    EXPECT_TRUE(prompts().texts().isEmpty());

    const struct
    {
        const char *typed;
        Qt::Key leave;
        double stored;
        QString says = {};
    } lefts[] = {
        {"350",
         Qt::Key_Tab,
         400,
         QStringLiteral("This field takes a number from 0 to 332 with up to 1 decimal.")},
        {"332", Qt::Key_Tab, 332},
        {"332", Qt::Key_Return, 332},
        {"300", Qt::Key_Tab, 300},
    };
    for (const auto &l : lefts) {
        SCOPED_TRACE(std::string(l.typed) + (l.leave == Qt::Key_Tab ? ", Tab" : ", Enter"));
        window.design().report().layout().bands[0].objects[0].x = 400;
        window.bandView()->select(0, -1);
        window.bandView()->select(0, 0);
        prompts().clear();
        type(left, l.typed, l.leave);
        EXPECT_EQ(prompts().texts(), l.says.isEmpty() ? QStringList() : QStringList{l.says});
        EXPECT_EQ(element().x, l.stored);
        if (l.says.isEmpty()) {
            EXPECT_EQ(left->value(), l.stored) << "the box shows what is stored";
        }
    }

    // The band, 14 points high, made lower than the element (1 point from its top, 12 high).
    window.bandView()->select(0, -1);
    prompts().clear();
    type(spin("spnBandHeight"), "10");
    const QString belowTheBand = QStringLiteral(
        "This change leaves an element outside the page or its band:\n\nText \"Title\" in "
        "Detail: Top 1 pt and Height 12 pt end at 13 pt, below the band's height of 10 pt.\n\n"
        "Move or size it to bring it back in.");
    EXPECT_EQ(prompts().texts(), QStringList{belowTheBand});
    EXPECT_EQ(element().y, 1);
    type(spin("spnBandHeight"), "14");
    prompts().clear();
    // Its lower edge dragged up to 10 points, from a place beside the element.
    BandView *view = window.bandView();
    const QPoint edge = view->toView(0, {430, 14}).toPoint();
    const QPoint raised = view->toView(0, {430, 10}).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, edge);
    QMouseEvent drag(QEvent::MouseMove,
                     raised,
                     view->mapToGlobal(raised),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing said while dragging";
    QTest::mouseRelease(view, Qt::LeftButton, {}, raised);
    EXPECT_EQ(layout.bands[0].height, 10);
    EXPECT_EQ(prompts().texts(), QStringList{belowTheBand});
    EXPECT_TRUE(errors().isEmpty());
}

// A formula of a shipped layout, selected, is named by its kind and band.
TEST_F(ReportTest, TheDesignerNamesAFormulaSelected)
{
    auto design = ReportDesign::open(DataRoot::path(DataRoot::kReportsFolder),
                                     QStringLiteral("rptEquipmentUtilization_Single.rpt"));
    ASSERT_TRUE(design.ok());
    frmReportModify window(std::move(design.value()));
    window.show();
    const ReportLayout &layout = window.design().report().layout();
    QStringList named;
    for (int b = 0; b < layout.bands.size(); ++b) {
        for (int o = 0; o < layout.bands[b].objects.size(); ++o) {
            if (layout.bands[b].objects[o].type != ReportObject::Type::Formula)
                continue;
            window.bandView()->select(b, o);
            named << window.findChild<QLabel *>(QStringLiteral("lblSelection"))->text();
        }
    }
    ASSERT_FALSE(named.isEmpty());
    for (const QString &caption : named)
        EXPECT_TRUE(caption.startsWith(QStringLiteral("Formula in "))) << caption.toStdString();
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
