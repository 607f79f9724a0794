#include "datetextbox.h"

#include "kalendoprivate.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Keys that belong to the dialog: focus moves, the default button and Cancel.
bool isDialogKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

DateTextBox::DateTextBox(KalendoPrivate &owner, QWidget *parent)
    : QLineEdit(parent)
    , m_owner(owner)
{
    // Drag events reach only widgets that accept drops.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

int DateTextBox::caretPosition() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void DateTextBox::keyPressEvent(QKeyEvent *event)
{
    if (isDialogKey(event->key())) {
        event->ignore();
        return;
    }
    m_owner.keyPressed(*event);
    event->accept();
}

void DateTextBox::mousePressEvent(QMouseEvent *event)
{
    m_owner.selectByCaret(cursorPositionAt(event->position().toPoint()));
    event->accept();
}

void DateTextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void DateTextBox::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void DateTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    m_owner.selectByCaret(caretPosition());
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_owner.textClicked();
}

void DateTextBox::focusInEvent(QFocusEvent *event)
{
    // The line edit selects all on Tab: read the caret before it does.
    const int caret = caretPosition();
    QLineEdit::focusInEvent(event);
    m_owner.selectByCaret(caret);
}

void DateTextBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_owner.focusLeft(event->reason());
}

void DateTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    event->ignore();
}

void DateTextBox::inputMethodEvent(QInputMethodEvent *event)
{
    event->ignore();
}
