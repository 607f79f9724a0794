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
}

int DateTextBox::caretPosition() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void DateTextBox::keyPressEvent(QKeyEvent *event)
{
    if (isDialogKey(event->key())) {
        m_owner.endEntry();
        event->ignore();
        return;
    }
    m_owner.keyPressed(*event);
    event->accept();
}

void DateTextBox::editAsText(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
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

// Outside an entry a click selects the section it lands on, the month for a click in the blank
// right of the text. In a running entry the left button places the caret and selects as in any
// text box, and the other buttons do nothing.
void DateTextBox::mousePressEvent(QMouseEvent *event)
{
    if (!m_owner.isEntryRunning()) {
        const QPoint point = event->position().toPoint();
        m_owner.selectByCaret(isBeyondText(point) ? 0 : cursorPositionAt(point));
    } else if (event->button() == Qt::LeftButton) {
        QLineEdit::mousePressEvent(event);
    }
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
    if (!m_owner.isEntryRunning())
        mousePressEvent(event);
    else if (event->button() == Qt::LeftButton)
        QLineEdit::mouseDoubleClickEvent(event);
    event->accept();
}

void DateTextBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_owner.isEntryRunning() && event->buttons().testFlag(Qt::LeftButton))
        QLineEdit::mouseMoveEvent(event);
    event->accept();
}

void DateTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool leftButton = event->button() == Qt::LeftButton;
    if (!m_owner.isEntryRunning())
        m_owner.selectByCaret(caretPosition());
    else if (leftButton)
        QLineEdit::mouseReleaseEvent(event);
    event->accept();
    if (leftButton && rect().contains(event->position().toPoint()))
        m_owner.textClicked();
}

// The focus coming back to a running entry (from a message or another window) leaves its caret.
void DateTextBox::focusInEvent(QFocusEvent *event)
{
    // The line edit selects all on Tab: read the caret before it does.
    const int caret = caretPosition();
    QLineEdit::focusInEvent(event);
    if (!m_owner.isEntryRunning())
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

// A committed text (a dead key's accent, a composed character) is typed as a key's would be; the
// text being composed is not shown.
void DateTextBox::inputMethodEvent(QInputMethodEvent *event)
{
    m_owner.typeText(event->commitString());
    event->accept();
}
