#pragma once

#include <QString>

class OptionalDateEdit;
class QGridLayout;
class QGroupBox;
class QRadioButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces every report filter dialog is made of.

// The hints beside the value boxes.
namespace FilterHint {
inline constexpr const char *Units = "Examples: Blank = All,  001, A-11";
inline constexpr const char *Crews = "Examples: Blank = All, 1, 2";
inline constexpr const char *Names = "Examples: Blank = All, Blowers, Mowers";
inline constexpr const char *Suppliers = "Examples: Blank = All, Davrin, Elsko";
inline constexpr const char *Sites = "Examples: Blank = All, South Valley, East Valley";
} // namespace FilterHint

// A value box in a grid row: its label, the box, its "Select" button (whose pick list comes from
// the picker table by the button's name) and the hint under the box.
struct ValueBox
{
    QLabel *label = nullptr;
    QLineEdit *box = nullptr;
    QPushButton *button = nullptr;
    QLabel *hint = nullptr;
    void setEnabled(bool enabled) const;
};
ValueBox addValueBox(QGridLayout *grid,
                     int row,
                     const QString &caption,
                     const char *boxName,
                     const char *buttonName,
                     const char *hint,
                     QWidget *parent);

// A crew box: digits and commas.
void installCrewKeys(QLineEdit *box);

// "[from date] To [to date]" in one row.
QWidget *newRangeRow(OptionalDateEdit *&from,
                     OptionalDateEdit *&to,
                     const char *fromName,
                     const char *toName,
                     QWidget *parent);

// An option button, and a titled frame holding two of them side by side.
QRadioButton *newOption(const char *name, const QString &caption, bool checked, QWidget *parent);
QGroupBox *newOptionFrame(const char *name,
                          const QString &title,
                          QRadioButton *first,
                          QRadioButton *second,
                          QWidget *parent);

// The large title at the top left of a dialog.
QLabel *newTitleLabel(const QString &text, QWidget *parent);
