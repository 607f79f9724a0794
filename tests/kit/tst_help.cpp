#include "core/helpbook.h"
#include "kit/helptopics.h"
#include "kit/whatsthishelp.h"
#include "support/testdataroot.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWindow>

// The help window is opened on a small screen (800 by 480, smaller than the window's own size):
// the offscreen platform is given that screen before the test's main starts the application.
[[maybe_unused]] static const bool screenChosen = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" HARVENLODE_TEST_SCREEN);
    return true;
}();

namespace {

// A help folder of the test's data root with a contents page and part of the equipment page.
class HelpWindowTest : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        m_folder = root() + "/Help";
        QDir().mkpath(m_folder);
        write("contents.html", "<html><body><h1>Contents</h1></body></html>");
        QString equipment = "<html><body><h1>The equipment screen</h1>";
        for (const char *anchor : {"unit-no", "unit-name", "type"}) {
            equipment += QStringLiteral("<h2 id=\"%1\">Section %1</h2>").arg(anchor);
            for (int n = 0; n < 40; ++n)
                equipment += QStringLiteral("<p>Text of %1, line %2.</p>").arg(anchor).arg(n);
        }
        write("equipment.html", equipment + "</body></html>");
        setHelpFolder(m_folder);
    }
    void TearDown() override
    {
        closeHelpWindows();
        QCoreApplication::processEvents();
        setHelpFolder({});
        DataRootTest::TearDown();
    }
    void write(const QString &name, const QString &html)
    {
        QFile page(m_folder + "/" + name);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write(html.toUtf8());
    }
    static QTextBrowser *browser() { return helpWindow()->browser(); }
    // The text of the first line the window shows.
    static QString topLine() { return browser()->cursorForPosition(QPoint(4, 4)).block().text(); }
    QString m_folder;
};

} // namespace

// A topic opens its page scrolled to its section; an id no screen opens, or one whose page lacks
// its section, says so in the window; a missing page or folder is told, and no window opens.
TEST_F(HelpWindowTest, ATopicOpensItsSectionOrSaysPlainlyThatThereIsNone)
{
    struct Case
    {
        const char *name;
        int id;
        QString source; // the page shown; "" for the window's own text
        QString top;    // the first line shown
        QString result; // what showHelpTopic tells
    };
    const QString page = QUrl::fromLocalFile(m_folder + "/equipment.html").toString();
    const Case cases[] = {
        {"a section", HelpTopic::UnitName, page + "#unit-name", "Section unit-name", ""},
        {"the contents",
         HelpTopic::Contents,
         QUrl::fromLocalFile(m_folder + "/contents.html").toString(),
         "Contents",
         ""},
        {"a section not written", HelpTopic::UnitModel, "", HelpBook::kNoHelpText, ""},
        {"an id without a section", 48, "", HelpBook::kNoHelpText, ""},
        {"a page not there",
         HelpTopic::ServiceName,
         "",
         "",
         "The help page \"" + m_folder + "/services.html\" does not exist."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeHelpWindows();
        QCoreApplication::processEvents();
        EXPECT_EQ(showHelpTopic(c.id), c.result);
        if (!c.result.isEmpty()) {
            EXPECT_FALSE(helpWindow());
            continue;
        }
        ASSERT_TRUE(helpWindow() && helpWindow()->isVisible());
        EXPECT_EQ(browser()->source().toString(), c.source);
        EXPECT_EQ(topLine(), c.top);
    }
}

// Help mode tells why a topic cannot be shown and ends all the same.
TEST_F(HelpWindowTest, HelpModeTellsWhyNothingOpens)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    window.show();
    WhatsThisHelp help(&window);
    help.bind(field, WhatsThisHelp::Trigger::Click, HelpTopic::ServiceName);
    help.start();
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(help.isOn());
    EXPECT_EQ(prompts().texts(),
              QStringList({"The help page \"" + m_folder + "/services.html\" does not exist."}));
    EXPECT_FALSE(helpWindow());
}

// Words typed into the find box and Enter list the sections holding them; a click on one shows
// it; words found nowhere say so.
TEST_F(HelpWindowTest, TheFindBoxListsSectionsThatAClickOpens)
{
    ASSERT_EQ(showHelpTopic(HelpTopic::Contents), "");
    QLineEdit *find = helpWindow()->findBox();
    QTest::keyClicks(find, "TEXT of Type");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(browser()->toPlainText(), "Find: TEXT of Type\nSection type\nContents");

    QTextCursor at = browser()->document()->find("Section type");
    ASSERT_FALSE(at.isNull());
    const QRect link = browser()->cursorRect(at);
    QTest::mouseClick(browser()->viewport(), Qt::LeftButton, {}, link.center());
    EXPECT_EQ(browser()->source().fileName(), "equipment.html");
    EXPECT_EQ(browser()->source().fragment(), "type");
    EXPECT_EQ(topLine(), "Section type");

    find->clear();
    QTest::keyClicks(find, "<b>nowhere</b>");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(browser()->toPlainText(),
              "Find: <b>nowhere</b>\nNo section of the help holds these words.\nContents");
}

// Esc closes the help window as its close box does, from the page and from the find box.
TEST_F(HelpWindowTest, EscapeClosesTheWindow)
{
    for (const bool inFindBox : {false, true}) {
        ASSERT_TRUE(showHelpTopic(0).isEmpty());
        HelpWindow *window = helpWindow();
        ASSERT_TRUE(window);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget *target = inFindBox ? static_cast<QWidget *>(window->findBox()) : window->browser();
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(helpWindow(), nullptr) << (inFindBox ? "find box" : "page");
    }
}

// Help asked for on a modal screen at the foot of a small screen (its help mode, then a click on
// a field): the window stands over that screen and lies whole on the screen. Clicked again, the
// modal screen keeps it over itself (a window of a dialog's kind, the screen its transient parent:
// a plain window would go under the screen, which leaves no other way to it) and the help window
// takes the user's clicks (the modal screen would otherwise block its input).
TEST_F(HelpWindowTest, OpensOverAModalScreenAndWholeOnASmallScreen)
{
    QDialog serviceScreen;
    auto *field = new QLineEdit(&serviceScreen);
    auto *helpButton = new QPushButton(QStringLiteral("&Help"), &serviceScreen);
    helpButton->move(0, 40);
    WhatsThisHelp helpMode(&serviceScreen);
    QObject::connect(helpButton, &QPushButton::clicked, &helpMode, &WhatsThisHelp::start);
    helpMode.bind(field, WhatsThisHelp::Trigger::Click, HelpTopic::UnitName);
    serviceScreen.setWindowModality(Qt::ApplicationModal);
    serviceScreen.setGeometry(440, 300, 320, 160);
    serviceScreen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&serviceScreen));
    // Clicks as the window system hands them over, which a modal window may block.
    const auto click = [](QWidget *target) {
        QTest::mouseClick(target->window()->windowHandle(),
                          Qt::LeftButton,
                          {},
                          target->mapTo(target->window(), target->rect().center()));
    };
    click(helpButton);
    click(field);
    HelpWindow *help = helpWindow();
    ASSERT_TRUE(help);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));

    const QRect screen = serviceScreen.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(help->frameGeometry()))
        << help->frameGeometry().x() << "," << help->frameGeometry().y() << " "
        << help->frameGeometry().width() << "x" << help->frameGeometry().height();

    click(field);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowHandle()->transientParent(), serviceScreen.windowHandle());
    EXPECT_EQ(help->windowHandle()->type(), Qt::Dialog) << "a plain window goes under the screen";

    int presses = 0;
    struct PressCounter : QObject
    {
        int &presses;
        explicit PressCounter(int &p)
            : presses(p)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++presses;
            return false;
        }
    } filter(presses);
    help->findBox()->installEventFilter(&filter);
    click(help->findBox());
    EXPECT_EQ(presses, 1) << "the modal screen blocked the help window";
    help->findBox()->removeEventFilter(&filter);
}
