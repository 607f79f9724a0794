#pragma once

#include "core/prompter.h"

#include <QList>
#include <QStringList>
#include <functional>

// Records every message and answers questions from a queue; a question nobody scripted fails
// the test, and after failMessagesWhileWriting() so does any message shown while a write
// transaction is open (writeUnderWay()).
class ScriptedPrompter final : public Prompter
{
public:
    struct Message
    {
        QString text;
        Icon icon;
        Buttons buttons;
        Answer defaultAnswer = Answer::Ok;
        QString proposed = {};
    };

    Answer ask(const QString &text,
               Icon icon,
               Buttons buttons,
               const QString &title,
               Answer defaultAnswer) override;
    // A text question is recorded as a message with the proposed text in `proposed`; it takes
    // the next queued text answer (nothing: cancelled).
    std::optional<QString>
    askText(const QString &text, const QString &proposed, const QString &title = {}) override;

    // Nothing may wait for a person while a write holds the lock: from now on a message shown
    // meanwhile fails the test.
    void failMessagesWhileWriting() { m_failWhileWriting = true; }
    // `meanwhile` runs when the question is asked, before it is answered: what happens while the
    // person reads it.
    void queueAnswer(Answer answer, std::function<void()> meanwhile = {})
    {
        m_answers << QueuedAnswer{answer, std::move(meanwhile)};
    }
    void queueText(std::optional<QString> answer) { m_textAnswers << answer; }
    // Drops the answers no question took.
    void clearAnswers()
    {
        m_answers.clear();
        m_textAnswers.clear();
    }
    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

private:
    void expectNoWriteUnderWay(const QString &text) const;

    struct QueuedAnswer
    {
        Answer answer;
        std::function<void()> meanwhile;
    };

    bool m_failWhileWriting = false;
    QList<Message> m_messages;
    QList<QueuedAnswer> m_answers;
    QList<std::optional<QString>> m_textAnswers;
};
