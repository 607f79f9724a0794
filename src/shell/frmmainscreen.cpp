/*
 * Builds the main window, then keeps its commands and dashboard current while it runs. The
 * constructor merges the window's own handlers into the command table before the menus and the
 * side-bar quick menu are built from it, since both read the handlers when they are built. Clicks
 * on quick-menu pictures and captions reach eventFilter, which looks the entry up again by the
 * caption's object name. showEvent, changeEvent and a focus-window watcher share m_filledOnShow,
 * so the dashboard is loaded once on the first show and again on each later activation. The window
 * size is read from and written back to per-machine twip settings.
 */
#include "shell/frmmainscreen.h"

#include "admin/login.h"
#include "admin/maintenance.h"
#include "admin/userrights.h"
#include "core/options.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "core/schema/schemaupdate.h"
#include "dashboard/reports.h"
#include "errorreport/frmsenddbupdate.h"
#include "kit/busystate.h"
#include "kit/colorscheme.h"
#include "kit/helptopics.h"
#include "kit/prepareform.h"
#include "shell/frmabout.h"
#include "shell/frmoverduework.h"
#include "shell/partcleanup.h"
#include "shell/twips.h"
#include "startup/startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>

namespace {

// Serves as both the object name and the key under which restoreSize and storeSize keep the
// window's width and height, so the two must stay the same.
const QString kWindowName = QStringLiteral("frmMainScreen");

// Side-bar layout in twips.
constexpr int kSideBarWidth = 2180;
// Twip rectangles inside the side bar; toPixels converts each one against this window when it is
// placed.
constexpr QRect kProductPicture(600, 30, 975, 1005);
constexpr QRect kQuickMenuPanel(0, 1100, 2175, 4035);
// Vertical distance between quick-menu entries: entry n sits 480 × n twips below entry 0, so entry
// 2 has its icon at y = 120 + 960 = 1080 twips in the panel.
constexpr int kQuickMenuPitch = 480;
// Icon and caption places for entry 0, relative to the quick-menu panel; buildQuickMenu moves them
// down by the pitch and re-centres the caption on the icon.
constexpr QRect kQuickMenuIcon(120, 120, 360, 360);
constexpr QRect kQuickMenuLabel(720, 240, 1335, 225);

// Shown before the parts clean-up and the compaction start, because both can run for a long time.
const char *const kCompactNotice =
    "System will compact the database. It might take a while. Please wait.";

// The report commands each right allows; without the right they are disabled for the run.

// The quick-menu pictures, one per entry.
constexpr QStyle::StandardPixmap kQuickMenuIcons[] = {QStyle::SP_FileDialogDetailedView,
                                                      QStyle::SP_ComputerIcon,
                                                      QStyle::SP_BrowserReload,
                                                      QStyle::SP_DriveNetIcon,
                                                      QStyle::SP_DirHomeIcon,
                                                      QStyle::SP_DriveHDIcon,
                                                      QStyle::SP_FileDialogContentsView,
                                                      QStyle::SP_DialogHelpButton};

// Each coordinate is converted on its own axis: x and width horizontally, y and height vertically.
QRect toPixels(const QRect &twips, const QWidget *widget)
{
    return QRect(Twips::toPixelsX(twips.x(), widget),
                 Twips::toPixelsY(twips.y(), widget),
                 Twips::toPixelsX(twips.width(), widget),
                 Twips::toPixelsY(twips.height(), widget));
}

} // namespace

// The order matters: the own handlers must be in the table before buildMenus and buildSideBar read
// it, because each action and quick-menu entry is enabled, and gets its click handler, only if a
// handler is already present.
frmMainScreen::frmMainScreen(MainCommandTable commands, QWidget *parent)
    : QMainWindow(parent)
    , m_commands(std::move(commands))
{
    setObjectName(kWindowName);
    addOwnCommands();
    buildMenus();

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSideBar());
    m_dashboard = new frmOverDueWork(central);
    row->addWidget(m_dashboard, 1);
    setCentralWidget(central);
    // There from the start, so that the dashboard keeps its size when a note shows.
    statusBar()->setSizeGripEnabled(false);
    // Focus moving to any other window clears m_filledOnShow, so the activation that follows
    // coming back reloads the dashboard rather than being taken as the one that comes right after
    // the first show.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        if (focused != windowHandle())
            m_filledOnShow = false;
    });
    // Runs after the widgets exist because it sets menu visibility, rights, colours and the size
    // on them.
    MDIForm_Load();
}

void frmMainScreen::showStatus(const QString &note)
{
    statusBar()->showMessage(note);
}

void frmMainScreen::addOwnCommands()
{
    m_commands.setHandler(QStringLiteral("mnuCompactDB"), [this] { mnuCompactDB_Click(); });
    m_commands.setHandler(QStringLiteral("mnuUpdateDatabase"),
                          [this] { mnuUpdateDatabase_Click(); });
    m_commands.setHandler(QStringLiteral("mnuAboutHarvenlode"),
                          [this] { mnuAboutHarvenlode_Click(); });
    // Exit ends the program at once: no closing steps, so the window size is not stored.
    m_commands.setHandler(QStringLiteral("mnuExit"), [this] { emit programEndRequested(); });
    // The seventh quick-menu entry toggles the dashboard's report pane; the new state is always
    // the opposite of whether the pane is shown now.
    m_commands.setHandler(QStringLiteral("lblQuickMenu_6"), [this] {
        m_dashboard->LoadUnloadReportsNavigator(!m_dashboard->reportsShown());
    });
}

void frmMainScreen::buildMenus()
{
    // Entries are processed in table order, so a menu must come before every command, separator or
    // submenu that names it as its parent; an unknown or empty parent yields a null menu, which
    // puts a Menu entry on the menu bar.
    for (const MainCommand &entry : m_commands.entries()) {
        QMenu *parentMenu = m_menus.value(entry.parent);
        switch (entry.kind) {
        case MainCommand::Kind::Menu: {
            QMenu *menu =
                parentMenu ? parentMenu->addMenu(entry.caption) : menuBar()->addMenu(entry.caption);
            menu->setObjectName(entry.objectName);
            m_menus.insert(entry.objectName, menu);
            break;
        }
        case MainCommand::Kind::Command: {
            QAction *action = parentMenu->addAction(entry.caption);
            action->setObjectName(entry.objectName);
            action->setShortcut(entry.shortcut);
            action->setVisible(entry.visible);
            // A command without a handler is still shown, but it stays disabled; CheckRole may
            // later disable commands that do have one.
            action->setEnabled(bool(entry.handler));
            if (entry.handler)
                connect(
                    action, &QAction::triggered, this, [handler = entry.handler] { handler(); });
            m_actions.insert(entry.objectName, action);
            break;
        }
        case MainCommand::Kind::Separator:
            parentMenu->addSeparator()->setObjectName(entry.objectName);
            break;
        // Quick-menu entries are not menu items; buildQuickMenu turns them into pictures and
        // captions in the side bar.
        case MainCommand::Kind::QuickMenu:
            break;
        }
    }
}

QWidget *frmMainScreen::buildSideBar()
{
    m_picSideMenuBar = new QWidget(this);
    m_picSideMenuBar->setObjectName(QStringLiteral("picSideMenuBar"));
    m_picSideMenuBar->setFixedWidth(Twips::toPixelsX(kSideBarWidth, this));

    auto *imgTM = new QLabel(m_picSideMenuBar);
    imgTM->setObjectName(QStringLiteral("imgTM"));
    const QRect picture = toPixels(kProductPicture, this);
    imgTM->setGeometry(picture);
    imgTM->setAlignment(Qt::AlignCenter);
    // The picture fills the label's rectangle but is drawn at most 64 × 64 pixels, centred.
    imgTM->setPixmap(programIcon().pixmap(picture.size().boundedTo(QSize(64, 64))));

    m_picHeaderBar = buildQuickMenu(m_picSideMenuBar);
    m_picHeaderBar->setGeometry(toPixels(kQuickMenuPanel, this));
    return m_picSideMenuBar;
}

QWidget *frmMainScreen::buildQuickMenu(QWidget *sideBar)
{
    auto *panel = new QWidget(sideBar);
    panel->setObjectName(QStringLiteral("picHeaderBar"));
    // Counts only the quick-menu entries, so it is the position in the panel and the index into
    // kQuickMenuIcons, m_imgQuickMenu and m_lblQuickMenu alike.
    int index = 0;
    for (const MainCommand &entry : m_commands.entries()) {
        if (entry.kind != MainCommand::Kind::QuickMenu)
            continue;
        const int offset = kQuickMenuPitch * index;
        auto *icon = new QLabel(panel);
        icon->setObjectName(QStringLiteral("imgQuickMenu_%1").arg(index));
        icon->setGeometry(toPixels(kQuickMenuIcon.translated(0, offset), this));
        icon->setPixmap(style()->standardIcon(kQuickMenuIcons[index]).pixmap(icon->size()));

        // A label shows "&&" literally; the caption's escaped ampersand is one "&".
        auto *label = new QLabel(
            QString(entry.caption).replace(QLatin1String("&&"), QLatin1String("&")), panel);
        // runQuickMenu finds the entry by this name, so the label's object name must equal the
        // entry's.
        label->setObjectName(entry.objectName);
        // The label reaches to the panel's edge and is tall enough for its font.
        QRect place = toPixels(kQuickMenuLabel.translated(0, offset), this);
        // Stretches the caption to the panel's right edge, whatever the twip width of
        // kQuickMenuLabel gives.
        place.setRight(Twips::toPixelsX(kQuickMenuPanel.width(), this) - 1);
        place.setHeight(std::max(place.height(), label->sizeHint().height()));
        // Keeps the caption's x and centres it vertically on its icon, even after the height has
        // grown to fit the font.
        place.moveCenter(QPoint(place.center().x(), icon->geometry().center().y()));
        label->setGeometry(place);

        // Picture and caption behave alike: both are greyed without a handler, both show a hand
        // cursor with one, and both report clicks to eventFilter.
        for (QLabel *part : {icon, label}) {
            part->setEnabled(bool(entry.handler));
            if (entry.handler)
                part->setCursor(Qt::PointingHandCursor);
            part->installEventFilter(this);
        }
        m_imgQuickMenu << icon;
        m_lblQuickMenu << label;
        ++index;
    }
    return panel;
}

void frmMainScreen::MDIForm_Load()
{
    // The version number may be empty; trimming then leaves the bare product name with no trailing
    // space.
    setWindowTitle(QStringLiteral("Harvenlode %1").arg(GetVersionNo()).trimmed());
    // The pages of every screen's help.
    setHelpFolder(GetRegistryValue(QStringLiteral("SYSFOLDER")));
    setMenuStateByUser();
    CheckRole();
    // Must come before greyDisabledQuickMenuEntries, which overrides only the disabled text colour
    // of palettes that the colour scheme has just set.
    ColorMainScreen(this);
    greyDisabledQuickMenuEntries();
    // The update command is offered only while the last database update is marked as failed.
    mnuUpdateDatabase()->setEnabled(gblnDBUpdateFailed);
    restoreSize();
}

void frmMainScreen::greyDisabledQuickMenuEntries()
{
    // The colour scheme gives every quick-menu caption its text colour; an entry that cannot
    // run yet is greyed like a disabled menu item.
    for (QLabel *label : std::as_const(m_lblQuickMenu)) {
        // Copies the menu bar's disabled text colour into each caption's disabled group; an
        // enabled caption keeps the scheme's colour.
        QPalette palette = label->palette();
        palette.setColor(QPalette::Disabled,
                         QPalette::WindowText,
                         menuBar()->palette().color(QPalette::Disabled, QPalette::WindowText));
        label->setPalette(palette);
    }
}

void frmMainScreen::setMenuStateByUser()
{
    // Log-in keeps user names in upper case; only the administrator manages users, and with
    // log-in off (no user name) there is no password to change.
    mnuusrmanagement()->setVisible(isAdministrator());
    munPasswords()->menuAction()->setVisible(!gstrUserName.isEmpty());
}

void frmMainScreen::CheckRole()
{
    for (const Report &report : reportTable()) {
        // Each report names a right as a member of gUserRights; when that right is false, every
        // menu command listed for the report is disabled for the rest of the run.
        if (gUserRights.*report.right)
            continue;
        for (const char *name : report.menuCommands)
            m_actions.value(QLatin1String(name))->setEnabled(false);
    }
}

bool frmMainScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *part = qobject_cast<QLabel *>(watched);
        // indexOf gives −1 for the list that does not hold the widget, so the larger value is the
        // entry's index whether its picture or its caption was clicked, and stays −1 for any other
        // widget.
        const int index = std::max(m_lblQuickMenu.indexOf(part), m_imgQuickMenu.indexOf(part));
        if (index >= 0) {
            runQuickMenu(index);
            // Consumes the release so the label does no further handling of the click.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMainScreen::runQuickMenu(int index)
{
    // The handler is looked up at click time, so an entry whose handler is gone, or missing from
    // the table, does nothing.
    if (const MainCommand *entry = m_commands.find(m_lblQuickMenu.at(index)->objectName());
        entry && entry->handler)
        entry->handler();
}

void frmMainScreen::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later shows, such as after a restore, reload only through changeEvent.
    if (m_shown)
        return;
    m_shown = true;
    m_dashboard->LoadData();
    // Tells the activation that normally follows this show that the dashboard is already fresh.
    m_filledOnShow = true;
}

void frmMainScreen::changeEvent(QEvent *event)
{
    // Example: the first show loads and sets the flag; the following activation finds it set and
    // skips; the user opens another window and returns, the watcher has cleared the flag, so this
    // activation loads again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (!m_filledOnShow)
            m_dashboard->LoadData();
        // Cleared on every activation, so only the single activation right after the first show is
        // skipped.
        m_filledOnShow = false;
        // A restore runs the update too: a failed one is offered again from here.
        mnuUpdateDatabase()->setEnabled(gblnDBUpdateFailed);
    }
    QMainWindow::changeEvent(event);
}

void frmMainScreen::mnuCompactDB_Click()
{
    prompter().inform(QLatin1String(kCompactNotice));
    // If the parts clean-up reports failure, the database is not compacted.
    if (!CleanUpParts())
        return;
    Maintenance::Report outcome;
    {
        // Scoped so the busy state lasts only for the compaction and ends before the outcome is
        // reported.
        const BusyState busy(
            this, QStringLiteral("Compacting the database..."), {menuBar(), centralWidget()});
        outcome = Maintenance::compactDatabase();
    }
    tellCompactionOutcome(outcome);
}

void frmMainScreen::mnuUpdateDatabase_Click()
{
    // Details are offered only after a successful update; either way the command's availability
    // then follows the failure flag again.
    if (UpdateDatabase(false))
        frmSendDBUpdate::ShowSendDBUpdateDetails();
    mnuUpdateDatabase()->setEnabled(gblnDBUpdateFailed);
}

void frmMainScreen::mnuAboutHarvenlode_Click()
{
    frmAbout box(this);
    box.exec();
}

void frmMainScreen::restoreSize()
{
    const int width = GetOption(WindowGeometryKey::width(kWindowName), true).toInt();
    const int height = GetOption(WindowGeometryKey::height(kWindowName), true).toInt();
    // Used when either stored dimension is missing or not positive, and, like a stored size, cut
    // down to the screen's available size.
    QSize size(1024, 720);
    if (width > 0 && height > 0)
        size = QSize(Twips::toPixelsX(width, this), Twips::toPixelsY(height, this));
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableSize());
    resize(size);
}

void frmMainScreen::storeSize()
{
    // Stored in twips with the same per-machine flag that restoreSize reads with, so a size is
    // restored on the machine it was stored on.
    keepOwnSetting(
        WindowGeometryKey::height(kWindowName), Twips::fromPixelsY(height(), this), true);
    keepOwnSetting(WindowGeometryKey::width(kWindowName), Twips::fromPixelsX(width(), this), true);
}

void frmMainScreen::closeEvent(QCloseEvent *event)
{
    // Help windows are closed and the size stored before the close is accepted, since
    // programEndRequested ends the program straight after.
    closeHelpWindows();
    storeSize();
    event->accept();
    emit programEndRequested();
}
