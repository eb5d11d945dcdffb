// What is painted through the caches (glass, the ring's track, symbol layers, fitted lines) looks exactly as what
// is painted afresh, whatever look was painted before: a stale picture after a change of
// appearance, glass style, accent tint, highlight or scale is the fault they could bring.
#include "design/Card.h"
#include "design/Gauges.h"
#include "design/Tiles.h"

#include "DesignTest.h"
#include "PaintRecorder.h"

#include "design/Paint.h"
#include "design/Shapes.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmapCache>

namespace {

class PaintCacheTest : public DesignTest {};

TEST_F(PaintCacheTest, EveryLookPaintsAsAfresh)
{
    struct Step {
        bool dark;
        const char* style;
        bool accentTint;
        const char* accent;
        bool active;
        qreal dpr;
    };
    // Each step changes one thing from the one before, so a key that missed it shows the last.
    const Step steps[] = {
        {false, "clear", false, "blue", false, 1},  {true, "clear", false, "blue", false, 1},
        {true, "regular", false, "blue", false, 1}, {true, "solid", false, "blue", false, 1},
        {false, "solid", false, "blue", false, 1},  {false, "regular", true, "blue", false, 1},
        {false, "regular", true, "pink", false, 1}, {false, "regular", true, "pink", true, 1},
        {false, "regular", true, "pink", true, 2},  {true, "clear", true, "green", true, 2},
    };
    const auto paintAll = [](const Step& s) {
        Card card(12);
        TileLabel tile("moon.fill", "Uyku", QString("Kapalı"), s.active, Tint::accent());
        BatteryRing ring(60, 80, Tint::accent(), 40, 4);
        std::vector<QImage> out;
        for (QWidget* w : std::initializer_list<QWidget*>{&card, &tile, &ring}) {
            applyLook(w, {s.dark, s.style});
            out.push_back(render(w, {180, 90}, s.dpr, true));
        }
        return out;
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.dark ? "dark " : "light ") + s.style + (s.accentTint ? " tinted " : " ") + s.accent
                     + (s.active ? " active " : " ") + std::to_string(s.dpr));
        Theme::setSetting(Theme::kGlassAccentTintKey, s.accentTint);
        Theme::setSetting(Theme::kAccentKey, QString(s.accent));
        const std::vector<QImage> cached = paintAll(s);
        QPixmapCache::clear();
        const std::vector<QImage> afresh = paintAll(s);
        EXPECT_TRUE(cached == afresh) << "a card, tile or ring painted from the cache differs";
    }
}

// Where the region to paint is several rectangles (two readouts of a card changed in one frame),
// a cached picture is copied once for each, through a plain rectangle each, and shows the same
// pixels as drawn through the whole region: through a region of many rectangles Qt's raster
// engine copies span by span, on its painting threads.
TEST_F(PaintCacheTest, APictureUnderSeveralRectanglesIsCopiedThroughEachAlone)
{
    const QRegion region = QRegion(10, 10, 60, 30) + QRegion(100, 40, 50, 40) + QRegion(20, 60, 30, 20);
    const auto paint = [](QPainter& p) {
        design::paintCached(p, QRectF(4.5, 4, 170, 80), "test|rounded", [](QPainter& q) {
            q.setRenderHint(QPainter::Antialiasing);
            q.setPen(Qt::NoPen);
            q.setBrush(QColor(200, 60, 60, 180));
            q.drawRoundedRect(QRectF(4.5, 4, 170, 80), 12, 12);
        });
    };
    PaintRecorder recorder({180, 90}, region);
    {
        QPainter p(&recorder);
        paint(p);
    }
    QRegion covered;
    for (const PaintRecorder::Draw& d : recorder.draws()) {
        EXPECT_EQ(d.kind, PaintRecorder::Draw::pixmap);
        EXPECT_FALSE(d.pathClip);
        EXPECT_EQ(d.clip.rectCount(), 1);
        covered += d.clip;
    }
    EXPECT_EQ(recorder.draws().size(), size_t(region.rectCount()));
    EXPECT_EQ(covered, region);

    QImage whole(180, 90, QImage::Format_ARGB32_Premultiplied), through(whole.size(), whole.format());
    whole.fill(Qt::transparent);
    through.fill(Qt::transparent);
    {
        QPainter p(&whole);
        paint(p);
    }
    through.paintEngine()->setSystemClip(region);
    {
        QPainter p(&through);
        paint(p);
    }
    through.paintEngine()->setSystemClip({});
    int wrong = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            wrong += through.pixel(x, y) != (region.contains(QPoint(x, y)) ? whole.pixel(x, y) : 0u);
    EXPECT_EQ(wrong, 0);
}

// A large opaque picture (a card on the window's plain colour) is kept as its ends, its sides and
// the colours of its middle rows, and paints as the drawing itself (to a unit of rounding in a
// channel, as any cached picture) at any offset and scale and through a region of several
// rectangles; a frame then reads a small part of its pixels. A picture whose middle rows are not
// each of one colour is kept whole.
// The largest difference in a colour channel between two images of one size.
int worstDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                              std::abs(qBlue(u) - qBlue(v))});
        }
    return worst;
}

TEST_F(PaintCacheTest, ALargeOpaquePictureKeptInBandsPaintsAsTheWhole)
{
    const QColor backdrop(236, 236, 236);
    const auto card = [](QPainter& q, const QRectF& r, bool speckled) {
        q.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = continuousRoundedRect(r, 20);
        QLinearGradient sheen(r.topLeft(), r.bottomLeft());
        sheen.setColorAt(0, QColor(255, 255, 255, 120));
        sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
        sheen.setColorAt(1, QColor(0, 0, 0, 40));
        q.fillPath(shape, QColor(248, 248, 250, 190));
        q.fillPath(shape, sheen);
        QLinearGradient rim(r.topLeft(), r.bottomRight());
        rim.setColorAt(0, QColor(255, 255, 255, 190));
        rim.setColorAt(1, QColor(120, 120, 140, 120));
        q.strokePath(shape, QPen(QBrush(rim), 1));
        if (speckled)
            q.fillRect(QRectF(r.center(), QSizeF(3, 3)), Qt::red);
    };
    const QRegion several = QRegion(0, 0, 200, 40) + QRegion(150, 90, 300, 60) + QRegion(30, 200, 120, 100);
    for (const qreal dpr : {1.0, 2.0})
        for (const QPointF offset : {QPointF(0, 0), QPointF(10.5, 7.25)})
            for (const bool speckled : {false, true})
                for (const QRegion& region : {QRegion(), several}) {
                    SCOPED_TRACE(testing::Message() << "at " << dpr << " offset " << offset.x() << (speckled ? " speckled" : "")
                                                    << (region.isEmpty() ? "" : " through several rectangles"));
                    const QRectF shape(offset + QPointF(1, 1), QSizeF(418, 258)), area(offset, QSizeF(420, 260));
                    const QString look = QStringLiteral("test|card|%1").arg(speckled);
                    const auto paint = [&](const std::function<void(QPainter&)>& draw) {
                        QImage image(QSize(440, 280) * dpr, QImage::Format_RGB32);
                        image.setDevicePixelRatio(dpr);
                        image.fill(backdrop);
                        image.paintEngine()->setSystemClip(QTransform::fromScale(dpr, dpr).map(region));
                        {
                            QPainter p(&image);
                            draw(p);
                        }
                        image.paintEngine()->setSystemClip({});
                        return image;
                    };
                    const QImage direct = paint([&](QPainter& p) { card(p, shape, speckled); });
                    const auto cached = [&](QPainter& p) {
                        design::paintCached(p, area, look, [&](QPainter& q) { card(q, shape, speckled); }, backdrop);
                    };
                    const QImage drawnAnew = paint(cached);
                    EXPECT_LE(worstDifference(drawnAnew, direct), 1);
                    const quint64 drawn = design::cachedPicturesDrawn();
                    EXPECT_TRUE(paint(cached) == drawnAnew) << "copied from the cache";
                    EXPECT_EQ(design::cachedPicturesDrawn(), drawn);

                    if (dpr != 1.0 || !region.isEmpty())
                        continue;
                    PaintRecorder recorder({440, 280});
                    {
                        QPainter p(&recorder);
                        cached(p);
                    }
                    qreal read = 0;
                    for (const PaintRecorder::Draw& d : recorder.draws())
                        read += d.source.width() * d.source.height();
                    if (speckled)
                        EXPECT_GE(read, 420 * 260);
                    else
                        EXPECT_LT(read, 420 * 260 / 4);
                }
}

// A shape filled through a cached picture is the fill itself, to a unit of rounding in a channel
// (the picture is blended once more), wherever it falls between pixels; filled again, it is
// copied, and another colour or size is a picture of its own.
TEST_F(PaintCacheTest, AShapeFilledThroughTheCacheIsTheFillItself)
{
    const QPainterPath shapes[] = {circle(QRectF(10.25, 6.5, 22, 22)), capsule(QRectF(3.5, 4.75, 150, 30)),
                                   continuousRoundedRect(QRectF(2, 3.25, 170, 40), 12)};
    const QColor colors[] = {QColor(0, 122, 255), QColor(0, 0, 0, 20), QColor(255, 255, 255, 150)};
    for (const qreal dpr : {1.0, 2.0})
        for (const QPainterPath& shape : shapes)
            for (const QColor& color : colors) {
                SCOPED_TRACE(testing::Message() << shape.boundingRect().width() << " " << color.name(QColor::HexArgb).toStdString()
                                                << " at " << dpr);
                const auto fill = [&](const std::function<void(QPainter&)>& paint) {
                    QImage image(QSize(180, 50) * dpr, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(dpr);
                    image.fill(QColor(236, 236, 236));
                    QPainter p(&image);
                    p.setRenderHint(QPainter::Antialiasing);
                    paint(p);
                    return image;
                };
                const QImage direct = fill([&](QPainter& p) { p.fillPath(shape, color); });
                const QImage cached = fill([&](QPainter& p) { design::fillShape(p, shape, color); });
                EXPECT_LE(worstDifference(direct, cached), 1);
                const quint64 drawn = design::cachedPicturesDrawn();
                EXPECT_EQ(fill([&](QPainter& p) { design::fillShape(p, shape, color); }), cached);
                EXPECT_EQ(design::cachedPicturesDrawn(), drawn) << "filled again from the cache";
            }
}

} // namespace
