/*
 * Writes a copy of the database to a file whose path is built from a folder box and a name box.
 * The constructor builds the controls and then fills the name box with Maintenance's default name
 * for today's date. cmdBackup_Click joins the two boxes into one path and runs
 * Maintenance::backupDatabase while a BusyState covers the controls found by commands(). It then
 * turns the report's outcome into a message. A successful backup empties the folder box and puts a
 * fresh default name in, so the next backup needs a folder chosen again.
 */
#include "admin/frmbackup.h"

#include "admin/desktop.h"
#include "admin/maintenance.h"
#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/busystate.h"
#include "kit/colorscheme.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

frmbackup::frmbackup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbackup"));
    setWindowTitle(QStringLiteral("Backup"));
    buildControls();
    PrepareForm(this);
    // The box starts with the default name for today; the user may type over it before processing.
    m_txtFileName->setText(Maintenance::defaultBackupName(Clock::today()));
}

void frmbackup::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *lblFolder =
        namedLabel("lblFolder", QStringLiteral("Please choose a destination for the backup"), this);
    m_txtFolderPath = new QLineEdit(this);
    m_txtFolderPath->setObjectName(QStringLiteral("txtFolderPath"));
    // The path box gets the shared minimum width from pathFieldWidth so that a long folder path
    // stays readable.
    m_txtFolderPath->setMinimumWidth(pathFieldWidth());
    auto *cmdBrowse = commandButton("cmdBrowse", QStringLiteral("Browse"), this);
    auto *lblFile =
        namedLabel("lblFile", QStringLiteral("Please choose a name for the backup"), this);
    m_txtFileName = new QLineEdit(this);
    m_txtFileName->setObjectName(QStringLiteral("txtFileName"));
    // Each label spans both grid columns. The folder box shares row 1 with Browse, and the name
    // box sits alone on row 3.
    grid->addWidget(lblFolder, 0, 0, 1, 2);
    grid->addWidget(m_txtFolderPath, 1, 0);
    grid->addWidget(cmdBrowse, 1, 1);
    grid->addWidget(lblFile, 2, 0, 1, 2);
    grid->addWidget(m_txtFileName, 3, 0);
    layout->addLayout(grid);

    auto *cmdBackup = commandButton("cmdBackup", QStringLiteral("&Process"), this);
    // Enter anywhere in the dialog takes the backup; Escape closes it.
    cmdBackup->setDefault(true);
    auto *cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    layout->addLayout(rightAlignedRow({cmdBackup, cmdExit}));

    connect(cmdBrowse, &QPushButton::clicked, this, &frmbackup::cmdBrowse_Click);
    connect(cmdBackup, &QPushButton::clicked, this, &frmbackup::cmdBackup_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
}

QList<QWidget *> frmbackup::commands() const
{
    // Matches object names that begin with cmd or txt: the three buttons and both boxes, but not
    // the lbl labels. A control added later is disabled during the backup only if its name uses
    // one of these prefixes.
    return findChildren<QWidget *>(QRegularExpression(QStringLiteral("^(cmd|txt)")));
}

void frmbackup::cmdBrowse_Click()
{
    // Whatever BrowseForFolder returns replaces the box's text, so an empty return would also
    // empty the box.
    m_txtFolderPath->setText(
        BrowseForFolder(QStringLiteral("Please choose a location for the backup")));
}

void frmbackup::cmdBackup_Click()
{
    // Only emptiness is checked here. A folder that does not exist gets through and comes back
    // below as InvalidPath.
    if (m_txtFolderPath->text().isEmpty() || m_txtFileName->text().isEmpty()) {
        prompter().inform(QStringLiteral("Folder Path should not be blank."), Prompter::Icon::None);
        return;
    }
    // QDir::filePath joins the two parts; for example, folder C:/bk and name a.bak give
    // C:/bk/a.bak. A name that is already an absolute path is used as it stands.
    const QString target = QDir(m_txtFolderPath->text()).filePath(m_txtFileName->text());
    Maintenance::Report r;
    {
        // The inner block limits the BusyState to the backup call, so it has ended before any
        // message below is shown.
        const BusyState busy(this, QStringLiteral("Taking the backup..."), commands());
        r = Maintenance::backupDatabase(target);
    }
    // Three outcomes get their own message. Any other outcome besides Done falls through to
    // HandleError below.
    if (r.outcome == Maintenance::Outcome::LiveTarget) {
        prompter().inform(
            QStringLiteral("\"%1\" is a file of the database itself; a backup cannot "
                           "be written over it. Please choose another folder or name.")
                .arg(QDir::toNativeSeparators(target)),
            Prompter::Icon::Warning);
        return;
    }
    if (r.outcome == Maintenance::Outcome::Damaged) {
        prompter().inform(r.failure.description, Prompter::Icon::Critical);
        return;
    }
    if (r.outcome == Maintenance::Outcome::InvalidPath) {
        prompter().inform(Maintenance::missingFolderMessage(m_txtFolderPath->text()),
                          Prompter::Icon::Warning);
        // Focus goes back to the folder box so that the path can be corrected at once.
        m_txtFolderPath->setFocus();
        return;
    }
    if (r.outcome != Maintenance::Outcome::Done) {
        int number = r.failure.number;
        HandleError(QStringLiteral("backup"),
                    QStringLiteral("cmdBackup_Click"),
                    number,
                    r.failure.description);
        return;
    }
    prompter().inform(QStringLiteral("Backup taken successfully."), Prompter::Icon::None);
    // The form is reset for a new backup: empty folder and today's default name.
    m_txtFolderPath->clear();
    m_txtFileName->setText(Maintenance::defaultBackupName(Clock::today()));
}
