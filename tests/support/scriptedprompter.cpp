/*
 * Plays the person in front of the screen. Each message is recorded in order before it is
 * answered, and answers come first-in first-out from two queues, one for button questions and one
 * for text questions.
 */
#include "support/scriptedprompter.h"

#include "core/transaction.h"

#include <gtest/gtest.h>

// A message waits for a person; while a write is under way every other workstation's save
// waits with it and fails after its busy timeout.
void ScriptedPrompter::expectNoWriteUnderWay(const QString &text) const
{
    if (m_failWhileWriting && writeUnderWay())
        ADD_FAILURE() << "A message is shown while a write transaction is open: "
                      << text.toStdString();
}

Prompter::Answer ScriptedPrompter::ask(
    const QString &text, Icon icon, Buttons buttons, const QString &, Answer defaultAnswer)
{
    expectNoWriteUnderWay(text);
    m_messages.append({text, icon, buttons, defaultAnswer});
    // A queued answer is used even for a plain Ok message. Its `meanwhile` runs before the answer
    // is returned.
    if (!m_answers.isEmpty()) {
        const QueuedAnswer queued = m_answers.takeFirst();
        if (queued.meanwhile)
            queued.meanwhile();
        return queued.answer;
    }
    // An unscripted message with only Ok is answered Ok without a failure; any other unscripted
    // question fails and is cancelled.
    if (buttons != Buttons::Ok)
        ADD_FAILURE() << "Unscripted question: " << text.toStdString();
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<QString>
ScriptedPrompter::askText(const QString &text, const QString &proposed, const QString &)
{
    expectNoWriteUnderWay(text);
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
