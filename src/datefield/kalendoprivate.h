#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

#include "datetext.h"

class CalendarPopup;
class DateTextBox;
class Kalendo;
class QKeyEvent;
class QToolButton;

// The date field's state and rules behind the public class: the current section, the typed entry
// running, the stored look properties, and the text box and calendar button it lays out.
//
// Keys act on sections (month, day, year) until a digit starts a typed entry. The entry replaces
// the whole text and the box then edits as a plain text box, showing the characters as typed,
// until the focus leaves for another control, Enter, Escape, Up or Down end it: the text typed is
// then read as a whole date, or as the values of the section it was typed into and the sections
// after it, or stays as typed when it is neither.
class KalendoPrivate
{
public:
    explicit KalendoPrivate(Kalendo &owner);

    // From the text box.
    void keyPressed(QKeyEvent &event);
    // Characters typed by a key, AltGr or an input method.
    void typeText(const QString &text);
    void selectByCaret(int position);
    void textClicked();
    void focusLeft(Qt::FocusReason reason);
    bool isEntryRunning() const;
    // Ends a running entry: the date typed is written as "MM/dd/yyyy" with the month current;
    // digits typed into sections are put into the date, the section after the last one filled
    // made current (the month after the year; the last one typed into while it takes more
    // digits); an emptied entry is written as the mask; any other text stays as typed, wholly
    // selected.
    void endEntry();
    // Why the text typed makes no date, a whole date typed or digits typed into a section, while
    // the entry runs and after it ended as typed; empty otherwise (datetext::typingRefusal).
    QString typingRefusal() const;
    // Asks the container (Validate) whether the focus may leave.
    bool validates();

    // The field's text: the text shown, or while an entry runs the text it ends as.
    QString text() const;
    // Makes the section current and selects it in the text box; a text without the date's shape
    // has no sections and is selected whole.
    void selectSection(quint8 column);
    void stepSection(quint8 column, bool up);
    // Puts the text in as it is, dropping a running entry, and selects the current section again.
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
    // Kept for containers that set it; typing has no timing.
    int m_pendingDigitInterval;

    quint8 m_selectionColumn = 0;
    bool m_entryRunning = false;
    datetext::EntryStart m_entryStart;
    // What the last entry's text, left as typed, is refused with; cleared by any write.
    QString m_endedEntryRefusal;
    // The text last told by Change.
    QString m_toldText;

    qint32 m_backColor = 0;
    qint32 m_foreColor = 0;
    qint16 m_backStyle = 0;
    qint16 m_borderStyle = 0;
    bool m_calendarPopupOn = false;
    // The leave is checked by the check set with Kalendo::setLeaveCheck, not on focus out.
    bool m_leaveCheckedOutside = false;

private:
    void entryKeyPressed(QKeyEvent &event);
    void sectionKeyPressed(const QKeyEvent &event);
    bool handleSectionKey(const QKeyEvent &event);
    void stepByKey(bool up);
    void eraseSelection();
    bool isWholeTextSelected() const;
    void blankCurrentSection();
    bool typeShortcut(QChar letter);
    void startEntry(const QString &text);
    void typeIntoEntry(const QString &text);
    void tellChange();

    void calendarButtonClicked();
    void openCalendar();
    void calendarPicked(QDate date);

    int twipsToPixelsX(int twips) const;
    int twipsToPixelsY(int twips) const;
    QFont ambientFont() const;
};
