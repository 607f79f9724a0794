/*
 * Builds named labels and push buttons under a given parent.
 */
#include "core/ui/namedcontrols.h"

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
    // Keeps the button from becoming a dialog's default when it has focus, so Enter does not press
    // it.
    button->setAutoDefault(false);
    return button;
}
