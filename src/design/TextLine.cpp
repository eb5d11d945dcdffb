/*
 * A one-line text widget that keeps its accessible name and its automatic tooltip in step with the
 * text, and paints the text through the design helpers, shrunk and then truncated to fit the
 * width. Setters that change only the look just repaint. Those that change the text or the font
 * also refresh the tooltip and the size hint, because both depend on how wide the text is.
 */
#include "design/TextLine.h"

#include "design/Paint.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

TextLine::TextLine(QString text, QFont font, Tone tone, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), tone_(tone)
{
    // The height is fixed at one font line, taken from sizeHint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void TextLine::setText(const QString& text)
{
    if (text == text_)
        return; // a re-read that changed nothing repaints nothing
    text_ = text;
    setAccessibleName(text_);
    updateTip();
    updateGeometry();
    update();
}

void TextLine::setColor(const Tint& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void TextLine::setTone(Tone tone)
{
    if (tone == tone_)
        return;
    tone_ = tone;
    update();
}

void TextLine::setTextFont(const QFont& font)
{
    font_ = font;
    updateTip();
    updateGeometry();
    update();
}

void TextLine::setMinimumScale(qreal scale)
{
    minimumScale_ = scale;
    updateTip();
}

void TextLine::resizeEvent(QResizeEvent*) { updateTip(); }

void TextLine::updateTip()
{
    // tip_ holds the tooltip this widget set last, so any other tooltip came from outside and is
    // left alone; both start empty, so the automatic tooltip applies at first.
    if (toolTip() != tip_)
        return; // the owner's own
    tip_ = cutsShort() ? text_ : QString();
    setToolTip(tip_);
}

bool TextLine::cutsShort() const { return design::elides(font_, text_, width(), minimumScale_); }

QColor TextLine::toneColor(Tone tone, const QWidget* widget)
{
    switch (tone) {
    case Tone::primary: return primaryColor(widget);
    case Tone::secondary: return secondaryColor(widget);
    case Tone::tertiary: return tertiaryColor(widget);
    }
    return primaryColor(widget);
}

QColor TextLine::shownColor() const { return color_.isNone() ? toneColor(tone_, this) : color_.resolve(this); }

QFont TextLine::shownFont() const { return design::fittedLine(font_, text_, width(), minimumScale_).font; }

QString TextLine::shownText() const { return design::fittedLine(font_, text_, width(), minimumScale_).shown; }

QSize TextLine::sizeHint() const
{
    return {int(std::ceil(design::textWidth(font_, text_))) + 1, int(std::ceil(QFontMetricsF(font_).height()))};
}

// A width of 0 lets a layout squeeze the line to nothing, where it shrinks and then truncates
// instead of claiming its full text width.
QSize TextLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TextLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);
    p.setPen(shownColor());
    design::drawLine(p, rect(), text_, font_, minimumScale_, int(alignment_));
}
