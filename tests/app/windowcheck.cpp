/*
 * Checks a shown top-level window for layout and convention faults and returns each as a readable
 * sentence. windowFaults walks every shown child widget of the window, running text, tab bar,
 * tree, grid header and grid cell checks on each. It then runs whole-window passes for amount
 * boxes, overlaps, tab order, access keys and the default button. openingFaults is separate: it
 * reads the application's current focus, so it must run before anything moves the focus. Every
 * check appends to one QStringList passed by reference, and widgets are named as "objectName
 * (ClassName)" throughout.
 */
#include "app/windowcheck.h"

#include "kit/colorscheme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace {

QString nameOf(const QWidget *w)
{
    // An unnamed widget is still reported by its class, e.g. "<unnamed> (QLabel)".
    const QString name = w->objectName().isEmpty() ? QStringLiteral("<unnamed>") : w->objectName();
    return QStringLiteral("%1 (%2)").arg(name, QLatin1String(w->metaObject()->className()));
}

QString plainText(QString text)
{
    // Mnemonic ampersands are dropped while a doubled one stays as a literal: "Save && &Close"
    // becomes "Save & Close". The \x01 placeholder keeps "&&" from being removed by the next step.
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

bool shown(const QWidget *w, const QWidget *window)
{
    // Widgets on a hidden stack or tab page are not visible to the window, so they drop out of the
    // checks until their page is shown.
    return w->isVisibleTo(window) && !w->size().isEmpty();
}

// Widgets whose children are their own business, not controls laid out beside each other.
bool isControl(const QWidget *w)
{
    // Item views and text edits count as controls, but a plain QScrollArea does not, so
    // checkOverlaps can still descend into its contents.
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const QProgressBar *>(w) || qobject_cast<const QCalendarWidget *>(w) ||
           qobject_cast<const QMenuBar *>(w) ||
           (qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QScrollArea *>(w));
}

void checkText(const QWidget *w, QStringList &faults)
{
    QSize needed;
    QString text;
    // Empty labels and word-wrapping labels return early; for any other label its minimum size
    // hint is the room it needs.
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->text().isEmpty() || label->wordWrap())
            return;
        text = label->text();
        needed = label->minimumSizeHint();
    } else if (const auto *button = qobject_cast<const QPushButton *>(w)) {
        if (button->text().isEmpty())
            return;
        text = plainText(button->text());
        // Push buttons are measured by hand: the text advance, the style's button margin, two
        // frame widths, and the icon width plus 4 px when an icon is set. For example, 60 px of
        // text with a 6 px margin and 2 px frames needs 70 px.
        const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                           2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        needed = QSize(w->fontMetrics().horizontalAdvance(text) + icon + margin,
                       w->fontMetrics().height());
    } else if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
        text = plainText(static_cast<const QAbstractButton *>(w)->text());
        if (text.isEmpty())
            return;
        // Check boxes and radio buttons use their own size hint, which covers the indicator as
        // well as the text.
        needed = w->sizeHint();
    } else {
        return;
    }
    // Either dimension falling short is a fault, and the message gives both the needed and the
    // actual size.
    if (needed.width() > w->width() || needed.height() > w->height())
        faults << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                      .arg(nameOf(w), text)
                      .arg(needed.width())
                      .arg(needed.height())
                      .arg(w->width())
                      .arg(w->height());
}

void checkTabs(const QTabBar *bar, QStringList &faults)
{
    // The size hint is the width all tabs take side by side. The fault names the parent, usually
    // the tab widget, rather than the bar itself.
    if (bar->sizeHint().width() > bar->width())
        faults << QStringLiteral("%1: its tabs need %2 px, have %3")
                      .arg(nameOf(bar->parentWidget() ? bar->parentWidget() : bar))
                      .arg(bar->sizeHint().width())
                      .arg(bar->width());
}

// A tree shows every row's text uncut, with every group opened.
void checkTree(QTreeView *tree, QStringList &faults)
{
    if (!tree->model())
        return;
    // This leaves every group of the tree open after the check, so the nested rows are among those
    // measured.
    tree->expandAll();
    for (int column = 0; column < tree->model()->columnCount(); ++column) {
        if (tree->isColumnHidden(column))
            continue;
        // Through the public base: the tree counts each row's indentation.
        const int needed = static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(column);
        // The column is only as wide as what the viewport shows of it.
        const int width = qMin(tree->columnWidth(column), tree->viewport()->width());
        if (needed > width)
            faults << QStringLiteral("%1: column %2 needs %3 px to show its rows, has %4")
                          .arg(nameOf(tree))
                          .arg(column)
                          .arg(needed)
                          .arg(width);
    }
}

// A grid's heading is a caption a user reads ("Crew Number"), never a column name (`CrewNumber`).
bool looksLikeColumnName(const QString &caption)
{
    // This matches a single word with a lower-case letter directly before an upper-case one.
    // "CrewNumber" matches, while "Crew Number" and "ID" do not.
    static const QRegularExpression joined(QStringLiteral("^\\S*[a-z][A-Z]\\S*$"));
    return joined.match(caption.trimmed()).hasMatch();
}

void checkHeader(const QTableView *grid, QStringList &faults)
{
    const QHeaderView *header = grid->horizontalHeader();
    if (!header->isVisible() || !grid->model())
        return;
    // The header margin is counted on both sides of the caption.
    const int margin = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int room = grid->viewport()->width();
    // A header that highlights the selected row's sections shows their headings in bold.
    QFont font = header->font();
    font.setBold(font.bold() || header->highlightSections());
    const QFontMetrics headingFont(font);
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString caption = grid->model()->headerData(section, Qt::Horizontal).toString();
        if (looksLikeColumnName(caption))
            faults << QStringLiteral("%1: the heading \"%2\" is a column name, not a caption")
                          .arg(nameOf(grid), caption);
        // Each visible section gets three tests: a column-name caption, a caption wider than its
        // section, and a section ending past the viewport. For example, a section at 400 px that
        // is 150 px wide ends at 550, which is reported in a 520 px grid.
        const int needed = headingFont.horizontalAdvance(caption) + margin;
        const int width = header->sectionSize(section);
        if (needed > width)
            faults << QStringLiteral("%1: column \"%2\" needs %3 px, has %4")
                          .arg(nameOf(grid), caption)
                          .arg(needed)
                          .arg(width);
        const int end = header->sectionPosition(section) + width;
        if (end > room)
            faults << QStringLiteral("%1: column \"%2\" ends at %3 px, the grid shows %4")
                          .arg(nameOf(grid), caption)
                          .arg(end)
                          .arg(room);
    }
}

// The texts that give a window's controls their access keys (Alt+letter), with who shows them.
QList<QPair<QString, QString>> accessKeyTexts(QWidget *window)
{
    QList<QPair<QString, QString>> texts;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Only widgets of this very window that are shown give access keys, so hidden pages and
        // nested windows never clash with the page in view.
        if (w->window() != window || !shown(w, window) || isInnerPart(w, window))
            continue;
        // Labels count only with a buddy, since a label's mnemonic without one moves the focus
        // nowhere.
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            texts.append({button->text(), nameOf(w)});
        else if (const auto *box = qobject_cast<const QGroupBox *>(w))
            texts.append({box->title(), nameOf(w)});
        else if (const auto *label = qobject_cast<const QLabel *>(w); label && label->buddy())
            texts.append({label->text(), nameOf(w)});
        else if (const auto *bar = qobject_cast<const QTabBar *>(w)) {
            for (int tab = 0; tab < bar->count(); ++tab)
                texts.append({bar->tabText(tab), nameOf(w)});
        } else if (const auto *menus = qobject_cast<const QMenuBar *>(w)) {
            for (const QAction *menu : menus->actions())
                texts.append({menu->text(), nameOf(w)});
        }
    }
    return texts;
}

// Alt+letter presses one control only: two shown controls of a window never share a letter.
void checkAccessKeys(QWidget *window, QStringList &faults)
{
    QHash<QKeySequence, QString> owners;
    for (const auto &[text, owner] : accessKeyTexts(window)) {
        // An empty sequence means the text has no single '&'. "Add &Part" and "&Print" both give
        // Alt+P.
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            continue;
        const QString shownText = QStringLiteral("\"%1\" of %2").arg(text, owner);
        // The first owner of a letter is kept, and each later sharer is reported against it, so
        // three controls on one letter give two faults.
        if (owners.contains(key))
            faults << QStringLiteral("%1 is the access key of %2 and of %3")
                          .arg(
                              key.toString(QKeySequence::NativeText), owners.value(key), shownText);
        else
            owners.insert(key, shownText);
    }
}

bool isField(const QWidget *w)
{
    // Read-only edits and spin boxes are not fields. Combo boxes, check boxes, radio buttons and
    // item views always are.
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QCheckBox *>(w) ||
           qobject_cast<const QRadioButton *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

// The control a child of a compound field (the line edit of a combo box, a spin box) belongs to.
const QWidget *fieldOf(const QWidget *w, const QWidget *window)
{
    const QWidget *field = w;
    // The walk goes all the way up to the window and keeps the outermost enclosing spin box, combo
    // box or item view. Focus in an editable combo box's line edit therefore counts as focus on
    // the combo box.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QAbstractItemView *>(p))
            field = p;
    }
    return field;
}

// A dialog names the button that Enter presses (its main action; while that button is disabled,
// as Save is while nothing changed, Enter presses nothing).
void checkDefaultButton(QWidget *window, QStringList &faults)
{
    // Only dialogs are checked, because Enter presses a default button only in a QDialog.
    if (!qobject_cast<QDialog *>(window))
        return;
    bool anyButton = false;
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->window() != window)
            continue;
        // Any default button satisfies the rule, even one that is hidden or disabled.
        if (button->isDefault())
            return;
        // A dialog with no shown push button passes, since there is nothing for Enter to press.
        anyButton = anyButton || shown(button, window);
    }
    if (anyButton)
        faults << QStringLiteral("the dialog has no default button: Enter presses nothing");
}

} // namespace

// This passes when the focus is in this window on a field, after fieldOf lifts it to its compound
// control. Otherwise it reports once, naming the first shown, enabled field in findChildren order
// that is not an item view. A window with no such field gives no fault.
QStringList openingFaults(QWidget *window)
{
    QStringList faults;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == window && isField(fieldOf(focus, window)))
        return faults;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (isField(w) && w->window() == window && shown(w, window) && w->isEnabled() &&
            !isInnerPart(w, window) && !qobject_cast<const QAbstractItemView *>(w)) {
            faults << QStringLiteral(
                          "the window opens with the focus on %1, not in a field such as %2")
                          .arg(focus ? nameOf(focus) : QStringLiteral("nothing"), nameOf(w));
            break;
        }
    }
    return faults;
}

namespace {

// Dates are shown as MM/dd/yyyy everywhere.
bool showsOtherDateFormat(const QString &text)
{
    // This matches ISO dates such as 2026-12-13, a day before a month name such as "13 Dec 2026"
    // or "13 December 2026", and slash dates with a one-digit month or day such as 1/5/2026.
    // "12/13/2026" matches none of these.
    static const QRegularExpression other(QStringLiteral(
        "\\b\\d{4}-\\d{2}-\\d{2}\\b|\\b\\d{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|"
        "Oct|Nov|Dec)[a-z]* \\d{4}\\b|\\b(\\d/\\d{1,2}|\\d{1,2}/\\d)/\\d{4}\\b"));
    return other.match(text).hasMatch();
}

// Money is shown as $#,##0.00: a column whose heading names an amount holds nothing else (a cost
// centre is no amount).
bool isMoneyHeading(const QString &caption)
{
    // This matches Cost, Price, Amount and Expense(s) as whole words, in any case, unless "
    // Center" or " Centre" follows, as well as any "$". "Unit Cost" is an amount heading; "Cost
    // Center" is not.
    static const QRegularExpression money(
        QStringLiteral("\\b(Cost|Price|Amount|Expense|Expenses)\\b(?! Cent(er|re))|\\$"),
        QRegularExpression::CaseInsensitiveOption);
    return money.match(caption).hasMatch();
}

bool isMoney(const QString &text)
{
    // An empty text passes, as does a dollar amount with comma groups and two decimals and an
    // optional leading minus. "$1,014.50" and "-$3.00" pass, while "14.50" and "$1014.50" fail.
    static const QRegularExpression money(QStringLiteral("^-?\\$\\d{1,3}(,\\d{3})*\\.\\d{2}$"));
    return text.isEmpty() || money.match(text).hasMatch();
}

void checkCells(const QAbstractItemView *grid, QStringList &faults)
{
    const QAbstractItemModel *model = grid->model();
    // Only the first 50 rows of each column are read, and the break after the first bad cell keeps
    // each column to at most one fault.
    constexpr int kRowsLooked = 50;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        const bool money = isMoneyHeading(caption);
        for (int row = 0; row < qMin(model->rowCount(), kRowsLooked); ++row) {
            // This reads the display-role text, the same string a user sees in the cell.
            const QString text = model->index(row, column).data().toString();
            if (showsOtherDateFormat(text) || (money && !isMoney(text))) {
                faults << QStringLiteral("%1: column \"%2\" shows \"%3\"")
                              .arg(nameOf(grid), caption, text);
                break;
            }
        }
    }
}

bool holds(QLayoutItem *item, const QWidget *w)
{
    if (!item)
        return false;
    if (item->widget() == w)
        return true;
    QLayout *layout = item->layout();
    // The search recurses into nested layouts, so a box inside a QHBoxLayout that fills a form
    // row's field still finds that row.
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (holds(layout->itemAt(i), w))
            return true;
    }
    return false;
}

// The caption a box is read by: the label naming it as its buddy, else the label of its row in
// a form (the box alone or in a row of controls) or the cell left of it in a grid layout.
QString captionOf(const QLineEdit *box, const QWidget *window)
{
    // A buddy label anywhere in the window wins first, then a form row, then the grid cell to the
    // left. An empty result means the box gets no amount check.
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() == box)
            return plainText(label->text());
    }
    const QWidget *parent = box->parentWidget();
    if (!parent)
        return {};
    // findChildren also reaches layouts nested inside the parent's top layout, since each nested
    // layout is a child of the layout around it.
    for (const QFormLayout *form : parent->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (!holds(form->itemAt(row, QFormLayout::FieldRole), box))
                continue;
            const QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
            if (const auto *text = label ? qobject_cast<const QLabel *>(label->widget()) : nullptr)
                return plainText(text->text());
        }
    }
    for (const QGridLayout *grid : parent->findChildren<QGridLayout *>()) {
        const int index = grid->indexOf(box);
        if (index < 0)
            continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        // Only the cell directly left of the box's top-left cell is read; any other cell in the
        // row is ignored.
        const QLayoutItem *left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
        if (const auto *label = left ? qobject_cast<const QLabel *>(left->widget()) : nullptr)
            return plainText(label->text());
    }
    return {};
}

// Boxes add the amounts that lists show beside other figures (a budget, a rate per hour).
bool isMoneyCaption(const QString &caption)
{
    static const QRegularExpression money(
        QStringLiteral("\\b(Budget|Rate|Payment|Credit Limit|Salvage Value)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // "Salvage Value:" counts only through the second list, while "Price" already counts as an
    // amount heading.
    return isMoneyHeading(caption) || money.match(caption).hasMatch();
}

// An amount box shows $#,##0.00 whenever nobody types in it: every box of the window is read,
// on the page shown or not.
void checkAmountBoxes(const QWidget *window, QStringList &faults)
{
    for (const QLineEdit *box : window->findChildren<QLineEdit *>()) {
        // A box holding the application's or the window's focus is skipped, so a value being typed
        // is not judged. Boxes on hidden pages are still read.
        if (box->window() != window || isInnerPart(box, window) ||
            box == QApplication::focusWidget() || box == window->focusWidget())
            continue;
        const QString caption = captionOf(box, window);
        if (isMoneyCaption(caption) && !isMoney(box->text()))
            faults << QStringLiteral("%1 under \"%2\" shows \"%3\"")
                          .arg(nameOf(box), caption, box->text());
    }
}

void checkShownText(const QWidget *w, QStringList &faults)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (const auto *line = qobject_cast<const QLineEdit *>(w))
        text = line->text();
    // Only labels and line edits give text; for any other widget the empty string never matches.
    if (showsOtherDateFormat(text))
        faults << QStringLiteral("%1 shows \"%2\"").arg(nameOf(w), text);
}

void checkOverlaps(const QWidget *container, const QWidget *window, QStringList &faults)
{
    // Only direct children are compared, because siblings share their parent's coordinates and
    // their geometry() rectangles can be compared as they are.
    QList<const QWidget *> children;
    for (const QObject *o : container->children()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        if (w && !w->isWindow() && shown(w, window) && !isInnerPart(w, window))
            children << w;
    }
    for (int i = 0; i < children.size(); ++i) {
        for (int j = i + 1; j < children.size(); ++j) {
            // QRect::intersects needs a shared area, so widgets that only touch edge to edge are
            // not reported.
            if (children[i]->geometry().intersects(children[j]->geometry()))
                faults << QStringLiteral("%1 and %2 overlap")
                              .arg(nameOf(children[i]), nameOf(children[j]));
        }
    }
    // Containers are entered recursively, and a scroll area is entered through its contents
    // widget, so controls nested at any depth are compared with their own siblings.
    for (const QWidget *child : std::as_const(children)) {
        if (!isControl(child))
            checkOverlaps(child, window, faults);
        else if (const auto *area = qobject_cast<const QScrollArea *>(child);
                 area && area->widget())
            checkOverlaps(area->widget(), window, faults);
    }
}

// Tab stops at one option button of a group; the arrow keys reach the others.
bool reachedByArrows(const QWidget *w, const QList<QWidget *> &chain)
{
    const auto *option = qobject_cast<const QRadioButton *>(w);
    // Only auto-exclusive radio buttons qualify, and only when another radio button with the same
    // parent is in the Tab chain.
    if (!option || !option->autoExclusive())
        return false;
    for (const QWidget *other : chain) {
        if (qobject_cast<const QRadioButton *>(other) &&
            other->parentWidget() == option->parentWidget())
            return true;
    }
    return false;
}

bool takesTabFocus(const QWidget *w, const QWidget *window)
{
    // A widget with a focus proxy is left out here; checkTabOrder accepts it when its proxy is in
    // the chain.
    return w->window() == window && shown(w, window) && w->isEnabled() && !w->focusProxy() &&
           (w->focusPolicy() & Qt::TabFocus) && !isInnerPart(w, window);
}

// Each control the Tab key reaches next must not lie wholly above the one before it unless it
// stands in a column further right.
void checkTabOrder(QWidget *window, QStringList &faults)
{
    QList<QWidget *> chain;
    // The walk stops at the window or at the first repeated widget, so a focus chain that loops
    // without returning to the window still ends.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (chain.contains(w))
            break;
        if (takesTabFocus(w, window))
            chain << w;
    }
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (isField(w) && w->window() == window && shown(w, window) && w->isEnabled() &&
            !isInnerPart(w, window) && !chain.contains(w) && !reachedByArrows(w, chain) &&
            !(w->focusProxy() && chain.contains(w->focusProxy())))
            faults << QStringLiteral("Tab never reaches %1").arg(nameOf(w));
    }
    // Chain members have different parents, so each is mapped into window coordinates before the
    // rectangles are compared.
    const auto rectOf = [window](const QWidget *w) {
        return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    };
    for (int i = 1; i < chain.size(); ++i) {
        const QRect before = rectOf(chain[i - 1]);
        const QRect next = rectOf(chain[i]);
        // In the test window, cmdTop spans y 200 to 229 at x 60, and cmdUnder spans y 15 to 44 at
        // x 30. Because 44 < 200 and 30 ≤ 60, the step is reported. A step up into a column that
        // starts further right is allowed.
        if (next.bottom() < before.top() && next.left() <= before.left())
            faults << QStringLiteral("Tab goes back up from %1 to %2")
                          .arg(nameOf(chain[i - 1]), nameOf(chain[i]));
    }
}

} // namespace

// The title bar shows the caption beside the icon and the window buttons, in a bold font.
void checkCaption(const QWidget *window, QStringList &faults)
{
    // 140 px is the room set aside beside the title. For example, a title 260 px wide in bold
    // needs a 400 px window, so a 200 px window is reported. An empty title is never a fault.
    constexpr int kIconAndButtons = 140;
    QFont font = window->font();
    font.setBold(true);
    const int needed =
        QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kIconAndButtons;
    if (!window->windowTitle().isEmpty() && needed > window->width())
        faults << QStringLiteral("the caption \"%1\" needs a window %2 px wide, it is %3")
                      .arg(window->windowTitle())
                      .arg(needed)
                      .arg(window->width());
}

QStringList windowFaults(QWidget *window, const QSize &screen)
{
    QStringList faults;
    // Frameless windows have no title bar, so their caption is not measured.
    if (!(window->windowFlags() & Qt::FramelessWindowHint))
        checkCaption(window, faults);
    // The frame geometry includes the title bar and borders, so the window's outer size is
    // compared with the screen.
    const QSize size = window->frameGeometry().size();
    if (size.width() > screen.width() || size.height() > screen.height())
        faults << QStringLiteral("the window is %1x%2, larger than a %3x%4 screen")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(screen.width())
                      .arg(screen.height());
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Widgets of nested windows, such as dialogs parented here, are left to their own check.
        if (w->window() != window || !shown(w, window))
            continue;
        if (const auto *bar = qobject_cast<const QTabBar *>(w))
            checkTabs(bar, faults);
        if (auto *tree = qobject_cast<QTreeView *>(w))
            checkTree(tree, faults);
        if (const auto *grid = qobject_cast<const QTableView *>(w)) {
            checkHeader(grid, faults);
            if (grid->model())
                checkCells(grid, faults);
        }
        // The isInnerPart filter applies only to the text checks; tab bars, trees and grids are
        // checked either way.
        if (!isInnerPart(w, window)) {
            checkText(w, faults);
            checkShownText(w, faults);
        }
    }
    // The whole-window passes run after the per-widget loop, and their order sets the order in
    // which faults are listed.
    checkAmountBoxes(window, faults);
    checkOverlaps(window, window, faults);
    checkTabOrder(window, faults);
    checkAccessKeys(window, faults);
    checkDefaultButton(window, faults);
    return faults;
}
