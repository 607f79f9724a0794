#pragma once

#include "core/typingrules.h"

#include <QLineEdit>

// The box a user types an amount of money into. Whenever the user is not typing in it, it shows
// the amount as $#,##0.00 ("$1,450.00"); while it has the focus it shows the plain number
// ("1450.00"). The user may type the plain number or the shown form: "$" and thousands commas are
// taken and left out, so "$1,450.00" and "1,450" are the amounts 1450.00 and 1450. It is a number
// box of the kit (kit/typedbox.h): a key it cannot take is refused with what it takes, and so is
// leaving it with a group of thousands left short ("12,50"), whose text then stays as typed.
//
// The box holds the plain number itself (`amount()`), never the shown form: a value set with
// `setAmount` comes back unchanged, however many decimals it has, until the user types. Only
// changes of the text while the box has the focus (typing, pasting, a leave check's correction)
// are edits; the change of form when the focus comes or goes is none.
class MoneyBox : public QLineEdit
{
    Q_OBJECT

public:
    // `form` is what the box takes (its `money` is set here: a "$" may lead).
    explicit MoneyBox(NumberForm form, QWidget *parent = nullptr);

    // The plain number, as set or as typed without "$", commas and outer blanks
    // (Typing::plainNumber).
    QString amount() const { return m_amount; }
    // Shows a plain number (in the shown form unless the user is typing); no edit is signalled.
    void setAmount(const QString &plain);

signals:
    // The user changed the amount: the plain number now held.
    void amountEdited(const QString &plain);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void textWritten(const QString &text);
    void showForm(bool typing);
    void startTyping();

    QString m_amount;
    bool m_typing = false;
    bool m_changingForm = false;
};
