/*
 * Lays out and paints the glass card that groups controls, and the header row that names it.
 * Content goes into a vertical stack above a trailing stretch. A card marks itself opaque when a
 * plain colour lies under it, so it paints that colour itself and Qt skips what is below; this is
 * checked again on show, reparenting and palette changes, and at each paint. CardHeader puts
 * symbol, title, a flexible gap and an optional trailing widget in one row.
 */
#include "design/Card.h"

#include "design/Glass.h"
#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/TextLine.h"
#include "design/Theme.h"
#include "design/ViewSync.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

Card::Card(qreal padding, QWidget* parent) : QWidget(parent), padding_(padding)
{
    stack_ = new QVBoxLayout(this);
    const int m = int(std::lround(padding));
    stack_->setContentsMargins(m, m, m, m);
    stack_->setSpacing(10);
    stack_->addStretch(1); // keeps the content at the top when the card is stretched
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    followTheme(this);
}

// The stretch is always the last item, at count() - 1, so new content goes just above it.
void Card::addWidget(QWidget* widget) { stack_->insertWidget(stack_->count() - 1, widget); }

void Card::addLayout(QLayout* layout) { stack_->insertLayout(stack_->count() - 1, layout); }

QColor Card::plainBackdrop() const
{
    // Walks up the parents: a card on the way means glass on glass and no plain colour, and the
    // first window or self-filling ancestor decides the colour.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const Card*>(w))
            return {};
        if (w->isWindow() || w->autoFillBackground())
            return plainBackground(w);
    }
    return {};
}

// Re-evaluated whenever what lies under the card may have changed.
void Card::updateOpaque() { setAttribute(Qt::WA_OpaquePaintEvent, plainBackdrop().isValid()); }

void Card::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    updateOpaque();
}

void Card::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::PaletteChange)
        updateOpaque();
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor backdrop;
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        backdrop = plainBackdrop(); // resolved now: the appearance may have changed since
        if (!backdrop.isValid()) {
            // No longer on a plain colour: what lies under the card shows from the next frame.
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            if (QWidget* parent = parentWidget())
                parent->update(geometry());
        }
    }
    const KVMGlass glass = kvmGlass(continuousRoundedRect(QRectF(rect()), 20), std::nullopt, false);
    // An invalid backdrop makes the glass blend over what Qt painted under it.
    glass.paintBackground(p, this, false, backdrop);
    glass.paintOverlay(p, this); // the content lies inside the padding, never on the outline
}

CardHeader::CardHeader(QString title, QString symbol, Tint tint, QWidget* trailing, QWidget* parent)
    : QWidget(parent), trailing_(trailing)
{
    auto* row = row_ = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    icon_ = new SymbolView(std::move(symbol), 13, SymbolWeight::semibold);
    icon_->setColor(tint);
    icon_->setFixedWidth(18);
    row->addWidget(icon_, 0, Qt::AlignCenter);
    title_ = new TextLine(std::move(title), design::systemFont(14, QFont::DemiBold));
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(title_, 0);
    // The spacer takes the free width, pushing the trailing widget to the row's end.
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (trailing_)
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CardHeader::setTitle(const QString& title) { title_->setText(title); }

void CardHeader::setSymbol(const QString& symbol) { icon_->setSymbol(symbol); }

void CardHeader::setTint(const Tint& tint) { icon_->setColor(tint); }

void CardHeader::setTrailing(QWidget* trailing)
{
    if (trailing == trailing_)
        return;
    retireWidget(trailing_);
    trailing_ = trailing;
    // Added after the spacer, so a new trailing widget still sits at the end.
    if (trailing_)
        row_->addWidget(trailing_, 0, Qt::AlignVCenter);
}
