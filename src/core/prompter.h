#pragma once

#include <QString>
#include <memory>
#include <optional>

// Every message box and question of the program goes through the installed prompter.
// The screens' implementation shows message boxes; tests install a scripted one.
class Prompter
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    // YesNoDefaultNo: for a question whose Yes cannot be undone; No is the default button.
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompter() = default;
    // `defaultAnswer` is the button that Enter presses; when the question has no such button,
    // the first one is the default. A question whose Yes deletes or drops work passes No.
    virtual Answer ask(const QString &text,
                       Icon icon,
                       Buttons buttons,
                       const QString &title,
                       Answer defaultAnswer = Answer::Ok) = 0;

    // Asks for a line of text, offering `proposed`; the typed text (which may be empty), or
    // nothing when the user cancels. A prompter that cannot take typed answers cancels.
    virtual std::optional<QString>
    askText(const QString &text, const QString &proposed, const QString &title = {})
    {
        (void)text;
        (void)proposed;
        (void)title;
        return std::nullopt;
    }

    void inform(const QString &text, Icon icon = Icon::Information, const QString &title = {})
    {
        ask(text, icon, Buttons::Ok, title);
    }
};

// The installed prompter; never null (a fallback writes to the log when nothing is installed).
Prompter &prompter();
// Installs a prompter and returns the previous one.
std::unique_ptr<Prompter> installPrompter(std::unique_ptr<Prompter> prompter);
