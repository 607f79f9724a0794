#pragma once

#include <QString>
#include <optional>

// What the boxes of the program take as they are typed, and the one table of what a box says
// when it refuses something. The kit's typed box (kit/typedbox.h) puts these rules to every
// edit of the user before the box makes it.

// The numbers a number box takes: up to `digits` digits before the point and up to `decimals`
// after it (none: a whole number, and no point is taken), a leading minus sign only where
// `negative` (a plus sign nowhere), a leading "$" only where `money`, and at most `length`
// characters of the plain number (0: no limit besides the digits), and the numbers from
// `minimum` to `maximum` where they are set (the range of the column the box is stored in, the
// least interval). Commas are taken between groups of three digits before the point: "3,600"
// and "$1,450.00" are numbers, "12,50" and "1.450,00" are none.
struct NumberForm
{
    int digits = 9;
    int decimals = 0;
    bool negative = false;
    bool money = false;
    int length = 0;
    std::optional<double> minimum = std::nullopt;
    std::optional<double> maximum = std::nullopt;
};

namespace Typing {

// Why a number box of the form cannot hold `text` while it is being typed: the sentence it
// says; empty when `text` is a number of the form or can still become one ("", "-", "$",
// "12,", "12,5", "3.").
QString numberRefusal(const NumberForm &form, const QString &text);
// Why the box cannot be left holding `text`, beyond what numberRefusal says: a group of
// thousands left short ("12,50", "1,2"), a sign, point or "$" without a digit ("-", "."), a
// number outside the form's range, an empty text where the least number is above 0; empty
// otherwise.
QString leftNumberRefusal(const NumberForm &form, const QString &text);
// The plain number a typed text stands for, without "$", commas and outer blanks:
// "-$1,450.00" is "-1450.00", "3,600" is "3600".
QString plainNumber(const QString &text);

// Why no box can take `text`: a character no database stores (a null character, half of a
// character pair left alone): "This field cannot store character 5 of the text (a null or
// broken character); please delete it."; empty when every character can be stored.
QString unstorableRefusal(const QString &text);
// What the database layer says of a value it refuses for the same reason, whatever was saving
// it: "The database cannot store character 2 of the text (a null or broken character); nothing
// was stored."; empty when every character can be stored.
QString unstorableValue(const QString &text);
// "This field takes up to N characters."; with the count typed, "You typed T characters; this
// field takes up to N."
QString tooLong(int characters, qsizetype typed = 0);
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
