#include "admin/frmrestore.h"

#include "admin/desktop.h"
#include "admin/login.h"
#include "admin/maintenance.h"
#include "admin/userrights.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmRestore::frmRestore(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(QStringLiteral("Restore"));
    buildControls();
    PrepareForm(this);
}

void frmRestore::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *lblFolder = namedLabel("lblFolder", QStringLiteral("Please locate the backup file"), this);
    m_txtFolderPath = new QLineEdit(this);
    m_txtFolderPath->setObjectName(QStringLiteral("txtFolderPath"));
    auto *cmdBrowse = commandButton("cmdBrowse", QStringLiteral("Browse"), this);
    grid->addWidget(lblFolder, 0, 0, 1, 2);
    grid->addWidget(m_txtFolderPath, 1, 0);
    grid->addWidget(cmdBrowse, 1, 1);
    layout->addLayout(grid);

    auto *cmdRestore = commandButton("cmdRestore", QStringLiteral("Process"), this);
    auto *cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    layout->addLayout(rightAlignedRow({cmdRestore, cmdExit}));

    connect(cmdBrowse, &QPushButton::clicked, this, &frmRestore::cmdBrowse_Click);
    connect(cmdRestore, &QPushButton::clicked, this, &frmRestore::cmdRestore_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
}

void frmRestore::cmdBrowse_Click()
{
    const QString chosen = BrowseForFile(QStringLiteral("Please Choose a backup file"),
                                         QStringLiteral("*.*"), m_cdgFileName);
    if (!chosen.isEmpty())
        m_cdgFileName = chosen;
    m_txtFolderPath->setText(m_cdgFileName);
}

void frmRestore::cmdRestore_Click()
{
    // A restore replaces every table, the users and their passwords included.
    if (!hasAdministratorRights()) {
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    setCursor(Qt::BusyCursor);
    const Maintenance::Report r = Maintenance::restoreDatabase(m_txtFolderPath->text());
    unsetCursor();
    switch (r.outcome) {
    case Maintenance::Outcome::Done:
        prompter().inform(QStringLiteral("Restore Database Succesfully"), Prompter::Icon::None);
        m_txtFolderPath->clear();
        break;
    case Maintenance::Outcome::InvalidPath:
        prompter().inform(QStringLiteral("Invalid Path Selected"), Prompter::Icon::None);
        break;
    case Maintenance::Outcome::NotABackup:
        prompter().inform(QStringLiteral("Backup file is corrupt or not valid"), Prompter::Icon::None);
        break;
    case Maintenance::Outcome::InUse:
    case Maintenance::Outcome::Failed: {
        int number = r.failure.number;
        HandleError(QStringLiteral("Restore"), QStringLiteral("cmdRestore_Click"), number,
                    r.failure.description);
        break;
    }
    }
}
