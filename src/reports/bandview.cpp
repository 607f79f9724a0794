/*
 * Draws a report layout's bands one under another and edits them with the mouse. The layout keeps
 * every position in points; toView and fromView turn points into pixels and back with kScale and
 * the caption column on the left, and bandTop adds up the caption strips and band heights above a
 * band. A press decides what the following moves will do from where it lands. Each move changes
 * the layout through LayoutEditing or the band's height and emits layoutEdited, and a release ends
 * the drag. The selection, a band index and an object index, lives here and is announced through
 * selectionChanged.
 */
#include "reports/bandview.h"

#include "reports/layoutediting.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace {

// A 40 pt band is drawn 60 px high.
constexpr double kScale = 1.5;        // pixels per point
constexpr double kCaptionWidth = 110; // pixels left of the bands
constexpr double kCaptionHeight = 16; // pixels of a band's caption strip
// Also the pixel tolerance for grabbing a corner or a band's lower edge.
constexpr double kHandle = 6;         // pixels of the sizing corner and the band's lower edge

} // namespace

BandView::BandView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CRDesignerCtrl1"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void BandView::setLayout(ReportLayout *layout)
{
    m_layout = layout;
    // A new layout selects its first band with no object, or nothing when it has no bands;
    // adjustSize is called because sizeHint depends on the layout.
    m_band = layout && !layout->bands.isEmpty() ? 0 : -1;
    m_object = -1;
    adjustSize();
    update();
    emit selectionChanged();
}

void BandView::select(int band, int object)
{
    m_band = band;
    m_object = object;
    update();
    emit selectionChanged();
}

double BandView::bandTop(int band) const
{
    // Each earlier band adds its caption strip and its height; band 0 starts at 16 px, and band 1
    // after a 40 pt band 0 starts at 16 + 60 + 16 = 92 px.
    double top = 0;
    for (int b = 0; b < band; ++b)
        top += kCaptionHeight + m_layout->bands[b].height * kScale;
    return top + kCaptionHeight;
}

QPointF BandView::toView(int band, QPointF point) const
{
    return {kCaptionWidth + point.x() * kScale, bandTop(band) + point.y() * kScale};
}

std::pair<int, QPointF> BandView::fromView(QPointF position) const
{
    if (!m_layout)
        return {-1, {}};
    for (int b = 0; b < m_layout->bands.size(); ++b) {
        const double top = bandTop(b);
        const double bottom = top + m_layout->bands[b].height * kScale;
        // A band takes in its caption strip above and half a handle below its lower edge, so a
        // press just under the edge still reaches the band that edge belongs to; a position in the
        // caption strip gives a negative y in points.
        if (position.y() >= top - kCaptionHeight && position.y() < bottom + kHandle / 2)
            return {
                b, QPointF((position.x() - kCaptionWidth) / kScale, (position.y() - top) / kScale)};
    }
    return {-1, {}};
}

QRectF BandView::objectRect(int band, int object) const
{
    const ReportObject &o = m_layout->bands[band].objects[object];
    // Each side is at least 2 points, so a line with a height of 0 still has a rectangle to
    // outline and a corner to grab.
    return QRectF(toView(band, {o.x, o.y}),
                  QSizeF(std::max(o.width, 2.0) * kScale, std::max(o.height, 2.0) * kScale));
}

int BandView::objectAt(int band, QPointF point) const
{
    const auto &objects = m_layout->bands[band].objects;
    // The last drawn is on top.
    for (int i = int(objects.size()) - 1; i >= 0; --i) {
        const ReportObject &o = objects[i];
        // One point of slack on each side lets a zero-height line be hit at all.
        if (QRectF(o.x - 1, o.y - 1, o.width + 2, o.height + 2).contains(point))
            return i;
    }
    return -1;
}

QString BandView::objectLabel(const ReportObject &o) const
{
    switch (o.type) {
    case ReportObject::Type::Text:
        return o.text.isEmpty() ? o.name : o.text;
    case ReportObject::Type::Field:
        return QStringLiteral("[%1]").arg(o.field);
    case ReportObject::Type::Sum:
        return QStringLiteral("Sum [%1]").arg(o.field);
    case ReportObject::Type::Count:
        return QStringLiteral("Count");
    case ReportObject::Type::PageNumber:
        return o.text;
    case ReportObject::Type::Formula:
        return QStringLiteral("{%1}").arg(o.name);
    case ReportObject::Type::Line:
    case ReportObject::Type::Box:
        return {};
    }
    return {};
}

QSize BandView::sizeHint() const
{
    if (!m_layout)
        return {400, 300};
    // The extra 20 px leave a margin right of the page and below the last band.
    const double width = kCaptionWidth + LayoutEditing::printableWidth(*m_layout) * kScale + 20;
    const double height =
        m_layout->bands.isEmpty() ? 100 : bandTop(int(m_layout->bands.size())) + 20;
    return {int(width), int(height)};
}

void BandView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_layout)
        return;
    const double pageWidth = LayoutEditing::printableWidth(*m_layout) * kScale;
    for (int b = 0; b < m_layout->bands.size(); ++b) {
        const ReportBand &band = m_layout->bands[b];
        const double top = bandTop(b);
        const QRectF strip(0, top - kCaptionHeight, kCaptionWidth + pageWidth, kCaptionHeight);
        p.setFont(font());
        // A band is highlighted only while it is selected without an object.
        p.fillRect(strip, b == m_band && m_object < 0 ? palette().highlight() : palette().button());
        p.setPen(b == m_band && m_object < 0 ? palette().highlightedText().color()
                                             : palette().buttonText().color());
        p.drawText(strip.adjusted(4, 0, 0, 0),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   LayoutEditing::bandCaption(band));
        const QRectF area(kCaptionWidth, top, pageWidth, band.height * kScale);
        p.fillRect(area, Qt::white);
        p.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
        p.drawRect(area);
        for (int i = 0; i < band.objects.size(); ++i) {
            const ReportObject &o = band.objects[i];
            const QRectF r = objectRect(b, i);
            if (o.type == ReportObject::Type::Line) {
                p.setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * kScale)));
                p.drawLine(toView(b, {o.x, o.y}), toView(b, {o.x + o.width, o.y + o.height}));
            } else {
                QFont font(o.font.family, 1);
                // Scales the font with the view: at 96 dpi a 10 pt font becomes 10 × 1.5 × 72 / 96
                // = 11.25 pt, which is 15 px, the same 1.5 px per point as positions.
                font.setPointSizeF(std::max(1.0, o.font.size * kScale * 72.0 / logicalDpiY()));
                font.setBold(o.font.bold);
                font.setItalic(o.font.italic);
                p.setFont(font);
                p.setPen(QPen(o.type == ReportObject::Type::Box ? Qt::black : Qt::gray,
                              1,
                              o.type == ReportObject::Type::Box ? Qt::SolidLine : Qt::DashLine));
                p.drawRect(r);
                p.setPen(o.type == ReportObject::Type::Text ? Qt::black : Qt::darkBlue);
                p.drawText(r.adjusted(2, 0, -2, 0),
                           int(o.align | Qt::AlignVCenter) | Qt::TextSingleLine,
                           objectLabel(o));
            }
            // The selected object gets a thicker outline and a filled sizing square of kHandle
            // pixels in its lower right corner.
            if (b == m_band && i == m_object) {
                p.setPen(QPen(palette().highlight().color(), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(-1, -1, 1, 1));
                p.fillRect(
                    QRectF(r.bottomRight() - QPointF(kHandle, kHandle), QSizeF(kHandle, kHandle)),
                    palette().highlight());
            }
        }
    }
}

void BandView::mousePressEvent(QMouseEvent *event)
{
    if (!m_layout || event->button() != Qt::LeftButton)
        return;
    const auto [band, point] = fromView(event->position());
    if (band < 0)
        return;
    m_last = point;
    const double bottom = bandTop(band) + m_layout->bands[band].height * kScale;
    // A press in the caption strip has a negative y, so it selects the band itself.
    const int object = point.y() >= 0 ? objectAt(band, point) : -1;
    if (object >= 0) {
        const QRectF r = objectRect(band, object);
        const QPointF corner = r.bottomRight() - event->position();
        // A press within kHandle + 2 px above and left of the lower right corner sizes the object;
        // a press anywhere else on it moves the object.
        m_drag = corner.x() >= 0 && corner.x() <= kHandle + 2 && corner.y() >= 0 &&
                         corner.y() <= kHandle + 2
                     ? Drag::Size
                     : Drag::Move;
    } else {
        m_drag =
            std::abs(event->position().y() - bottom) <= kHandle ? Drag::BandHeight : Drag::None;
        if (m_drag == Drag::BandHeight)
            m_outsideBefore = LayoutEditing::objectsOutside(*m_layout);
    }
    select(band, object);
}

void BandView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_layout || m_drag == Drag::None || m_band < 0)
        return;
    // Measured against the selected band even after the pointer leaves it, so a drag keeps working
    // across other bands.
    const QPointF point((event->position().x() - kCaptionWidth) / kScale,
                        (event->position().y() - bandTop(m_band)) / kScale);
    // Only the change since the previous move is applied, and m_last then moves on.
    const QPointF delta = point - m_last;
    if (m_drag == Drag::Move) {
        LayoutEditing::moveObject(*m_layout, m_band, m_object, delta.x(), delta.y());
    } else if (m_drag == Drag::Size) {
        const ReportObject &o = m_layout->bands[m_band].objects[m_object];
        LayoutEditing::resizeObject(
            *m_layout, m_band, m_object, o.width + delta.x(), o.height + delta.y());
    } else {
        ReportBand &band = m_layout->bands[m_band];
        // The height follows the pointer; dragging above the band's top clamps it to 0.
        band.height = std::max(0.0, point.y());
        adjustSize();
    }
    m_last = point;
    update();
    emit layoutEdited();
}

void BandView::mouseReleaseEvent(QMouseEvent *)
{
    // std::exchange ends the drag in every case, and only a height drag emits a signal.
    if (std::exchange(m_drag, Drag::None) == Drag::BandHeight)
        emit bandHeightSet(m_outsideBefore);
}
