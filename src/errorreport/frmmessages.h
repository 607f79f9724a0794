#pragma once

#include <QDialog>

// The wait window shown while the program looks for a newer release: borderless, centred on the
// screen, outside the task bar, with one line of text.
class frmMessages : public QDialog
{
    Q_OBJECT
public:
    explicit frmMessages(QWidget *parent = nullptr);
};
