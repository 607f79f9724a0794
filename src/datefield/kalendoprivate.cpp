#include "kalendoprivate.h"

#include "calendarpopup.h"
#include "datetext.h"
#include "datetextbox.h"

#include <kalendo1/kalendo.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace datetext;

namespace {

constexpr int TwipsPerInch = 1440;
constexpr int DefaultHeightTwips = 375;
constexpr int ButtonGapTwips = 120;
constexpr int DefaultPendingDigitMs = 2000;

const QString BackColorKey = QStringLiteral("BackColor");
const QString ForeColorKey = QStringLiteral("ForeColor");
const QString EnabledKey = QStringLiteral("Enabled");
const QString FontKey = QStringLiteral("Font");
const QString BackStyleKey = QStringLiteral("BackStyle");
const QString BorderStyleKey = QStringLiteral("BorderStyle");
const QString TextKey = QStringLiteral("Text");
const QString LockedKey = QStringLiteral("Locked");

QFont designFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    return font;
}

// A small page of a wall calendar: a blue binding strip over a grid of days. The button's
// disabled look is derived from it by the style.
QIcon calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 2, 13, 12);
    painter.fillRect(2, 3, 12, 3, QColor(40, 90, 170));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            painter.fillRect(3 + column * 3, 7 + row * 2, 2, 1, QColor(90, 90, 90));
    }
    return QIcon(pixmap);
}

// The characters a key types: none for a command (a Ctrl, Alt or Meta combination) or a key that
// types nothing printable. AltGr, which comes as Ctrl and Alt together, types its character.
QString typedText(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers commands =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (commands && commands != (Qt::ControlModifier | Qt::AltModifier))
        return {};
    const QString text = event.text();
    const bool printable =
        std::all_of(text.begin(), text.end(), [](QChar character) { return character.isPrint(); });
    return printable ? text : QString();
}

// The keys that edit and move the caret in a typed entry as in any text box, Shift marking and
// Ctrl going by words. Cut and undo stay closed as paste does.
bool isTextBoxKey(const QKeyEvent &event)
{
    if (event.matches(QKeySequence::SelectAll))
        return true;
    if (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Undo) ||
        event.matches(QKeySequence::Redo))
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool holdsDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

template <typename T>
void putUnlessDefault(QVariantMap &properties,
                      const QString &key,
                      const T &value,
                      const T &fallback)
{
    if (value != fallback)
        properties.insert(key, QVariant::fromValue(value));
}

template <typename T>
T valueOr(const QVariantMap &properties, const QString &key, const T &fallback)
{
    const auto found = properties.constFind(key);
    return found == properties.constEnd() ? fallback : found->value<T>();
}

} // namespace

KalendoPrivate::KalendoPrivate(Kalendo &owner)
    : m_owner(owner)
    , m_txtDate(new DateTextBox(*this, &owner))
    , m_cmdCal(new QToolButton(&owner))
    , m_pendingDigitInterval(DefaultPendingDigitMs)
{
    m_txtDate->setObjectName(QStringLiteral("txtDate"));
    m_txtDate->setText(mask());

    m_cmdCal->setObjectName(QStringLiteral("cmdCal"));
    m_cmdCal->setFocusPolicy(Qt::NoFocus);
    m_cmdCal->setIcon(calendarIcon());
    m_cmdCal->setStyleSheet(
        QStringLiteral("QToolButton { background-color: rgb(182, 209, 245); border: 1px solid "
                       "rgb(120, 150, 200); }"
                       "QToolButton:hover { background-color: rgb(255, 244, 204); }"));
    QObject::connect(m_cmdCal, &QToolButton::clicked, &owner, [this] { calendarButtonClicked(); });

    m_toldText = mask();
    QObject::connect(m_txtDate, &QLineEdit::textChanged, &owner, [this] { tellChange(); });

    owner.setFont(designFont());
    owner.setFocusProxy(m_txtDate);
    owner.setFocusPolicy(m_txtDate->focusPolicy());
    // The field is as wide as a date and its button: a layout that stretches it would only add
    // blank space to the right of the text, where a click would land on no section.
    owner.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    selectSection(MonthColumn);
}

void KalendoPrivate::keyPressed(QKeyEvent &event)
{
    if (m_entryRunning)
        entryKeyPressed(event);
    else
        sectionKeyPressed(event);
}

// Text starts an entry when it holds a digit; outside an entry a lone letter may be a shortcut. A
// character that can take no part in a date is kept in an entry and beeps, and so does text that
// neither starts an entry nor is a shortcut (a separator over a date changes nothing).
void KalendoPrivate::typeText(const QString &text)
{
    if (text.isEmpty() || !canEdit())
        return;
    if (m_entryRunning)
        typeIntoEntry(text);
    else if (holdsDigit(text))
        startEntry(text);
    else if (text.size() != 1 || !typeShortcut(text.front()))
        QApplication::beep();
}

void KalendoPrivate::selectByCaret(int position)
{
    if (position <= 2)
        selectSection(MonthColumn);
    else if (position <= 5)
        selectSection(DayColumn);
    else
        selectSection(YearColumn);
}

void KalendoPrivate::textClicked()
{
    emit m_owner.Click();
}

// A popup, a menu or another window (a message among them) takes the focus only for a while: an
// entry goes on when it comes back. Only a move to another control of the same window validates.
void KalendoPrivate::focusLeft(Qt::FocusReason reason)
{
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
        reason == Qt::MenuBarFocusReason)
        return;
    endEntry();
    const QWidget *next = QApplication::focusWidget();
    if (m_leaveCheckedOutside || !next || next->window() != m_owner.window())
        return;
    if (!validates()) {
        QTimer::singleShot(
            0, m_txtDate, [box = m_txtDate] { box->setFocus(Qt::OtherFocusReason); });
    }
}

bool KalendoPrivate::isEntryRunning() const
{
    return m_entryRunning;
}

void KalendoPrivate::endEntry()
{
    if (!m_entryRunning)
        return;
    const QString typed = m_txtDate->text();
    const bool wholeDate = parseTypedDate(typed).has_value();
    const bool sectionDate = !wholeDate && sectionTypedDate(m_entryStart, typed).has_value();
    m_selectionColumn =
        sectionDate ? sectionAfterTyping(*fillSections(m_entryStart, typed)) : MonthColumn;
    const QString refusal = datetext::typingRefusal(m_entryStart, typed);
    writeText(enteredText(typed, m_entryStart));
    if (!typed.isEmpty() && !wholeDate && !sectionDate)
        m_txtDate->selectAll();
    m_endedEntryRefusal = refusal;
}

QString KalendoPrivate::typingRefusal() const
{
    return m_entryRunning ? datetext::typingRefusal(m_entryStart, m_txtDate->text())
                          : m_endedEntryRefusal;
}

bool KalendoPrivate::validates()
{
    bool cancel = false;
    emit m_owner.Validate(cancel);
    return !cancel;
}

QString KalendoPrivate::text() const
{
    const QString shown = m_txtDate->text();
    return m_entryRunning ? enteredText(shown, m_entryStart) : shown;
}

void KalendoPrivate::selectSection(quint8 column)
{
    m_selectionColumn = column;
    if (!hasShape(m_txtDate->text())) {
        m_txtDate->selectAll();
        return;
    }
    const Section section = sectionOf(column);
    m_txtDate->setSelection(section.start, section.length);
}

void KalendoPrivate::stepSection(quint8 column, bool up)
{
    endEntry();
    if (column > YearColumn)
        return;
    const QString text = editable(m_txtDate->text());
    const Section section = sectionOf(column);
    const QStringView current = QStringView(text).mid(section.start, section.length);
    const quint8 monthDays = daysInMonth(text);
    const QString stepped =
        up ? steppedUp(current, column, monthDays) : steppedDown(current, column, monthDays);
    writeText(replaceSection(text, column, stepped));
}

// The box may show the text written already (the characters of an entry it drops, which the
// field's text read as a date): the field's text changes all the same, and Change is told here.
void KalendoPrivate::writeText(const QString &text)
{
    m_entryRunning = false;
    m_endedEntryRefusal.clear();
    m_txtDate->setText(text);
    selectSection(m_selectionColumn);
    tellChange();
}

bool KalendoPrivate::canEdit() const
{
    return m_owner.isEnabled() && !m_txtDate->isReadOnly();
}

// While an entry runs the box is a plain text box; Up and Down end the entry and step the date
// read, when it is one.
void KalendoPrivate::entryKeyPressed(QKeyEvent &event)
{
    if (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down) {
        endEntry();
        if (parseDate(m_txtDate->text()))
            stepSection(m_selectionColumn, event.key() == Qt::Key_Up);
    } else if (isTextBoxKey(event)) {
        m_txtDate->editAsText(&event);
    } else {
        typeText(typedText(event));
    }
}

void KalendoPrivate::sectionKeyPressed(const QKeyEvent &event)
{
    if (event.matches(QKeySequence::SelectAll))
        m_txtDate->selectAll();
    else if (!handleSectionKey(event))
        typeText(typedText(event));
}

// The keys that move between, step and erase sections; false for any other key.
bool KalendoPrivate::handleSectionKey(const QKeyEvent &event)
{
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_Left:
        m_owner.txtselectionBackward(m_selectionColumn);
        return true;
    case Qt::Key_Right:
        m_owner.txtselectionForward(m_selectionColumn);
        return true;
    case Qt::Key_Up:
        stepByKey(true);
        return true;
    case Qt::Key_Down:
        stepByKey(false);
        return true;
    case Qt::Key_Plus:
        if (keypad)
            stepByKey(true);
        return keypad;
    case Qt::Key_Minus:
        if (keypad)
            stepByKey(false);
        return keypad;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (canEdit())
            eraseSelection();
        return true;
    default:
        return false;
    }
}

void KalendoPrivate::stepByKey(bool up)
{
    if (canEdit())
        stepSection(m_selectionColumn, up);
}

// Delete and Backspace: the whole text selected empties the field, a section is blanked.
void KalendoPrivate::eraseSelection()
{
    if (isWholeTextSelected())
        writeText(mask());
    else
        blankCurrentSection();
}

bool KalendoPrivate::isWholeTextSelected() const
{
    return m_txtDate->hasSelectedText() &&
           m_txtDate->selectedText().size() == m_txtDate->text().size();
}

void KalendoPrivate::blankCurrentSection()
{
    const QString text = m_txtDate->text();
    if (!hasShape(text)) {
        writeText(mask());
        return;
    }
    const Section section = sectionOf(m_selectionColumn);
    writeText(replaceSection(text, m_selectionColumn, QString(section.length, u' ')));
}

bool KalendoPrivate::typeShortcut(QChar letter)
{
    const QDate today = Kalendo::today();
    const QDate base = parseDate(m_txtDate->text()).value_or(today);
    const std::optional<QDate> date = shortcutDate(letter, base, today);
    if (date)
        writeText(formatDate(*date));
    return date.has_value();
}

// The entry replaces the whole text, wherever the caret or the selection stood; the section then
// selected takes what is typed when it makes no whole date.
void KalendoPrivate::startEntry(const QString &text)
{
    const QString replaced = m_txtDate->text();
    const bool onSection = hasShape(replaced) && !isWholeTextSelected();
    m_entryStart = {replaced, onSection ? std::optional<quint8>(m_selectionColumn) : std::nullopt};
    m_entryRunning = true;
    m_txtDate->selectAll();
    typeIntoEntry(text);
}

void KalendoPrivate::typeIntoEntry(const QString &text)
{
    m_txtDate->insert(text);
    if (!std::all_of(text.begin(), text.end(), isDateCharacter))
        QApplication::beep();
}

// Change tells each change of the field's text: a keystroke of an entry that changes what it
// reads as, not the rewriting of a typed date as "MM/dd/yyyy" when the entry ends.
void KalendoPrivate::tellChange()
{
    const QString current = text();
    if (current == m_toldText)
        return;
    m_toldText = current;
    emit m_owner.Change();
}

void KalendoPrivate::calendarButtonClicked()
{
    emit m_owner.ButtonClick();
    if (m_calendarPopupOn && canEdit())
        openCalendar();
}

void KalendoPrivate::openCalendar()
{
    if (!m_calendarPopup) {
        m_calendarPopup = new CalendarPopup(&m_owner);
        QObject::connect(m_calendarPopup, &CalendarPopup::picked, &m_owner, [this](QDate date) {
            calendarPicked(date);
        });
    }
    const QDate start = parseDate(text()).value_or(Kalendo::today());
    m_calendarPopup->popUp(start, m_owner.mapToGlobal(QPoint(0, m_owner.height())));
}

void KalendoPrivate::calendarPicked(QDate date)
{
    // The field may have been locked or disabled while the calendar was open.
    if (canEdit())
        writeText(formatDate(date));
}

int KalendoPrivate::twipsToPixelsX(int twips) const
{
    return twips * m_owner.logicalDpiX() / TwipsPerInch;
}

int KalendoPrivate::twipsToPixelsY(int twips) const
{
    return twips * m_owner.logicalDpiY() / TwipsPerInch;
}

// The text box fills the field up to a gap before the square calendar button at the right end.
void KalendoPrivate::layOut()
{
    const int width = m_owner.width();
    const int height = m_owner.height();
    const int gap = twipsToPixelsX(ButtonGapTwips);
    const int buttonWidth = std::min(width, height);
    m_txtDate->setGeometry(0, 0, std::max(0, width - height - gap), height);
    m_cmdCal->setGeometry(width - buttonWidth, 0, buttonWidth, height);
}

void KalendoPrivate::lookChanged()
{
    m_owner.updateGeometry();
}

// Room for the ten characters of a date in the field's font, the gap and the square button.
QSize KalendoPrivate::preferredSize() const
{
    const int height =
        std::max(twipsToPixelsY(DefaultHeightTwips), m_txtDate->minimumSizeHint().height());
    return {m_txtDate->dateWidth() + twipsToPixelsX(ButtonGapTwips) + height, height};
}

void KalendoPrivate::enabledChanged()
{
    if (m_owner.isEnabled())
        return;
    endEntry();
    if (m_calendarPopup)
        m_calendarPopup->hide();
}

QFont KalendoPrivate::ambientFont() const
{
    const QWidget *parent = m_owner.parentWidget();
    return parent ? parent->font() : QApplication::font(&m_owner);
}

QVariantMap KalendoPrivate::save() const
{
    QVariantMap properties;
    putUnlessDefault(properties, BackColorKey, m_backColor, qint32(0));
    putUnlessDefault(properties, ForeColorKey, m_foreColor, qint32(0));
    putUnlessDefault(properties, EnabledKey, !m_owner.testAttribute(Qt::WA_ForceDisabled), true);
    putUnlessDefault(properties, FontKey, m_owner.font(), ambientFont());
    putUnlessDefault(properties, BackStyleKey, m_backStyle, qint16(0));
    putUnlessDefault(properties, BorderStyleKey, m_borderStyle, qint16(0));
    putUnlessDefault(properties, TextKey, text(), mask());
    putUnlessDefault(properties, LockedKey, m_txtDate->isReadOnly(), false);
    return properties;
}

void KalendoPrivate::load(const QVariantMap &properties)
{
    m_backColor = valueOr(properties, BackColorKey, qint32(0));
    m_foreColor = valueOr(properties, ForeColorKey, qint32(0));
    m_owner.setEnabled(valueOr(properties, EnabledKey, true));
    // An empty font takes the parent's.
    m_owner.setFont(valueOr(properties, FontKey, QFont()));
    m_backStyle = valueOr(properties, BackStyleKey, qint16(0));
    m_borderStyle = valueOr(properties, BorderStyleKey, qint16(0));
    writeText(valueOr(properties, TextKey, mask()));
    m_txtDate->setReadOnly(valueOr(properties, LockedKey, false));
}
