#pragma once
// A paint device that keeps what a painter asked of it instead of drawing: each text and pixmap
// with the painter's opacity, the pen's alpha and the clip in force, as the engine of a real
// device would be told them. For tests of how something is drawn, where Qt's raster engine takes
// a slower road (its painting threads) for some states.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <optional>
#include <vector>

class PaintRecorder : public QPaintDevice {
public:
    struct Draw {
        enum Kind { textItem, pixmap } kind;
        QString text;
        qreal opacity;
        qreal penAlpha;
        QRegion clip; // where the draw may paint, in device pixels (the system clip and the painter's)
        bool pathClip; // the painter's clip is a path (`clip` holds its bounds)
        QSizeF source = {}; // a pixmap's: the part of it drawn, in its pixels
    };

    explicit PaintRecorder(QSize size = {200, 40}, const QRegion& systemClip = {}) : size_(size)
    {
        engine_.setSystemClip(systemClip);
    }
    const std::vector<Draw>& draws() const { return engine_.draws; }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice* device) override
        {
            whole = QRegion(0, 0, device->width(), device->height());
            clip.reset();
            pathClip = false;
            return true;
        }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& s) override
        {
            if (s.state() & DirtyOpacity)
                opacity = s.opacity();
            if (s.state() & DirtyPen)
                penAlpha = s.pen().color().alphaF();
            if (s.state() & DirtyClipEnabled && !s.isClipEnabled())
                clipTo(Qt::NoClip, {}, false);
            if (s.state() & DirtyClipRegion)
                clipTo(s.clipOperation(), s.transform().map(s.clipRegion()), false);
            if (s.state() & DirtyClipPath)
                clipTo(s.clipOperation(), s.transform().map(s.clipPath()).boundingRect().toAlignedRect(), true);
        }
        void clipTo(Qt::ClipOperation op, const QRegion& region, bool path)
        {
            if (op == Qt::NoClip) {
                clip.reset();
                pathClip = false;
            } else if (op == Qt::IntersectClip && clip) {
                *clip &= region;
                pathClip |= path;
            } else {
                clip = region;
                pathClip = path;
            }
        }
        QRegion shown() const
        {
            const QRegion base = systemClip().isEmpty() ? whole : systemClip();
            return clip ? base & *clip : base;
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF& source) override
        {
            draws.push_back({Draw::pixmap, {}, opacity, penAlpha, shown(), pathClip, source.size()});
        }
        void drawTextItem(const QPointF&, const QTextItem& item) override
        {
            draws.push_back({Draw::textItem, item.text(), opacity, penAlpha, shown(), pathClip});
        }
        Type type() const override { return User; }

        QRegion whole;
        std::optional<QRegion> clip;
        bool pathClip = false;
        qreal opacity = 1, penAlpha = 1;
        std::vector<Draw> draws;
    };
    QSize size_;
    mutable Engine engine_;
};
