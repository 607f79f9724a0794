/*
 * Turns Qt key events into the keystroke filter's codes and fits typing behaviour to fields.
 * keyPressCode and virtualKeyCode give the codes. installKeyFilter and installKeyRule wrap a
 * per-character test (Type_Check for a data type, or the caller's own rule) into a typed box's
 * rule through keyRule, which replays pasted text one character at a time. installTimeStampKey
 * hangs an event filter on the notes and sets a widget property that textFieldUsesKey reads, so
 * window shortcuts leave Ctrl+D to the notes. focusFirstField walks the window's focus chain, and
 * keepEnterInFields stops Enter at a panel.
 */
#include "kit/keyevents.h"
#include "core/shownformats.h"

#include "core/clock.h"
#include "core/keyfilter.h"
#include "core/typingrules.h"
#include "kit/typedbox.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

int keyPressCode(const QKeyEvent *event)
{
    // The modifier test comes before the key switch, so Ctrl+Backspace and Alt+Enter also give -1;
    // Shift alone does not count as a modifier here.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return -1;
    switch (event->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    default:
        break;
    }
    const QString text = event->text();
    // Text of more than one character, or none (a dead key, an arrow), types nothing; a single
    // printable character gives its code, so "A" gives 65.
    if (text.size() != 1 || !text.at(0).isPrint())
        return -1;
    return text.at(0).unicode();
}

int virtualKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // The keypad modifier separates the pad's digits from the row's: 7 on the pad gives 96 + 7 =
    // 103, while 7 above the letters gives 48 + 7 = 55.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + (key - Qt::Key_0) : 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    // Function keys run on from 112, so F24 gives 112 + 23 = 135.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    // Keys outside the ranges above are looked up one by one in this table; Backtab shares Tab's
    // code 9, and Return and Enter share 13.
    static const struct
    {
        int qt;
        int vk;
    } table[] = {{Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},         {Qt::Key_Backtab, 9},
                 {Qt::Key_Clear, 12},    {Qt::Key_Return, 13},     {Qt::Key_Enter, 13},
                 {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},    {Qt::Key_Alt, 18},
                 {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20},   {Qt::Key_Escape, 27},
                 {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},     {Qt::Key_PageDown, 34},
                 {Qt::Key_End, 35},      {Qt::Key_Home, 36},       {Qt::Key_Left, 37},
                 {Qt::Key_Up, 38},       {Qt::Key_Right, 39},      {Qt::Key_Down, 40},
                 {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},     {Qt::Key_Delete, 46},
                 {Qt::Key_Super_L, 91},  {Qt::Key_Super_R, 92},    {Qt::Key_Menu, 93},
                 {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145}};
    for (const auto &entry : table) {
        if (entry.qt == key)
            return entry.vk;
    }
    return 0;
}

namespace {

// A data type, or a list of them allowing what one of them allows.
QVariantList typesOf(const QVariant &dataType)
{
    // A string list splits into its elements as well, so ["INT", "DOUBLE"] gives two types and a
    // lone "INT" gives one.
    return dataType.typeId() == QMetaType::QVariantList ||
                   dataType.typeId() == QMetaType::QStringList
               ? dataType.toList()
               : QVariantList{dataType};
}

bool typesAllow(const QVariantList &types, int code)
{
    return std::any_of(types.begin(), types.end(), [code](const QVariant &type) {
        return Type_Check(code, type, 2);
    });
}

// A key rule over the edit: a typed key sees the box's text, each pasted or dropped character
// the text before it.
TypingRule keyRule(KeyRule accepts, QString says)
{
    return [accepts = std::move(accepts), says = std::move(says)](const BoxEdit &edit) {
        // One typed character is judged against the box's whole text before the edit, not only the
        // part before the caret.
        if (edit.typed && edit.inserted.size() == 1)
            return accepts(edit.before, edit.inserted.at(0).unicode()) ? QString() : says;
        // For pasted or dropped text, each character sees the text before the insertion point plus
        // the characters inserted ahead of it: pasting "12" at position 3 of "abcdef" tests '1'
        // after "abc" and '2' after "abc1". Text after the insertion point is never seen.
        const QString head = edit.before.left(edit.at);
        for (qsizetype i = 0; i < edit.inserted.size(); ++i) {
            if (!accepts(head + edit.inserted.left(i), edit.inserted.at(i).unicode()))
                return says;
        }
        return QString();
    };
}

} // namespace

void installKeyFilter(QLineEdit *field, const QVariant &dataType, bool upperCase)
{
    const QVariantList types = typesOf(dataType);
    // The refusal message is built from whether the types allow a letter, a digit and a decimal
    // point.
    const QString says = Typing::charactersOnly(
        typesAllow(types, 'a'), typesAllow(types, '0'), typesAllow(types, '.'));
    addTypingRule(
        field,
        keyRule([types](const QString &, int code) { return typesAllow(types, code); }, says));
    if (upperCase)
        upperCaseTyping(field);
}

void installKeyRule(QLineEdit *field, KeyRule accepts, const QString &says)
{
    addTypingRule(field, keyRule(std::move(accepts), says));
}

void installUpperCaseFilter(QLineEdit *field)
{
    upperCaseTyping(field);
}

namespace {

class TimeStampKey : public QObject
{
public:
    // Parenting to the notes deletes the filter along with them; at most one of the two casts
    // succeeds, and the other stays null.
    explicit TimeStampKey(QWidget *notes)
        : QObject(notes)
        , m_plain(qobject_cast<QPlainTextEdit *>(notes))
        , m_line(qobject_cast<QLineEdit *>(notes))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must equal Ctrl exactly, so Ctrl+Shift+D passes on to the widget.
        if (key->key() != Qt::Key_D || key->modifiers() != Qt::ControlModifier)
            return false;
        const QString stamp = timeStampText(Clock::now());
        if (m_plain && watched == m_plain && !m_plain->isReadOnly()) {
            QTextCursor cursor = m_plain->textCursor();
            // Collapsing the cursor to the selection's start keeps the selected text and puts the
            // stamp in front of it.
            cursor.setPosition(cursor.selectionStart());
            cursor.insertText(stamp);
            m_plain->setTextCursor(cursor);
            return true;
        }
        if (m_line && watched == m_line && !m_line->isReadOnly()) {
            // A line edit's text is rebuilt around the insertion point, and the caret is then put
            // just after the stamp.
            const int at =
                m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
            const QString text = m_line->text();
            m_line->setText(text.left(at) + stamp + text.mid(at));
            m_line->setCursorPosition(at + int(stamp.size()));
            return true;
        }
        // Read-only notes, and any widget that is neither cast, get the key as usual.
        return false;
    }

private:
    QPlainTextEdit *m_plain;
    QLineEdit *m_line;
};

} // namespace

namespace {
// The property marks widgets that have the time-stamp filter, so textFieldUsesKey can find it
// without searching their children.
const char *const kTimeStampProperty = "harvenlodeTimeStampKey";
}

void installTimeStampKey(QWidget *notes)
{
    notes->installEventFilter(new TimeStampKey(notes));
    notes->setProperty(kTimeStampProperty, true);
}

bool textFieldUsesKey(const QWidget *field, const QKeyEvent *event)
{
    // Widgets that are not text fields never claim a shortcut here.
    if (!qobject_cast<const QLineEdit *>(field) && !qobject_cast<const QPlainTextEdit *>(field) &&
        !qobject_cast<const QTextEdit *>(field))
        return false;
    for (const QKeySequence::StandardKey key : {QKeySequence::Copy,
                                                QKeySequence::Cut,
                                                QKeySequence::Paste,
                                                QKeySequence::Undo,
                                                QKeySequence::Redo,
                                                QKeySequence::SelectAll}) {
        if (event->matches(key))
            return true;
    }
    // Ctrl+D counts only where installTimeStampKey set the property, and only with Ctrl alone.
    return field->property(kTimeStampProperty).toBool() && event->key() == Qt::Key_D &&
           event->modifiers() == Qt::ControlModifier;
}

QString timeStampText(const QDateTime &moment)
{
    const QLocale locale;
    // The "h:m" pattern writes minutes without a leading zero, so 9:05 in the morning gives "9:5
    // AM", then a blank and the shown date.
    return locale.toString(moment.time(), QStringLiteral("h:m AP")) + QLatin1Char(' ') +
           shownDateText(moment.date());
}

namespace {

bool takesTyping(const QWidget *w)
{
    // Read-only text and number boxes are skipped, while drop-down lists, check boxes and option
    // buttons always count.
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *notes = qobject_cast<const QPlainTextEdit *>(w))
        return !notes->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QCheckBox *>(w) ||
           qobject_cast<const QRadioButton *>(w);
}

// The field a widget of the focus chain stands for: the inner line edit of a spin box or an
// editable drop-down list is its field's.
const QWidget *fieldOf(const QWidget *w)
{
    // A line edit inside a spin box or drop-down list is judged by its parent, so its read-only
    // state and type decide.
    const QWidget *parent = w->parentWidget();
    if (parent &&
        (qobject_cast<const QAbstractSpinBox *>(parent) || qobject_cast<const QComboBox *>(parent)))
        return parent;
    return w;
}

bool isFieldOf(const QWidget *w, const QWidget *area)
{
    const QWidget *window = area->window();
    // A null widget (no focus yet) is never a field; visibility is judged up to the window, so a
    // field on a hidden page or tab is passed over.
    return w && (w == area || area->isAncestorOf(w)) && takesTyping(fieldOf(w)) &&
           w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

class EnterStaysInField : public QObject
{
public:
    using QObject::QObject;

protected:
    // The filter sits on the panel itself, so it sees only the keys the focused field passed up;
    // returning true eats them there.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The field has had the key first; what it passed on stops here.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};

} // namespace

void focusFirstField(QWidget *area)
{
    const QWidget *window = area->window();
    // A field of the area that already has the focus keeps it, so calling this again does not move
    // the caret.
    if (isFieldOf(window->focusWidget(), area))
        return;
    // The walk starts after the window and stops on coming back to it, so the first match is the
    // first field in Tab order.
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (isFieldOf(w, area)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void keepEnterInFields(QWidget *panel)
{
    // A key a field does not use goes on to the panel, then to the window's default button.
    panel->installEventFilter(new EnterStaysInField(panel));
}
