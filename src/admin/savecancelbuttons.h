#pragma once

class QFrame;
class QPushButton;
class QWidget;

// The two button frames of the user screens, one shown at a time: fraInitialButton (a Save that
// stays disabled, and Return) while browsing, fraSaveCancel (Save and Revert) while a change is
// being made. The screen places the frames and connects the buttons.
struct SaveCancelButtons
{
    QFrame *fraInitialButton = nullptr;
    QFrame *fraSaveCancel = nullptr;
    QPushButton *cmdExit = nullptr;
    QPushButton *cmdUpdate = nullptr;
    QPushButton *cmdCancel = nullptr;
};

SaveCancelButtons makeSaveCancelButtons(QWidget *parent);
