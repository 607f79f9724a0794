/*
 * Shows one unit's pictures as a tab page: a grid of picture names beside a scroll area that shows
 * the focused picture at its own size, with Add and Delete buttons under the grid.
 * RefreshImageGrid binds the grid to the unit's picture list, remembers the unit id that
 * LoadEquipmentPicture later reads pictures for, and enables the buttons. A change of the grid's
 * focused row loads the picture for that row. Add and Delete first need the host's edit to start,
 * then rebuild the grid from the list. Add opens an installed dialog hook when there is one, and
 * frmEquipmentImage otherwise.
 */
#include "equipment/equipmentpicturespage.h"

#include "core/errorhandler.h"
#include "core/prompter.h"
#include "equipment/equipmentlistpages.h"
#include "equipment/equipmentpictures.h"
#include "equipment/frmequipmentimage.h"
#include "kit/datagrid.h"
#include "kit/namedcontrols.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

namespace {

// A function-local static, so the hook exists at its first use and is shared by every page; it
// stays empty until installEquipmentImageDialog sets it.
std::function<void(qint32)> &imageDialog()
{
    static std::function<void(qint32)> show;
    return show;
}

// The grid's column is found by this title, both to show a picture and to delete one, so both read
// the same cell.
const QString kNameColumn = QStringLiteral("Picture Name");

} // namespace

void installEquipmentImageDialog(std::function<void(qint32 equipmentId)> show)
{
    // A later install replaces the earlier one; installing an empty function makes
    // cmdAddImage_Click fall back to frmEquipmentImage again.
    imageDialog() = std::move(show);
}

EquipmentPicturesPage::EquipmentPicturesPage(EquipmentScreenHost &host, QWidget *parent)
    : m_host(host)
    , m_page(new QWidget(parent))
    , m_grid(new DataGrid(m_page))
    , m_add(commandButton("cmdAddImage", QStringLiteral("&Add"), m_page))
    , m_remove(commandButton("cmdRemoveImage", QStringLiteral("&Delete"), m_page))
    , m_scroller(new QScrollArea(m_page))
    , m_picture(new QLabel)
{
    m_grid->setObjectName(QStringLiteral("grdImages"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMaximumWidth(260);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_scroller->setObjectName(QStringLiteral("ScrollerImage"));
    m_picture->setObjectName(QStringLiteral("picImage"));
    m_scroller->setWidget(m_picture); // the picture keeps its own size and scrolls
    m_scroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The page widget is the context of each connection, so the lambdas stop being called once the
    // page is destroyed.
    QObject::connect(
        m_grid, &DataGrid::focusedRowChanged, m_page, [this] { LoadEquipmentPicture(); });
    QObject::connect(m_add, &QPushButton::clicked, m_page, [this] { cmdAddImage_Click(); });
    QObject::connect(m_remove, &QPushButton::clicked, m_page, [this] { cmdRemoveImage_Click(); });

    auto *layout = new QGridLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 0, 0);
    layout->addWidget(m_scroller, 0, 1, 2, 1);
    layout->addLayout(rightAlignedRow({m_add, m_remove}), 1, 0);
    layout->setColumnStretch(1, 1);
}

int EquipmentPicturesPage::rowCount() const
{
    return m_grid->rowCount();
}

void EquipmentPicturesPage::RefreshImageGrid(qint32 lngEquipmentID)
{
    // Kept so that LoadEquipmentPicture reads pictures of the unit the grid was bound for, not
    // whatever unit the host shows later.
    m_equipmentId = lngEquipmentID;
    // The last unit's picture is cleared first, so a unit without pictures shows an empty view.
    m_picture->clear();
    m_picture->adjustSize();
    m_grid->bind(EquipmentLists::read(EquipmentLists::Kind::Pictures, lngEquipmentID));
    // Id 0 is no stored unit, so nothing may be added to it; Delete also needs a row. For example,
    // unit 42 with no pictures on a host that allows changes gets Add on and Delete off.
    const bool mayChange = lngEquipmentID != 0 && m_host.mayChange();
    m_add->setEnabled(mayChange);
    m_remove->setEnabled(mayChange && m_grid->rowCount() > 0);
    // Selecting the first row puts the focus on a picture, so the view has something to show after
    // a refresh.
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(0);
}

// The picture is read from its stored bytes in memory; bytes that are no picture are told and
// the view keeps what it showed.
void EquipmentPicturesPage::LoadEquipmentPicture()
{
    // A negative row means no row has the focus.
    const int row = m_grid->focusedRow();
    if (row < 0)
        return;
    const QString name = m_grid->cellValue(row, m_grid->columnIndex(kNameColumn)).toString();
    const std::optional<QByteArray> bytes = EquipmentPictures::pictureBytes(m_equipmentId, name);
    // No bytes means the picture was not read, and the view keeps what it showed.
    if (!bytes)
        return;
    QPixmap picture;
    // Empty bytes skip loading, and the null pixmap then clears the label.
    if (!bytes->isEmpty() && !picture.loadFromData(*bytes)) {
        int number = 481; // invalid picture
        HandleError(
            QStringLiteral("Equipment"),
            QStringLiteral("LoadEquipmentPicture"),
            number,
            QStringLiteral("The picture \"%1\" cannot be shown: its stored data is no picture.")
                .arg(name));
        return;
    }
    m_picture->setPixmap(picture);
    // The label takes the pixmap's size, and the scroll area adds scroll bars when that size is
    // larger than the view.
    m_picture->adjustSize();
}

void EquipmentPicturesPage::cmdAddImage_Click()
{
    // Nothing happens unless the host's edit starts.
    if (!m_host.enterModify())
        return;
    const qint32 id = m_host.shownEquipmentID();
    // The dialog runs modally, so the grid is rebuilt only after it closes, and any picture it
    // added then appears.
    if (imageDialog())
        imageDialog()(id);
    else
        frmEquipmentImage::ShowEquipmentImageDetail(id);
    RefreshImageGrid(id);
}

void EquipmentPicturesPage::cmdRemoveImage_Click()
{
    if (!m_host.enterModify())
        return;
    const int row = m_grid->focusedRow();
    // The method stops unless confirmListDeletion agrees to delete the focused row.
    if (!confirmListDeletion(row, QStringLiteral("cmdRemoveImage_Click")))
        return;
    const QString name = m_grid->cellValue(row, m_grid->columnIndex(kNameColumn)).toString();
    // The grid is rebuilt only when the record was deleted.
    if (EquipmentPictures::DeleteImageRecord(m_host.shownEquipmentID(), name))
        RefreshImageGrid(m_host.shownEquipmentID());
}
