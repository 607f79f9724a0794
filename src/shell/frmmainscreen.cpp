#include "shell/frmmainscreen.h"

#include "core/options.h"
#include "core/registry.h"
#include "core/schemaupdate.h"
#include "core/startup.h"
#include "core/ui/colorscheme.h"
#include "core/ui/frmsenddbupdate.h"
#include "core/ui/prepareform.h"
#include "core/userrights.h"
#include "shell/frmoverduework.h"
#include "shell/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kWindowName = QStringLiteral("frmMainScreen");
}

frmMainScreen::frmMainScreen(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(kWindowName);
    buildMenus();

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSideBar());

    auto *column = new QVBoxLayout;
    m_picHeaderBar = new QWidget(central);
    m_picHeaderBar->setObjectName(QStringLiteral("picHeaderBar"));
    m_picHeaderBar->setFixedHeight(32);
    m_picHeaderBar->setAutoFillBackground(true);
    column->addWidget(m_picHeaderBar);
    m_dashboard = new frmOverDueWork(central);
    column->addWidget(m_dashboard, 1);
    row->addLayout(column, 1);
    setCentralWidget(central);

    // Windows without a stored position open beside the side bar and below the logo bar.
    setMainWindowBars([window = QPointer<frmMainScreen>(this)]() -> std::optional<MainWindowBars> {
        if (!window)
            return std::nullopt;
        return MainWindowBars{window->sideBarWidthTwips(), window->dashboard()->logoBarHeightTwips()};
    });
    MDIForm_Load();
}

QWidget *frmMainScreen::buildSideBar()
{
    m_picSideMenuBar = new QWidget(this);
    m_picSideMenuBar->setObjectName(QStringLiteral("picSideMenuBar"));
    m_picSideMenuBar->setFixedWidth(150);
    m_picSideMenuBar->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_picSideMenuBar);
    for (int i = 0; i < kQuickMenuCaptions.size(); ++i) {
        // "&&" is the caption's escaped ampersand; a label shows it as one.
        auto *label = new QLabel(QString(kQuickMenuCaptions.at(i)).replace(QLatin1String("&&"),
                                                                          QLatin1String("&")),
                                 m_picSideMenuBar);
        label->setObjectName(QStringLiteral("lblQuickMenu_%1").arg(i));
        // Each entry opens its screen once that screen is part of the program.
        label->setEnabled(false);
        m_lblQuickMenu << label;
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return m_picSideMenuBar;
}

void frmMainScreen::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    m_mnuUpdateDatabase = file->addAction(QStringLiteral("&Update Database"));
    m_mnuUpdateDatabase->setObjectName(QStringLiteral("mnuUpdateDatabase"));
    m_mnuUpdateDatabase->setEnabled(false);
    connect(m_mnuUpdateDatabase, &QAction::triggered, this, &frmMainScreen::mnuUpdateDatabase_Click);
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, qApp, &QApplication::quit);

    m_munPasswords = menuBar()->addMenu(QStringLiteral("&Passwords"));
    m_munPasswords->setObjectName(QStringLiteral("munPasswords"));
    m_mnuChangePassword = m_munPasswords->addAction(QStringLiteral("Change Password"));
    m_mnuChangePassword->setObjectName(QStringLiteral("mnuChangePassword"));
    m_mnuusrmanagement = m_munPasswords->addAction(QStringLiteral("User Management"));
    m_mnuusrmanagement->setObjectName(QStringLiteral("mnuusrmanagement"));
    // Both open their screens once log-in and user management are part of the program.
    m_mnuChangePassword->setEnabled(false);
    m_mnuusrmanagement->setEnabled(false);
}

void frmMainScreen::MDIForm_Load()
{
    ColorMainScreen(this);
    setWindowTitle(QStringLiteral("Harvenlode %1").arg(GetVersionNo()).trimmed());
    m_mnuUpdateDatabase->setEnabled(gblnDBUpdateFailed);
    setMenuStateByUser();
    restoreSize();
}

void frmMainScreen::setMenuStateByUser()
{
    m_munPasswords->menuAction()->setVisible(!gstrUserName.isEmpty());
    m_mnuusrmanagement->setVisible(gstrUserName == QLatin1String("ADMIN"));
}

int frmMainScreen::sideBarWidthTwips() const
{
    return Twips::fromPixelsX(m_picSideMenuBar->width(), this);
}

void frmMainScreen::mnuUpdateDatabase_Click()
{
    if (UpdateDatabase(false))
        frmSendDBUpdate::ShowSendDBUpdateDetails();
    m_mnuUpdateDatabase->setEnabled(false);
}

void frmMainScreen::restoreSize()
{
    const int width = GetOption(WindowGeometryKey::width(kWindowName), true).toInt();
    const int height = GetOption(WindowGeometryKey::height(kWindowName), true).toInt();
    if (width > 0 && height > 0)
        resize(Twips::toPixelsX(width, this), Twips::toPixelsY(height, this));
    else
        resize(1024, 720);
}

void frmMainScreen::storeSize()
{
    SetOption(WindowGeometryKey::height(kWindowName), Twips::fromPixelsY(height(), this), true);
    SetOption(WindowGeometryKey::width(kWindowName), Twips::fromPixelsX(width(), this), true);
}

void frmMainScreen::closeEvent(QCloseEvent *event)
{
    storeSize();
    event->accept();
}
