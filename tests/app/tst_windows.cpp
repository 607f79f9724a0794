#include "app/windowcheck.h"
#include "app/windowtable.h"
#include "support/testdataroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

// Every window is checked on a 1366x768 screen at 96 dpi: the offscreen platform is given that
// screen before the test's main starts the application.
[[maybe_unused]] static const bool screenChosen = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" HARVENLODE_TEST_SCREEN);
    return true;
}();

namespace {

// `--png-dir DIR` on the command line: every window is also written to DIR/<name>.png.
QString pictureFolder()
{
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--png-dir"));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

class WindowCheckTest : public DatabaseTest
{
};

} // namespace

TEST_F(WindowCheckTest, EveryWindowShowsItsTextsWithoutOverlapsOnA1366x768Screen)
{
    const QString pictures = pictureFolder();
    if (!pictures.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(pictures)) << pictures.toStdString();
    }
    for (const ProgramWindow &entry : programWindows()) {
        std::unique_ptr<QWidget> window = entry.make();
        window->show();
        QCoreApplication::processEvents();
        const QStringList faults = windowFaults(window.get());
        EXPECT_TRUE(faults.isEmpty()) << entry.name.toStdString() << ":\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
        if (!pictures.isEmpty()) {
            EXPECT_TRUE(
                window->grab().save(QDir(pictures).filePath(entry.name + QStringLiteral(".png"))));
        }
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
