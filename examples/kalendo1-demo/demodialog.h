#pragma once

#include <QDialog>

class Kalendo;
class QPlainTextEdit;

// Four date fields (with its own calendar, reporting its button only, locked, disabled), two
// switches for the first one and a log of the events the fields raise. Leaving a field with a
// text that is neither empty nor a date is refused, as a form would do, and the log says why.
class DemoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DemoDialog(QWidget *parent = nullptr);

private:
    Kalendo *addField(const QString &name);
    void log(const QString &line);
    void validate(Kalendo *field, bool &cancel);

    QPlainTextEdit *m_log;
};
