/*
 * Makes labels and push buttons that carry an object name, and a button row pushed right by a
 * leading stretch.
 */
#include "kit/namedcontrols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel *namedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton *commandButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // With auto-default off, focusing this button never makes it the default, so Enter presses
    // only the button defaultButton marks.
    button->setAutoDefault(false);
    return button;
}

QPushButton *defaultButton(const char *name, const QString &caption, QWidget *parent)
{
    QPushButton *button = commandButton(name, caption, parent);
    button->setDefault(true);
    return button;
}

QHBoxLayout *rightAlignedRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget *button : buttons)
        row->addWidget(button);
    return row;
}
