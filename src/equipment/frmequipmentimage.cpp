/*
 * Lets the user pick a picture file for one equipment unit, previews it, and stores the file's
 * bytes under the name typed in the dialog. Browsing fills the path and name boxes and loads the
 * preview. Save runs VailidateFields, reads the file again from the path box, checks that the
 * bytes decode as a picture, asks EquipmentPictures whether the unit already uses that name, and
 * only then saves; the dialog is accepted only if the save succeeds. Both reads go through
 * EquipmentPictures::readPictureFile, so a file that is too large gets the same message on either
 * path. However the dialog closes, done stores its geometry.
 */
#include "equipment/frmequipmentimage.h"

#include "admin/desktop.h"
#include "core/prompter.h"
#include "core/safefiles.h"
#include "equipment/equipmentpictures.h"
#include "kit/namedcontrols.h"
#include "kit/prepareform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// File-dialog filter: the first entry lists every accepted extension together and the rest list
// one format each, separated by ';;' as Qt file dialogs expect.
const QString kPictureFilter = QStringLiteral(
    "All Pictures Files (*.bmp *.jpg *.jpeg *.jpe *.jfif *.gif *.png);;Bitmap Files (*.bmp);;"
    "JPEG (*.jpg *.jpeg *.jpe *.jfif);;GIF (*.gif);;PNG (*.png)");
// The preview's largest size; a larger picture scrolls in it.
const QSize kLargestPreview(330, 180);

// Shown both when a file cannot be read for a reason other than size (from Browse) and when its
// bytes do not decode as a picture.
void tellInvalidPicture()
{
    prompter().inform(
        QStringLiteral("Invalid Picture File!"), Prompter::Icon::None, QStringLiteral("Oops!"));
}

// A picture file that could not be read: too large is told as such, anything else by `otherwise`.
void tellUnread(const SqlError &error, const std::function<void()> &otherwise)
{
    // Only the too-large code gets the shared message; any other read error goes to the caller's
    // callback, so Browse and Save can word that case differently.
    if (error.number == SafeFiles::kFileTooLarge)
        prompter().inform(QLatin1String(EquipmentPictures::kPictureTooLargeMessage),
                          Prompter::Icon::None);
    else
        otherwise();
}

} // namespace

// The label is created without a parent because QScrollArea::setWidget below reparents it and
// takes ownership.
frmEquipmentImage::frmEquipmentImage(qint32 equipmentId, QWidget *parent)
    : QDialog(parent)
    , m_equipmentId(equipmentId)
    , m_txtPath(new QLineEdit(this))
    , m_txtFileName(new QLineEdit(this))
    , m_scroller(new QScrollArea(this))
    , m_imgImage(new QLabel)
{
    setObjectName(QStringLiteral("frmEquipmentImage"));
    setWindowTitle(QStringLiteral("Equipment-Image"));
    m_txtPath->setObjectName(QStringLiteral("txtPath"));
    m_txtFileName->setObjectName(QStringLiteral("txtFileName"));
    m_scroller->setObjectName(QStringLiteral("Scroller1"));
    m_imgImage->setObjectName(QStringLiteral("imgImage"));
    m_scroller->setWidget(m_imgImage);
    m_scroller->setAlignment(Qt::AlignCenter);
    // The scroller's size is fixed at the largest preview plus 18 pixels each way, so a larger
    // picture scrolls instead of growing the dialog.
    m_scroller->setFixedSize(kLargestPreview + QSize(18, 18));

    QPushButton *browse = commandButton("cmdBrowse", QStringLiteral(". . ."), this);
    browse->setToolTip(QStringLiteral("Choose the picture file"));
    QPushButton *save = defaultButton("cmdUpdate", QStringLiteral("&Save"), this);
    QPushButton *exit = commandButton("cmdExit", QStringLiteral("&Return"), this);
    connect(browse, &QPushButton::clicked, this, &frmEquipmentImage::cmdBrowse_Click);
    // The dialog closes as accepted only when the picture was stored; after any refusal it stays
    // open with the focus where the message left it.
    connect(save, &QPushButton::clicked, this, [this] {
        if (SaveImageInEquipment())
            accept();
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_txtPath, 1);
    pathRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(namedLabel("lblPath", QStringLiteral("Path"), this), pathRow);
    form->addRow(namedLabel("lblFileName", QStringLiteral("File Name"), this), m_txtFileName);
    form->addRow(namedLabel("lblPreview", QStringLiteral("Preview"), this), m_scroller);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(rightAlignedRow({save, exit}));
    PrepareForm(this);
}

void frmEquipmentImage::ShowEquipmentImageDetail(qint32 lngEquipmentID)
{
    // The dialog lives on the stack and exec blocks, so this returns only after Save or Return has
    // closed it.
    frmEquipmentImage dialog(lngEquipmentID, QApplication::activeWindow());
    dialog.exec();
}

// The chosen file's path and name; a file that is no picture is told and the preview keeps
// what it showed. Cancel empties both boxes.
void frmEquipmentImage::cmdBrowse_Click()
{
    const QString path = browseForFile(QStringLiteral("Open"), kPictureFilter, {});
    // The path is shown with native separators; Save converts them back before reading the file.
    m_txtPath->setText(QDir::toNativeSeparators(path));
    m_txtFileName->setText(path.isEmpty() ? QString() : QFileInfo(path).fileName());
    if (path.isEmpty())
        return;
    // The preview is decoded from the same read that enforces the size limit, not from the path
    // directly.
    const auto bytes = EquipmentPictures::readPictureFile(path);
    if (!bytes) {
        tellUnread(bytes.error(), tellInvalidPicture);
        return;
    }
    QPixmap picture;
    if (!picture.loadFromData(bytes.value())) {
        tellInvalidPicture();
        return;
    }
    showPreview(picture);
}

void frmEquipmentImage::showPreview(const QPixmap &picture)
{
    m_imgImage->setPixmap(picture);
    // adjustSize resizes the label to the new pixmap; without it the label keeps its old size and
    // the scroll area cannot scroll a larger picture.
    m_imgImage->adjustSize();
}

bool frmEquipmentImage::VailidateFields()
{
    // Returns true, after telling the user and focusing the box, when the box is empty or holds
    // only whitespace.
    const auto blank = [](QLineEdit *box, const char *message) {
        if (!box->text().trimmed().isEmpty())
            return false;
        prompter().inform(QLatin1String(message), Prompter::Icon::None);
        box->setFocus();
        return true;
    };
    // The && stops at the first blank box, so only one message appears, and the path box is
    // checked first.
    return !blank(m_txtPath, "File Path should not be blank.") &&
           !blank(m_txtFileName, "File Name should not be blank.");
}

// The file's bytes are what is stored, so they are what is checked: a file that cannot be read,
// or whose bytes are no picture, stores nothing.
bool frmEquipmentImage::SaveImageInEquipment()
{
    if (!VailidateFields())
        return false;
    // The path is read again from the box because the user may have typed or edited it after
    // browsing, so a wrong path is caught here rather than at storage.
    const auto read =
        EquipmentPictures::readPictureFile(QDir::fromNativeSeparators(m_txtPath->text()));
    if (!read) {
        tellUnread(read.error(), [] {
            prompter().inform(QStringLiteral("Invalid path of picture."), Prompter::Icon::None);
        });
        m_txtPath->setFocus();
        return false;
    }
    const QByteArray &bytes = read.value();
    // A QImage is used only to check that the bytes decode; it is then discarded, and the raw
    // bytes are what gets stored.
    QImage check;
    if (!check.loadFromData(bytes)) {
        tellInvalidPicture();
        return false;
    }
    const std::optional<bool> taken =
        EquipmentPictures::nameTaken(m_equipmentId, m_txtFileName->text());
    // Without an answer from nameTaken the save stops and the dialog stays open; no message is
    // shown from here.
    if (!taken)
        return false;
    if (*taken) {
        prompter().inform(QStringLiteral("File Name already exists. Please Enter Different Name"),
                          Prompter::Icon::None);
        m_txtFileName->setFocus();
        return false;
    }
    // The name is checked and stored exactly as typed, untrimmed, so the duplicate check and the
    // stored name agree.
    return EquipmentPictures::saveImage(m_equipmentId, m_txtFileName->text(), bytes);
}

void frmEquipmentImage::done(int result)
{
    // done runs for accept and reject alike, so the geometry is kept however the dialog closes.
    storeFormGeometry(this);
    QDialog::done(result);
}
