#pragma once

#include "core/prompter.h"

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
};
