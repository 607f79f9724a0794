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

// "/", "-" and "." end a section as people write dates; the keypad's minus steps instead.
bool isSeparator(QChar character, Qt::KeyboardModifiers modifiers)
{
    if (character == u'-' && modifiers.testFlag(Qt::KeypadModifier))
        return false;
    return character == u'/' || character == u'-' || character == u'.';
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

    QObject::connect(m_txtDate, &QLineEdit::textChanged, &owner, &Kalendo::Change);

    owner.setFont(designFont());
    owner.setFocusProxy(m_txtDate);
    owner.setFocusPolicy(m_txtDate->focusPolicy());
    // The field is as wide as a date and its button: a layout that stretches it would only add
    // blank space to the right of the text, where a click would land on no section.
    owner.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    selectSection(MonthColumn);
}

void KalendoPrivate::keyPressed(const QKeyEvent &event)
{
    handleKeyCode(event);
    if (canEdit())
        handleCharacter(event);
    selectSection(m_selectionColumn);
}

// Choosing a section by the mouse ends the entry of the one being typed, as an arrow does.
void KalendoPrivate::selectByCaret(int position)
{
    endTyping();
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

void KalendoPrivate::focusLeft(Qt::FocusReason reason)
{
    endTyping();
    // Only a move to another control of the same window validates: not a popup, a menu or a
    // switch to another window.
    const QWidget *next = QApplication::focusWidget();
    if (m_leaveCheckedOutside || reason == Qt::PopupFocusReason ||
        reason == Qt::ActiveWindowFocusReason || reason == Qt::MenuBarFocusReason || !next ||
        next->window() != m_owner.window())
        return;
    if (!validates()) {
        QTimer::singleShot(
            0, m_txtDate, [box = m_txtDate] { box->setFocus(Qt::OtherFocusReason); });
    }
}

bool KalendoPrivate::validates()
{
    bool cancel = false;
    emit m_owner.Validate(cancel);
    return !cancel;
}

void KalendoPrivate::selectSection(quint8 column)
{
    m_selectionColumn = column;
    const Section section = sectionOf(column);
    m_txtDate->setSelection(section.start, section.length);
}

void KalendoPrivate::stepSection(quint8 column, bool up)
{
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

void KalendoPrivate::writeText(const QString &text)
{
    m_txtDate->setText(text);
    selectSection(m_selectionColumn);
}

bool KalendoPrivate::canEdit() const
{
    return m_owner.isEnabled() && !m_txtDate->isReadOnly();
}

void KalendoPrivate::handleKeyCode(const QKeyEvent &event)
{
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_Left:
        m_owner.txtselectionBackward(m_selectionColumn);
        break;
    case Qt::Key_Right:
        m_owner.txtselectionForward(m_selectionColumn);
        break;
    case Qt::Key_Up:
        if (canEdit())
            stepSection(m_selectionColumn, true);
        break;
    case Qt::Key_Down:
        if (canEdit())
            stepSection(m_selectionColumn, false);
        break;
    case Qt::Key_Plus:
        if (keypad && canEdit())
            stepSection(m_selectionColumn, true);
        break;
    case Qt::Key_Minus:
        if (keypad && canEdit())
            stepSection(m_selectionColumn, false);
        break;
    case Qt::Key_Delete:
        if (canEdit())
            blankCurrentSection();
        break;
    default:
        break;
    }
}

void KalendoPrivate::handleCharacter(const QKeyEvent &event)
{
    // Ctrl and Alt combinations are commands and mnemonics, not characters.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    const QString typed = event.text();
    if (typed.size() != 1)
        return;
    const QChar character = typed.front();
    if (character >= u'0' && character <= u'9')
        typeDigit(character);
    else if (isSeparator(character, event.modifiers()))
        typeSeparator();
    else
        typeShortcut(character);
}

void KalendoPrivate::blankCurrentSection()
{
    endTyping();
    const QString text = m_txtDate->text();
    if (!hasShape(text)) {
        writeText(mask());
        return;
    }
    const Section section = sectionOf(m_selectionColumn);
    writeText(replaceSection(text, m_selectionColumn, QString(section.length, u' ')));
}

void KalendoPrivate::typeShortcut(QChar letter)
{
    const QDate today = Kalendo::today();
    const QDate base = parseDate(m_txtDate->text()).value_or(today);
    if (const std::optional<QDate> date = shortcutDate(letter, base, today))
        writeText(formatDate(*date));
}

void KalendoPrivate::typeDigit(QChar digit)
{
    // The whole text selected (a refused date is selected so for correction): a new date starts.
    if (m_txtDate->selectionLength() == m_txtDate->text().size()) {
        endTyping();
        m_selectionColumn = MonthColumn;
    }
    const QString text = editable(m_txtDate->text());
    switch (m_selectionColumn) {
    case MonthColumn:
        typeTwoDigitSection(text, digit, DayColumn);
        break;
    case DayColumn:
        typeTwoDigitSection(text, digit, YearColumn);
        break;
    default:
        typeYearDigit(text, digit);
        break;
    }
}

// A first digit shows behind a zero and waits, however long, for the digit that completes the
// section with the first one in front of it; then the entry moves on. The two digits stand as
// typed, also when they are no month or no day of the month (13, 30 in February): the text is
// then no date, which the container refuses, rather than another date nobody typed.
void KalendoPrivate::typeTwoDigitSection(const QString &text, QChar digit, quint8 nextColumn)
{
    const quint8 column = m_selectionColumn;
    if (!m_pendingDigit) {
        m_pendingDigit = true;
        writeText(replaceSection(text, column, QStringLiteral("0") + digit));
        return;
    }
    const QString pair = QString(text.at(sectionOf(column).start + 1)) + digit;
    endTyping();
    m_selectionColumn = nextColumn;
    writeText(replaceSection(text, column, pair));
}

// Year digits shift in from the right: 2, 0, 1, 2 show 0002, 0020, 0201 and 2012; the fourth
// completes the year and moves on to the month.
void KalendoPrivate::typeYearDigit(const QString &text, QChar digit)
{
    if (!m_pendingDigit) {
        m_pendingDigit = true;
        m_yearDigitCount = 1;
        writeText(replaceSection(text, YearColumn, QStringLiteral("000") + digit));
        return;
    }
    const int kept = m_yearDigitCount;
    const QString year = QString(3 - kept, u'0') + text.right(kept) + digit;
    if (kept == 3) {
        endTyping();
        m_selectionColumn = MonthColumn;
    } else {
        ++m_yearDigitCount;
    }
    writeText(replaceSection(text, YearColumn, year));
}

// A separator ends the section being typed as Right does ("3/" is March). With no digit
// waiting it does nothing: the section typed before it was completed by its last digit and the
// entry has moved on already ("03/"), so the separator ends that section, not the next one.
void KalendoPrivate::typeSeparator()
{
    if (m_pendingDigit)
        m_owner.txtselectionForward(m_selectionColumn);
}

void KalendoPrivate::endTyping()
{
    m_pendingDigit = false;
    m_yearDigitCount = 0;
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
    const QDate start = parseDate(m_txtDate->text()).value_or(Kalendo::today());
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
    if (!m_owner.isEnabled() && m_calendarPopup)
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
    putUnlessDefault(properties, TextKey, m_txtDate->text(), mask());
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
    endTyping();
    writeText(valueOr(properties, TextKey, mask()));
    m_txtDate->setReadOnly(valueOr(properties, LockedKey, false));
}
