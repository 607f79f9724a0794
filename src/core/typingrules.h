#pragma once

#include <QString>

// What the boxes of the program take as they are typed, and the one table of what a box says
// when it refuses something. The kit's typed box (kit/typedbox.h) puts these rules to every
// edit of the user before the box makes it.

// The numbers a number box takes: up to `digits` digits before the point and up to `decimals`
// after it (none: a whole number, and no point is taken), a leading minus sign only where
// `negative`, a leading "$" only where `money`, and at most `length` characters of the plain
// number (0: no limit besides the digits). Commas are taken between groups of three digits
// before the point: "3,600" and "$1,450.00" are numbers, "12,50" and "1.450,00" are none.
struct NumberForm
{
    int digits = 9;
    int decimals = 0;
    bool negative = false;
    bool money = false;
    int length = 0;
};

namespace Typing {

// Why a number box of the form cannot hold `text` while it is being typed: the sentence it
// says; empty when `text` is a number of the form or can still become one ("", "-", "$",
// "12,", "12,5", "3.").
QString numberRefusal(const NumberForm &form, const QString &text);
// Why the box cannot be left holding `text`: a group of thousands left short ("12,50", "1,2");
// empty otherwise. Every other rule was put to each edit before the box made it.
QString leftNumberRefusal(const NumberForm &form, const QString &text);
// The plain number a typed text stands for, without "$", commas and outer blanks:
// "-$1,450.00" is "-1450.00", "3,600" is "3600".
QString plainNumber(const QString &text);

// "This field takes up to N characters."
QString tooLong(int characters);
// "This field takes " `what` " only.": for a box of a few kinds of characters ("digits and
// dashes").
QString takesOnly(const QString &what);
// What a box of numbers in a list says: "This field takes numbers separated by commas (1,3)."
// and, where ranges are taken, "..., and ranges with a dash (1,3-5)."
QString numberListRefusal(bool ranges);
// What a box whose keys are limited to kinds of characters says: "This field takes digits
// only.", "... letters, digits and blanks only." (letters go with blanks, as the key filter has
// them).
QString charactersOnly(bool letters, bool digits, bool points);
// What a spin box says for a text outside its range or with more decimals than it shows:
// "This field takes a whole number from 0 to 23." or "... a number from 0 to 2000 with up to
// 1 decimal."
QString rangeRefusal(double minimum, double maximum, int decimals);

} // namespace Typing
