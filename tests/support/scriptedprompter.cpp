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

QStringList ScriptedPrompter::texts() const
{
    QStringList result;
    for (const Message &m : m_messages)
        result << m.text;
    return result;
}
