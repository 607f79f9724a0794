/*
 * Builds the two button frames of a user screen: buttonFrame gives each frame a margin-free row
 * layout, the buttons are made as the frame's children and added to that row in order, and the
 * filled struct goes back to the screen.
 */
#include "admin/savecancelbuttons.h"

#include "kit/namedcontrols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// A frame whose buttons sit in one row without margins.
QFrame *buttonFrame(const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    // The row is installed as the frame's layout, so the callers below reach it through layout()
    // rather than keeping a pointer.
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    return frame;
}

} // namespace

SaveCancelButtons makeSaveCancelButtons(QWidget *parent)
{
    SaveCancelButtons b;
    b.fraInitialButton = buttonFrame("fraInitialButton", parent);
    QPushButton *saveDisabled =
        commandButton("cmdSaveDisable", QStringLiteral("&Save"), b.fraInitialButton);
    saveDisabled->setEnabled(false);
    b.cmdExit = commandButton("cmdExit", QStringLiteral("&Return"), b.fraInitialButton);
    // Order of addWidget sets left to right: Save before Return.
    b.fraInitialButton->layout()->addWidget(saveDisabled);
    b.fraInitialButton->layout()->addWidget(b.cmdExit);

    b.fraSaveCancel = buttonFrame("fraSaveCancel", parent);
    // Save here is made with defaultButton, unlike every other button in this file.
    b.cmdUpdate = defaultButton("cmdUpdate", QStringLiteral("&Save"), b.fraSaveCancel);
    b.cmdCancel = commandButton("cmdCancel", QStringLiteral("Re&vert"), b.fraSaveCancel);
    b.fraSaveCancel->layout()->addWidget(b.cmdUpdate);
    b.fraSaveCancel->layout()->addWidget(b.cmdCancel);
    return b;
}
