#pragma once

#include <QDateTime>
#include <QVariant>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Qt key events in the key codes of the keystroke filter (core/keyfilter.h).

// The character code of a typed key (letters, digits, punctuation, space, backspace 8, enter
// 13); -1 for a key that types nothing, and for shortcuts with Ctrl, Alt or Meta.
int keyPressCode(const QKeyEvent *event);
// The virtual-key code of a key going down or up (letters 65-90, digits 48-57, numeric pad
// 96-105, arrows 37-40, F1-F12 112-123, ...); 0 for a key without one.
int virtualKeyCode(const QKeyEvent *event);

// Makes a text box take only the keys that Type_Check allows for the data type on key press
// ("STRING", "INT", "DOUBLE" or 0, 1, 2; or a list of them, allowing what one of them allows);
// with upperCase, typed lower-case letters go in as upper-case ones (ChangeCase). Keys that type
// nothing (arrows, Delete, Tab) and shortcuts pass unchanged. It is a typed box's rule
// (kit/typedbox.h): a text holding a character the box does not take is told beside the box
// while it is typed and refused on leaving ("This field takes digits only."), kept as typed;
// pasted and dropped letters are upper-cased too.
void installKeyFilter(QLineEdit *field, const QVariant &dataType, bool upperCase = false);
// A text box whose characters pass a rule of their own: `accepts(text, keyCode)` sees the text
// before a character and the character (codes as keyPressCode gives them); the box's whole text
// passes character by character, each as if typed after what came before it. A refusal says
// `says`.
using KeyRule = std::function<bool(const QString &text, int keyCode)>;
void installKeyRule(QLineEdit *field, KeyRule accepts, const QString &says);
// Upper-cases typed, pasted and dropped letters without refusing keys.
void installUpperCaseFilter(QLineEdit *field);

// Ctrl+D (Ctrl alone) in the notes (a QPlainTextEdit or a QLineEdit) puts the time stamp of
// Clock::now() in at the caret (at the start of a selection, which stays as it was): the time
// "h:m AP", a blank and the short date.
void installTimeStampKey(QWidget *notes);
// The stamp that Ctrl+D writes for this moment.
QString timeStampText(const QDateTime &moment);

// Whether a text field (QLineEdit, QPlainTextEdit, QTextEdit) does something of its own with a
// shortcut key: the standard editing keys (copy, cut, paste, undo, redo, select all) and, where
// installTimeStampKey put it, Ctrl+D. A window's own shortcuts leave such a key to the field.
bool textFieldUsesKey(const QWidget *field, const QKeyEvent *event);

// Unless a field of `area` (a window or one of its pages) has the focus already, gives the focus
// to the first field Tab reaches in it: a text box, date, number, drop-down list, check box or
// option button that is shown, enabled and takes typing. A window that opens on its tab bar or a
// button loses the first characters typed into it.
void focusFirstField(QWidget *area);
// Enter in a field or list of `panel` ends there: the field takes its value as Enter gives it,
// and the window's default button is not pressed. For panels whose fields apply as they change
// (the report designer's properties) and lists whose rows Enter must not act on.
void keepEnterInFields(QWidget *panel);
