#include "shell/messageboxprompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <gtest/gtest.h>

// The text question of the program's prompter: the proposed text is offered, the typed text (an
// empty one too) comes back, Cancel gives nothing.
TEST(MessageBoxPrompter, TheTextQuestionGivesTheTypedTextOrNothing)
{
    MessageBoxPrompter prompter;
    const struct
    {
        QString typed;
        bool accept;
        std::optional<QString> expected;
    } cases[] = {{"O'Brien\nsecond line", true, QStringLiteral("O'Brien\nsecond line")},
                 {"", true, QString()},
                 {"ignored", false, std::nullopt}};
    for (const auto &c : cases) {
        QString offered;
        bool found = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            found = dialog != nullptr;
            if (!dialog)
                return;
            offered = dialog->textValue();
            dialog->setTextValue(c.typed);
            c.accept ? dialog->accept() : dialog->reject();
        });
        EXPECT_EQ(prompter.askText(QStringLiteral("Reason?"), QStringLiteral("the note")),
                  c.expected)
            << c.typed.toStdString();
        EXPECT_TRUE(found);
        EXPECT_EQ(offered, QStringLiteral("the note"));
    }
}
