#include "kit/keyevents.h"

#include "core/clock.h"
#include "core/keyfilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QObject>
#include <QWidget>
#include <algorithm>

int keyPressCode(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return -1;
    switch (event->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: break;
    }
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isPrint())
        return -1;
    return text.at(0).unicode();
}

int virtualKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + (key - Qt::Key_0) : 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    static const struct
    {
        int qt;
        int vk;
    } table[] = {{Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Backtab, 9},
                 {Qt::Key_Clear, 12},    {Qt::Key_Return, 13},  {Qt::Key_Enter, 13},
                 {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
                 {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
                 {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},  {Qt::Key_PageDown, 34},
                 {Qt::Key_End, 35},      {Qt::Key_Home, 36},    {Qt::Key_Left, 37},
                 {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},
                 {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},  {Qt::Key_Delete, 46},
                 {Qt::Key_Super_L, 91},  {Qt::Key_Super_R, 92}, {Qt::Key_Menu, 93},
                 {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145}};
    for (const auto &entry : table) {
        if (entry.qt == key)
            return entry.vk;
    }
    return 0;
}

namespace {

class KeyFilter : public QObject
{
public:
    KeyFilter(QObject *parent, QVariant dataType, bool filter, bool upperCase)
        : QObject(parent)
        , m_dataType(std::move(dataType))
        , m_filter(filter)
        , m_upperCase(upperCase)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || m_resending)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const int code = keyPressCode(key);
        if (code < 0)
            return false;
        if (m_filter && !allowed(code))
            return true;
        if (m_upperCase && ChangeCase(code) != code) {
            // The field gets the upper-case letter in place of the typed one.
            QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers() | Qt::ShiftModifier,
                            QString(QChar(ChangeCase(code))), key->isAutoRepeat(), key->count());
            m_resending = true;
            QCoreApplication::sendEvent(watched, &upper);
            m_resending = false;
            return true;
        }
        return false;
    }

private:
    // A list of data types allows a key that one of them allows.
    bool allowed(int code) const
    {
        if (m_dataType.typeId() == QMetaType::QVariantList || m_dataType.typeId() == QMetaType::QStringList) {
            const QVariantList types = m_dataType.toList();
            return std::any_of(types.begin(), types.end(),
                               [code](const QVariant &type) { return Type_Check(code, type, 2); });
        }
        return Type_Check(code, m_dataType, 2);
    }

    QVariant m_dataType;
    bool m_filter;
    bool m_upperCase;
    bool m_resending = false;
};

} // namespace

void InstallKeyFilter(QWidget *field, const QVariant &dataType, bool upperCase)
{
    field->installEventFilter(new KeyFilter(field, dataType, true, upperCase));
}

void InstallUpperCaseFilter(QWidget *field)
{
    field->installEventFilter(new KeyFilter(field, {}, false, true));
}

namespace {

class TimeStampKey : public QObject
{
public:
    explicit TimeStampKey(QPlainTextEdit *notes)
        : QObject(notes)
        , m_notes(notes)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_notes || event->type() != QEvent::KeyPress || m_notes->isReadOnly())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_D || key->modifiers() != Qt::ControlModifier)
            return false;
        QTextCursor cursor = m_notes->textCursor();
        cursor.setPosition(cursor.selectionStart());
        cursor.insertText(timeStampText(Clock::now()));
        m_notes->setTextCursor(cursor);
        return true;
    }

private:
    QPlainTextEdit *m_notes;
};

} // namespace

void InstallTimeStampKey(QPlainTextEdit *notes)
{
    notes->installEventFilter(new TimeStampKey(notes));
}

QString timeStampText(const QDateTime &moment)
{
    const QLocale locale;
    return locale.toString(moment.time(), QStringLiteral("h:m AP")) + QLatin1Char(' ') +
           locale.toString(moment.date(), QLocale::ShortFormat);
}
