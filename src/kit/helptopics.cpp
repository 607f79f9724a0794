#include "kit/helptopics.h"

#include "core/helpbook.h"
#include "core/prompter.h"
#include "kit/prepareform.h"
#include "kit/urlopener.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

QString &folder()
{
    static QString f;
    return f;
}

QPointer<HelpWindow> &window()
{
    static QPointer<HelpWindow> w;
    return w;
}

// Pages link to each other by file name; a link that leaves the help folder (a web page, a
// mail address) goes to the desktop's program for it.
void followLink(QTextBrowser *browser, const QUrl &link)
{
    const QUrl target = browser->source().resolved(link);
    if (target.isLocalFile() && QFileInfo(target.toLocalFile()).isFile())
        browser->setSource(target);
    else if (!target.isLocalFile())
        openUrlOrTell(target);
}

HelpWindow *openWindow()
{
    if (!window())
        window() = new HelpWindow;
    return window();
}

// The help window stands over the window it is opened from: a modal screen keeps every other
// window underneath and takes their input, but not a window it is the transient parent of. The
// window system keeps a window over its transient parent only when it is of a dialog's kind (a
// plain window goes under the screen at the next click there, where the modal screen leaves no
// way back to it), so the help window is of that kind whenever it stands over a window.
void keepOver(HelpWindow *help, QWidget *from)
{
    const Qt::WindowFlags kind = from
                                     ? Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                                     : Qt::WindowFlags(Qt::Window);
    if (help->windowFlags() != kind)
        help->setWindowFlags(kind);
    help->winId();
    help->windowHandle()->setTransientParent(from ? from->windowHandle() : nullptr);
}

// The help window over the window it is opened from (keepOver), made no larger than that
// window's screen leaves room for and whole on it; a window newly opened is centred over the one
// it came from.
void placeOver(HelpWindow *help)
{
    QWidget *from = QApplication::activeModalWidget();
    if (!from)
        from = QApplication::activeWindow();
    const bool opening = !help->isVisible();
    // Asked from the help window itself, it stays over the window it stands over.
    if (from == help)
        from = nullptr;
    else
        keepOver(help, from);
    QScreen *screen = from ? from->screen() : help->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize frame = help->frameGeometry().size() - help->size();
    help->resize(help->size().boundedTo(room.size() - frame));
    QRect outer = help->frameGeometry();
    if (opening)
        outer.moveCenter(from ? from->frameGeometry().center() : room.center());
    // Its title bar and left edge stay on the screen whatever is cut off.
    outer.moveLeft(qMax(room.left(), qMin(outer.left(), room.right() + 1 - outer.width())));
    outer.moveTop(qMax(room.top(), qMin(outer.top(), room.bottom() + 1 - outer.height())));
    help->move(outer.topLeft());
}

QUrl pageUrl(const QString &page, const QString &anchor = {})
{
    QUrl url = QUrl::fromLocalFile(QDir(folder()).filePath(page));
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

bool hasSection(const QString &page, const QString &anchor)
{
    const QList<HelpBook::Section> sections =
        HelpBook::sections(page, HelpBook::readPage(folder(), page));
    return std::any_of(sections.cbegin(), sections.cend(), [&anchor](const HelpBook::Section &s) {
        return s.anchor == anchor;
    });
}

QString contentsLink()
{
    return QStringLiteral("<p><a href=\"%1\">Contents</a></p>")
        .arg(pageUrl(QLatin1String(HelpBook::kContentsPage)).toString());
}

} // namespace

HelpWindow::HelpWindow()
    : m_find(new QLineEdit(this))
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Harvenlode Help"));
    setWindowIcon(programIcon());
    m_find->setObjectName(QStringLiteral("txtFind"));
    m_find->setPlaceholderText(QStringLiteral("Words to find, then Enter"));
    auto *findLabel = new QLabel(QStringLiteral("&Find:"), this);
    findLabel->setBuddy(m_find);
    m_browser->setObjectName(QStringLiteral("rtfHelp"));
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        followLink(m_browser, link);
    });
    connect(m_find, &QLineEdit::returnPressed, this, [this] { find(m_find->text()); });
    // Esc closes the window, as its close box does (and as Esc closes the program's dialogs).
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this),
            &QShortcut::activated,
            this,
            &QWidget::close);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(m_browser, 1);
    resize(720, 540);
}

void HelpWindow::showNoHelp()
{
    m_browser->setHtml(QStringLiteral("<p>%1</p>").arg(QLatin1String(HelpBook::kNoHelpText)) +
                       contentsLink());
}

// The sections found, as a page of links; the words typed are shown as text, never as HTML.
void HelpWindow::find(const QString &words)
{
    const QList<HelpBook::Section> found = HelpBook::search(folder(), words);
    QString html = QStringLiteral("<h1>Find: %1</h1>").arg(words.toHtmlEscaped());
    if (found.isEmpty())
        html += QStringLiteral("<p>No section of the help holds these words.</p>");
    html += QStringLiteral("<ul>");
    for (const HelpBook::Section &section : found) {
        html += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                    .arg(pageUrl(section.page, section.anchor).toString(),
                         section.title.toHtmlEscaped());
    }
    html += QStringLiteral("</ul>") + contentsLink();
    m_browser->setHtml(html);
}

void setHelpFolder(const QString &f)
{
    folder() = f.trimmed();
}

QString helpFolder()
{
    return folder();
}

QString showHelpTopic(int contextId)
{
    if (folder().isEmpty())
        return QStringLiteral("No help folder is set up (the setting SYSFOLDER is empty).");
    if (!QFileInfo(folder()).isDir())
        return QStringLiteral("The help folder \"%1\" does not exist.").arg(folder());
    const HelpBook::Topic *topic = HelpBook::topicOf(contextId);
    const QString page = QLatin1String(topic ? topic->page : HelpBook::kContentsPage);
    const QString path = QDir(folder()).filePath(page);
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The help page \"%1\" does not exist.").arg(path);
    HelpWindow *help = openWindow();
    const QString anchor = topic ? QLatin1String(topic->anchor) : QString();
    if (topic && (anchor.isEmpty() || hasSection(page, anchor)))
        help->browser()->setSource(pageUrl(page, anchor));
    else
        help->showNoHelp();
    placeOver(help);
    help->show();
    help->raise();
    help->activateWindow();
    return {};
}

void openHelpTopic(int contextId)
{
    const QString why = showHelpTopic(contextId);
    if (!why.isEmpty())
        prompter().inform(why);
}

HelpWindow *helpWindow()
{
    return window();
}

void closeHelpWindows()
{
    if (window())
        window()->close();
}
