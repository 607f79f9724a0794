#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

// One top-level window of the program in one state, built as its screen builds it, over the
// open connections of a fresh installation. `name` names its picture.
struct ProgramWindow
{
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Every top-level window of the program. A new screen adds its windows (and the states worth
// seeing, such as adding a record) to the table in windowtable.cpp.
QList<ProgramWindow> programWindows();
