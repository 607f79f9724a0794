/*
 * Shows the demo dialog and runs the event loop until quit.
 */
#include "demodialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    DemoDialog dialog;
    dialog.show();
    return app.exec();
}
