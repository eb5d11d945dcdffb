#pragma once
// Small painting helpers shared by the components: the platform's text styles and single-line
// text that shrinks before it truncates.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QPainterPath;
class QColor;
class QPointF;

namespace design {

// System font at a size in points (one point is one device-independent pixel).
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
inline QFont calloutFont(QFont::Weight weight = QFont::Normal) { return systemFont(12, weight); }
// The platform's other text styles, at their sizes in the default text size.
inline QFont bodyFont(QFont::Weight weight = QFont::Normal) { return systemFont(13, weight); }
inline QFont headlineFont() { return systemFont(13, QFont::DemiBold); }
inline QFont subheadlineFont(QFont::Weight weight = QFont::Normal) { return systemFont(11, weight); }
inline QFont captionFont(QFont::Weight weight = QFont::Normal) { return systemFont(10, weight); }
inline QFont title3Font(QFont::Weight weight = QFont::Normal) { return systemFont(15, weight); }
inline QFont title2Font(QFont::Weight weight = QFont::Normal) { return systemFont(17, weight); }
// Large numeric readouts (size 22, semibold): digits of equal width, so a changing value does
// not make its neighbours jump.
QFont valueFont(qreal size = 22, QFont::Weight weight = QFont::DemiBold);

// Text shaping is most of what measuring and drawing a line costs, and the same lines are
// measured by every layout pass and drawn on every repaint: on the main thread the widths and
// fitted lines below are kept per text and font (and width and scale), so a line is shaped
// once for its measure and once more only where it has to be cut.

// The font a single line needs to fit `width`: the font itself, or smaller down to
// `minimumScale` of its size.
QFont fittedFont(const QFont& font, const QString& text, qreal width, qreal minimumScale);
// Width of the text in the font.
qreal textWidth(const QFont& font, const QString& text);
// A line as drawLine shows it in `width`: the fitted font and the text, cut with an ellipsis
// when it does not fit even so.
struct FittedLine {
    QFont font;
    QString shown;
};
FittedLine fittedLine(const QFont& font, const QString& text, qreal width, qreal minimumScale = 1.0);
// How many times the main thread has shaped a text to measure, fit, cut or wrap it: what the
// caches above save, as tests see it.
int textShapings();
void countTextShaping();
// Whether drawLine would cut the text short in that width.
bool elides(const QFont& font, const QString& text, qreal width, qreal minimumScale = 1.0);

// Draws one line in `rect`: shrunk down to `minimumScale`, then truncated with an ellipsis.
void drawLine(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, qreal minimumScale = 1.0,
              int alignment = 0x0001 /*Qt::AlignLeft*/ | 0x0080 /*Qt::AlignVCenter*/);

// Paints what `paint` draws inside `area` through a cached pixmap: `look` names everything that
// changes the drawing (its colours as resolved now, its shape relative to `area`), the pixmap's
// size, device pixel ratio and sub-pixel offset are added here, so a stale picture is never
// shown. Painters that scale, rotate or fade draw directly. An opaque `backdrop` is the plain
// colour that lies under the area: the picture is drawn over it and copied without blending,
// and the whole area, the picture's own whole pixels included, is painted.
void paintCached(QPainter& p, const QRectF& area, const QString& look, const std::function<void(QPainter&)>& paint,
                 const QColor& backdrop = QColor());
// How many pictures paintCached has drawn into its cache since the start: each one a picture
// that was not there to copy.
quint64 cachedPicturesDrawn();

// The outline of `shape` relative to `origin`, as a look for paintCached: equal shapes at other
// places share one picture.
QString shapeLook(const QPainterPath& shape, const QPointF& origin);
// Fills `shape` with `color` through a cached picture. Qt's raster engine hands an antialiased
// fill of more than a few dozen spans (a knob, a badge, a capsule some twenty points tall) to
// its painting threads and waits for them, which costs many times the fill itself; a copied
// picture takes the straight path.
void fillShape(QPainter& p, const QPainterPath& shape, const QColor& color);

} // namespace design
