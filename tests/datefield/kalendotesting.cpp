/*
 * Drives a Kalendo in tests: it finds the field's "txtDate" text box and reads which section of
 * its text is selected. It also finds the on-screen point where a click puts the caret, types
 * scripts of characters and named keys, and pins today's date. selectedSection depends on the
 * MM/dd/yyyy layout, whose sections sit at fixed character positions.
 */
#include "kalendotesting.h"

#include <QHash>
#include <QTest>

#include <utility>

std::ostream &operator<<(std::ostream &stream, Section section)
{
    // The names are indexed by the enum's underlying value, so their order must match the
    // declaration of Section.
    static const char *const names[] = {"Month", "Day", "Year", "Whole", "None"};
    return stream << names[static_cast<int>(section)];
}

Section selectedSection(const Kalendo &field)
{
    const QLineEdit *box = textBox(field);
    // Pairs the selection start with its length, so one comparison checks both.
    const std::pair<int, int> selection{box->selectionStart(), box->selectedText().size()};
    // Tested first, because a wholly selected text "12" would also give {0, 2} and read as Month.
    if (box->hasSelectedText() && selection.second == box->text().size())
        return Section::Whole;
    // In MM/dd/yyyy the month spans characters 0–1, the day 3–4 and the year 6–9.
    if (selection == std::pair{0, 2})
        return Section::Month;
    if (selection == std::pair{3, 2})
        return Section::Day;
    if (selection == std::pair{6, 4})
        return Section::Year;
    // Also the answer with nothing selected, where the start is -1 and the length 0.
    return Section::None;
}

QLineEdit *textBox(const Kalendo &field)
{
    return field.findChild<QLineEdit *>(QStringLiteral("txtDate"));
}

QPoint caretPoint(QLineEdit *box, int position)
{
    box->setCursorPosition(position);
    // Moves the caret first, then takes the centre of the cursor rectangle, in the box's own
    // coordinates.
    return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
}

namespace {

struct NamedKey
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

NamedKey namedKey(const QString &name)
{
    static const QHash<QString, NamedKey> keys{
        {QStringLiteral("Left"), {Qt::Key_Left, Qt::NoModifier}},
        {QStringLiteral("Right"), {Qt::Key_Right, Qt::NoModifier}},
        {QStringLiteral("Up"), {Qt::Key_Up, Qt::NoModifier}},
        {QStringLiteral("Down"), {Qt::Key_Down, Qt::NoModifier}},
        {QStringLiteral("Del"), {Qt::Key_Delete, Qt::NoModifier}},
        {QStringLiteral("BS"), {Qt::Key_Backspace, Qt::NoModifier}},
        {QStringLiteral("Home"), {Qt::Key_Home, Qt::NoModifier}},
        {QStringLiteral("End"), {Qt::Key_End, Qt::NoModifier}},
        {QStringLiteral("PgUp"), {Qt::Key_PageUp, Qt::NoModifier}},
        {QStringLiteral("KP+"), {Qt::Key_Plus, Qt::KeypadModifier}},
        {QStringLiteral("KP-"), {Qt::Key_Minus, Qt::KeypadModifier}},
        {QStringLiteral("Ctrl+T"), {Qt::Key_T, Qt::ControlModifier}},
        {QStringLiteral("Ctrl+A"), {Qt::Key_A, Qt::ControlModifier}},
        {QStringLiteral("Enter"), {Qt::Key_Return, Qt::NoModifier}},
    };
    const auto found = keys.constFind(name);
    // Every name used in a script must be a key of the table above.
    Q_ASSERT(found != keys.constEnd());
    return *found;
}

} // namespace

void typeKeys(QWidget *target, const QString &script)
{
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (script.at(i) != u'<') {
            // A plain character is sent as its Latin-1 key.
            QTest::keyClick(target, script.at(i).toLatin1());
            continue;
        }
        // For "<KP+>" at i = 0, end is 4 and mid(1, 3) yields "KP+"; setting i to end lets the
        // loop's increment step past the '>'.
        const qsizetype end = script.indexOf(u'>', i + 1);
        const NamedKey key = namedKey(script.mid(i + 1, end - i - 1));
        QTest::keyClick(target, key.key, key.modifiers);
        i = end;
    }
}

FixedToday::FixedToday(QDate today)
{
    // The lambda captures the date by value, so it stays valid after the argument is gone.
    Kalendo::setTodayProvider([today] { return today; });
}

FixedToday::~FixedToday()
{
    Kalendo::setTodayProvider({});
}

void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}
