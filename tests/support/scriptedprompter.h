#pragma once

#include "core/prompter.h"

#include <QList>
#include <QStringList>

// Records every message and answers questions from a queue; a question nobody scripted fails
// the test.
class ScriptedPrompter final : public Prompter
{
public:
    struct Message
    {
        QString text;
        Icon icon;
        Buttons buttons;
        Answer defaultAnswer = Answer::Ok;
    };

    Answer ask(const QString &text, Icon icon, Buttons buttons, const QString &title,
               Answer defaultAnswer) override;

    void queueAnswer(Answer answer) { m_answers << answer; }
    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

private:
    QList<Message> m_messages;
    QList<Answer> m_answers;
};
