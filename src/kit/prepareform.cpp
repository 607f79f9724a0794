/*
 * Restores and stores window geometry as per-machine options in twips, and gives each window its
 * icon and colours. placeWindow starts from the designed size, takes each valid stored dimension
 * and coordinate, centres what is not stored, then fits the rectangle onto a screen.
 * storeFormGeometry writes the same keys back, converting at the window's logical DPI. Stored
 * values are read and written only while gcnIndicator is open.
 */
#include "kit/prepareform.h"

#include "core/database.h"
#include "core/options.h"
#include "kit/colorscheme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The qint16 range, -32768 to 32767.
constexpr int kMin16 = std::numeric_limits<qint16>::min();
constexpr int kMax16 = std::numeric_limits<qint16>::max();

// A stored geometry value: a whole number that fits 16 bits, or nothing.
std::optional<int> storedTwips(const QString &key)
{
    if (!gcnIndicator.isOpen())
        return std::nullopt;
    bool ok = false;
    // Blanks around the number are ignored (" 1440 " reads 1440); text that is no number, or lies
    // outside 16 bits, counts as not stored.
    const int value = GetOption(key, true).trimmed().toInt(&ok);
    if (!ok || value < kMin16 || value > kMax16)
        return std::nullopt;
    return value;
}

int clamp16(int value)
{
    return std::clamp(value, kMin16, kMax16);
}

int toPixels(int twips, int dpi)
{
    // 1440 twips to the inch: at 96 dpi, 1440 twips is 96 px and 100 twips rounds 6.67 up to 7 px.
    return int(std::lround(twips * dpi / 1440.0));
}

int toTwips(int pixels, int dpi)
{
    return int(std::lround(pixels * 1440.0 / dpi));
}

QScreen *screenFor(const QRect &rect)
{
    // Tries the centre, then the top-left corner, then the primary screen, which can still be
    // null.
    if (QScreen *s = QGuiApplication::screenAt(rect.center()))
        return s;
    if (QScreen *s = QGuiApplication::screenAt(rect.topLeft()))
        return s;
    return QGuiApplication::primaryScreen();
}

// Moves and shrinks a window's rectangle so that it lies on a screen that exists.
QRect onScreen(QRect rect)
{
    const QScreen *screen = screenFor(rect);
    if (!screen)
        return rect;
    const QRect area = screen->availableGeometry();
    // Shrinking first keeps each qBound upper limit at or above its lower one. Example: an area
    // 1920 wide from x 0, and an 800-wide window at x 1500, moves to x 1120.
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(qBound(area.left(), rect.left(), area.right() - rect.width() + 1));
    rect.moveTop(qBound(area.top(), rect.top(), area.bottom() - rect.height() + 1));
    return rect;
}

// The middle of the window's parent window, or of the screen for a window without one.
QPoint centred(const QWidget *window, const QSize &size)
{
    QRect area;
    if (const QWidget *parent = window->parentWidget())
        area = parent->window()->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return {};
    // A window larger than the area gets a negative offset here, and onScreen then moves it back.
    return area.topLeft() +
           QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

// The size the window's contents ask for, unless the window was given one.
QSize designedSize(QWidget *window)
{
    // WA_Resized marks a window given a size by resize(); activating the layout first makes
    // sizeHint reflect its controls.
    if (window->testAttribute(Qt::WA_Resized) || !window->layout())
        return window->size();
    window->layout()->activate();
    return window->sizeHint().expandedTo(window->minimumSizeHint());
}

void placeWindow(QWidget *window)
{
    const QString name = window->objectName();
    const int dpiX = window->logicalDpiX();
    const int dpiY = window->logicalDpiY();

    QSize size = designedSize(window);
    // Height and width are taken separately: a stored width alone keeps the designed height.
    if (const auto height = storedTwips(WindowGeometryKey::height(name)))
        size.setHeight(toPixels(*height, dpiY));
    if (const auto width = storedTwips(WindowGeometryKey::width(name)))
        size.setWidth(toPixels(*width, dpiX));

    const auto top = storedTwips(WindowGeometryKey::top(name));
    const auto left = storedTwips(WindowGeometryKey::left(name));
    // Centring uses the final size, and each stored coordinate then replaces its axis alone.
    QPoint position = centred(window, size);
    if (top)
        position.setY(toPixels(*top, dpiY));
    if (left)
        position.setX(toPixels(*left, dpiX));

    const QRect placed = onScreen(QRect(position, size));
    window->resize(placed.size());
    window->move(placed.topLeft());
}

} // namespace

void sizeLikeDashboard(QWidget *window)
{
    // Any non-empty stored height skips the resize, whatever its text.
    if (!GetOption(window->objectName() + QStringLiteral("HEIGHT"), true).isEmpty())
        return;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() != QLatin1String("frmOverDueWork"))
            continue;
        const QWidget *logoBar = widget->findChild<QWidget *>(QStringLiteral("picLogoBar"));
        // Uses the first widget with that name, less the logo bar's height when that bar is found.
        window->resize(widget->width(), widget->height() - (logoBar ? logoBar->height() : 0));
        return;
    }
}

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/harvenlode/icon.png"));
}

void PrepareForm(QWidget *window)
{
    window->setWindowIcon(programIcon());
    // Placement comes before the colours, right after the icon.
    placeWindow(window);
    setWidgetColors(window, BackgroundColor());
    ApplyColorScheme(window);
}

void storeFormGeometry(QWidget *window, bool withPosition)
{
    if (!gcnIndicator.isOpen())
        return;
    const QString name = window->objectName();
    const int dpiX = window->logicalDpiX();
    const int dpiY = window->logicalDpiY();
    // Without withPosition, the position stored earlier is left as it was.
    if (withPosition) {
        keepOwnSetting(WindowGeometryKey::left(name), clamp16(toTwips(window->x(), dpiX)), true);
        keepOwnSetting(WindowGeometryKey::top(name), clamp16(toTwips(window->y(), dpiY)), true);
    }
    // Clamping to 16 bits keeps each stored value within the range storedTwips reads back.
    keepOwnSetting(WindowGeometryKey::height(name), clamp16(toTwips(window->height(), dpiY)), true);
    keepOwnSetting(WindowGeometryKey::width(name), clamp16(toTwips(window->width(), dpiX)), true);
}
