#pragma once

#include <QWidget>

class QLabel;

// The dashboard: the main window's one child window, with the logo bar, the pane of equipment
// with services due and the pane of memorized reports.
class frmOverDueWork : public QWidget
{
    Q_OBJECT
public:
    explicit frmOverDueWork(QWidget *parent = nullptr);

    // The logo bar's height in twips; windows without a stored position open at twice it.
    int logoBarHeightTwips() const;

    // Rebuilds the dashboard's lists from the database. The main window runs it each time it
    // becomes active again, so work done in a screen over it shows at once.
    void LoadData();

signals:
    void dataLoaded();

private:
    QWidget *m_picLogoBar = nullptr;
    QLabel *m_lblOverDueHeader = nullptr;
    QLabel *m_lblReport = nullptr;
};
