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
#include <cmath>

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
// Copies `picture` to `corner`. Where the region being painted is a few rectangles (two
// readouts changed in one frame), Qt's raster engine copies through it span by span, on its
// painting threads once there are more than a few dozen spans: copied once per rectangle, each
// a plain rectangle of the clip, the picture takes the straight copy and wakes no thread. A
// region of many rectangles (a rounded window's corners) is copied through at once, as a copy
// per rectangle would cost more than it saves.
void copyPicture(QPainter& p, const QPointF& corner, const QPixmap& picture)
{
    constexpr int kMostCopies = 4;
    const QPaintEngine* engine = p.paintEngine();
    const QTransform toDevice = p.deviceTransform();
    // The picture lands on whole device pixels at its own scale, so smoothing changes nothing in
    // the copy; left on (a scroll bar's painter has it), it sends the copy span by span too.
    if ((p.renderHints() & QPainter::SmoothPixmapTransform) && toDevice.type() <= QTransform::TxScale) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        copyPicture(p, corner, picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        return;
    }
    QRegion region = engine ? engine->systemClip() : QRegion(); // device pixels
    if (p.hasClipping())
        region = region.isEmpty() ? toDevice.map(p.clipRegion()) : region & toDevice.map(p.clipRegion());
    const QRect covered = toDevice.mapRect(QRectF(corner, picture.deviceIndependentSize())).toAlignedRect();
    region &= covered;
    if (region.rectCount() <= 1 || region.rectCount() > kMostCopies || toDevice.type() > QTransform::TxScale) {
        p.drawPixmap(corner, picture);
        return;
    }
    const QTransform toLogical = toDevice.inverted();
    for (const QRect& r : region) {
        p.save();
        p.setClipRect(toLogical.mapRect(QRectF(r)).toAlignedRect(), Qt::IntersectClip);
        p.drawPixmap(corner, picture);
        p.restore();
    }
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
        QPixmapCache::insert(key, picture);
        ++picturesDrawn;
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
