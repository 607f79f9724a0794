#pragma once

#include <QDate>
#include <QDateEdit>

// The date control that can be empty, for date columns that may hold no date (NULL). Empty, it
// shows a blank; Delete or Backspace with the whole text selected empties it. An arrow key, the
// mouse wheel or the calendar on an empty control starts from today.
class OptionalDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    // An invalid date when the control is empty.
    QDate optionalDate() const;
    // An invalid date empties the control.
    void setOptionalDate(const QDate &date);
    bool isEmpty() const;
    void clear() override;

signals:
    // The date the user or the program set; invalid when the control was emptied.
    void optionalDateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
};
