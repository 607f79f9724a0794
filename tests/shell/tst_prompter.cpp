#include "app/windowcheck.h"
#include "shell/messageboxprompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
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

// A message box shows its whole caption however short its text: the program's name and a long
// caption of its own alike.
TEST(MessageBoxPrompter, TheMessageBoxShowsItsWholeCaption)
{
    MessageBoxPrompter prompter;
    const struct
    {
        const char *text;
        const char *title;
        Prompter::Buttons buttons;
    } cases[] = {{"Done.", "", Prompter::Buttons::Ok},
                 {"Saved.", "Harvenlode", Prompter::Buttons::Ok},
                 {"Go on?", "Inventory Order For Upcoming Services", Prompter::Buttons::YesNo}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList faults;
        bool found = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            found = box != nullptr;
            if (!box)
                return;
            for (const QString &fault : windowFaults(box))
                if (fault.startsWith(QLatin1String("the caption")))
                    faults << fault;
            box->reject();
        });
        prompter.ask(QLatin1String(c.text),
                     Prompter::Icon::Information,
                     c.buttons,
                     QLatin1String(c.title),
                     Prompter::Answer::Ok);
        EXPECT_TRUE(found);
        EXPECT_EQ(faults, QStringList()) << faults.join('\n').toStdString();
    }
}

// Keys typed on while a message is new are a fast typist's keys, not its answer: the box eats
// them, beeping once for them as a box does for a key it cannot take, and a key typed after a
// quiet moment answers it.
TEST(MessageBoxPrompter, TheKeysAMessageEatsAreHeardOnce)
{
    MessageBoxPrompter prompter;
    int beeps = 0;
    MessageBoxPrompter::setBeep([&beeps] { ++beeps; });
    int eatenWhileOpen = 0;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        for (const char key : {'N', 'e', 't', ' ', '3', '0'}) {
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
            eatenWhileOpen += QApplication::activeModalWidget() == box;
        }
        QTest::keyClick(box, Qt::Key_Return);
        // Read, then answered.
        QTimer::singleShot(600, [box] { QTest::keyClick(box, Qt::Key_Return); });
    });
    prompter.inform(QStringLiteral("This field takes digits only."));
    MessageBoxPrompter::setBeep({});
    EXPECT_EQ(eatenWhileOpen, 6) << "the blank did not answer the message";
    EXPECT_EQ(beeps, 1);
}
