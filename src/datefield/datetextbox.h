#pragma once

#include <QLineEdit>

class KalendoPrivate;

// The text box of the date field. It hands every key, mouse press and focus change to the
// field's rules. While a typed entry runs it edits as a plain text box: its editing and caret keys
// and the left button's clicks and drags work as in any text box. Paste, cut, undo, drag and drop,
// the context menu and middle-click paste stay closed; text an input method commits is typed as
// keys are. Tab, Enter and Escape pass on to the dialog; a context-menu request passes on to the
// field's parent.
class DateTextBox : public QLineEdit
{
    Q_OBJECT

public:
    DateTextBox(KalendoPrivate &owner, QWidget *parent);

    // Where the caret stands: the start of the selection when there is one.
    int caretPosition() const;
    // The width the box needs to show a whole date in its font, frame included.
    int dateWidth() const;
    // Edits or moves the caret by the key as a plain text box does.
    void editAsText(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    bool isBeyondText(const QPoint &point);

    KalendoPrivate &m_owner;
};
