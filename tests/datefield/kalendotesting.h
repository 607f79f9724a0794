#pragma once

#include <kalendo1/kalendo.h>

#include <QDate>
#include <QLineEdit>
#include <QString>

#include <ostream>

// The three sections of the date text, as the text box shows the current one selected, or the
// whole text selected.
enum class Section { Month, Day, Year, Whole, None };

std::ostream &operator<<(std::ostream &stream, Section section);

// The section selected in the field's text box: Whole when the selection is the whole text,
// None when it is neither.
Section selectedSection(const Kalendo &field);

QLineEdit *textBox(const Kalendo &field);

// The point of the text box where a click puts the caret before the given character.
QPoint caretPoint(QLineEdit *box, int position);

// Types a script into the widget: plain characters are typed as they are, names in angle
// brackets are keys: <Left> <Right> <Up> <Down> <Del> <BS> <Home> <End> <PgUp> <KP+> <KP->
// <Ctrl+T> <Ctrl+A> <Enter>.
void typeKeys(QWidget *target, const QString &script);

// Makes Kalendo::today() answer a fixed date for the life of the object.
class FixedToday
{
public:
    explicit FixedToday(QDate today);
    ~FixedToday();
    FixedToday(const FixedToday &) = delete;
    FixedToday &operator=(const FixedToday &) = delete;
};

// Lets gtest print texts holding blanks readably.
void PrintTo(const QString &text, std::ostream *stream);
