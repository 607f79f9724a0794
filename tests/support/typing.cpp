#include "support/typing.h"

#include <QTest>

bool typeAsAPerson(QWidget *box, const QString &text, const ScriptedPrompter &prompts)
{
    const qsizetype told = prompts.messages().size();
    for (const QChar c : text) {
        QTest::keyClick(box, c.toLatin1());
        if (prompts.messages().size() > told)
            return false;
    }
    return true;
}
