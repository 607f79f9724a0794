/*
 * Lists the files of the import folder and, on I&mport, takes the selected one through
 * confirmation, a bounded read, a backup copy, parsing and TablesImport::apply. It then writes the
 * log, deletes the file when no record failed and opens the log viewer. ShowGrid rebuilds the list
 * after each import, and EnableControls enables I&mport only when the list has rows.
 * cmdViewLog_Click closes the screen once the folder is empty and otherwise re-enables I&mport.
 * The backup is written before parsing, so a file that fails to parse is still kept as Last.xml.
 */
#include "handheld/frmimportxml.h"
#include "core/shownformats.h"

#include "core/dbfiles.h"
#include "core/errorhandler.h"
#include "core/heldelsewhere.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/safefiles.h"
#include "handheld/frmtmlog.h"
#include "handheld/handheldimport.h"
#include "handheld/tablesimport.h"
#include "kit/datagrid.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("frmImportXml");
const QString kFileNameColumn = QStringLiteral("File Name");
// The backup's final name; Backup_xml writes Last.xml.new beside it first and then renames that
// over this name.
constexpr const char *kBackupName = "Last.xml";

QString importFolder()
{
    return DataRoot::path(DataRoot::kXmlInFolder);
}

void report(const QString &procedure, const SqlError &error)
{
    HandleError(kModule, procedure, error);
}

// True only when the file opened, every byte went out in one write and closing raised no error;
// checking the error after close also catches a failure that only shows when buffered data is
// flushed.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    out.close();
    return out.error() == QFileDevice::NoError;
}

// A file whose import was rolled back: a deadlock the server broke or a lock held too long
// (another workstation was changing some of the same rows) is told in plain words, the file kept
// for another import; any other error is reported.
void tellRolledBack(const SqlError &error)
{
    if (HeldElsewhere::heldByAnother(error))
        prompter().inform(HeldElsewhere::message(QStringLiteral(
                              "Nothing was imported; the file stays in the import folder. Please "
                              "import it again.")),
                          Prompter::Icon::Information);
    else
        report(QStringLiteral("cmdImport_Click"), error);
}

// What an import that ran through did: the data imported, or, when an earlier import of the file
// had applied every record that could be applied, that nothing was and why.
QString importedMessage(const QString &fileName, const TablesImport::Outcome &outcome)
{
    // An import that applied at least one record, or found none already applied, gets the standard
    // message; only applied 0 with alreadyApplied above 0 gets the explanation, e.g. applied 0 and
    // alreadyApplied 5 reads "an earlier import applied 5 of its records".
    if (outcome.applied > 0 || outcome.alreadyApplied == 0)
        return QLatin1String(TablesImport::kImportedMessage);
    QString told = QStringLiteral("Nothing was imported from %1: an earlier import applied %2 of "
                                  "its records, and records are never applied twice.")
                       .arg(fileName)
                       .arg(outcome.alreadyApplied);
    if (outcome.log.anyFailed())
        told += QStringLiteral(" The others failed again; the log names them.");
    return told;
}

} // namespace

frmImportXML::frmImportXML(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportXML"));
    setWindowTitle(QStringLiteral("Import Data "));
    buildControls();
    PrepareForm(this);
    // ShowGrid runs last because it dereferences m_grid and m_cmdImport, which buildControls has
    // just created.
    ShowGrid();
}

void frmImportXML::ShowImportXmlDetails()
{
    // The screen lives on the stack and exec blocks until a button closes it; the active window is
    // its parent.
    frmImportXML screen(QApplication::activeWindow());
    screen.exec();
}

void frmImportXML::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumHeight(30);
        buttons->addWidget(b);
        return b;
    };
    m_cmdImportData = button("cmdImportData", QStringLiteral("&Import Data"));
    m_cmdViewLog = button("cmdViewLog", QStringLiteral("View Log"));
    m_cmdImport = button("cmdImport", QStringLiteral("I&mport"));
    m_cmdExit = button("cmdExit", QStringLiteral("&Return"));
    buttons->addStretch();
    // View Log stays hidden until an import has run through; cmdImport_Click shows it.
    m_cmdViewLog->hide();
    layout->addLayout(buttons);
    auto *caption = new QLabel(QStringLiteral("Existing Files List"), this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    layout->addWidget(caption);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdDisplay"));
    m_grid->setMinimumSize(420, 240);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);
    connect(m_cmdImport, &QPushButton::clicked, this, &frmImportXML::cmdImport_Click);
    connect(m_cmdImportData, &QPushButton::clicked, this, &frmImportXML::cmdImportData_Click);
    connect(m_cmdViewLog, &QPushButton::clicked, this, &frmImportXML::cmdViewLog_Click);
    // &Return rejects the dialog, which ends exec in ShowImportXmlDetails.
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

// The files of the import folder with their dates; the first one selected.
void frmImportXML::ShowGrid()
{
    QList<QVariantList> rows;
    const QDir folder(importFolder());
    // A missing folder still binds an empty grid below, so I&mport ends up disabled.
    if (folder.exists()) {
        // Only plain files, without symbolic links, sorted by name; the date shown is the
        // last-modified date.
        for (const QFileInfo &file :
             folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name))
            rows.append({file.fileName(), shownDateText(file.lastModified().date())});
    } else {
        prompter().inform(
            QStringLiteral(
                "System Folder has been deleted or modified\rData Import process failed."),
            Prompter::Icon::Critical);
    }
    m_grid->bind(RowSet({kFileNameColumn, QStringLiteral("Date")}, rows));
    m_grid->setColumnWidthTwips(0, 4200);
    // Selecting row 0 gives cmdImport_Click a focused row to read; an empty list leaves no
    // selection.
    if (!rows.isEmpty())
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    EnableControls();
}

void frmImportXML::EnableControls()
{
    m_cmdImport->setEnabled(m_grid->rowCount() > 0);
}

// A copy of the chosen file (the bytes read from it) as XML_IN_BackUP/Last.xml, replaced in one
// rename.
bool frmImportXML::Backup_xml(const QString &fileName, const QByteArray &bytes)
{
    // The backup folder sits inside the import folder, and ShowGrid lists only files, so the
    // folder never appears in the grid.
    const QDir backup(QDir(importFolder()).filePath(QLatin1String(DataRoot::kXmlInBackupFolder)));
    const QString copy = backup.filePath(QStringLiteral("Last.xml.new"));
    QFile::remove(copy);
    if (!QDir().mkpath(backup.path()) || !writeWhole(copy, bytes)) {
        report(QStringLiteral("Backup_xml"),
               {75,
                QStringLiteral("%1 could not be copied to %2.")
                    .arg(fileName, backup.filePath(QLatin1String(kBackupName))),
                {}});
        return false;
    }
    // The previous Last.xml is untouched until this rename succeeds, so a failed write above
    // leaves the last good backup in place.
    if (const auto failed =
            DbFiles::replaceFile(copy, backup.filePath(QLatin1String(kBackupName)))) {
        report(QStringLiteral("Backup_xml"), {failed->number, failed->description, {}});
        return false;
    }
    return true;
}

void frmImportXML::cmdImport_Click()
{
    if (m_grid->rowCount() == 0)
        return;
    // focusedRow can be negative when no row has focus; qMax then falls back to the first row.
    const int row = qMax(0, m_grid->focusedRow());
    const QString fileName = m_grid->cellText(row, m_grid->columnIndex(kFileNameColumn)).trimmed();
    // A name with any folder part is refused (for "../x.xml", fileName gives "x.xml", which
    // differs), so only a file directly in the import folder is read.
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName)
        return;
    const QString question =
        QStringLiteral("This will import all the data from \"%1\" to Harvenlode Database.\r\n"
                       "Do you want to continue?")
            .arg(fileName);
    if (prompter().ask(question,
                       Prompter::Icon::Question,
                       Prompter::Buttons::YesNo,
                       {},
                       Prompter::Answer::Yes) != Prompter::Answer::Yes)
        return;
    const QString path = QDir(importFolder()).filePath(fileName);
    // A pipe, a device, a link or a file larger than any the handheld writes is never read.
    const auto bytes =
        SafeFiles::readRegularFile(path, HandheldImport::kMaxFileSize, SafeFiles::Links::Refused);
    if (!bytes) {
        // The limit is shown in whole megabytes by integer division, so a limit of 5.5 MiB would
        // read as 5.
        prompter().inform(
            QStringLiteral("%1 %2; only a regular file of at most %3 MB is imported.\r\n"
                           "Data Import process Failed ")
                .arg(fileName, bytes.error().description)
                .arg(HandheldImport::kMaxFileSize / (1024 * 1024)),
            Prompter::Icon::Critical);
        return;
    }
    // The backup is made from the bytes already read, so it matches exactly what is imported; a
    // failed backup stops the import.
    if (!Backup_xml(fileName, bytes.value()))
        return;
    const auto parsed = TablesImport::parse(bytes.value());
    if (const auto *failure = std::get_if<TablesImport::ParseError>(&parsed)) {
        prompter().inform(failure->message(), Prompter::Icon::Critical);
        return;
    }
    const TablesImport::Document &document = std::get<TablesImport::Document>(parsed);
    // A well-formed document with no sections imports nothing and leaves the file in the folder.
    if (document.sections.isEmpty()) {
        prompter().inform(fileName +
                              QStringLiteral(" does not contain any data which can be imported."),
                          Prompter::Icon::Information);
        return;
    }
    const TablesImport::Outcome outcome = TablesImport::apply(document, fileName);
    // A rolled-back apply returns before the log is written, the file is removed or the grid is
    // refreshed.
    if (outcome.error) {
        tellRolledBack(*outcome.error);
        return;
    }
    // A log that cannot be written is reported but does not stop the steps after it.
    if (Status written = TablesImport::writeLogFile(outcome.log); !written)
        report(QStringLiteral("CreateLogFile"), written.error());
    // The file is deleted only when no record failed, so a file with failures stays listed for
    // another import; write permission for the owner is added first so that a read-only file can
    // be removed.
    if (!outcome.log.anyFailed()) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
    }
    prompter().inform(importedMessage(fileName, outcome), Prompter::Icon::Information);
    // ShowGrid re-enables I&mport when rows remain; it is disabled again right after, and
    // cmdViewLog_Click decides its state once the log closes.
    ShowGrid();
    m_cmdImport->setEnabled(false);
    m_cmdViewLog->show();
    // The log opens at once; when it closes, an empty folder closes this screen too.
    cmdViewLog_Click();
}

void frmImportXML::cmdViewLog_Click()
{
    // m_viewLog, when set, takes the place of the frmTM_Log viewer.
    if (m_viewLog)
        m_viewLog();
    else
        frmTM_Log::ShowTM_LogDetails();
    if (m_grid->rowCount() == 0)
        reject();
    else
        m_cmdImport->setEnabled(true);
}

void frmImportXML::cmdImportData_Click()
{
    // Nothing is shown here when importFixedFolder returns false.
    if (HandheldImport::importFixedFolder())
        prompter().ask(QLatin1String(HandheldImport::kDoneMessage),
                       Prompter::Icon::None,
                       Prompter::Buttons::Ok,
                       {});
}
