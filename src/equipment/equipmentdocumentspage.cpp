/*
 * Builds the Documents tab: a grid of the unit's document names and three buttons wired to Add,
 * Open and Delete. Double clicking the grid also opens the focused document. The member
 * EquipmentDocuments does the file and row work. RefreshDocumentGrid binds the grid again and
 * decides which buttons are enabled. The click handlers ask the host first, through mayChange and
 * enterModify, and read the grid again only when a row was added or removed.
 */
#include "equipment/equipmentdocumentspage.h"

#include "admin/desktop.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "equipment/equipmentlistpages.h"
#include "kit/datagrid.h"
#include "kit/namedcontrols.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// focusedName looks the column up by this caption, so it has to match the caption the Documents
// list gives.
const QString kNameColumn = QStringLiteral("Document Name");
}

EquipmentDocumentsPage::EquipmentDocumentsPage(EquipmentScreenHost &host, QWidget *parent)
    : m_host(host)
    , m_page(new QWidget(parent))
    , m_grid(new DataGrid(m_page))
    , m_add(commandButton("cmdAddDocument", QStringLiteral("&Add"), m_page))
    , m_open(commandButton("cmdPreview", QStringLiteral("&Open"), m_page))
    , m_remove(commandButton("cmdRemoveDocument", QStringLiteral("&Delete"), m_page))
{
    m_grid->setObjectName(QStringLiteral("grdDocuments"));
    // The grid cannot be edited in place; a double click opens the document instead.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(
        m_grid, &QAbstractItemView::doubleClicked, m_page, [this] { cmdPreview_Click(); });
    QObject::connect(m_add, &QPushButton::clicked, m_page, [this] { cmdAddDocument_Click(); });
    QObject::connect(m_open, &QPushButton::clicked, m_page, [this] { cmdPreview_Click(); });
    QObject::connect(
        m_remove, &QPushButton::clicked, m_page, [this] { cmdRemoveDocument_Click(); });
    auto *layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addLayout(rightAlignedRow({m_add, m_open, m_remove}));
}

int EquipmentDocumentsPage::rowCount() const
{
    return m_grid->rowCount();
}

void EquipmentDocumentsPage::RefreshDocumentGrid(qint32 lngEquipmentID)
{
    // Examples: with id 0, Add and Delete are disabled and Open is enabled only when rows exist.
    // With unit 12, three rows and mayChange true, all three buttons are enabled and row 0 is
    // selected, so Open and Delete act on it.
    m_grid->bind(EquipmentLists::read(EquipmentLists::Kind::Documents, lngEquipmentID));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const bool rows = m_grid->rowCount() > 0;
    const bool mayChange = lngEquipmentID != 0 && m_host.mayChange();
    m_add->setEnabled(mayChange);
    m_open->setEnabled(rows);
    m_remove->setEnabled(rows && mayChange);
    if (rows)
        m_grid->selectRow(0);
}

QString EquipmentDocumentsPage::focusedName() const
{
    const int row = m_grid->focusedRow();
    // Gives an empty name when no row has focus, which the Open and Delete handlers rely on.
    return row < 0 ? QString()
                   : m_grid->cellValue(row, m_grid->columnIndex(kNameColumn)).toString();
}

// The chosen file goes into the unit's folder under its bare name; a name the unit has already
// (in any letter case) keeps the stored spelling and, when its file is there, is replaced only
// after the user agrees. The unit turns modified only once a file is chosen: a dialog cancelled
// leaves a browsed unit browsed.
void EquipmentDocumentsPage::cmdAddDocument_Click()
{
    if (!m_host.mayChange())
        return;
    const QString path = browseForFile(QStringLiteral("Open"), QStringLiteral("All Files (*)"), {});
    if (path.isEmpty())
        return;
    // The file is checked before enterModify, so a bad pick leaves the unit in its current mode.
    if (!EquipmentDocuments::isDocumentFile(path)) {
        prompter().inform(QLatin1String(EquipmentDocuments::kNoFileMessage), Prompter::Icon::None);
        return;
    }
    const QString picked = QFileInfo(path).fileName();
    // A picked name refused by isBareName ends the click without a message.
    if (!EquipmentDocuments::isBareName(picked) || !m_host.enterModify())
        return;
    const qint32 id = m_host.shownEquipmentID();
    bool failed = false;
    const std::optional<QString> stored = EquipmentDocuments::storedName(id, picked, &failed);
    // The lookup failure has already been reported by storedName.
    if (failed)
        return;
    const QString name = stored.value_or(picked);
    // The question is asked only when the unit has the name and its file is on disk.
    if (stored && m_documents.wouldReplace(id, name)) {
        const Prompter::Answer answer =
            prompter().ask(name + QStringLiteral(" already exists. Would you like to replace it."),
                           Prompter::Icon::None,
                           Prompter::Buttons::YesNoDefaultNo,
                           {},
                           Prompter::Answer::No);
        if (answer != Prompter::Answer::Yes)
            return;
    }
    // stored.has_value() tells add that the row already exists, so no second row is inserted.
    const auto added = m_documents.add(id, path, name, stored.has_value());
    // A replaced document keeps its row: the list stays as it is.
    if (added != EquipmentDocuments::Added::Failed && !stored)
        RefreshDocumentGrid(id);
}

void EquipmentDocumentsPage::cmdPreview_Click()
{
    const QString name = focusedName();
    if (name.isEmpty())
        return;
    if (const std::optional<QString> file = m_documents.fileToOpen(m_host.shownEquipmentID(), name))
        launchIt(*file);
}

void EquipmentDocumentsPage::cmdRemoveDocument_Click()
{
    if (!m_host.enterModify())
        return;
    // The focused row is passed so the confirmation can refuse when nothing is focused.
    if (!confirmListDeletion(m_grid->focusedRow(), QStringLiteral("cmdRemoveDocument_Click")))
        return;
    // The grid is read again only after the row was deleted; a failure has already been reported.
    if (m_documents.remove(m_host.shownEquipmentID(), focusedName()))
        RefreshDocumentGrid(m_host.shownEquipmentID());
}
