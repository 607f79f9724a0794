#pragma once

#include <kalendo1/kalendo.h>

#include <QDate>

// The program's one date entry, for dates that may be empty (NULL) and, set required, for dates
// that must always be there: the date field with its keys, its "MM/dd/yyyy" text and its empty
// mask, and the program's refusal: leaving it or pressing Enter with a text that is no
// enterable date (dateentry.h), or with the empty mask when required, says the date refusal
// (kDateRefusal) and keeps the focus there, the click that left it swallowed. Up or Down on an
// empty control starts from today; the calendar button opens a month calendar.
class OptionalDateEdit : public Kalendo
{
    Q_OBJECT
public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    // The date of the text; invalid when the control is empty or its text is no date.
    QDate optionalDate() const;
    // An invalid date empties the control; a required control keeps its date.
    void setOptionalDate(const QDate &date);
    bool isEmpty() const;
    void clear();
    // Whether the text may be kept: an enterable date, or empty where that is allowed.
    bool isAccepted() const;

    // A required control refuses the empty text as it refuses a text that is no date; the
    // program cannot empty it either. It starts at today (the Clock). Off by default.
    bool isRequired() const { return m_required; }
    void setRequired(bool required);

signals:
    // The date, invalid when emptied, each time it is complete and new: at once when written,
    // picked, stepped or emptied; after typed digits once the control is left or Enter is
    // pressed, so that a check of the date never sees a half-typed one.
    void optionalDateChanged(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChanged();
    bool finishTyping();
    bool keyPressed(const QKeyEvent &event);
    void tell();

    bool m_required = false;
    bool m_typing = false;
    bool m_writing = false;
    QDate m_told;
};

// A required date control by name: the boxes of ranges and dialogs that always hold a date.
OptionalDateEdit *newRequiredDate(const QString &name, QWidget *parent);
