#include "shell/messageboxprompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

QMessageBox::StandardButton buttonOf(Prompter::Answer answer)
{
    switch (answer) {
    case Prompter::Answer::Ok:
        return QMessageBox::Ok;
    case Prompter::Answer::Cancel:
        return QMessageBox::Cancel;
    case Prompter::Answer::Yes:
        return QMessageBox::Yes;
    case Prompter::Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// A message box is as wide as its text needs, which for a short message cuts the caption off in
// the title bar; the title bar shows the caption in bold beside the icon and the window buttons.
void makeRoomForTitle(QMessageBox &box)
{
    constexpr int kIconAndButtons = 140;
    QFont bold = box.font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kIconAndButtons;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(),
                      0,
                      1,
                      grid->columnCount());
}

std::function<void()> &beeper()
{
    static std::function<void()> beep = [] {
        QApplication::beep();
    };
    return beep;
}

// Keys typed on before a person can have read the message (a fast typist's next keys, already on
// their way when the box shows) would go to the box: a blank or Enter among them would answer it
// and the keys after it land in the field the message is about, making a value nobody typed. The
// box takes keys only once the keyboard has been quiet for a moment after it showed; every key
// before that is eaten, so what follows a refusal is typed by someone who saw it. The first key
// eaten beeps, as a box does for a key it cannot take, so that the typist hears that the keys
// went nowhere.
class TypeAheadGuard : public QObject
{
public:
    explicit TypeAheadGuard(QWidget *box)
        : m_box(box)
    {
        m_quiet.start();
        qApp->installEventFilter(this);
    }
    ~TypeAheadGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        if (!watched->isWidgetType())
            return false;
        const auto *receiver = static_cast<QWidget *>(watched);
        if (receiver != m_box && !m_box->isAncestorOf(receiver))
            return false;
        if (m_quiet.elapsed() >= kQuietMs)
            return false;
        if (type == QEvent::KeyPress) {
            m_quiet.restart();
            if (!std::exchange(m_beeped, true))
                beeper()();
        }
        return true;
    }

private:
    // Longer than the gaps between the keys of a typist going on, shorter than reading a line.
    static constexpr qint64 kQuietMs = 500;
    QWidget *m_box;
    QElapsedTimer m_quiet;
    bool m_beeped = false;
};

} // namespace

Prompter::Answer MessageBoxPrompter::ask(
    const QString &text, Icon icon, Buttons buttons, const QString &title, Answer defaultAnswer)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Harvenlode") : title);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        break;
    }
    if (QAbstractButton *preferred = box.button(buttonOf(defaultAnswer)))
        box.setDefaultButton(qobject_cast<QPushButton *>(preferred));
    makeRoomForTitle(box);
    const TypeAheadGuard typeAhead(&box);
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return buttons == Buttons::OkCancel || buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

std::optional<QString>
MessageBoxPrompter::askText(const QString &text, const QString &proposed, const QString &title)
{
    bool ok = false;
    // Several lines: the proposed text may be a note of several lines.
    const QString answer =
        QInputDialog::getMultiLineText(QApplication::activeWindow(),
                                       title.isEmpty() ? QStringLiteral("Harvenlode") : title,
                                       text,
                                       proposed,
                                       &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

void MessageBoxPrompter::setBeep(std::function<void()> beep)
{
    beeper() = beep ? std::move(beep) : [] {
        QApplication::beep();
    };
}
