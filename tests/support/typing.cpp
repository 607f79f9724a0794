/*
 * Drives widgets with keys the way a user would, for tests: one key at a time into a box, into a
 * list cell's erased editor, or all queued at once. typeAhead posts every key to a local Keyboard
 * as QueuedKey events, so each key reaches whichever window has the focus when its turn in the
 * event queue comes. Meanwhile a timer plays the reader, pressing Enter on a message box once the
 * keys have been quiet. keysOf turns a typing string into those keys.
 */
#include "support/typing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

bool typeAsAPerson(QWidget *box, const QString &text, const ScriptedPrompter &prompts)
{
    // The prompter's message count before typing. Any growth after a key means a message opened,
    // and the rest of the text is not typed.
    const qsizetype told = prompts.messages().size();
    for (const QChar c : text) {
        QTest::keyClick(box, c.toLatin1());
        if (prompts.messages().size() > told)
            return false;
    }
    return true;
}

QLineEdit *openCellErased(QAbstractItemView *list, const QModelIndex &cell)
{
    list->setCurrentIndex(cell);
    list->edit(cell);
    // The cell's own editor, open now: an editor closed before (hidden, deleted once the events
    // are processed) is no box the keys may go to.
    QWidget *open = list->indexWidget(cell);
    auto *editor = qobject_cast<QLineEdit *>(open);
    // A composite editor is searched for a line edit among its children.
    if (!editor && open)
        editor = open->findChild<QLineEdit *>();
    if (!editor) {
        ADD_FAILURE() << "no editor is open on the cell (" << cell.row() << ", " << cell.column()
                      << ") to type into";
        return nullptr;
    }
    // Selecting all and then pressing Backspace erases the text as a user would, so the editor
    // reacts to the erase itself.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    return editor;
}

QString noticeBeside(const QWidget *box)
{
    for (const QLabel *notice : box->window()->findChildren<QLabel *>("typingNotice")) {
        if (notice->isVisible())
            return notice->text();
    }
    return {};
}

QList<TypedKey> keysOf(const QString &typing)
{
    QList<TypedKey> keys;
    for (qsizetype i = 0; i < typing.size(); ++i) {
        const QChar c = typing.at(i);
        if (c == QLatin1Char('\t')) {
            keys << TypedKey{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};
        } else if (c == QLatin1Char('\n')) {
            keys << TypedKey{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
        } else if (c == QLatin1Char('^') && i + 1 < typing.size()) {
            const QChar letter = typing.at(++i).toLower();
            keys << TypedKey{Qt::Key_A + (letter.unicode() - 'a'), Qt::AltModifier, letter};
        } else {
            // Qt's letter keys are the upper-case code points, so 'a' gives 0x41, which is Key_A.
            // A non-ASCII character that is not a letter or digit gets Key_unknown but keeps its
            // text.
            const QChar upper = c.toUpper();
            const int key = upper.isLetterOrNumber() || upper.unicode() < 0x80
                                ? upper.unicode()
                                : int(Qt::Key_unknown);
            keys << TypedKey{key, Qt::NoModifier, QString(c)};
        }
    }
    return keys;
}

namespace {

// A key waiting for its turn in the event queue.
class QueuedKey : public QEvent
{
public:
    explicit QueuedKey(TypedKey key)
        : QEvent(type())
        , m_key(std::move(key))
    {
    }
    static Type type()
    {
        // Registered once per process, and every QueuedKey shares this type.
        static const Type registered = Type(registerEventType());
        return registered;
    }
    const TypedKey &key() const { return m_key; }

private:
    TypedKey m_key;
};

// The keyboard: hands each queued key to the window system for the window with the focus.
class Keyboard : public QObject
{
public:
    int pending = 0;
    QElapsedTimer sinceLastKey;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QueuedKey::type())
            return QObject::event(event);
        const TypedKey key = static_cast<QueuedKey *>(event)->key();
        --pending;
        // A key just handed on keeps the reader waiting another readingMs.
        sinceLastKey.restart();
        QPointer<QWindow> window = QGuiApplication::focusWindow();
        if (!window)
            return true;
        qt_handleKeyEvent(window, QEvent::KeyPress, key.key, key.modifiers, key.text);
        // The press may close the window, which the QPointer then nulls, and no release is sent to
        // it.
        if (window)
            qt_handleKeyEvent(window, QEvent::KeyRelease, key.key, key.modifiers, key.text);
        return true;
    }
};

} // namespace

QStringList typeAhead(const QList<TypedKey> &keys, int readingMs)
{
    Keyboard keyboard;
    keyboard.sinceLastKey.start();
    for (const TypedKey &key : keys) {
        ++keyboard.pending;
        QCoreApplication::postEvent(&keyboard, new QueuedKey(key));
    }
    QStringList read;
    // The person: once the keys have stopped for a while, reads an open message and presses
    // Enter on it, through the window system as the keys went.
    QTimer reader;
    reader.setInterval(50);
    // Reading restarts the quiet timer, so a box opened right after the Enter is also read only
    // after readingMs.
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || keyboard.sinceLastKey.elapsed() < readingMs || !box->windowHandle())
            return;
        read << box->text();
        keyboard.sinceLastKey.restart();
        qt_handleKeyEvent(box->windowHandle(), QEvent::KeyPress, Qt::Key_Return, {}, "\r");
        if (box && box->windowHandle())
            qt_handleKeyEvent(box->windowHandle(), QEvent::KeyRelease, Qt::Key_Return, {}, "\r");
    });
    reader.start();
    QElapsedTimer limit;
    limit.start();
    const auto messageOpen = [] {
        return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
    };
    // The loop ends once every key is delivered and no message box is open. The 30 s limit stops a
    // loop that would otherwise never end.
    while ((keyboard.pending > 0 || messageOpen()) && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A last pass handles the events that the final key or Enter posted.
    QCoreApplication::processEvents();
    return read;
}
