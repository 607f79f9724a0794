/*
 * Builds the wait window: a frameless tool window with the program icon at 32 pixels beside one
 * line of text. The window is styled by PrepareForm, sized to its contents and then centred on the
 * primary screen's free area.
 */
#include "errorreport/frmmessages.h"

#include "kit/prepareform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

frmMessages::frmMessages(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmMessages"));
    auto *layout = new QHBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgMessage"));
    picture->setPixmap(programIcon().pixmap(32, 32));
    auto *lblMsg =
        new QLabel(QStringLiteral("Checking for Harvenlode update. Please wait this might "
                                  "take some time."),
                   this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    layout->addWidget(picture);
    layout->addWidget(lblMsg, 1);
    PrepareForm(this);
    // The size has to be final before the move, because the centring below subtracts
    // rect().center(); if there is no primary screen, the window stays where it was placed.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
