#pragma once

#include <QDateTime>
#include <QVariant>
#include <functional>

class QKeyEvent;
class QWidget;

// Qt key events in the key codes of the keystroke filter (core/keyfilter.h).

// The character code of a typed key (letters, digits, punctuation, space, backspace 8, enter
// 13); -1 for a key that types nothing, and for shortcuts with Ctrl, Alt or Meta.
int keyPressCode(const QKeyEvent *event);
// The virtual-key code of a key going down or up (letters 65-90, digits 48-57, numeric pad
// 96-105, arrows 37-40, F1-F12 112-123, ...); 0 for a key without one.
int virtualKeyCode(const QKeyEvent *event);

// What a field does with a key it refuses: drop it silently, or drop it with the system beep.
enum class KeyRefusal { Silent, Beep };

// Makes a text field accept only the typed keys that Type_Check allows for the data type on key
// press ("STRING", "INT", "DOUBLE" or 0, 1, 2; or a list of them, allowing what one of them
// allows); with upperCase, typed lower-case letters arrive
// as upper-case ones (ChangeCase). Keys that type nothing (arrows, Delete, Tab) and shortcuts
// pass unchanged. In a QLineEdit, text that the user pastes or drops obeys the same rule: its
// refused characters are left out and its letters upper-cased; the text that was there stays.
void InstallKeyFilter(QWidget *field,
                      const QVariant &dataType,
                      bool upperCase = false,
                      KeyRefusal refusal = KeyRefusal::Silent);
// A text field whose typed keys pass a rule of their own: `accepts(text, keyCode)` sees the
// field's text and the key (codes as keyPressCode gives them). In a QLineEdit pasted or dropped
// text passes character by character, each as if typed after what came before it.
using KeyRule = std::function<bool(const QString &text, int keyCode)>;
void InstallKeyRule(QWidget *field, KeyRule accepts, KeyRefusal refusal = KeyRefusal::Silent);
// Upper-cases typed (and, in a QLineEdit, pasted or dropped) letters without filtering keys.
void InstallUpperCaseFilter(QWidget *field);

// Ctrl+D (Ctrl alone) in the notes (a QPlainTextEdit or a QLineEdit) puts the time stamp of
// Clock::now() in at the caret (at the start of a selection, which stays as it was): the time
// "h:m AP", a blank and the short date.
void InstallTimeStampKey(QWidget *notes);
// The stamp that Ctrl+D writes for this moment.
QString timeStampText(const QDateTime &moment);

// Whether a text field (QLineEdit, QPlainTextEdit, QTextEdit) does something of its own with a
// shortcut key: the standard editing keys (copy, cut, paste, undo, redo, select all) and, where
// InstallTimeStampKey put it, Ctrl+D. A window's own shortcuts leave such a key to the field.
bool TextFieldUsesKey(const QWidget *field, const QKeyEvent *event);

// Unless a field of `area` (a window or one of its pages) has the focus already, gives the focus
// to the first field Tab reaches in it: a text box, date, number, drop-down list, check box or
// option button that is shown, enabled and takes typing. A window that opens on its tab bar or a
// button loses the first characters typed into it.
void FocusFirstField(QWidget *area);
// Enter in a field or list of `panel` ends there: the field takes its value as Enter gives it,
// and the window's default button is not pressed. For panels whose fields apply as they change
// (the report designer's properties) and lists whose rows Enter must not act on.
void KeepEnterInFields(QWidget *panel);
