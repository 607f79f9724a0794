/*
 * Builds the widgets that every report filter dialog shares and wires each "Select" button to the
 * picker table. addValueBox lays a caption, a line edit, a button and an italic hint over two grid
 * rows. It connects the button so that a click looks the picker up by the button's name, opens the
 * pick list and writes the merged text back into the box. The other helpers make the date range
 * row, option buttons, option frames and the enlarged title.
 */
#include "reportfilters/filterwidgets.h"

#include "core/typingrules.h"
#include "finders/frmitemlist.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "reportfilters/filtervalues.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Every pointer is dereferenced, so this must be called only on a ValueBox that addValueBox
// filled.
void ValueBox::setEnabled(bool enabled) const
{
    for (QWidget *w : {static_cast<QWidget *>(label),
                       static_cast<QWidget *>(box),
                       static_cast<QWidget *>(button),
                       static_cast<QWidget *>(hint)})
        w->setEnabled(enabled);
}

namespace {

// An unknown button name does nothing. The request is built from the box text before the list
// opens, and the merge uses the box text as it stands when the list returns.
void pickInto(const QString &buttonName, QLineEdit *box)
{
    const ValuePicker *picker = findValuePicker(buttonName);
    if (!picker)
        return;
    const PickListRequest request = pickerRequest(*picker, box->text());
    // A single-choice picker uses the list that returns one item; the others take the joined text
    // of the detail list's choices.
    const QString picked = picker->singleChoice ? frmItemList::ShowItemListDetailForEquUti(request)
                                                : frmItemList::ShowItemListDetail(request).joined;
    box->setText(withPick(box->text(), picked, picker->singleChoice));
}

} // namespace

// The value box fills the given row and the one below it (the hint goes under the box), so callers
// step their row counter by two between boxes.
ValueBox addValueBox(QGridLayout *grid,
                     int row,
                     const QString &caption,
                     const char *boxName,
                     const char *buttonName,
                     const char *hint,
                     QWidget *parent)
{
    ValueBox v;
    v.label = new QLabel(caption, parent);
    v.box = new QLineEdit(parent);
    v.box->setObjectName(QLatin1String(boxName));
    v.label->setBuddy(v.box);
    v.button = commandButton(buttonName, QStringLiteral("Select"), parent);
    v.hint = new QLabel(QLatin1String(hint), parent);
    v.hint->setObjectName(QLatin1String(boxName) + QStringLiteral("Hint"));
    QFont small = v.hint->font();
    small.setItalic(true);
    v.hint->setFont(small);
    grid->addWidget(v.label, row, 0);
    grid->addWidget(v.box, row, 1);
    grid->addWidget(v.button, row, 2);
    grid->addWidget(v.hint, row + 1, 1, 1, 2);
    QLineEdit *box = v.box;
    const QString name = QLatin1String(buttonName);
    // The button name and the box are captured by value. The box is the connection's context, so
    // the connection ends when the box is destroyed.
    QObject::connect(v.button, &QPushButton::clicked, box, [name, box] { pickInto(name, box); });
    return v;
}

// The rule ignores the box text and judges only the key code, through crewKeyAccepted.
void installCrewKeys(QLineEdit *box)
{
    installKeyRule(
        box,
        [](const QString &, int keyCode) { return crewKeyAccepted(keyCode); },
        Typing::numberListRefusal(false));
}

// The two date edits are handed back through the reference parameters before the row is returned,
// so callers can set their dates right after the call.
QWidget *newRangeRow(OptionalDateEdit *&from,
                     OptionalDateEdit *&to,
                     const char *fromName,
                     const char *toName,
                     QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    // Zero margins let the row line up with the other widgets in the grid column it is placed in.
    h->setContentsMargins(0, 0, 0, 0);
    from = newRequiredDate(QLatin1String(fromName), row);
    to = newRequiredDate(QLatin1String(toName), row);
    h->addWidget(from);
    h->addWidget(new QLabel(QStringLiteral("To"), row));
    h->addWidget(to);
    h->addStretch();
    return row;
}

QRadioButton *newOption(const char *name, const QString &caption, bool checked, QWidget *parent)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setChecked(checked);
    return button;
}

QGroupBox *newOptionFrame(const char *name,
                          const QString &title,
                          QRadioButton *first,
                          QRadioButton *second,
                          QWidget *parent)
{
    auto *frame = new QGroupBox(title, parent);
    frame->setObjectName(QLatin1String(name));
    auto *row = new QHBoxLayout(frame);
    row->addWidget(first);
    row->addWidget(second);
    row->addStretch();
    return frame;
}

// The object name is always "lblCaption". The font is 1.6 times the label's default point size,
// and bold.
QLabel *newTitleLabel(const QString &text, QWidget *parent)
{
    auto *title = namedLabel("lblCaption", text, parent);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    return title;
}
