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
                int worst = 0;
                for (int y = 0; y < direct.height(); ++y)
                    for (int x = 0; x < direct.width(); ++x) {
                        const QRgb a = direct.pixel(x, y), b = cached.pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                    }
                EXPECT_LE(worst, 1);
                const quint64 drawn = design::cachedPicturesDrawn();
                EXPECT_EQ(fill([&](QPainter& p) { design::fillShape(p, shape, color); }), cached);
                EXPECT_EQ(design::cachedPicturesDrawn(), drawn) << "filled again from the cache";
            }
}

} // namespace
