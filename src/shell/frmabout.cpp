/*
 * An About dialog. buildControls creates the labels, picture, rule and Return button and lays them
 * out, converting design sizes from twips to pixels. Form_Load, which the constructor calls right
 * after it, shows the picture, applies the colour scheme, fills in the name, version and rights
 * texts and fixes the dialog's size. The order matters because Form_Load uses every widget
 * buildControls made. Clicks on the link label reach eventFilter, which opens the license file
 * under the data root with the desktop's handler, or tells the user it could not.
 */
#include "shell/frmabout.h"

#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "kit/colorscheme.h"
#include "kit/prepareform.h"
#include "kit/urlopener.h"
#include "shell/twips.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shown in the name label, the rights notice and the window title.
const QString kProductName = QStringLiteral("Harvenlode");

// Design sizes in twips; the layout grows them where a font needs more room.
constexpr QSize kClientSize(6840, 3735);
constexpr QSize kPictureSize(1875, 1965);
constexpr QSize kExitSize(735, 615);

// A dark blue that makes the label read as a link; setTextColor applies it.
const QColor kLinkColor(0, 0, 128);

void setBold(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // QLabel draws its text in the WindowText role, so setting this role recolours the text.
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    buildControls();
    Form_Load();
}

QString frmAbout::licenseFilePath()
{
    return DataRoot::root() + QStringLiteral("/License.txt");
}

void frmAbout::buildControls()
{
    // Each axis is converted separately against this widget.
    auto pixels = [this](const QSize &twips) {
        return QSize(Twips::toPixelsX(twips.width(), this), Twips::toPixelsY(twips.height(), this));
    };
    auto label = [this](const char *name, const QString &text = {}) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };

    m_imgTM = label("imgTM");
    m_imgTM->setAlignment(Qt::AlignCenter);
    m_imgTM->setFixedSize(pixels(kPictureSize));
    // A 64-pixel icon centred in the fixed picture box; it stays hidden until Form_Load shows it.
    m_imgTM->setPixmap(programIcon().pixmap(64, 64));
    m_imgTM->hide();

    m_lblProductName = label("lblProductName");
    m_lblVersion = label("lblVersion", QStringLiteral("0.0.0"));
    m_lblCopyright = label("lblCopyright");
    for (QLabel *bold : {m_lblProductName, m_lblVersion, m_lblCopyright})
        setBold(bold);

    m_lblLicense =
        label("lblLicense", QStringLiteral("This product is licensed under the terms of the"));
    m_lblLink = label("lblLink", QStringLiteral("End-User License Agreement"));
    setTextColor(m_lblLink, kLinkColor);
    m_lblLink->setCursor(Qt::PointingHandCursor);
    // The dialog filters the label's events, so a click on the label reaches eventFilter.
    m_lblLink->installEventFilter(this);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("fraLine"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_fraLine = line;

    m_cmdExit = new QPushButton(QStringLiteral("&Return"), this);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // As the default button, Return also closes the dialog on Enter.
    m_cmdExit->setDefault(true);
    m_cmdExit->setMinimumSize(pixels(kExitSize));
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::accept);

    // Name and version on one line, the rights notice under it, the picture at the right.
    auto *nameLine = new QHBoxLayout;
    nameLine->addWidget(m_lblProductName);
    nameLine->addWidget(m_lblVersion);
    nameLine->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->addStretch(1);
    texts->addLayout(nameLine);
    texts->addWidget(m_lblCopyright);
    auto *top = new QHBoxLayout;
    top->addLayout(texts, 1);
    top->addWidget(m_imgTM, 0, Qt::AlignTop);

    auto *licenseLine = new QHBoxLayout;
    licenseLine->setSpacing(4);
    licenseLine->addWidget(m_lblLicense);
    licenseLine->addWidget(m_lblLink);
    licenseLine->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdExit);

    auto *layout = new QVBoxLayout(this);
    // No top margin, so the name block starts at the dialog's top edge.
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(licenseLine);
    layout->addStretch(1);
    layout->addWidget(m_fraLine);
    layout->addLayout(buttons);
}

void frmAbout::Form_Load()
{
    m_imgTM->show();
    // The rule gets the background too, so it matches the dialog.
    setWidgetColors(this, BackgroundColor());
    setWidgetColors(m_fraLine, BackgroundColor());
    for (QLabel *text : {m_lblProductName, m_lblCopyright, m_lblVersion})
        setTextColor(text, TextColor());
    m_lblVersion->setText(GetVersionNo());
    m_lblProductName->setText(kProductName);
    m_lblCopyright->setText(
        QStringLiteral("%1 \u00A9 Corvantis. All rights reserved.").arg(kProductName));
    setWindowTitle(QStringLiteral("About ") + kProductName);
    setWindowIcon(programIcon());
    // The design size, or more where the texts need it.
    const QSize design(Twips::toPixelsX(kClientSize.width(), this),
                       Twips::toPixelsY(kClientSize.height(), this));
    // expandedTo takes the larger width and the larger height separately. The fixed size then
    // stops the user from resizing the dialog.
    setFixedSize(design.expandedTo(sizeHint()));
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the link is handled and consumed; every other event passes on.
    if (watched == m_lblLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblLink_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::lblLink_Click()
{
    // The desktop's text viewer shows the file; the box stays open and does not wait for it.
    const QString path = licenseFilePath();
    // A missing file is never handed to the opener, and a missing file and a failed open both give
    // the same message, naming the path.
    if (!QFileInfo(path).isFile() || !openExternalUrl(QUrl::fromLocalFile(path)))
        prompter().inform(QStringLiteral("The license agreement cannot be shown: %1 could not be "
                                         "opened.")
                              .arg(path));
}
