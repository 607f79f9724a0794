#pragma once

#include <QDate>
#include <QDialog>

class OptionalDateEdit;
class QPushButton;

// "Completed Date": asked once when work orders are posted; the date is stored on every ticked
// work order before posting starts. Cancel stops the posting.
class frmWOCompletedDate : public QDialog
{
    Q_OBJECT
public:
    explicit frmWOCompletedDate(QWidget *parent = nullptr);

    // Shows the window modally, starting at today (Clock). The date confirmed with OK, or an
    // invalid date after Cancel or the close box.
    static QDate GetCompletedDate();

    // Starts a showing: no date kept, today in the date box.
    void prepare();
    // The date kept by OK in this showing; invalid without one.
    QDate completedDate() const { return m_completedDate; }
    OptionalDateEdit *dateBox() const { return m_dtpCompledDate; }
    QPushButton *okButton() const { return m_cmdOk; }

    void done(int result) override;

private:
    void cmdOk_Click();

    OptionalDateEdit *m_dtpCompledDate;
    QPushButton *m_cmdOk;
    QDate m_completedDate;
};
