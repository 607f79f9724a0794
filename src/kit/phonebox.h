#pragma once

#include <QString>

class QLineEdit;

// Makes a text box a phone box: the mask "(###) ###-####" and eight free characters with blanks
// where nothing is typed, so that its displayText() is the 22-character number that is stored
// (core/phonenumber.h). Leaving the box (leavecheck.h) with a number whose ten digits are
// incomplete tells `invalidMessage` through the prompter and keeps the focus there, the click
// that left it swallowed and the number selected for retyping.
void installPhoneBox(QLineEdit *box, const QString &invalidMessage);
