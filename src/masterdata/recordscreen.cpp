#include "masterdata/recordscreen.h"

#include "core/prompter.h"
#include "core/typingrules.h"
#include "kit/comboloaders.h"
#include "kit/datagrid.h"
#include "kit/dateentry.h"
#include "kit/keyevents.h"
#include "kit/namedcontrols.h"
#include "kit/optionaldateedit.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "masterdata/masterdataentry.h"

#include <kalendo1/kalendo.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// What a field's own check of leaving it would say now: a typed box's rules, a date field's
// date; empty when it may be left.
QString typedFieldRefusal(const QWidget *control)
{
    if (const auto *box = qobject_cast<const QLineEdit *>(control))
        return typedTextRefusal(box);
    if (const auto *day = qobject_cast<const Kalendo *>(control))
        return dateFieldRefusal(*day);
    if (const auto *notes = qobject_cast<const QPlainTextEdit *>(control))
        return Typing::unstorableRefusal(notes->toPlainText());
    return {};
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Enter in a field must not press a button of the screen.
    b->setAutoDefault(false);
    return b;
}

QFrame *frame(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

int comboIndexOfId(const QComboBox *combo, const QString &id)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == id)
            return i;
    }
    return -1;
}

// Keys that would move the grid's current row other than by one row up or down.
bool movesGridRow(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        break;
    }
    // Typed letters search the grid's rows.
    const bool shortcut =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return !shortcut && !key->text().isEmpty() && key->text().at(0).isPrint();
}

QMap<QString, RecordReport> &reports()
{
    static QMap<QString, RecordReport> installed;
    return installed;
}

QMap<QString, RecordQuickFind> &quickFinds()
{
    static QMap<QString, RecordQuickFind> installed;
    return installed;
}

template <typename Entry>
void install(QMap<QString, Entry> &entries, const QString &screenName, Entry entry)
{
    if (entry)
        entries.insert(screenName, std::move(entry));
    else
        entries.remove(screenName);
}

// What a line edit holds: a masked box (a phone box) its whole text with literals and blanks.
// A number box gives its plain number ("3,600" is 3600), a masked box its whole text.
QString lineText(const QLineEdit *edit)
{
    return edit->inputMask().isEmpty() ? typedText(edit) : edit->displayText();
}

} // namespace

void installRecordReport(const QString &screenName, RecordReport report)
{
    install(reports(), screenName, std::move(report));
}

void installRecordQuickFind(const QString &screenName, RecordQuickFind find)
{
    install(quickFinds(), screenName, std::move(find));
}

RecordScreen::RecordScreen(RecordMachine::Variant variant,
                           std::unique_ptr<RecordSource> source,
                           std::unique_ptr<RecordWriter> writer,
                           QWidget *parent)
    : GuardedDialog(parent)
    , m_machine(variant, std::move(source), std::move(writer))
{
    createButtons();
    m_machine.setFieldCheck(
        [this](const QString &field) { return typedFieldRefusal(m_fields.value(field)); });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &RecordScreen::focusMoved);
}

// A window closed while shown hides in QDialog's destructor, after the fields are gone: the
// focus leaving then must not reach focusMoved().
RecordScreen::~RecordScreen()
{
    disconnect(m_focusWatch);
}

// The focus coming back from a message (a refusal's among them) into a field that holds a slip
// is no entry: what the field held before the slip stays the value to go back to.
void RecordScreen::focusMoved(QWidget *from, QWidget *to)
{
    const QString field = fieldHolding(to);
    if (field.isEmpty() || field == fieldHolding(from))
        return;
    if (typedFieldRefusal(m_fields.value(field)).isEmpty())
        m_machine.fieldEntered(field);
}

void RecordScreen::createButtons()
{
    const bool grid = m_machine.variant() == RecordMachine::Variant::Grid;
    const bool writes = m_machine.isWritable();

    if (!grid) {
        m_navigationPanel = frame(this, "picButtonPanel");
        auto *panel = new QHBoxLayout(m_navigationPanel);
        panel->setContentsMargins(0, 0, 0, 0);
        const struct
        {
            QPushButton **button;
            const char *name;
            QStyle::StandardPixmap icon;
            const char *tip;
            RecordMachine::Move move;
        } moves[] = {
            {&m_first,
             "cmdFirst",
             QStyle::SP_MediaSkipBackward,
             "Go to first record",
             RecordMachine::Move::First},
            {&m_previous,
             "cmdPrevious",
             QStyle::SP_MediaSeekBackward,
             "Go to previous record",
             RecordMachine::Move::Previous},
            {&m_next,
             "cmdNext",
             QStyle::SP_MediaSeekForward,
             "Go to next record",
             RecordMachine::Move::Next},
            {&m_last,
             "cmdLast",
             QStyle::SP_MediaSkipForward,
             "Go to last record",
             RecordMachine::Move::Last},
        };
        for (const auto &m : moves) {
            QPushButton *b = button(m_navigationPanel, m.name, {});
            b->setIcon(style()->standardIcon(m.icon));
            b->setToolTip(QLatin1String(m.tip));
            panel->addWidget(b);
            const RecordMachine::Move move = m.move;
            connect(
                b, &QPushButton::clicked, this, [this, move] { run(m_machine.Navigate(move)); });
            *m.button = b;
        }
        m_quickFind = button(m_navigationPanel, "cmdQFind", QStringLiteral("Q-&Find"));
        panel->addWidget(m_quickFind);
        connect(m_quickFind, &QPushButton::clicked, this, &RecordScreen::cmdQFind_Click);
        panel->addStretch();
    }

    if (writes) {
        m_add = button(this, "cmdAdd", grid ? QStringLiteral("&Add") : QStringLiteral("Add &New"));
        m_delete = button(this, "cmdDelete", QStringLiteral("&Delete"));
        if (m_navigationPanel)
            m_navigationPanel->layout()->addWidget(m_add);
        connect(m_add, &QPushButton::clicked, this, [this] { run(m_machine.Add()); });
        connect(m_delete, &QPushButton::clicked, this, [this] { run(m_machine.Delete()); });
    }

    m_buttonGroups = new QWidget(this);
    auto *groups = new QHBoxLayout(m_buttonGroups);
    groups->setContentsMargins(0, 0, 0, 0);

    m_browseGroup = frame(m_buttonGroups, "fraInitialButton");
    auto *browse = new QHBoxLayout(m_browseGroup);
    browse->setContentsMargins(0, 0, 0, 0);
    browse->addStretch();
    if (grid) {
        // Saving is only possible while adding or modifying.
        QPushButton *saveDisabled =
            button(m_browseGroup, "cmdSaveDisable", QStringLiteral("&Save"));
        saveDisabled->setEnabled(false);
        browse->addWidget(saveDisabled);
    }
    if (!grid) {
        m_print = button(m_browseGroup, "cmdPrint", QStringLiteral("&Print"));
        browse->addWidget(m_print);
        connect(m_print, &QPushButton::clicked, this, [this] {
            const RecordReport report = reports().value(objectName());
            if (report && !m_machine.isEmpty())
                report(m_machine.currentKey());
        });
    }
    QPushButton *exit = button(m_browseGroup, "cmdExit", QStringLiteral("&Return"));
    browse->addWidget(exit);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    groups->addWidget(m_browseGroup);

    if (writes) {
        m_editGroup = frame(m_buttonGroups, "fraSaveCancel");
        auto *edit = new QHBoxLayout(m_editGroup);
        edit->setContentsMargins(0, 0, 0, 0);
        edit->addStretch();
        QPushButton *save = button(m_editGroup, "cmdUpdate", QStringLiteral("&Save"));
        QPushButton *revert = button(m_editGroup, "cmdCancel", QStringLiteral("Re&vert"));
        // Enter in a field saves the record; while browsing Save is hidden and Enter does nothing.
        save->setDefault(true);
        edit->addWidget(save);
        edit->addWidget(revert);
        connect(save, &QPushButton::clicked, this, [this] { run(m_machine.Save()); });
        connect(revert, &QPushButton::clicked, this, [this] { run(m_machine.Revert()); });
        m_editGroup->hide();
        groups->addWidget(m_editGroup);
    }
}

void RecordScreen::layOutGridScreen(QWidget *list, QFormLayout *fields)
{
    auto *addDelete = new QHBoxLayout;
    addDelete->addStretch();
    addDelete->addWidget(m_add);
    addDelete->addWidget(m_delete);
    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(addDelete);
    right->addStretch();
    right->addWidget(m_buttonGroups);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(right, 1);
}

// The last widget of the focus chain that Tab stops at itself: labels made after their fields
// (which hand the focus on to their buddy) and the inner parts of a text box are passed over.
QWidget *RecordScreen::lastControlInFocusChain()
{
    QWidget *last = previousInFocusChain();
    while (last != this && (last->focusProxy() || !(last->focusPolicy() & Qt::TabFocus)))
        last = last->previousInFocusChain();
    return last;
}

// The common buttons exist before the screen's own controls; Tab reaches them last, after the
// list and the fields, as they sit below or beside those.
void RecordScreen::placeButtonsLastInTabOrder()
{
    QList<QPushButton *> buttons;
    if (m_navigationPanel)
        buttons << m_navigationPanel->findChildren<QPushButton *>();
    // Delete sits beside Add, in the panel or where the screen puts it.
    for (QPushButton *addOrDelete : {m_add, m_delete}) {
        if (addOrDelete && !buttons.contains(addOrDelete))
            buttons << addOrDelete;
    }
    buttons << m_buttonGroups->findChildren<QPushButton *>();
    QWidget *first = nextInFocusChain();
    while (first != this && (buttons.contains(first) || first->focusProxy() ||
                             !(first->focusPolicy() & Qt::TabFocus)))
        first = first->nextInFocusChain();
    for (QPushButton *button : std::as_const(buttons)) {
        if (!button)
            continue;
        QWidget *last = lastControlInFocusChain();
        if (last == button)
            continue;
        // Qt leaves a button in place that already follows `last` round the end of the chain
        // (through the window), where Tab would reach it first; moved away first, it moves.
        if (first != this && first != last)
            setTabOrder(first, button);
        setTabOrder(last, button);
    }
}

void RecordScreen::Load(const QString &strMode, const QVariant &key)
{
    placeButtonsLastInTabOrder();
    const bool add = strMode == QLatin1String("A");
    run(m_machine.RefreshRecordSet(add ? QVariant() : key));
    if (add)
        run(m_machine.Add());
    focusFirstField(this);
}

void RecordScreen::bindField(const QString &name, QWidget *control)
{
    m_fields.insert(name, control);
    if (auto *money = qobject_cast<MoneyBox *>(control)) {
        // The plain number, never the shown form; the change of form is no edit.
        connect(money, &MoneyBox::amountEdited, this, [this, name, money](const QString &plain) {
            userEdited(name, money, plain);
        });
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        connect(edit, &QLineEdit::textChanged, this, [this, name, edit] {
            userEdited(name, edit, lineText(edit));
        });
    } else if (auto *notes = qobject_cast<QPlainTextEdit *>(control)) {
        connect(notes, &QPlainTextEdit::textChanged, this, [this, name, notes] {
            userEdited(name, notes, notes->toPlainText());
        });
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, name, combo] {
            userEdited(name, combo, combo->currentData().toString());
        });
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        connect(check, &QCheckBox::toggled, this, [this, name, check](bool ticked) {
            userEdited(name, check, ticked ? QStringLiteral("1") : QStringLiteral("0"));
        });
    } else if (auto *optional = qobject_cast<OptionalDateEdit *>(control)) {
        // Before the plain date field it is built on: its date is told once it is complete.
        connect(optional,
                &OptionalDateEdit::optionalDateChanged,
                this,
                [this, name, optional](const QDate &value) {
                    userEdited(
                        name, optional, value.isValid() ? value.toString(Qt::ISODate) : QString());
                });
        // The first key typed turns a browsed row into an edit, as in every other field, so
        // that Save is there to click; the date itself is taken once it is complete.
        connect(optional, &Kalendo::Change, this, [this, name, optional] {
            if (m_machine.mode() == RecordMode::Browse)
                userEdited(name, optional, m_machine.value(name));
        });
    } else if (auto *day = qobject_cast<Kalendo *>(control)) {
        // Read by the field's own rule; a text that is no date (the mask) is no date.
        connect(day, &Kalendo::Change, this, [this, name, day] {
            const QDate date = Kalendo::parseDate(day->text());
            userEdited(name, day, date.isValid() ? date.toString(Qt::ISODate) : QString());
        });
    } else if (auto *date = qobject_cast<QDateEdit *>(control)) {
        connect(date, &QDateEdit::dateChanged, this, [this, name, date](const QDate &value) {
            userEdited(name, date, value.toString(Qt::ISODate));
        });
    }
}

MoneyBox *RecordScreen::moneyField(const char *name, const NumberForm &form)
{
    auto *box = new MoneyBox(form, this);
    box->setObjectName(QLatin1String(name));
    bindField(QLatin1String(name), box);
    return box;
}

QLineEdit *RecordScreen::textField(const char *name, int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    // A typed box also without a length: it takes a paste whole and refuses what no column
    // stores.
    limitTyping(edit, maxLength);
    bindField(QLatin1String(name), edit);
    return edit;
}

QLineEdit *RecordScreen::numberField(const char *name, const NumberForm &form)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    takeNumbers(edit, form);
    bindField(QLatin1String(name), edit);
    return edit;
}

void RecordScreen::bindGrid(DataGrid *grid, const QStringList &shownColumns)
{
    m_grid = grid;
    m_gridColumns = shownColumns;
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The grid moves between rows only through the machine, which may first ask about unsaved
    // changes: clicks and the moving keys are taken here before the grid sees them.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
}

void RecordScreen::bindLookupButton(QPushButton *button)
{
    button->setAutoDefault(false);
    m_lookupButtons << button;
}

QPushButton *RecordScreen::lookupButton(const char *name)
{
    QPushButton *b = commandButton(name, QStringLiteral(". . ."), this);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
    bindLookupButton(b);
    return b;
}

QPushButton *RecordScreen::indicatorButton(const char *name,
                                           const QString &field,
                                           qint32 listId,
                                           std::function<RowSet()> items,
                                           std::function<QString()> subParent)
{
    QPushButton *b = lookupButton(name);
    connect(b, &QPushButton::clicked, this, [this, field, listId, items, subParent] {
        ShowIndicatorDetail(
            listId, m_machine.value(field).toInt(), subParent ? subParent() : QString());
        m_machine.RefreshCombo(
            field,
            loadLookup(field, items(), QStringLiteral("ItemID"), QStringLiteral("ItemName")));
        refresh();
    });
    return b;
}

LookupMap RecordScreen::loadLookup(const QString &field,
                                   RowSet rows,
                                   const QString &idColumn,
                                   const QString &textColumn)
{
    auto *combo = qobject_cast<QComboBox *>(m_fields.value(field));
    if (!combo)
        return {};
    const QSignalBlocker block(combo);
    return LoadItemWithIdToCombo(combo, rows, idColumn, textColumn, true);
}

void RecordScreen::run(RecordOutcome outcome)
{
    for (;;) {
        for (const RecordMessage &message : outcome.messages)
            prompter().inform(message.text, message.icon);
        refresh();
        if (outcome.question.isEmpty())
            break;
        const Prompter::Answer preferred =
            outcome.questionDefaultsToNo ? Prompter::Answer::No : Prompter::Answer::Yes;
        const bool yes =
            prompter().ask(
                outcome.question, outcome.questionIcon, Prompter::Buttons::YesNo, {}, preferred) ==
            Prompter::Answer::Yes;
        outcome = m_machine.Answer(yes);
    }
    if (QWidget *field = m_fields.value(outcome.focusField))
        focusField(field);
}

void RecordScreen::refresh()
{
    showFields();
    EnableControls();
    syncGrid();
}

// The one way the screen writes its controls; see the class comment.
void RecordScreen::showFields(QWidget *except)
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        QWidget *control = it.value();
        if (control == except)
            continue;
        const QSignalBlocker block(control);
        const QString value = m_machine.value(it.key());
        if (auto *money = qobject_cast<MoneyBox *>(control)) {
            if (money->amount() != value)
                money->setAmount(value);
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            if (lineText(edit) != value)
                edit->setText(value);
        } else if (auto *notes = qobject_cast<QPlainTextEdit *>(control)) {
            if (notes->toPlainText() != value)
                notes->setPlainText(value);
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            // An id whose item is gone shows no item; the machine keeps the id.
            combo->setCurrentIndex(comboIndexOfId(combo, value));
        } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
            check->setChecked(value == QLatin1String("1"));
        } else if (auto *optional = qobject_cast<OptionalDateEdit *>(control)) {
            optional->setOptionalDate(QDate::fromString(value, Qt::ISODate));
        } else if (auto *day = qobject_cast<Kalendo *>(control)) {
            day->setText(Kalendo::formatDate(QDate::fromString(value, Qt::ISODate)));
        } else if (auto *date = qobject_cast<QDateEdit *>(control)) {
            date->setDate(QDate::fromString(value, Qt::ISODate));
        }
    }
    fieldsShown();
}

void RecordScreen::userEdited(const QString &field, QWidget *control, const QString &value)
{
    m_machine.FieldEdited(field, value);
    // A change the machine did not take (locked fields) is undone in the control as well.
    showFields(m_machine.value(field) == value ? control : nullptr);
    EnableControls();
}

void RecordScreen::EnableControls()
{
    const RecordControls c = m_machine.controls();
    const auto enable = [](QWidget *w, bool on) {
        if (w)
            w->setEnabled(on);
    };
    enable(m_first, c.first);
    enable(m_previous, c.previous);
    enable(m_next, c.next);
    enable(m_last, c.last);
    enable(m_add, c.add);
    enable(m_quickFind, c.quickFind && quickFinds().contains(objectName()));
    enable(m_print, c.browseGroup && !m_machine.isEmpty() && reports().contains(objectName()));
    enable(m_delete, c.remove);
    // Either group may come or go: those going are hidden before the others are shown, as
    // swapShownGroup does for one pair.
    if (!c.browseGroup)
        m_browseGroup->hide();
    if (m_editGroup && !c.editGroup)
        m_editGroup->hide();
    m_browseGroup->setVisible(c.browseGroup);
    if (m_editGroup)
        m_editGroup->setVisible(c.editGroup);
    for (QWidget *control : std::as_const(m_fields)) {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setReadOnly(!c.fieldsEditable);
        else if (auto *notes = qobject_cast<QPlainTextEdit *>(control))
            notes->setReadOnly(!c.fieldsEditable);
        else
            control->setEnabled(c.fieldsEditable);
    }
    for (QPushButton *b : std::as_const(m_lookupButtons))
        b->setEnabled(c.lookupButtons);
    // Grid screens show the mode in the fields; elsewhere fields that cannot be typed in look so.
    SetBGColor(m_machine.variant() == RecordMachine::Variant::Grid ? c.whiteFields
                                                                   : c.fieldsEditable);
    EnableCloseButton(c.closeAllowed);
    controlsShown(c);
}

// White fields take typing; the others have the background of read-only fields.
void RecordScreen::SetBGColor(bool white)
{
    const QColor colour =
        white ? QColor(Qt::white) : QGuiApplication::palette().color(QPalette::Button);
    for (QWidget *control : std::as_const(m_fields)) {
        QPalette p = control->palette();
        p.setColor(QPalette::Base, colour);
        control->setPalette(p);
    }
}

void RecordScreen::syncGrid()
{
    if (!m_grid)
        return;
    if (m_boundVersion != m_machine.rowsVersion()) {
        m_grid->bind(m_machine.rows());
        for (int column = 0; column < m_grid->columnCount(); ++column)
            m_grid->setColumnVisible(
                column, m_gridColumns.contains(m_grid->columnCaption(column), Qt::CaseInsensitive));
        m_boundVersion = m_machine.rowsVersion();
    }
    const int shown = shownRowOfCurrent();
    if (shown >= 0)
        m_grid->selectRow(shown);
    else
        m_grid->clearSelection();
}

int RecordScreen::shownRowOfCurrent() const
{
    const int keyColumn = m_grid->columnIndex(m_machine.keyColumn());
    const int current = m_machine.currentRow();
    if (current < 0 || keyColumn < 0)
        return -1;
    for (int shown = 0; shown < m_grid->rowCount(); ++shown) {
        if (m_machine.rowOfKey(m_grid->cellValue(shown, keyColumn)) == current)
            return shown;
    }
    return -1;
}

void RecordScreen::gridPick(int shownRow)
{
    const int keyColumn = m_grid->columnIndex(m_machine.keyColumn());
    run(m_machine.GridSelect(m_machine.rowOfKey(m_grid->cellValue(shownRow, keyColumn))));
}

bool RecordScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_grid)
        return GuardedDialog::eventFilter(watched, event);
    if (watched == m_grid->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                          event->type() == QEvent::MouseButtonDblClick)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_grid->setFocus();
            const int shown = m_grid->indexAt(mouse->position().toPoint()).row();
            if (shown >= 0)
                gridPick(shown);
        }
        return true;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            const int target = shownRowOfCurrent() + (key->key() == Qt::Key_Up ? -1 : 1);
            if (target >= 0 && target < m_grid->rowCount())
                gridPick(target);
            return true;
        }
        return movesGridRow(key);
    }
    return GuardedDialog::eventFilter(watched, event);
}

// The quick find opens on the row shown; the row chosen there is shown.
void RecordScreen::cmdQFind_Click()
{
    const RecordQuickFind find = quickFinds().value(objectName());
    if (!find)
        return;
    const QString chosen = find(m_machine.currentKey()).trimmed();
    if (!chosen.isEmpty())
        run(m_machine.RefreshRecordSet(chosen));
}

// Escape and the close box: a slip the focused field refuses (told already) is thrown away, the
// field taking back what it held before; then an edit nobody typed into is reverted and closes
// without a word, and an edit holding other changes stays open and says why, as it would
// without the slip.
void RecordScreen::reject()
{
    const RecordMode mode = m_machine.mode();
    const bool editing = mode == RecordMode::Add || mode == RecordMode::Modify;
    if (editing) {
        dropFocusedSlip();
        if (!m_machine.isDirty())
            run(m_machine.Revert());
    }
    GuardedDialog::reject();
}

void RecordScreen::dropFocusedSlip()
{
    const QString field = fieldHolding(QApplication::focusWidget());
    if (field.isEmpty() || typedFieldRefusal(m_fields.value(field)).isEmpty())
        return;
    m_machine.dropSlip(field);
    refresh();
}

QString RecordScreen::fieldHolding(const QWidget *widget) const
{
    if (!widget)
        return {};
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QWidget *field = it.value();
        if (field && (field == widget || field->isAncestorOf(widget)))
            return it.key();
    }
    return {};
}

void RecordScreen::done(int result)
{
    if (!m_machine.Close())
        return;
    storeFormGeometry(this);
    GuardedDialog::done(result);
}
