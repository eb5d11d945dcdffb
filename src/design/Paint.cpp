#include "design/Paint.h"

#include <QApplication>
#include <QCache>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStaticText>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <optional>

namespace design {

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(weight);
    return f;
}

QFont valueFont(qreal size, QFont::Weight weight)
{
    // The system face's digits all have one advance, which is what the readouts need.
    return systemFont(size, weight);
}

namespace {
bool onMainThread() { return QThread::currentThread() == qApp->thread(); }
int shapings = 0; // the main thread's

// What a measure or a fitted line is kept under: compared and hashed field by field, which
// costs far less than spelling the font out as a string.
struct LineKey {
    QFont font;
    QString text;
    qreal width = 0;
    qreal minimumScale = 1;
    bool operator==(const LineKey& o) const
    {
        return width == o.width && minimumScale == o.minimumScale && text == o.text && font == o.font;
    }
};
size_t qHash(const LineKey& k, size_t seed = 0) { return qHashMulti(seed, k.font, k.text, k.width, k.minimumScale); }
} // namespace

int textShapings() { return shapings; }
void countTextShaping()
{
    if (onMainThread())
        ++shapings;
}

qreal textWidth(const QFont& font, const QString& text)
{
    if (!onMainThread())
        return QFontMetricsF(font).horizontalAdvance(text);
    static QCache<LineKey, qreal> widths(4096);
    const LineKey key{font, text};
    if (const qreal* kept = widths.object(key))
        return *kept;
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    countTextShaping();
    widths.insert(key, new qreal(width));
    return width;
}

QFont fittedFont(const QFont& font, const QString& text, qreal width, qreal minimumScale)
{
    const qreal natural = textWidth(font, text);
    if (natural <= width || natural <= 0 || minimumScale >= 1.0)
        return font;
    const qreal scale = std::max(minimumScale, width / natural);
    QFont f = font;
    f.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    return f;
}

namespace {
FittedLine makeFittedLine(const QFont& font, const QString& text, qreal width, qreal minimumScale)
{
    FittedLine line{fittedFont(font, text, width, minimumScale), QString()};
    // A text that fits is shown whole, as elidedText would answer after shaping it again: it
    // compares the same advance, in 1/64 points, with the width cut down to them. Texts with a
    // line or length-variant separator take elidedText's own path.
    const bool plain = !text.contains(QChar::LineSeparator) && !text.contains(QChar(0x9c));
    if (plain && std::lround(textWidth(line.font, text) * 64) <= qint64(width * 64))
        line.shown = text;
    else {
        line.shown = QFontMetricsF(line.font).elidedText(text, Qt::ElideRight, width);
        countTextShaping();
    }
    return line;
}
} // namespace

FittedLine fittedLine(const QFont& font, const QString& text, qreal width, qreal minimumScale)
{
    if (!onMainThread())
        return makeFittedLine(font, text, width, minimumScale);
    static QCache<LineKey, FittedLine> lines(1024);
    const LineKey key{font, text, width, minimumScale};
    if (const FittedLine* kept = lines.object(key))
        return *kept;
    auto* made = new FittedLine(makeFittedLine(font, text, width, minimumScale));
    const FittedLine line = *made;
    lines.insert(key, made);
    return line;
}

bool elides(const QFont& font, const QString& text, qreal width, qreal minimumScale)
{
    return fittedLine(font, text, width, minimumScale).shown != text;
}

namespace {
// A line's shaped glyphs, kept per text and font on the main thread: drawn again, they are only
// placed. Texts that a single line draws differently from its shaped run (tabs, breaks,
// surrounding spaces, right-to-left runs) are drawn as drawText draws them, every time.
const QStaticText* shapedLine(const QFont& font, const QString& text)
{
    static QCache<LineKey, QStaticText> lines(2048);
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace() || text.isRightToLeft())
        return nullptr;
    for (const QChar c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == QChar(0x9c) || c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return nullptr;
    const LineKey key{font, text};
    if (QStaticText* kept = lines.object(key))
        return kept;
    auto* made = new QStaticText(text);
    made->setTextFormat(Qt::PlainText);
    made->prepare(QTransform(), font);
    countTextShaping();
    lines.insert(key, made);
    return made;
}
} // namespace

void drawLine(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, qreal minimumScale, int alignment)
{
    const FittedLine line = fittedLine(font, text, rect.width(), minimumScale);
    p.setFont(line.font);
    const QStaticText* shaped = onMainThread() && p.layoutDirection() != Qt::RightToLeft
        ? shapedLine(line.font, line.shown)
        : nullptr;
    if (!shaped) {
        p.drawText(rect, alignment | Qt::TextSingleLine, line.shown);
        return;
    }
    // Placed where drawText places a single line: its box (the run's advance by the font's
    // ascent and descent) aligned in the rectangle, and clipped to it only when the box
    // reaches out of it.
    const QFontMetricsF metrics(line.font);
    const QSizeF box(textWidth(line.font, line.shown), metrics.ascent() + metrics.descent());
    qreal x = 0, y = 0;
    // Text positions are in 64ths of a point, and halving one drops the odd 64th.
    const qint64 room = std::llround(rect.width() * 64) - std::llround(box.width() * 64);
    if (alignment & Qt::AlignRight)
        x = room / 64.0;
    else if (alignment & Qt::AlignHCenter)
        x = (room / 2) / 64.0;
    if (alignment & Qt::AlignBottom)
        y = rect.height() - box.height();
    else if (alignment & Qt::AlignVCenter)
        y = (rect.height() - box.height()) / 2;
    const QRectF bounds(rect.topLeft() + QPointF(x, y), box);
    const bool clip = !rect.contains(bounds);
    if (clip) {
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
    }
    p.drawStaticText(bounds.topLeft(), *shaped);
    if (clip)
        p.restore();
}

namespace {
// Runs `draw` for the painter's clip within `covered`. Where the region being painted is a few
// rectangles (two readouts changed in one frame), Qt's raster engine copies and fills through it
// span by span, on its painting threads once there are more than a few dozen spans: run once per
// rectangle, each a plain rectangle of the clip, a copy takes the straight path and wakes no
// thread. A region of many rectangles (a rounded window's corners) is drawn through at once, as
// a run per rectangle would cost more than it saves.
void throughPlainClips(QPainter& p, const QRectF& covered, const std::function<void()>& draw)
{
    constexpr int kMostCopies = 4;
    const QPaintEngine* engine = p.paintEngine();
    const QTransform toDevice = p.deviceTransform();
    // Pictures land on whole device pixels at their own scale, so smoothing changes nothing in
    // the copy; left on (a scroll bar's painter has it), it sends the copy span by span too.
    const bool smooth = (p.renderHints() & QPainter::SmoothPixmapTransform) && toDevice.type() <= QTransform::TxScale;
    if (smooth)
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QRegion region = engine ? engine->systemClip() : QRegion(); // device pixels
    if (p.hasClipping())
        region = region.isEmpty() ? toDevice.map(p.clipRegion()) : region & toDevice.map(p.clipRegion());
    region &= toDevice.mapRect(covered).toAlignedRect();
    if (region.rectCount() <= 1 || region.rectCount() > kMostCopies || toDevice.type() > QTransform::TxScale) {
        draw();
    } else {
        const QTransform toLogical = toDevice.inverted();
        for (const QRect& r : region) {
            p.save();
            p.setClipRect(toLogical.mapRect(QRectF(r)).toAlignedRect(), Qt::IntersectClip);
            draw();
            p.restore();
        }
    }
    if (smooth)
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Copies `picture` to `corner`.
void copyPicture(QPainter& p, const QPointF& corner, const QPixmap& picture)
{
    const QRectF target(corner, picture.deviceIndependentSize());
    throughPlainClips(p, target, [&] { p.drawPixmap(corner, picture); });
}

// A large opaque picture whose middle rows are each of one colour (a card: its outline drawn,
// its body a colour or a vertical gradient) is kept as its ends (the rows above and below the
// middle) and its sides (the columns left and right of it, and one column of the middle): a
// tenth of its pixels or less, which a frame reads instead of the whole picture. The middle is
// filled row run by row run with that column's colours, pixel for pixel what the picture held.
struct Bands {
    QPixmap top, bottom, sides; // sides: the left columns, the right columns, one middle column
};

// The width of the sides, in device pixels: beyond a card's rounded corners.
int bandMargin(qreal dpr) { return int(std::ceil(32 * dpr)); }

bool bandable(const QSize& size, qreal dpr)
{
    return size.width() >= 4 * bandMargin(dpr) && size.height() >= 32 * dpr;
}

std::optional<Bands> cutBands(const QPixmap& picture)
{
    const QImage image = picture.toImage();
    if (image.depth() != 32 || image.hasAlphaChannel())
        return std::nullopt;
    const qreal dpr = picture.devicePixelRatio();
    const int w = image.width(), h = image.height(), margin = bandMargin(dpr);
    const auto flat = [&](int y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        return std::all_of(row + margin + 1, row + w - margin, [c = row[margin]](QRgb v) { return v == c; });
    };
    // The longest run of flat rows is the middle; the ends keep a row at least each.
    int first = 0, last = -1;
    for (int y = 1, start = -1; y < h - 1; ++y) {
        if (!flat(y)) {
            start = -1;
            continue;
        }
        if (start < 0)
            start = y;
        if (y - start > last - first) {
            first = start;
            last = y;
        }
    }
    if (last - first < h / 2)
        return std::nullopt;
    const int middle = last - first + 1;
    QImage sides(2 * margin + 1, middle, image.format());
    for (int y = 0; y < middle; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(first + y));
        auto* to = reinterpret_cast<QRgb*>(sides.scanLine(y));
        std::copy(from, from + margin, to);
        std::copy(from + w - margin, from + w, to + margin);
        to[2 * margin] = from[margin];
    }
    Bands out{QPixmap::fromImage(image.copy(0, 0, w, first)), QPixmap::fromImage(image.copy(0, last + 1, w, h - 1 - last)),
              QPixmap::fromImage(sides)};
    for (QPixmap* piece : {&out.top, &out.bottom, &out.sides})
        piece->setDevicePixelRatio(dpr);
    return out;
}

void copyBands(QPainter& p, const QPointF& corner, const Bands& bands)
{
    const qreal dpr = bands.sides.devicePixelRatio();
    const int w = bands.top.width(), top = bands.top.height(), middle = bands.sides.height();
    const int margin = (bands.sides.width() - 1) / 2;
    const QImage sides = bands.sides.toImage();
    const auto at = [&](int x, int y) { return corner + QPointF(x, y) / dpr; };
    const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false); // the fills lie on whole device pixels
    throughPlainClips(p, QRectF(corner, QSizeF(w, top + middle + bands.bottom.height()) / dpr), [&] {
        p.drawPixmap(corner, bands.top);
        p.drawPixmap(at(0, top + middle), bands.bottom);
        p.drawPixmap(QRectF(at(0, top), QSizeF(margin, middle) / dpr), bands.sides, QRectF(0, 0, margin, middle));
        p.drawPixmap(QRectF(at(w - margin, top), QSizeF(margin, middle) / dpr), bands.sides,
                     QRectF(margin, 0, margin, middle));
        for (int y = 0; y < middle;) {
            const QRgb c = sides.pixel(2 * margin, y);
            int end = y + 1;
            while (end < middle && sides.pixel(2 * margin, end) == c)
                ++end;
            p.fillRect(QRectF(at(margin, top + y), QSizeF(w - 2 * margin, end - y) / dpr), QColor::fromRgb(c));
            y = end;
        }
    });
    p.setRenderHint(QPainter::Antialiasing, antialiased);
}

// The pieces of a banded picture, each under the picture's key and its own name.
std::optional<Bands> findBands(const QString& key)
{
    Bands b;
    if (QPixmapCache::find(key + QLatin1String("|top"), &b.top) && QPixmapCache::find(key + QLatin1String("|bottom"), &b.bottom)
        && QPixmapCache::find(key + QLatin1String("|sides"), &b.sides))
        return b;
    return std::nullopt;
}

void keepBands(const QString& key, const Bands& b)
{
    QPixmapCache::insert(key + QLatin1String("|top"), b.top);
    QPixmapCache::insert(key + QLatin1String("|bottom"), b.bottom);
    QPixmapCache::insert(key + QLatin1String("|sides"), b.sides);
}
} // namespace

namespace {
quint64 picturesDrawn = 0; // the main thread's, as the cache is
} // namespace

quint64 cachedPicturesDrawn() { return picturesDrawn; }

void paintCached(QPainter& p, const QRectF& area, const QString& look, const std::function<void(QPainter&)>& paint,
                 const QColor& backdrop)
{
    const bool opaque = backdrop.isValid() && backdrop.alpha() == 255;
    const QTransform& world = p.worldTransform();
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Large pictures would push the smaller, more often painted ones out of the cache.
    constexpr qreal kMostPixels = 1600.0 * 1200.0;
    if (world.type() > QTransform::TxTranslate || p.opacity() < 1.0 || QThread::currentThread() != qApp->thread()
        || p.compositionMode() != QPainter::CompositionMode_SourceOver || area.isEmpty()
        || area.width() * area.height() * dpr * dpr > kMostPixels) {
        if (opaque)
            p.fillRect(area.toAlignedRect(), backdrop);
        paint(p);
        return;
    }
    static const bool sized = [] {
        QPixmapCache::setCacheLimit(std::max(QPixmapCache::cacheLimit(), 64 * 1024));
        return true;
    }();
    Q_UNUSED(sized);
    // The pixmap's corner falls on a whole device pixel, so it is copied pixel for pixel and the
    // drawing keeps its sub-pixel place.
    const QPointF device = world.map(area.topLeft()) * dpr;
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    const QPointF corner = area.topLeft() - (device - whole) / dpr;
    const QSize size(int(std::ceil((area.right() - corner.x()) * dpr)), int(std::ceil((area.bottom() - corner.y()) * dpr)));
    const QString key = QStringLiteral("%1|%2x%3@%4+%5,%6|%7")
                            .arg(look)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(device.x() - whole.x(), 0, 'f', 3)
                            .arg(device.y() - whole.y(), 0, 'f', 3)
                            .arg(opaque ? QString::number(backdrop.rgba64(), 16) : QStringLiteral("-"));
    const bool banded = opaque && bandable(size, dpr);
    if (banded) {
        if (const auto bands = findBands(key)) {
            copyBands(p, corner, *bands);
            return;
        }
    }
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(size);
        picture.setDevicePixelRatio(dpr);
        picture.fill(opaque ? backdrop : QColor(Qt::transparent)); // opaque, it stays without alpha
        QPainter q(&picture);
        q.setRenderHints(p.renderHints());
        q.translate(-corner);
        paint(q);
        q.end();
        ++picturesDrawn;
        if (const auto bands = banded ? cutBands(picture) : std::nullopt) {
            keepBands(key, *bands);
            copyBands(p, corner, *bands);
            return;
        }
        QPixmapCache::insert(key, picture);
    }
    copyPicture(p, corner, picture);
}

QString shapeLook(const QPainterPath& shape, const QPointF& origin)
{
    QByteArray bytes;
    bytes.reserve(int(shape.elementCount()) * 17);
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        const double xy[2] = {e.x - origin.x(), e.y - origin.y()};
        bytes.append(char(e.type));
        bytes.append(reinterpret_cast<const char*>(xy), sizeof xy);
    }
    return QString::fromLatin1(bytes.toBase64());
}

void fillShape(QPainter& p, const QPainterPath& shape, const QColor& color)
{
    // Antialiasing reaches no further than the pixels the outline touches.
    const QRectF area = shape.boundingRect();
    paintCached(p, area,
                QStringLiteral("fill|%1|%2|").arg(QString::number(color.rgba64(), 16)).arg(int(shape.fillRule()))
                    + shapeLook(shape, area.topLeft()),
                [&](QPainter& q) { q.fillPath(shape, color); });
}

} // namespace design
