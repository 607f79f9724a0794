#pragma once

#include "support/scriptedprompter.h"

#include <QList>
#include <QString>

class QAbstractItemView;
class QLineEdit;
class QModelIndex;
class QWidget;

// Types `text` into `box` as a person does, a key at a time. A message of the prompter stops
// the typing, as the message's box takes the keys that follow it: false when one did.
bool typeAsAPerson(QWidget *box, const QString &text, const ScriptedPrompter &prompts);

// Opens the editor of a list's cell as the user does (the cell made current, its editor opened)
// with its whole text erased, ready for the keys that replace it. When no text editor is open on
// the cell afterwards (the edit refused, or only an editor closed before is found) the test fails
// and null comes back.
QLineEdit *openCellErased(QAbstractItemView *list, const QModelIndex &cell);

// The word a typed box shows beside itself while its text breaks a rule; empty when none is shown.
QString noticeBeside(const QWidget *box);

// One key as the keyboard gives it.
struct TypedKey
{
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};
// The keys of a typing: each character typed as it stands, "\t" Tab, "\n" Enter, and "^x" Alt
// with the letter x (a button's access key).
QList<TypedKey> keysOf(const QString &typing);

// Types the keys as a fast typist copying from paper does, without looking at the screen: all of
// them are queued at once, and each, at its turn in the program's event queue, goes through the
// window system (its shortcuts, its blocking by a modal window) to the window that has the focus
// then, a message box opened by an earlier key included. The person reads each message box that
// opens meanwhile, once the keyboard has been quiet for `readingMs`, and presses Enter. Returns
// the texts of the messages read, once every key is typed and no message is open.
QStringList typeAhead(const QList<TypedKey> &keys, int readingMs = 800);
