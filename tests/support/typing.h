#pragma once

#include "support/scriptedprompter.h"

#include <QString>

class QWidget;

// Types `text` into `box` as a person does, a key at a time. A message of the prompter stops
// the typing, as the message's box takes the keys that follow it: false when one did.
bool typeAsAPerson(QWidget *box, const QString &text, const ScriptedPrompter &prompts);
