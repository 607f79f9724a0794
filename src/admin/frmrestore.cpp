/*
 * Replaces the database with a backup file named in a single box. cmdRestore_Click checks, in
 * order, that the user has administrator rights, that the path names an existing file, and that
 * the user confirms. Only then does Maintenance::restoreDatabase run, while a BusyState covers the
 * cmd and txt controls. Each outcome of the report gets its own message, and the remaining
 * failures go to HandleError. After a successful restore the box is emptied and
 * UpdateDatabase(true) brings the data up to this release.
 */
#include "admin/frmrestore.h"
#include "core/shownformats.h"

#include "admin/desktop.h"
#include "admin/login.h"
#include "admin/maintenance.h"
#include "admin/userrights.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/schema/schemaupdate.h"
#include "kit/busystate.h"
#include "kit/colorscheme.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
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
    auto *lblFolder =
        namedLabel("lblFolder", QStringLiteral("Please locate the backup file"), this);
    m_txtFolderPath = new QLineEdit(this);
    m_txtFolderPath->setObjectName(QStringLiteral("txtFolderPath"));
    // The same minimum width as the backup dialog keeps a long file path readable.
    m_txtFolderPath->setMinimumWidth(pathFieldWidth());
    auto *cmdBrowse = commandButton("cmdBrowse", QStringLiteral("Browse"), this);
    grid->addWidget(lblFolder, 0, 0, 1, 2);
    grid->addWidget(m_txtFolderPath, 1, 0);
    grid->addWidget(cmdBrowse, 1, 1);
    layout->addLayout(grid);

    auto *cmdRestore = commandButton("cmdRestore", QStringLiteral("&Process"), this);
    // Enter anywhere in the dialog restores; Escape closes it.
    cmdRestore->setDefault(true);
    auto *cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    layout->addLayout(rightAlignedRow({cmdRestore, cmdExit}));

    connect(cmdBrowse, &QPushButton::clicked, this, &frmRestore::cmdBrowse_Click);
    connect(cmdRestore, &QPushButton::clicked, this, &frmRestore::cmdRestore_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
}

void frmRestore::cmdBrowse_Click()
{
    // The picker opens on the last file chosen, with the filter *.* so every file is offered.
    const QString chosen = browseForFile(
        QStringLiteral("Please choose a backup file"), QStringLiteral("*.*"), m_cdgFileName);
    // An empty result, which the picker gives when cancelled, keeps the previous choice. The box
    // is then set back to that choice, overwriting anything typed since.
    if (!chosen.isEmpty())
        m_cdgFileName = chosen;
    m_txtFolderPath->setText(m_cdgFileName);
}

QList<QWidget *> frmRestore::commands() const
{
    // This selects the same cmd and txt prefix set as the backup dialog, so Browse, Process,
    // Return and the path box are all disabled during the restore.
    return findChildren<QWidget *>(QRegularExpression(QStringLiteral("^(cmd|txt)")));
}

bool frmRestore::confirmRestore(const QString &path)
{
    // The date shown is the file's last-modified time on disk, not a date read from inside the
    // backup.
    const QString made = dateTimeText(QFileInfo(path).lastModified());
    // Only an explicit Yes goes on. No, the default, or closing the box gives false.
    return prompter().ask(
               QStringLiteral("Restoring replaces all data entered since this backup was "
                              "made (the file is dated %1).\nContinue?")
                   .arg(made),
               Prompter::Icon::Question,
               Prompter::Buttons::YesNoDefaultNo,
               {}) == Prompter::Answer::Yes;
}

void frmRestore::cmdRestore_Click()
{
    // A restore replaces every table, the users and their passwords included.
    if (!hasAdministratorRights()) {
        // The rights check comes before the path is even looked at.
        prompter().inform(QLatin1String(kNoActionRightsMessage));
        return;
    }
    const QString path = m_txtFolderPath->text();
    // isFile is false for a folder as well as for a missing path; for example, choosing C:/bk
    // itself stops here.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        prompter().inform(QStringLiteral("Invalid Path Selected"), Prompter::Icon::None);
        return;
    }
    // Declining the confirmation returns with nothing changed and no message.
    if (!confirmRestore(path))
        return;
    Maintenance::Report r;
    {
        // The block ends the BusyState before any outcome message is shown.
        const BusyState busy(this, QStringLiteral("Restoring the backup..."), commands());
        r = Maintenance::restoreDatabase(path);
    }
    switch (r.outcome) {
    case Maintenance::Outcome::Done:
        prompter().inform(Maintenance::restoredMessage(r), Prompter::Icon::None);
        m_txtFolderPath->clear();
        // The restored data is brought up to this release as a start does, and told the same way.
        (void)UpdateDatabase(true);
        break;
    case Maintenance::Outcome::InvalidPath:
        prompter().inform(QStringLiteral("Invalid Path Selected"), Prompter::Icon::None);
        break;
    case Maintenance::Outcome::NotABackup:
        // When databaseCopyMessage has a specific explanation for the file, that explanation is
        // shown; otherwise the generic corrupt-file text is.
        prompter().inform(Maintenance::databaseCopyMessage(path).value_or(
                              QStringLiteral("Backup file is corrupt or not valid")),
                          Prompter::Icon::None);
        break;
    case Maintenance::Outcome::NewerBackup:
        prompter().inform(
            QStringLiteral("This backup was made by a newer release of Harvenlode; this "
                           "release cannot restore it. Nothing was changed."),
            Prompter::Icon::Warning);
        break;
    case Maintenance::Outcome::Damaged:
        prompter().inform(r.failure.description, Prompter::Icon::Critical);
        break;
    // These three outcomes have no message of their own here and share the generic error report.
    case Maintenance::Outcome::LiveTarget:
    case Maintenance::Outcome::InUse:
    case Maintenance::Outcome::Failed: {
        // The report's failure number and description go to HandleError under the module name
        // Restore.
        int number = r.failure.number;
        HandleError(QStringLiteral("Restore"),
                    QStringLiteral("cmdRestore_Click"),
                    number,
                    r.failure.description);
        break;
    }
    }
}
