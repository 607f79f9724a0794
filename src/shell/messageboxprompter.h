#pragma once

#include "core/prompter.h"

#include <functional>

// The program's prompter: a message box over the active window.
class MessageBoxPrompter final : public Prompter
{
public:
    Answer ask(const QString &text,
               Icon icon,
               Buttons buttons,
               const QString &title,
               Answer defaultAnswer) override;
    std::optional<QString>
    askText(const QString &text, const QString &proposed, const QString &title = {}) override;

    // What sounds the beep for keys a message box eats (QApplication::beep; an empty function
    // puts it back): tests count the beeps.
    static void setBeep(std::function<void()> beep);
};
