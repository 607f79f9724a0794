#pragma once

#include <kalendo1/kalendo1_export.h>

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class KalendoPrivate;

// The date field: one date shown as the ten characters "MM/dd/yyyy" with fixed slashes, edited
// section by section (month, day, year) from the keyboard, with a calendar button at its right
// end. The empty date is the mask "  /  /    ".
//
// The text box never edits its text the ordinary way: every key, mouse press and focus change
// goes through the section rules; paste, drag and drop, the context menu, middle-click paste and
// input methods are closed. Tab, Enter and Escape still reach the dialog.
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
    // The date a text gives when read as the field reads it: month/day/year with a four-digit
    // year, blanks allowed around the numbers; an invalid date for the mask or any other text.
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

    // The text as shown, mask included. Writing a valid date (month/day/year, four-digit year)
    // stores it as "MM/dd/yyyy"; any other text is stored unchanged.
    QString text() const;
    void setText(const QString &text);

    // A locked field keeps its text against the user: keys select sections but edit nothing, and
    // the control's own calendar does not open. The container can still write the text.
    bool isLocked() const;
    void setLocked(bool locked);

    // When on, the calendar button also opens a month calendar below the field and writes the
    // picked date. Off by default: the button then only emits ButtonClick for the container.
    bool calendarPopup() const;
    void setCalendarPopup(bool on);

    // Kept for containers that set it; it no longer changes what typing gives. A lone first digit
    // of a section waits for the digit that completes it, a separator, an arrow, a click on
    // another section or the focus leaving, however long that takes: a pause never turns "1",
    // "2" into 02.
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
    // The text changed, whoever changed it.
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
