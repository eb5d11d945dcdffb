/*
 * Gives a scroll area's vertical bar a thin, arrowless capsule. A single ThinScrollStyle, created
 * on first use and parented to the application, is shared by every bar that useThinScrollBars sets
 * up; for every other control it hands the work to the application style it proxies.
 * subControlRect derives the handle, page and groove rectangles from the bar's range, page step
 * and position. drawComplexControl paints only the handle, from that same rectangle, so where a
 * click lands matches what is drawn. Horizontal scrolling is switched off for the area.
 */
#include "design/ScrollBars.h"

#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {

// The shortest handle in pixels, also reported to Qt as the slider minimum.
constexpr int kMinHandle = 28;
constexpr qreal kInset = 2; // between the capsule and the bar's edges

// Geometry and drawing of the thin bar. The bar's own mouse handling asks the style for the
// same rectangles, so a press lands where the capsule is drawn.
class ThinScrollStyle : public QProxyStyle {
public:
    ThinScrollStyle() : QProxyStyle(nullptr) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarExtent)
            return design::kThinScrollBarWidth;
        if (metric == PM_ScrollBarSliderMin)
            return kMinHandle;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        // The thin bar offers no context menu.
        if (hint == SH_ScrollBar_ContextMenu)
            return 0;
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return 1; // a click on the track goes there, as on the platform
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar || bar->orientation != Qt::Vertical)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect r = bar->rect;
        const int span = bar->maximum - bar->minimum;
        // The handle is to the track as the page is to the whole content. With height 200, range
        // 0..300 and page 100, that is 200*100/400 = 50. It is clamped to at least 28 (or the
        // track, if the track is shorter) and at most the track. qint64 keeps the product from
        // overflowing, and an empty range gives the whole track.
        const int length = span > 0 ? std::clamp(int(qint64(r.height()) * bar->pageStep / (span + bar->pageStep)),
                                                 std::min(kMinHandle, r.height()), r.height())
                                    : r.height();
        // The position maps into the free travel, height minus length: position 150 of range
        // 0..300 with 150 free pixels gives top 75.
        const int top = r.top()
            + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, r.height() - length,
                                      bar->upsideDown);
        const QRect handle(r.left(), top, r.width(), length);
        switch (sub) {
        case SC_ScrollBarSubLine:
        case SC_ScrollBarAddLine:
            return {}; // no arrows
        case SC_ScrollBarGroove:
            return r;
        case SC_ScrollBarSlider:
            return handle;
        case SC_ScrollBarSubPage:
            return QRect(r.left(), r.top(), r.width(), top - r.top());
        case SC_ScrollBarAddPage:
            // The page below runs from the pixel after the handle to the track's bottom.
            return QRect(r.left(), handle.bottom() + 1, r.width(), r.bottom() - handle.bottom());
        default:
            return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar || bar->orientation != Qt::Vertical || !widget)
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        // With no range nothing is drawn, not even the track.
        if (bar->maximum <= bar->minimum)
            return;
        const QRectF handle = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget))
                                  .adjusted(kInset, kInset, -kInset, -kInset);
        // A hovered or pressed bar draws its handle darker, at 0.45 alpha rather than 0.3.
        const bool active = bar->state & (State_MouseOver | State_Sunken);
        // The antialiasing hint is set on the bar's painter, so it is saved and restored around
        // the fill.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        design::fillShape(*painter, capsule(handle), primaryColor(widget, active ? 0.45 : 0.3));
        painter->restore();
    }
};

QStyle* thinScrollStyle()
{
    // A function-local static builds the style exactly once, on first call.
    static ThinScrollStyle* style = [] {
        auto* s = new ThinScrollStyle;
        s->setParent(qApp); // goes with the application, after every bar
        return s;
    }();
    return style;
}

} // namespace

namespace design {

void useThinScrollBars(QAbstractScrollArea* area)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar appears only when the content overflows.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QScrollBar* bar = area->verticalScrollBar();
    bar->setStyle(thinScrollStyle());
    bar->setAttribute(Qt::WA_Hover);
    // The bar no longer claims to paint every pixel and fills no background, so the content under
    // the bare track shows through.
    bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
    bar->setAutoFillBackground(false);
}

} // namespace design
