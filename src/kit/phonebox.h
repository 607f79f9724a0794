#pragma once

#include <QString>

class QLineEdit;

// Makes a text box a phone box: the mask "(###) ###-####" and eight free characters with blanks
// where nothing is typed, so that its displayText() is the 22-character number that is stored
// (core/phonenumber.h). When the focus leaves the box (Tab, a click elsewhere) with a number
// whose ten digits are incomplete, `invalidMessage` is told through the prompter and the focus
// goes back to the box.
void InstallPhoneBox(QLineEdit *box, const QString &invalidMessage);
