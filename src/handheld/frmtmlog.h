#pragma once

#include <QDialog>

class QPlainTextEdit;

// The log of the second import screen (Log/TMLog.txt in the data root), read-only; empty when
// there is no log yet.
class frmTM_Log : public QDialog
{
    Q_OBJECT
public:
    explicit frmTM_Log(QWidget *parent = nullptr);

    static void ShowTM_LogDetails();
    QString shownText() const;

private:
    void ShowData();

    QPlainTextEdit *m_text = nullptr;
};
