/*
 * Builds a dialog of four Kalendo fields in a form layout. Each field comes from addField, which
 * names it and logs its Click, ButtonClick, Change and Validate signals in the read-only text box.
 * Validate refuses to let a field be left when its text is neither the empty mask nor an
 * MM/dd/yyyy date, by setting the signal's cancel flag.
 */
#include "demodialog.h"

#include <kalendo1/kalendo.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

bool isEmptyOrDate(const QString &text)
{
    // An empty field shows exactly the mask; any other text must parse as MM/dd/yyyy. For example,
    // 02/30/2024 fails and is refused.
    return text == Kalendo::mask() ||
           QDate::fromString(text, QStringLiteral("MM/dd/yyyy")).isValid();
}

} // namespace

DemoDialog::DemoDialog(QWidget *parent)
    : QDialog(parent)
    , m_log(new QPlainTextEdit(this))
{
    setWindowTitle(tr("kalendo1 date field"));
    // Made without a parent; addLayout below puts it under the dialog's layout.
    auto *fields = new QFormLayout;

    Kalendo *withCalendar = addField(QStringLiteral("withCalendar"));
    withCalendar->setCalendarPopup(true);
    fields->addRow(tr("With calendar:"), withCalendar);

    Kalendo *buttonOnly = addField(QStringLiteral("buttonOnly"));
    buttonOnly->setText(Kalendo::today().toString(QStringLiteral("MM/dd/yyyy")));
    fields->addRow(tr("Button only reports:"), buttonOnly);

    Kalendo *locked = addField(QStringLiteral("locked"));
    // A leap day, so the locked field holds a valid date.
    locked->setText(QStringLiteral("02/29/2012"));
    locked->setLocked(true);
    fields->addRow(tr("Locked:"), locked);

    Kalendo *disabled = addField(QStringLiteral("disabled"));
    disabled->setText(QStringLiteral("12/31/1999"));
    disabled->setEnabled(false);
    fields->addRow(tr("Disabled:"), disabled);

    auto *lockFirst = new QCheckBox(tr("Lock the first field"), this);
    // The check box's state goes straight to setLocked: checked locks the field.
    connect(lockFirst, &QCheckBox::toggled, withCalendar, &Kalendo::setLocked);
    auto *disableFirst = new QCheckBox(tr("Disable the first field"), this);
    // Inverted: checking the box disables the field.
    connect(disableFirst, &QCheckBox::toggled, withCalendar, [withCalendar](bool on) {
        withCalendar->setEnabled(!on);
    });
    fields->addRow(lockFirst);
    fields->addRow(disableFirst);

    auto *keys = new QLabel(tr("Type a whole date (1/15/2025, 7-4-2024, 11302024): it is read when "
                               "the field is left. Left/Right select a section; Up/Down and "
                               "keypad +/- step; Delete or Backspace blanks it; Ctrl+A then "
                               "Delete empties; t today, m/h first/last of month, y/r first/last "
                               "of year."),
                            this);
    keys->setWordWrap(true);

    m_log->setReadOnly(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(keys);
    layout->addWidget(m_log);
    layout->addWidget(buttons);
}

Kalendo *DemoDialog::addField(const QString &name)
{
    auto *field = new Kalendo(this);
    field->setObjectName(name);
    // `name` is captured by value, so each handler logs the field that raised the signal.
    connect(field, &Kalendo::Click, this, [this, name] { log(name + QStringLiteral(": Click")); });
    connect(field, &Kalendo::ButtonClick, this, [this, name] {
        log(name + QStringLiteral(": ButtonClick"));
    });
    connect(field, &Kalendo::Change, this, [this, name, field] {
        log(name + QStringLiteral(": Change \"") + field->text() + u'"');
    });
    // `cancel` is passed by reference, so what validate sets reaches the field that asked.
    connect(
        field, &Kalendo::Validate, this, [this, field](bool &cancel) { validate(field, cancel); });
    return field;
}

void DemoDialog::log(const QString &line)
{
    m_log->appendPlainText(line);
}

void DemoDialog::validate(Kalendo *field, bool &cancel)
{
    // Every check is logged first, and a refused one is followed by the reason.
    log(field->objectName() + QStringLiteral(": Validate"));
    if (isEmptyOrDate(field->text()))
        return;
    log(field->objectName() + QStringLiteral(": ") + tr("Please enter a valid date."));
    cancel = true;
}
