#pragma once

#include <kalendo1/kalendo1_export.h>

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class KalendoPrivate;

// The date field: one date shown as the ten characters "MM/dd/yyyy" with fixed slashes, with a
// calendar button at its right end. The empty date is the mask "  /  /    ".
//
// Keys step, blank and select the sections (month, day, year) until a digit or a separator starts
// a typed entry: the entry replaces the whole text, edits as a plain text box showing what is
// typed, and is read as a whole date when it ends (the focus leaving, Enter, Escape, Up, Down).
// A text that reads as no date stays as typed, for the container to refuse. Paste, drag and drop,
// the context menu and middle-click paste are closed. Tab, Enter and Escape still reach the dialog.
//
// Properties, methods and signals keep the names the equipment screen binds to, and all of them
// are reachable through the meta-object system (setProperty, QMetaObject::invokeMethod).
class KALENDO1_EXPORT Kalendo : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qint32 BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(qint32 ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(qint16 BackStyle READ backStyle WRITE setBackStyle)
    Q_PROPERTY(qint16 BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(QString Text READ text WRITE setText NOTIFY Change)
    Q_PROPERTY(bool Locked READ isLocked WRITE setLocked)
    Q_PROPERTY(bool calendarPopup READ calendarPopup WRITE setCalendarPopup)
    Q_PROPERTY(int pendingDigitInterval READ pendingDigitInterval WRITE setPendingDigitInterval)

public:
    // Answers today's date; an empty provider stands for the system clock.
    using TodayProvider = std::function<QDate()>;
    // Makes `passes` the check of the focus leaving `box` for another control of the window;
    // `passes` answers false to keep the focus in the box.
    using LeaveCheck = std::function<void(QWidget *box, std::function<bool()> passes)>;

    explicit Kalendo(QWidget *parent = nullptr);
    ~Kalendo() override;

    // The empty date "  /  /    ".
    static QString mask();
    // The date of a text of the field: month/day/year with slashes, one or two digits for the
    // month and the day, four for the year, nothing else; an invalid date for the mask and any
    // other text (a typed text left as typed among them).
    static QDate parseDate(const QString &text);
    // A date as the field shows it, "MM/dd/yyyy"; the mask for an invalid date.
    static QString formatDate(const QDate &date);

    // Sets where every date field of the process takes "today" from.
    static void setTodayProvider(TodayProvider provider);
    static QDate today();
    // Sets how every date field made from then on checks the focus leaving it (Validate). Without
    // one, the field makes the check itself and takes the focus back after a refusal.
    static void setLeaveCheck(LeaveCheck check);

    // Kept and saved with the control; they do not change its look.
    qint32 backColor() const;
    void setBackColor(qint32 color);
    qint32 foreColor() const;
    void setForeColor(qint32 color);
    qint16 backStyle() const;
    void setBackStyle(qint16 style);
    qint16 borderStyle() const;
    void setBorderStyle(qint16 style);

    // The text as shown, mask included; while a typed entry runs, the text it will end as: the
    // date typed as "MM/dd/yyyy", the mask when the entry is empty, else the characters typed
    // (never another date). Writing drops a running entry; a valid date (month/day/year,
    // four-digit year, blanks allowed around the numbers) is stored as "MM/dd/yyyy", any other
    // text unchanged.
    QString text() const;
    void setText(const QString &text);
    // Why the text typed, whole ("4/31/2026", "04312026") or into sections, makes no date, in the
    // words of its first section that is wrong, for the container's refusal: "April has no 31st:
    // this field takes a day from 1 to 30.", "You typed 2 digits of the year; ...". Answered while
    // the entry runs and after it ended as typed; empty for a date or a text of no date's form.
    QString typingRefusal() const;

    // A locked field keeps its text against the user: keys select sections but edit nothing, and
    // the control's own calendar does not open. The container can still write the text. Locking
    // ends a running entry.
    bool isLocked() const;
    void setLocked(bool locked);

    // When on, the calendar button also opens a month calendar below the field and writes the
    // picked date. Off by default: the button then only emits ButtonClick for the container.
    bool calendarPopup() const;
    void setCalendarPopup(bool on);

    // Kept for containers that set it; it changes nothing. A typed entry takes its characters as
    // typed however long the pauses between them.
    int pendingDigitInterval() const;
    void setPendingDigitInterval(int milliseconds);

    // The saved properties: BackColor, ForeColor, Enabled, Font, BackStyle, BorderStyle, Text
    // and Locked. Saving leaves out every value equal to its default; loading gives each missing
    // key its default (Font: the parent's font) and puts the text in as stored, unformatted.
    QVariantMap saveProperties() const;
    void loadProperties(const QVariantMap &properties);

    Q_INVOKABLE void Refresh();
    // Select and make current the section after / before the given one (0 month, 1 day, 2 year).
    Q_INVOKABLE void txtselectionForward(quint8 selectionColumn);
    Q_INVOKABLE void txtselectionBackward(quint8 selectionColumn);
    // The number of days of the month in the text: 28 when the month is not a number.
    Q_INVOKABLE quint8 CheckDay() const;
    // Step the given section by one, wrapping at its ends; other columns do nothing.
    Q_INVOKABLE void DateIncrement(quint8 selectionColumn);
    Q_INVOKABLE void DateSubtract(quint8 selectionColumn);

    QSize sizeHint() const override;

Q_SIGNALS:
    // A left click in the text.
    void Click();
    // A click on the calendar button of an enabled field.
    void ButtonClick();
    // The text changed, whoever changed it: each keystroke of an entry that changes text().
    void Change();
    // The focus is about to leave the field for another control of the window. Setting cancel
    // to true brings the focus back. Connect directly: the flag is passed by reference.
    void Validate(bool &cancel);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class KalendoPrivate;
    std::unique_ptr<KalendoPrivate> m_d;
};
