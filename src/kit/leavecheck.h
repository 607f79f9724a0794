#pragma once

#include <functional>

class QWidget;

// A check made when the focus is about to leave a field for another control of the same window
// (by Tab, Shift+Tab, a click or a shortcut; not for a popup, a menu or another window), the rule
// the date field Kalendo follows for its Validate signal. `passes` returns false to keep the
// focus in the field. A refused leave changes nothing else: the click that took the focus away
// is swallowed whole (press, drag, release) wherever it landed in the clicked control, a list's
// viewport included, so a button does not act on the refused value and a list keeps its
// selection and current row. A click that takes no focus but acts (a tab button, another tab of
// a page) makes the same check before it acts, and so do the presses that leave the focus in the
// field: Enter that a dialog answers with its default button, and a button's access key (Alt
// with its letter) or shortcut; a refusal eats the key. After a refusal the field's whole text
// is selected (see selectRefusedText). Pressing a control that throws the edit away (the program
// names them "cmdCancel": Revert, Cancel; and "cmdExit": Return), by a click or its access key,
// makes no check: a refused value never holds it back, and Revert and Cancel restore what the
// fields held. Tab onto such a button checks as for any other control.
//
// One watch of the whole program serves every field's check. `passes` may show a message (the
// prompter's box runs an event loop of its own, inside the focus change or the click that asked),
// so it must not rely on the window staying as it was until it returns.
//
// A field has one check: a second installLeaveCheck on it adds `passes`, asked after the
// earlier ones (a typed box's own check of its text comes first).
void installLeaveCheck(QWidget *field, std::function<bool()> passes);

// For a control that acts on the window without taking the focus (a shortcut key): makes the
// check installed on the window's focused field, as if the focus were leaving it. A refusal keeps
// the focus and selects the field's text; the caller then does nothing. True without a check.
bool focusedFieldMayLeave(QWidget *window);

// Whether pressing the control throws the edit away instead of using what the fields hold: the
// buttons the program names "cmdCancel" (Revert, Cancel) and "cmdExit" (Return). Every window
// names its such buttons so (the window table's test holds each window to it).
bool throwsEditAway(const QWidget *control);

// For a box (line box, spin box, text box) whose value was just refused: selects its whole text
// and keeps it selected through the user's next click into the box, so that what is typed next
// replaces the value instead of joining it. A key, or the focus leaving for another control,
// ends that. A leave check selects by itself after its refusal: its `passes` never calls this.
void selectRefusedText(QWidget *box);
