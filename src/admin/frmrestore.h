#pragma once

#include <QDialog>

class QLineEdit;

// Puts a backup file in place of the database, once the file has been checked completely.
class frmRestore : public QDialog
{
    Q_OBJECT
public:
    explicit frmRestore(QWidget *parent = nullptr);

private:
    void buildControls();
    void cmdBrowse_Click();
    void cmdRestore_Click();
    // Asks before anything is replaced; No is the default answer.
    bool confirmRestore(const QString &path);
    // The buttons and boxes, disabled while the restore runs.
    QList<QWidget *> commands() const;

    QLineEdit *m_txtFolderPath = nullptr;
    QString m_cdgFileName; // the file picker's last choice
};
