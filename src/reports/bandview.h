#pragma once

#include "reports/layoutediting.h"
#include "reports/reportlayout.h"

#include <QWidget>

// The designer's view of a layout: its bands one under the other at the page's printable width,
// each with its caption on the left, and their objects. A click selects an object (or the band
// under it), a drag moves it, a drag of its lower right corner sizes it, and a drag of a band's
// lower edge sets the band's height. Positions are kept in points.
class BandView : public QWidget
{
    Q_OBJECT
public:
    explicit BandView(QWidget *parent = nullptr);

    // The layout shown and edited; the caller keeps it alive.
    void setLayout(ReportLayout *layout);
    ReportLayout *layout() const { return m_layout; }

    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; } // -1: the band itself
    void select(int band, int object);

    // Where a point of a band is drawn, and back (for the tests and the mouse).
    QPointF toView(int band, QPointF point) const;
    // The band under a view position and the position in it, in points; band -1 when none.
    std::pair<int, QPointF> fromView(QPointF position) const;

    QSize sizeHint() const override;

signals:
    void selectionChanged();
    // The layout was changed by the mouse.
    void layoutEdited();
    // A drag of a band's lower edge ended; `outsideBefore`: the objects outside the page or their
    // band when it began.
    void bandHeightSet(const QList<LayoutEditing::ObjectAt> &outsideBefore);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Drag { None, Move, Size, BandHeight };

    double bandTop(int band) const;
    QRectF objectRect(int band, int object) const;
    int objectAt(int band, QPointF point) const;
    QString objectLabel(const ReportObject &o) const;

    ReportLayout *m_layout = nullptr;
    int m_band = -1;
    int m_object = -1;
    Drag m_drag = Drag::None;
    QPointF m_last;                                 // the previous mouse position in points
    QList<LayoutEditing::ObjectAt> m_outsideBefore; // at the start of a band's drag
};
