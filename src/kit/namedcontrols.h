#pragma once

#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// Controls made with their object names, by which tests and stored window settings find them.

QLabel *namedLabel(const char *name, const QString &text, QWidget *parent);

// A button that Enter in a field never presses.
QPushButton *commandButton(const char *name, const QString &caption, QWidget *parent);

// The dialog's main action (OK, Save, Find, Select): the one button Enter presses, from any field
// that does not use Enter itself, while the button is shown and enabled.
QPushButton *defaultButton(const char *name, const QString &caption, QWidget *parent);

// A row of buttons kept to the right edge, in the given order.
QHBoxLayout *rightAlignedRow(std::initializer_list<QWidget *> buttons);
