// Lines and wrapped texts are measured, fitted and cut through caches kept per text, font and
// width: what they answer must be what shaping the text afresh answers, at every width around
// the text's own, and asking again for what was asked before must shape nothing new.
#include "design/Controls.h"
#include "design/Paint.h"
#include "design/TextLine.h"

#include "DesignTest.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace {

class TextCacheTest : public DesignTest {};

// What drawLine shows, worked out without any cache.
design::FittedLine afresh(const QFont& font, const QString& text, qreal width, qreal minimumScale)
{
    QFont f = font;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > width && natural > 0 && minimumScale < 1.0)
        f.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * std::max(minimumScale, width / natural)))));
    return {f, QFontMetricsF(f).elidedText(text, Qt::ElideRight, width)};
}

TEST_F(TextCacheTest, FittedLinesAreThoseShapedAfreshAtEveryWidth)
{
    struct Case {
        QString text;
        QFont font;
        qreal minimumScale;
    };
    const Case cases[] = {
        {"MacBook Pro Hoparlörleri", design::bodyFont(), 1.0},
        {"MacBook Pro Hoparlörleri", design::bodyFont(QFont::DemiBold), 1.0},
        {"Pil sıcaklığı", design::subheadlineFont(), 0.85},
        {"%85'te şarjı durdur", design::calloutFont(), 0.7},
        {"W", design::title2Font(), 1.0},
        {"", design::bodyFont(), 1.0},
    };
    for (const Case& c : cases) {
        const qreal natural = QFontMetricsF(c.font).horizontalAdvance(c.text);
        // Up and back down: an answer kept for one width must never stand for its neighbour.
        std::vector<qreal> widths;
        for (qreal w = std::floor(natural) - 12; w <= natural + 3; w += 0.25)
            widths.push_back(w);
        widths.insert(widths.end(), widths.rbegin(), widths.rend());
        widths.push_back(natural);
        widths.push_back(natural - 1.0 / 128);
        widths.push_back(natural + 1.0 / 128);
        for (qreal w : widths) {
            SCOPED_TRACE(testing::Message() << c.text.toStdString() << " at " << w << " of " << natural);
            const design::FittedLine cached = design::fittedLine(c.font, c.text, w, c.minimumScale);
            const design::FittedLine fresh = afresh(c.font, c.text, w, c.minimumScale);
            EXPECT_EQ(cached.shown, fresh.shown);
            EXPECT_EQ(cached.font, fresh.font);
            EXPECT_EQ(design::elides(c.font, c.text, w, c.minimumScale), fresh.shown != c.text);
        }
    }
}

TEST_F(TextCacheTest, MeasuringWhatWasMeasuredBeforeShapesNothing)
{
    const QString text = "Günde bir kez bakar; yeni sürüm varsa kurmadan önce sorar. Bu metin dar bir kartta birkaç "
                         "satıra bölünür.";
    WrappingText first(text, design::calloutFont());
    const int lines = first.lineCount(150);
    const int height = first.heightForWidth(150);
    const QSize hint = first.sizeHint();
    TextLine line("Harici Monitör", design::bodyFont());
    const QSize lineHint = line.sizeHint();
    const bool cut = design::elides(line.textFont(), line.text(), 40);

    // The same texts in new widgets, as a page made again would ask: all from the caches.
    const int before = design::textShapings();
    WrappingText second(text, design::calloutFont());
    EXPECT_EQ(second.lineCount(150), lines);
    EXPECT_EQ(second.heightForWidth(150), height);
    EXPECT_EQ(second.sizeHint(), hint);
    TextLine again("Harici Monitör", design::bodyFont());
    EXPECT_EQ(again.sizeHint(), lineHint);
    EXPECT_EQ(design::elides(again.textFont(), again.text(), 40), cut);
    EXPECT_EQ(design::textShapings(), before);

    // Drawn at the width it was measured at, the wrapped text is not laid out again.
    render(&second, {150, height}, 1.0);
    EXPECT_EQ(design::textShapings(), before);

    // A new width, text or font is shaped, and answered for what it is.
    EXPECT_LT(second.lineCount(600), lines);
    EXPECT_EQ(design::textShapings(), before + 1);
    second.setText(text + " " + text);
    EXPECT_GT(second.lineCount(150), lines);
    second.setText(text);
    second.setTextFont(design::title2Font());
    EXPECT_GT(second.lineCount(150), lines);
    EXPECT_GT(design::textShapings(), before + 1);
}

// A line is drawn from its kept shaped run, placed and clipped as drawText places and clips it:
// pixel for pixel the same, at every alignment, at fractional positions, in rectangles too
// short or too narrow for it, and at two pixel ratios; drawn again, nothing is shaped.
TEST_F(TextCacheTest, ADrawnLineIsWhatDrawTextDraws)
{
    const std::pair<QString, QFont> lines[] = {
        {"MacBook Pro Hoparlörü", design::bodyFont()},
        {"Şarj sınırı · %85'te", design::subheadlineFont(QFont::DemiBold)},
        {"İ Ğ Ş Ç Ö Ü jgpqy", design::title2Font()},
        {"1920 × 1080 HiDPI · 60 Hz", design::calloutFont()},
        {"W", design::captionFont()},
        {" padded ", design::bodyFont()},
        {"tab\there", design::bodyFont()},
    };
    const int alignments[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter,
                              Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignBottom};
    const QRectF rects[] = {{3, 2, 220, 30}, {3.5, 2.25, 220.5, 17.75}, {0.75, 0.5, 260, 9}, {2, 4, 40.25, 24}};
    for (const qreal dpr : {1.0, 2.0})
        for (const auto& [text, font] : lines)
            for (const QRectF& rect : rects)
                for (const int alignment : alignments) {
                    SCOPED_TRACE(testing::Message() << text.toStdString() << " in " << rect.x() << "," << rect.y() << " "
                                                    << rect.width() << "x" << rect.height() << " align " << alignment
                                                    << " at " << dpr);
                    const auto draw = [&](const std::function<void(QPainter&)>& paint) {
                        QImage image(QSize(280, 40) * dpr, QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(dpr);
                        image.fill(Qt::white);
                        QPainter p(&image);
                        p.translate(5.25, 1);
                        p.setPen(Qt::black);
                        paint(p);
                        return image;
                    };
                    const QImage expected = draw([&](QPainter& p) {
                        const design::FittedLine line = design::fittedLine(font, text, rect.width(), 0.8);
                        p.setFont(line.font);
                        p.drawText(rect, alignment | Qt::TextSingleLine, line.shown);
                    });
                    EXPECT_EQ(draw([&](QPainter& p) { design::drawLine(p, rect, text, font, 0.8, alignment); }), expected);
                    const int before = design::textShapings();
                    EXPECT_EQ(draw([&](QPainter& p) { design::drawLine(p, rect, text, font, 0.8, alignment); }), expected);
                    EXPECT_EQ(design::textShapings(), before);
                }
}

} // namespace
