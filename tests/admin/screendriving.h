#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Driving the administration screens as a user would, finding controls by their object names.

template <typename T> T *child(QWidget &window, const char *name)
{
    T *w = window.findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void click(QWidget &window, const char *button)
{
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

// Types after whatever the box already holds.
inline void type(QWidget &window, const char *box, const QString &text)
{
    QTest::keyClicks(child<QLineEdit>(window, box), text);
}
