#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

Prompter::Answer ScriptedPrompter::ask(const QString &text, Icon icon, Buttons buttons, const QString &,
                                       Answer defaultAnswer)
{
    m_messages.append({text, icon, buttons, defaultAnswer});
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (buttons != Buttons::Ok)
        ADD_FAILURE() << "Unscripted question: " << text.toStdString();
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<QString> ScriptedPrompter::askText(const QString &text, const QString &proposed,
                                                 const QString &)
{
    m_messages.append({text, Icon::Question, Buttons::OkCancel, Answer::Ok, proposed});
    if (!m_textAnswers.isEmpty())
        return m_textAnswers.takeFirst();
    ADD_FAILURE() << "Unscripted text question: " << text.toStdString();
    return std::nullopt;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList result;
    for (const Message &m : m_messages)
        result << m.text;
    return result;
}
