/*
 * Keeps one process-wide prompter, which starts as a fallback that logs each message.
 * installPrompter swaps another one in and hands back the previous one.
 */
#include "core/prompter.h"

#include <QDebug>

namespace {

// Used before the screens install theirs: a message must never be lost or block.
class LogPrompter final : public Prompter
{
public:
    Answer ask(const QString &text, Icon, Buttons buttons, const QString &title, Answer) override
    {
        qWarning().noquote() << (title.isEmpty() ? QStringLiteral("Harvenlode") : title) << ":"
                             << text;
        // A YesNo or YesNoCancel question is answered No, so nothing waits for a user and no such
        // question goes ahead unattended.
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No
                                                                            : Answer::Ok;
    }
};

std::unique_ptr<Prompter> &current()
{
    static std::unique_ptr<Prompter> p = std::make_unique<LogPrompter>();
    return p;
}

} // namespace

Prompter &prompter()
{
    return *current();
}

std::unique_ptr<Prompter> installPrompter(std::unique_ptr<Prompter> prompter)
{
    // A null prompter is replaced by a new fallback, so prompter() never dereferences null.
    if (!prompter)
        prompter = std::make_unique<LogPrompter>();
    std::swap(current(), prompter);
    return prompter;
}
