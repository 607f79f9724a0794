#pragma once

#include <QDialog>

class QLineEdit;

// Copies the database into one backup file in a chosen folder under a chosen name.
class frmbackup : public QDialog
{
    Q_OBJECT
public:
    explicit frmbackup(QWidget *parent = nullptr);

private:
    void buildControls();
    void cmdBrowse_Click();
    void cmdBackup_Click();
    // The buttons and boxes, disabled while the backup runs.
    QList<QWidget *> commands() const;

    QLineEdit *m_txtFolderPath = nullptr;
    QLineEdit *m_txtFileName = nullptr;
};
