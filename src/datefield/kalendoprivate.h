#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

class CalendarPopup;
class DateTextBox;
class Kalendo;
class QKeyEvent;
class QToolButton;

// The date field's state and rules behind the public class: the current section, the
// two-keystroke digit entry, the stored look properties, and the text box and calendar button it
// lays out.
class KalendoPrivate
{
public:
    explicit KalendoPrivate(Kalendo &owner);

    // From the text box.
    void keyPressed(const QKeyEvent &event);
    void selectByCaret(int position);
    void textClicked();
    void focusLeft(Qt::FocusReason reason);
    // Ends the entry of the section being typed: a lone first digit stays as it shows.
    void endTyping();
    // Asks the container (Validate) whether the focus may leave.
    bool validates();

    // Makes the section current and selects it in the text box.
    void selectSection(quint8 column);
    void stepSection(quint8 column, bool up);
    // Puts the text in as it is and selects the current section again.
    void writeText(const QString &text);
    bool canEdit() const;

    void layOut();
    // The text box's font or style changed: the field's preferred size with it.
    void lookChanged();
    QSize preferredSize() const;
    void enabledChanged();

    QVariantMap save() const;
    void load(const QVariantMap &properties);

    Kalendo &m_owner;
    DateTextBox *m_txtDate;
    QToolButton *m_cmdCal;
    CalendarPopup *m_calendarPopup = nullptr;
    // Kept for containers that set it; a lone first digit no longer gives up waiting.
    int m_pendingDigitInterval;

    quint8 m_selectionColumn = 0;
    bool m_pendingDigit = false;
    quint8 m_yearDigitCount = 0;

    qint32 m_backColor = 0;
    qint32 m_foreColor = 0;
    qint16 m_backStyle = 0;
    qint16 m_borderStyle = 0;
    bool m_calendarPopupOn = false;
    // The leave is checked by the check set with Kalendo::setLeaveCheck, not on focus out.
    bool m_leaveCheckedOutside = false;

private:
    void handleKeyCode(const QKeyEvent &event);
    void handleCharacter(const QKeyEvent &event);
    void blankCurrentSection();
    void typeShortcut(QChar letter);
    void typeDigit(QChar digit);
    void typeTwoDigitSection(const QString &text, QChar digit, quint8 nextColumn);
    void typeYearDigit(const QString &text, QChar digit);
    void typeSeparator();

    void calendarButtonClicked();
    void openCalendar();
    void calendarPicked(QDate date);

    int twipsToPixelsX(int twips) const;
    int twipsToPixelsY(int twips) const;
    QFont ambientFont() const;
};
