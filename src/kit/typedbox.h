#pragma once

#include "core/typingrules.h"

#include <QString>
#include <functional>
#include <optional>

class QAbstractSpinBox;
class QLineEdit;
class QWidget;

// One edit of the user in a text box, before the box makes it: `inserted` takes the place of
// `removed` characters at `at` of `before`; `typed` tells a typed key from a paste or a drop.
struct BoxEdit
{
    QString before;
    qsizetype at = 0;
    qsizetype removed = 0;
    QString inserted;
    bool typed = true;

    QString after() const { return before.left(at) + inserted + before.mid(at + removed); }
};

// What a box says when it cannot take an edit; empty when it takes it.
using TypingRule = std::function<QString(const BoxEdit &edit)>;

// A typed box. Every edit of the user in it (a typed key, AltGr and dead-key characters,
// input-method text, a paste by key or by the box's menu, a drop) is made as typed: no key is
// dropped and nothing is cut, and nothing modal opens while the box is typed into (a message box
// would take the keys typed on after it). While the whole text breaks a rule, the box beeps and
// shows the first refusing rule's sentence beside itself. Leaving the box (Tab, Enter, a click
// elsewhere, a button's access key: the box's leave check) puts the whole text to the rules as
// one edit of the text the program last wrote: a text that breaks one is refused with its
// sentence through the prompter, kept as typed and selected for correction. A rule refuses only
// what the user brought: a stored value beyond the rules (a longer name, more decimals) stays as
// it is and can be edited.
//
// The kit's makers of each kind of box add its rules (a box may have several, asked in order):
// the key filter (kit/keyevents.h), the text boxes of record screens, the amount box, the list
// grid's number editor. Use these in place of QLineEdit's maximum length and validators, which
// drop keys and cut pastes without a word.
void addTypingRule(QLineEdit *box, TypingRule rule);
// Typed, pasted and dropped letters go in as upper-case letters.
void upperCaseTyping(QLineEdit *box);
// At most `characters` characters (0: no limit), in place of the box's earlier limit: "You typed
// T characters; this field takes up to N." Put after the box's rules.
void limitTyping(QLineEdit *box, int characters);
// The most characters the box takes (limitTyping); 0 for no limit.
int typingLimitOf(const QLineEdit *box);
// A number box of the form (core/typingrules.h). Leaving it (Tab, Enter, a click elsewhere)
// with a group of thousands left short ("12,50"), a sign or point without a digit, or a number
// outside the form's range is refused too; a number typed with commas or "$" is written plain
// once left ("3,600" becomes "3600"), so that whoever reads the box after it was left reads the
// number.
void takeNumbers(QLineEdit *box, const NumberForm &form);
// The form of a number box; none for other boxes.
std::optional<NumberForm> numberFormOf(const QLineEdit *box);
// The plain number of a number box's text ("3,600" is "3600"); the text of other boxes.
QString typedText(const QLineEdit *box);
// A check of the screen's own for leaving a typed box, made after the box's own check passed
// and wrote its number plain (installLeaveCheck adds to the box's one check).
void addLeaveCheck(QLineEdit *box, std::function<bool()> passes);
// What the box's own check would say of leaving it now (its rules over the whole text the user
// typed, a short group of thousands, a number out of range); empty when it may be left. Tells
// nothing.
QString typedTextRefusal(const QLineEdit *box);
// For a key of the screen's own that leaves the box (a grid editor's Up and Down): the box's
// own check of leaving, told and the text selected when it refuses; true for a box without one.
bool typedTextMayLeave(QLineEdit *box);
// A spin box that takes what is typed as every other typed box does: every key goes in as typed
// (its own validator would drop a key it cannot take and join the keys around it). It takes what
// a number box of its range and decimals takes, a slip told beside the box with the number box's
// word, and leaving it with a slip, an empty text or a number outside its range is refused
// through the prompter with that word or its range (Typing::rangeRefusal). It takes the number
// it is left with, none while it is typed into: a typed text stays as typed while the focus is
// in a menu or another window, and a step by a key, the wheel or its arrows makes the box's
// check first.
void guardSpinBox(QAbstractSpinBox *box);
