#include "datetextbox.h"

#include "kalendoprivate.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The blank the line edit keeps on each side of its text.
constexpr int TextSideMargin = 2;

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
        m_owner.endTyping();
        event->ignore();
        return;
    }
    m_owner.keyPressed(*event);
    event->accept();
}

int DateTextBox::dateWidth() const
{
    const QMargins margins = textMargins();
    const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) +
                         2 * TextSideMargin + margins.left() + margins.right() + 1,
                     fontMetrics().height() + margins.top() + margins.bottom());
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this).width();
}

// A click in the blank right of the text starts a whole date at the month: taken for the year,
// a date typed from there would shift its digits into the year.
void DateTextBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    m_owner.selectByCaret(isBeyondText(point) ? 0 : cursorPositionAt(point));
    event->accept();
}

// Right of the end of the text: a click on the last digit still reaches the year.
bool DateTextBox::isBeyondText(const QPoint &point)
{
    if (cursorPositionAt(point) < text().size())
        return false;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int textEnd = contents.left() + textMargins().left() + TextSideMargin +
                        fontMetrics().horizontalAdvance(text());
    return point.x() > textEnd + 1;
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

// The box's font or style (a style sheet) gives the field another width.
void DateTextBox::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_owner.lookChanged();
}

void DateTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    event->ignore();
}

void DateTextBox::inputMethodEvent(QInputMethodEvent *event)
{
    event->ignore();
}
