#include "app/windowcheck.h"
#include "app/windowfleet.h"
#include "app/windowtable.h"
#include "support/testdataroot.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

// Every window is checked on a 1366x768 screen at 96 dpi: the offscreen platform is given that
// screen before the test's main starts the application.
[[maybe_unused]] static const bool screenChosen = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" HARVENLODE_TEST_SCREEN);
    return true;
}();

namespace {

// `--png-dir DIR` on the command line: every window is also written to DIR/<name>.png, and each
// of its other tab pages to DIR/<name>-<tab>.png.
QString pictureFolder()
{
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--png-dir"));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

class WindowCheckTest : public DatabaseTest
{
};

// The windows are looked at over a small fleet, so that their lists show rows.
class WindowsOverAFleetTest : public WindowCheckTest
{
protected:
    void SetUp() override
    {
        WindowCheckTest::SetUp();
        const QString fault = seedWindowFleet();
        ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
    }
};

void savePicture(QWidget *window, const QString &name)
{
    const QString pictures = pictureFolder();
    if (!pictures.isEmpty()) {
        QString file = name;
        file.remove(QLatin1Char('&')).replace(QRegularExpression(QStringLiteral("[^\\w-]+")), "_");
        EXPECT_TRUE(window->grab().save(QDir(pictures).filePath(file + QStringLiteral(".png"))));
    }
}

// Adds the faults of the page now shown, named `page`, to `faults`.
void addPageFaults(QWidget *window, const QString &name, const QString &page, QStringList &faults)
{
    QCoreApplication::processEvents();
    savePicture(window, name + QLatin1Char('-') + page);
    for (const QString &fault : windowFaults(window)) {
        if (!faults.contains(fault))
            faults << QStringLiteral("[%1] %2").arg(page, fault);
    }
}

void walkTabs(QWidget *window, const QString &name, QTabWidget *tabs, QStringList &faults)
{
    const int shownTab = tabs->currentIndex();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        if (tab == shownTab || !tabs->isTabEnabled(tab) || !tabs->isVisibleTo(window))
            continue;
        tabs->setCurrentIndex(tab);
        addPageFaults(window, name, tabs->tabText(tab), faults);
    }
    tabs->setCurrentIndex(shownTab);
}

// A page stack behind tab buttons (the equipment screen's pages) is walked as a user does: each
// checkable tool button clicked in turn, and a page it brings up checked under the button's text.
void walkButtonPages(QWidget *window,
                     const QString &name,
                     QStackedWidget *stack,
                     QStringList &faults)
{
    QList<QToolButton *> buttons;
    for (QToolButton *b : window->findChildren<QToolButton *>()) {
        if (b->isCheckable() && b->isEnabled() && b->isVisibleTo(window))
            buttons << b;
    }
    const int shownPage = stack->currentIndex();
    QToolButton *backButton = nullptr;
    QSet<int> seen{shownPage};
    for (QToolButton *b : std::as_const(buttons)) {
        QTest::mouseClick(b, Qt::LeftButton);
        const int page = stack->currentIndex();
        if (page == shownPage)
            backButton = b;
        if (seen.contains(page))
            continue;
        seen.insert(page);
        addPageFaults(window, name, b->text().remove(QLatin1Char('&')), faults);
    }
    if (backButton)
        QTest::mouseClick(backButton, Qt::LeftButton);
}

// The faults of every page of a window: each tab of each tab widget and each page behind tab
// buttons shown in turn, named by the tab's text.
QStringList faultsOnEveryPage(QWidget *window, const QString &name)
{
    QStringList faults = windowFaults(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        walkTabs(window, name, tabs, faults);
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        if (!qobject_cast<QTabWidget *>(stack->parentWidget())) // not a tab widget's own stack
            walkButtonPages(window, name, stack, faults);
    }
    return faults;
}

} // namespace

TEST_F(WindowsOverAFleetTest, EveryWindowShowsItsTextsWithoutOverlapsOnA1366x768Screen)
{
    const QString pictures = pictureFolder();
    if (!pictures.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(pictures)) << pictures.toStdString();
    }
    for (const ProgramWindow &entry : programWindows()) {
        std::unique_ptr<QWidget> window = entry.make();
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        QCoreApplication::processEvents();
        // The opening faults first: walking the pages moves the focus.
        QStringList faults = openingFaults(window.get());
        faults += faultsOnEveryPage(window.get(), entry.name);
        EXPECT_TRUE(faults.isEmpty()) << entry.name.toStdString() << ":\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
        savePicture(window.get(), entry.name);
        window->hide();
    }
}

// The check itself, on a small window with one fault of each kind.
TEST_F(WindowCheckTest, TheCheckFindsCutTextsOverlapsBackwardTabsAndOversizedWindows)
{
    QWidget window;
    window.setObjectName("frmFaulty");
    auto *cut = new QLabel("A caption far too long for its box", &window);
    cut->setObjectName("lblCut");
    cut->setGeometry(10, 10, 40, 20);
    auto *under = new QPushButton("Save", &window);
    under->setObjectName("cmdUnder");
    under->setGeometry(30, 15, 80, 30);
    auto *top = new QPushButton("Top", &window);
    top->setObjectName("cmdTop");
    top->setGeometry(60, 200, 80, 30);
    auto *last = new QPushButton("Last", &window);
    last->setObjectName("cmdLast");
    last->setGeometry(200, 200, 80, 30);
    QWidget::setTabOrder(top, under); // Tab goes from the lower-left button up to a higher one
    window.setWindowTitle("A caption that a narrow window cuts off");
    window.resize(1400, 300);
    window.show();
    QCoreApplication::processEvents();

    const QString faults = windowFaults(&window).join('\n');
    EXPECT_TRUE(faults.contains("lblCut (QLabel): \"A caption far too long for its box\" needs"))
        << faults.toStdString();
    EXPECT_TRUE(faults.contains("lblCut (QLabel) and cmdUnder (QPushButton) overlap"))
        << faults.toStdString();
    EXPECT_TRUE(
        faults.contains("Tab goes back up from cmdTop (QPushButton) to cmdUnder (QPushButton)"))
        << faults.toStdString();
    EXPECT_TRUE(faults.contains(
        QRegularExpression("the window is \\d+x\\d+, larger than a 1366x768 screen")))
        << faults.toStdString();
    window.resize(200, 300);
    EXPECT_TRUE(windowFaults(&window).join('\n').contains(
        "the caption \"A caption that a narrow window cuts off\" needs a window"));

    QWidget fine;
    auto *layout = new QVBoxLayout(&fine);
    layout->addWidget(new QLabel("A caption far too long for its box"));
    layout->addWidget(new QPushButton("Save"));
    fine.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(windowFaults(&fine), QStringList());
}

// The keyboard and format rules, on a dialog that breaks each once and on one that keeps them
// (a cost centre heading is no amount; an amount box shows money or nothing).
TEST_F(WindowCheckTest, TheCheckFindsSharedAccessKeysMissingDefaultsColumnNamesAndOtherFormats)
{
    const auto makeDialog = [](QDialog &dialog, bool faulty) {
        dialog.setObjectName("frmFaulty");
        auto *layout = new QVBoxLayout(&dialog);
        auto *name = new QLineEdit(&dialog);
        name->setObjectName("txtName");
        auto *model = new QStandardItemModel(1, 3, &dialog);
        model->setHorizontalHeaderLabels(
            {faulty ? "CrewNumber" : "Crew Number", "Unit Cost", "Cost Center"});
        model->setItem(0, 0, new QStandardItem(faulty ? "2026-12-13" : "12/13/2026"));
        model->setItem(0, 1, new QStandardItem(faulty ? "14.50" : "$1,014.50"));
        model->setItem(0, 2, new QStandardItem("Roads")); // a cost centre is no amount
        auto *grid = new QTableView(&dialog);
        grid->setObjectName("grdList");
        grid->setModel(model);
        grid->horizontalHeader()->setMinimumSectionSize(120);
        grid->horizontalHeader()->setDefaultSectionSize(120);
        auto *tree = new QTreeWidget(&dialog);
        tree->setObjectName("treReports");
        tree->setHeaderHidden(true);
        auto *group = new QTreeWidgetItem(tree, {"Reports"});
        new QTreeWidgetItem(group, {faulty ? "Inventory Order For Upcoming Services" : "Parts"});
        tree->setColumnWidth(0, 120);
        tree->header()->setStretchLastSection(false);
        auto *part = new QPushButton(faulty ? "Add &Part" : "Add P&art", &dialog);
        part->setObjectName("cmdAddPart");
        auto *print = new QPushButton("&Print", &dialog);
        print->setObjectName("cmdPrint");
        for (QPushButton *button : {part, print})
            button->setAutoDefault(false);
        if (faulty)
            name->setFocusPolicy(Qt::NoFocus);
        else
            print->setDefault(true);
        // Amount boxes: one alone in its form row, one in a row of controls.
        auto *amounts = new QFormLayout;
        auto *price = new QLineEdit(faulty ? "14.50" : "$1,014.50", &dialog);
        price->setObjectName("txtPrice");
        amounts->addRow(new QLabel("Price", &dialog), price);
        auto *salvage = new QLineEdit(faulty ? "1000" : "", &dialog);
        salvage->setObjectName("txtSalvageValue");
        auto *row = new QHBoxLayout;
        row->addWidget(salvage);
        amounts->addRow(new QLabel("Salvage Value:", &dialog), row);
        layout->addWidget(name);
        layout->addLayout(amounts);
        layout->addWidget(grid);
        layout->addWidget(tree);
        layout->addWidget(part);
        layout->addWidget(print);
        dialog.resize(520, 400);
        dialog.show();
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog);
        (faulty ? static_cast<QWidget *>(print) : name)->setFocus();
        QCoreApplication::processEvents();
    };

    QDialog faulty;
    makeDialog(faulty, true);
    const QString faults = (windowFaults(&faulty) + openingFaults(&faulty)).join('\n');
    for (const char *expected : {
             "Alt+P is the access key of \"Add &Part\" of cmdAddPart (QPushButton) and of "
             "\"&Print\" of cmdPrint (QPushButton)",
             "the dialog has no default button: Enter presses nothing",
             "Tab never reaches txtName (QLineEdit)",
             "grdList (QTableView): the heading \"CrewNumber\" is a column name, not a caption",
             "grdList (QTableView): column \"CrewNumber\" shows \"2026-12-13\"",
             "grdList (QTableView): column \"Unit Cost\" shows \"14.50\"",
             "txtPrice (QLineEdit) under \"Price\" shows \"14.50\"",
             "txtSalvageValue (QLineEdit) under \"Salvage Value:\" shows \"1000\"",
             "treReports (QTreeWidget): column 0 needs",
             "the window opens with the focus on cmdPrint (QPushButton), not in a field such as "
             "txtName (QLineEdit)",
         })
        EXPECT_TRUE(faults.contains(QLatin1String(expected))) << expected << "\n"
                                                              << faults.toStdString();

    QDialog fine;
    makeDialog(fine, false);
    EXPECT_EQ(windowFaults(&fine) + openingFaults(&fine), QStringList());
}
