#pragma once

#include "core/database.h"
#include "core/statementfault.h"
#include "records/recordtestsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// Driving record screens as a user would, and reading the database behind them.
namespace ScreenTest {

template <typename T = QWidget> T *child(QWidget *screen, const char *name)
{
    T *w = screen->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << "no control " << name;
    return w;
}

inline QLineEdit *field(QWidget *screen, const char *name)
{
    return child<QLineEdit>(screen, name);
}

// Replaces a field's text by typing, as the user would.
inline void retype(QWidget *screen, const char *name, const QString &text)
{
    QLineEdit *edit = field(screen, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

inline void press(QWidget *screen, const char *name)
{
    QPushButton *b = child<QPushButton>(screen, name);
    ASSERT_TRUE(b->isEnabled() && b->isVisibleTo(screen)) << name << " is not available";
    QTest::mouseClick(b, Qt::LeftButton);
}

// How a date typed into a record screen's date field is left.
enum class DateLeave { Enter, Tab, ClickOnSave };

// Clicks into the month of the date field whose text box is `box`, types `typed` ("<Del>" blanks
// the section) and leaves it `leave`'s way; Save (cmdUpdate) is pressed as the way out, or after
// a Tab that left the field.
inline void typeDateAndLeave(QWidget *screen, QWidget *box, const char *typed, DateLeave leave)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, box->height() / 2));
    if (QLatin1String(typed) == QLatin1String("<Del>"))
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, QLatin1String(typed));
    if (leave == DateLeave::Enter)
        QTest::keyClick(box, Qt::Key_Return);
    if (leave == DateLeave::Tab)
        QTest::keyClick(box, Qt::Key_Tab);
    QCoreApplication::processEvents();
    const bool left = leave == DateLeave::Tab && !box->hasFocus();
    if (left || leave == DateLeave::ClickOnSave)
        press(screen, "cmdUpdate");
    QCoreApplication::processEvents();
}

inline bool shown(QWidget *screen, const char *name)
{
    return child(screen, name)->isVisibleTo(screen);
}

inline bool enabled(QWidget *screen, const char *name)
{
    return child(screen, name)->isEnabled();
}

using RecordTest::exec;

inline QStringList rows(const Connection &c, const QString &sql)
{
    QStringList out;
    auto r = Sql::select(c.db(), sql);
    EXPECT_TRUE(r.ok()) << r.error().description.toStdString();
    const RowSet set = r.valueOr({});
    for (const QVariantList &row : set.rows()) {
        QStringList values;
        for (const QVariant &v : row)
            values << v.toString();
        out << values.join('|');
    }
    return out;
}

// Puts the focus into a box of a window made active, as a person's click does: the box's leave
// check then answers the keys that leave it.
inline void focusBox(QWidget *box)
{
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    QCoreApplication::processEvents();
}

// While the object lives, the database refuses the next commit of a transaction, once: the
// layer's statement fault seam fails its COMMIT, and the transaction scope then rolls the
// transaction back, as after a commit the server refused.
class RefusedCommit
{
public:
    RefusedCommit()
    {
        Sql::setStatementFault([this](const QString &sql, const QVariantList &) {
            if (m_refused || sql != QLatin1String("COMMIT"))
                return std::optional<SqlError>();
            m_refused = true;
            return std::optional<SqlError>(
                SqlError{-1, QStringLiteral("The commit was refused."), sql});
        });
    }
    ~RefusedCommit() { Sql::setStatementFault({}); }
    RefusedCommit(const RefusedCommit &) = delete;
    RefusedCommit &operator=(const RefusedCommit &) = delete;
    bool refused() const { return m_refused; }

private:
    bool m_refused = false;
};

// Acts on the next modal window of the type once it is the active one, as the user meets (or
// answers) a window that a step opened.
template <typename Window> void whenShown(std::function<void(Window *)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        act(window);
    });
    poll->start();
}

// Saves a picture of the window when HARVENLODE_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents(); // lays out what the last action showed or hid
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace ScreenTest
