#pragma once

#include "core/result.h"
#include "kit/guardeddialog.h"

#include <QDate>

class OptionalDateEdit;
class QLabel;
class QRadioButton;

// "Service Date Confirmation": when a completed calendar service's rule gives a next date before
// the completion date, posting asks here for the next date: the rule's date counted from the
// completion date, or a date the user picks on or after it. OK is the only way out.
class frmServiceDateConfirmation : public GuardedDialog
{
    Q_OBJECT
public:
    explicit frmServiceDateConfirmation(QWidget *parent = nullptr);

    // Shows the window modally for the attached service and its completion date. The chosen
    // next date, or the rule's failure (already reported by the rule's computation, except a
    // service without a row): posting then keeps the stored date. An invalid date is the rule's
    // "no date". Reads through gcnMain, inside posting's transaction; writes nothing.
    static Result<QDate> ShowServiceDateConfirmationForm(const QDate &dtmCompleteDate,
                                                         qint32 lngServiceUsedID);

    // Sets the window up as the entry does before showing it.
    void prepare(const QDate &completeDate, qint32 serviceUsedId);
    // After OK.
    const Result<QDate> &chosenDate() const { return m_chosen; }

    void done(int result) override;

private:
    void dateChanged(const QDate &date);
    void cmdOk_Click();

    QLabel *m_lblEquipmentNameData;
    QLabel *m_lblUnitNoData;
    QLabel *m_lblServiceNameData;
    QRadioButton *m_optServiceBased;
    QRadioButton *m_optNextScheduled;
    OptionalDateEdit *m_datNextScheduled;
    QDate m_completeDate;
    qint32 m_serviceUsedId = 0;
    bool m_settling = false;
    Result<QDate> m_chosen;
};
