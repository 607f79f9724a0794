#pragma once

#include <QString>

// Phone and fax numbers as their masked boxes hold them: "(###) ###-####" followed by eight free
// characters, 22 characters in all, a blank wherever nothing was typed. The whole text is stored.

// The number with nothing typed: the literals and blanks, "(   )    -            ".
QString emptyPhoneNumber();

// Whether a number may be stored: the empty number, or every one of its ten digit positions
// holds a digit (the eight free characters after them are not tested).
bool isPhoneNumberComplete(const QString &text);
