/*
 * Supplies the program's fixed colours and font, and applies them to windows. ApplyColorScheme
 * walks every widget below a window at any depth. It skips separate windows and the parts Qt
 * builds inside compound controls (isInnerPart), and styles each remaining widget by its kind in
 * applyToControl. ColorMainScreen and ColorOverdueWork colour named parts of the main window and
 * the dashboard; any part that is not found is left out. The palette helpers read a widget's
 * palette, change one role and set the palette back, so the other roles stay as they were.
 */
#include "kit/colorscheme.h"

#include "kit/datagrid.h"
#include "kit/prepareform.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>

QColor TextColor()
{
    return QColor(36, 71, 109);
}

QColor ButtonColor()
{
    return QColor(241, 239, 226);
}

QColor BackgroundColor()
{
    return QColor(231, 232, 231);
}

QFont programFont()
{
    return QApplication::font();
}

int pathFieldWidth()
{
    // The average character width of the application font times 50; for example, an average width
    // of 7 pixels gives a field 350 pixels wide.
    return QFontMetrics(programFont()).averageCharWidth() * 50;
}

namespace SchemeColor {
QColor gridSelection()
{
    return QColor(49, 101, 255);
}
QColor gridAlternate()
{
    return QColor(240, 240, 240);
}
QColor sideBar()
{
    return QColor(175, 179, 186);
}
QColor logoBar()
{
    return QColor(138, 161, 199);
}
QColor captionBar()
{
    return QColor(127, 184, 127);
}
} // namespace SchemeColor

void setWidgetColors(QWidget *widget, const QColor &back, const QColor &text)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, back);
    if (text.isValid())
        p.setColor(QPalette::WindowText, text);
    widget->setPalette(p);
    // Without auto-fill a plain widget does not paint its Window role, so the background colour
    // set above would not show.
    widget->setAutoFillBackground(true);
}

namespace {

void setFont(QWidget *w, bool bold)
{
    QFont f = programFont();
    f.setBold(bold);
    w->setFont(f);
}

void setColor(QWidget *w, QPalette::ColorRole role, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(role, color);
    w->setPalette(p);
}

} // namespace

bool isInnerPart(const QWidget *w, const QWidget *window)
{
    // Qt gives its own internal widgets names with a qt_ prefix, so such a widget counts as an
    // inner part wherever it sits.
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return true;
    // Walks up the parents to, but not including, the window. Any ancestor of these compound kinds
    // makes the widget part of that control's look. A widget outside the window's tree walks to
    // the top.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QCalendarWidget *>(p) || qobject_cast<const QAbstractItemView *>(p))
            return true;
    }
    return false;
}

namespace {

void colorGrid(DataGrid *grid)
{
    // Updates are held off while the palette and row settings change, so the grid repaints once,
    // when they are turned back on.
    grid->setUpdatesEnabled(false);
    QPalette p = grid->palette();
    p.setColor(QPalette::Highlight, SchemeColor::gridSelection());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, SchemeColor::gridAlternate());
    grid->setPalette(p);
    grid->setAlternatingRowColors(true);
    grid->setShowGrid(true);
    grid->setUpdatesEnabled(true);
}

void applyToControl(QWidget *w)
{
    // The kinds are tried in order and only the first match is styled; a widget of any other kind
    // keeps its look.
    if (auto *grid = qobject_cast<DataGrid *>(w)) {
        setFont(w, false);
        colorGrid(grid);
    } else if (qobject_cast<QLabel *>(w)) {
        setFont(w, true);
        setColor(w, QPalette::WindowText, TextColor());
    } else if (qobject_cast<QPushButton *>(w)) {
        setFont(w, true);
        setColor(w, QPalette::Button, ButtonColor());
    } else if (qobject_cast<QListView *>(w)) {
        setFont(w, false);
        setColor(w, QPalette::Text, TextColor());
    } else if (qobject_cast<QGroupBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        setWidgetColors(w, BackgroundColor());
    } else if (qobject_cast<QCheckBox *>(w)) {
        setWidgetColors(w, BackgroundColor(), TextColor());
        setFont(w, true);
    } else if (auto *area = qobject_cast<QScrollArea *>(w)) {
        setWidgetColors(area->viewport(), BackgroundColor());
    } else if (w->metaObject() == &QFrame::staticMetaObject) {
        setWidgetColors(w, BackgroundColor());
    } else if (qobject_cast<QLineEdit *>(w)) {
        setFont(w, false);
    } else if (qobject_cast<QPlainTextEdit *>(w)) {
        setFont(w, false);
    } else if (qobject_cast<QTabWidget *>(w)) {
        setColor(w, QPalette::Window, Qt::white);
    }
}

QWidget *child(QWidget *parent, const QString &name)
{
    return parent->findChild<QWidget *>(name);
}

} // namespace

void ApplyColorScheme(QWidget *window)
{
    // findChildren searches recursively, so nested controls are reached too. Widgets that are
    // windows of their own are skipped.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isWindow() && !isInnerPart(w, window))
            applyToControl(w);
    }
}

void ColorMainScreen(QWidget *mainWindow)
{
    mainWindow->setWindowIcon(programIcon());
    if (QWidget *header = child(mainWindow, QStringLiteral("picHeaderBar")))
        setWidgetColors(header, BackgroundColor());
    if (QWidget *side = child(mainWindow, QStringLiteral("picSideMenuBar")))
        setWidgetColors(side, SchemeColor::sideBar());
    setColor(mainWindow, QPalette::Window, BackgroundColor());
    // Only labels whose object names begin with lblQuickMenu get the text colour here.
    for (QLabel *label : mainWindow->findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QLatin1String("lblQuickMenu")))
            setColor(label, QPalette::WindowText, TextColor());
    }
}

void ColorOverdueWork(QWidget *dashboard)
{
    if (QWidget *logo = child(dashboard, QStringLiteral("picLogoBar")))
        setWidgetColors(logo, SchemeColor::logoBar());
    for (const char *name : {"picReports", "picWorkorder"}) {
        if (QWidget *panel = child(dashboard, QLatin1String(name)))
            setWidgetColors(panel, Qt::white);
    }
    for (const char *name : {"lblOverDueHeader", "lblReport"}) {
        if (QWidget *caption = child(dashboard, QLatin1String(name)))
            setWidgetColors(caption, SchemeColor::captionBar(), Qt::white);
    }
    setWidgetColors(dashboard, BackgroundColor());
    // Only the palette roles change, not auto-fill. Base paints the cells white and Window paints
    // the area the grid fills itself.
    if (QWidget *grid = child(dashboard, QStringLiteral("grdReport"))) {
        QPalette p = grid->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Window, Qt::white);
        grid->setPalette(p);
    }
}
