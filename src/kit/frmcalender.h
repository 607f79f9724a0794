#pragma once

#include <QDate>
#include <QDialog>
#include <QVariant>

class QCalendarWidget;

// The month calendar a date field opens from its calendar button: a small tool window at the
// position the caller gives, starting at the field's date (or today), that returns the day the
// user clicks. Moving between months or selecting with the keyboard does not end the choice.
class frmCalender : public QDialog
{
    Q_OBJECT
public:
    explicit frmCalender(QWidget *parent = nullptr);

    // Places the window (top and left in twips, screen positions) and starts it at the date that
    // strDate holds (a date, or a text "MM/dd/yyyy", "M/d/yyyy" or ISO), else at today.
    void prepare(int topp, int leftp, const QVariant &strDate);
    // The clicked day as a date, or "" while none was clicked.
    QVariant result() const { return m_result; }

    // Shows the calendar modally; the clicked day as a date, or "" when it was closed without
    // a click. Callers write a date into their field as "MM/dd/yyyy" and leave it otherwise.
    static QVariant ShowCalender(int topp, int leftp, const QVariant &strDate);

    // A start value as a date; an invalid date when it holds none.
    static QDate readDate(const QVariant &value);

private:
    QCalendarWidget *m_monthView = nullptr;
    QVariant m_result;
};
