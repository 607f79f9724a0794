#pragma once

#include <QWidget>

class QLabel;

// The dashboard: the main window's one child window. Its lists of services due and memorized
// reports are filled as the work-order and report screens arrive; for now it shows the frame.
class frmOverDueWork : public QWidget
{
    Q_OBJECT
public:
    explicit frmOverDueWork(QWidget *parent = nullptr);

    // The logo bar's height in twips; windows without a stored position open at twice it.
    int logoBarHeightTwips() const;

private:
    QWidget *m_picLogoBar = nullptr;
    QLabel *m_lblOverDueHeader = nullptr;
    QLabel *m_lblReport = nullptr;
};
