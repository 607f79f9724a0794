#pragma once

#include <QVariant>

// The keystroke filter of the entry fields. Key codes are the character codes of key-press
// events and the virtual-key codes of key-down and key-up events. The data type is "STRING",
// "INT" or "DOUBLE" (any case) or the number 0, 1 or 2; the event is "KEYPRESS", "KEYUP" or
// "KEYDOWN" (any case), or the number 2 for key press and 0 or 1 for key up or down. A text never
// matches a number ("2" is not 2). An unknown data type or event refuses every key.
bool Type_Check(int keyCode, const QVariant &dataType, const QVariant &event);

// A lower-case letter's code (97-122) becomes the upper-case letter's; other codes stay.
int ChangeCase(int keyCode);
