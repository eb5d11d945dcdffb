/*
 * Builds the appearance settings card: a row of accent swatches, a segmented glass-style picker, a
 * tint switch, an error line, explanatory text and three preview tiles painted with the current
 * glass. The controls write through Theme::setSetting and read back from Prefs through styleRaw,
 * accentTint and accentRaw. A ViewSync that follows Theme::changed calls sync, which puts the
 * stored values back into the picker, switch, swatches and tiles. A swatch tells accessibility
 * about its checked state only when that state flips.
 */
#include "window/AppearanceCard.h"

#include "app/Prefs.h"
#include "app/Texts.h"
#include "design/Accessibility.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Glass.h"
#include "design/Paint.h"
#include "design/Rows.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextLine.h"
#include "design/ViewSync.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A sample of the glass as it is drawn now.
class PreviewTile : public QWidget {
public:
    explicit PreviewTile(const QString& symbol, QWidget* parent = nullptr) : QWidget(parent)
    {
        // The minimum height together with the fixed vertical policy holds every tile at 44 high,
        // while the width shares the row.
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolView(symbol, 17, SymbolWeight::regular), 0, Qt::AlignCenter);
    }
    // The hint matches the 44 minimum, so the fixed vertical policy never asks for another height.
    QSize sizeHint() const override { return {60, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The glass covers the whole tile as a rounded rectangle of radius 14.
        const KVMGlass glass = kvmGlass(continuousRoundedRect(QRectF(rect()), 14), std::nullopt, true);
        // The background is painted before the overlay, and the symbol is a child widget, so Qt
        // paints it above both.
        glass.paintBackground(p, this);
        glass.paintOverlay(p, this);
    }
};

std::vector<SegmentedChoice<QString>::Option> styleOptions()
{
    // The first string in each pair is the raw value stored under kGlassStyleKey; the second is
    // the translated label.
    return {{QStringLiteral("clear"), Texts::tr("Şeffaf")},
            {QStringLiteral("regular"), Texts::tr("Buzlu")},
            {QStringLiteral("solid"), Texts::tr("Opak")}};
}

} // namespace

AccentSwatch::AccentSwatch(AccentChoice choice, QWidget* parent) : QWidget(parent), choice_(choice)
{
    // The callbacks capture this and read the choice and its state at the moment they are asked,
    // so they stay current without being refreshed.
    design::a11y::describe(this, {.role = QAccessible::Button, .name = [this] { return choice_.title(); },
                                  .checked = [this] { return isChosen(); }, .activate = [this] { choose(); }});
    setFixedSize(sizeHint());
    setToolTip(choice.title());
    setCursor(Qt::PointingHandCursor);
    // Tab can still reach the swatch from the keyboard, but a mouse click does not give it focus.
    setFocusPolicy(Qt::TabFocus); // as the buttons: a click chooses without leaving a focus ring
    // Round the chosen ring's outer edge, which reaches the widget's.
    design::a11y::ringOutside(this, [this](qreal outset) {
        // The focus ring follows the circle of the widget's rectangle, grown by the requested
        // outset on every side.
        return circle(QRectF(rect()).adjusted(-outset, -outset, outset, outset));
    });
    // Starting from the current state means the first sync announces nothing unless the choice has
    // actually changed.
    chosen_ = isChosen();
}

// Only stores the raw value; the swatch does not repaint itself here.
void AccentSwatch::choose() { Theme::setSetting(Theme::kAccentKey, choice_.rawValue()); }

void AccentSwatch::sync()
{
    // Repaints on every sync, but announces to accessibility only when the chosen state flips.
    update();
    if (const bool chosen = isChosen(); chosen != chosen_) {
        chosen_ = chosen;
        // Only the checked flag is set, so only that change is announced.
        QAccessible::State changed;
        changed.checked = true;
        design::a11y::announceState(this, changed);
    }
}

// No swatch is chosen when the stored accent matches none of the choices' raw values.
bool AccentSwatch::isChosen() const { return AppearanceCard::accentRaw() == choice_.rawValue(); }

QRectF AccentSwatch::circleRect() const
{
    // A 20 by 20 circle centred in the widget, whatever size the widget has.
    return QRectF(QPointF(0, 0), QSizeF(20, 20)).translated(QRectF(rect()).center() - QPointF(10, 10));
}

void AccentSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();
    p.setPen(Qt::NoPen);
    if (choice_ == AccentChoice::system) {
        const bool dark = isDark(this);
        const SystemColor hues[] = {SystemColor::red,  SystemColor::orange, SystemColor::yellow, SystemColor::green,
                                    SystemColor::blue, SystemColor::purple, SystemColor::pink,   SystemColor::red};
        // From angle 0 clockwise on screen; Qt's conical gradient turns the other way, so the
        // stops are laid out from its end.
        QConicalGradient wheel(circle.center(), 0);
        // With 8 hues the stops fall at 1.0, 6/7, …, 0.0, so red sits at both ends and the wheel
        // closes without a seam; blue, at i = 4, lands near 0.43.
        const int n = int(std::size(hues));
        for (int i = 0; i < n; ++i)
            wheel.setColorAt(1.0 - qreal(i) / (n - 1), systemColor(hues[i], dark));
        p.setBrush(wheel);
    } else {
        p.setBrush(choice_.nsColor(isDark(this)));
    }
    p.drawEllipse(circle);
    if (!isChosen())
        return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(primaryColor(this), 2));
    p.drawEllipse(circle.adjusted(-2, -2, 2, 2)); // the stroke's outer edge 3 points out
    // A white bold checkmark in a 9-point box at the centre of the circle marks the chosen swatch.
    Symbols::draw(p, "checkmark", Symbols::boxFor(9, circle.center()), Qt::white, SymbolWeight::bold);
}

void AccentSwatch::mouseReleaseEvent(QMouseEvent* e)
{
    const QRectF circle = circleRect();
    const QPointF d = e->position() - circle.center();
    // The squared distance is compared with 100, that is a radius of 10, which matches the
    // 20-point circle: a release 8 across and 7 down from the centre gives 113 and is ignored.
    if (e->button() != Qt::LeftButton || d.x() * d.x() + d.y() * d.y() > 100)
        return; // the hit area is the circle
    choose();
}

QString AppearanceCard::styleRaw()
{
    const QVariant v = Prefs::d().object(Theme::kGlassStyleKey);
    // A missing value, or one stored as anything but a string, falls back to kDefaultStyle.
    return v.typeId() == QMetaType::QString ? v.toString() : QString::fromLatin1(kDefaultStyle);
}

// The tint is off when nothing is stored.
bool AppearanceCard::accentTint() { return Prefs::boolValue(Theme::kGlassAccentTintKey, false); }

QString AppearanceCard::accentRaw()
{
    const QVariant v = Prefs::d().object(Theme::kAccentKey);
    // As with the style, anything but a stored string falls back to kDefaultAccent.
    return v.typeId() == QMetaType::QString ? v.toString() : QString::fromLatin1(kDefaultAccent);
}

AppearanceCard::AppearanceCard(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(14);
    outer->addWidget(card);
    card->addWidget(new CardHeader(Texts::tr("Görünüm"), "circle.lefthalf.filled.righthalf.striped.horizontal"));

    auto* accent = new QVBoxLayout;
    accent->setSpacing(6);
    accent->addWidget(new TextLine(Texts::tr("Vurgu rengi"), design::bodyFont()));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(8 - 6); // the swatches' own 3-point margins make up the rest
    swatchRow->setContentsMargins(3 - 3, 0, 0, 0);
    for (AccentChoice choice : AccentChoice::allCases()) {
        auto* swatch = new AccentSwatch(choice);
        swatches_.push_back(swatch);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);
    accent->addLayout(swatchRow);
    card->addLayout(accent);

    auto* styleRow = new QHBoxLayout;
    auto* styleTitle = new TextLine(Texts::tr("Cam stili"), design::bodyFont());
    // Fixing the minimum at the hint keeps the stretch and the picker from squeezing the title.
    styleTitle->setMinimumWidth(styleTitle->sizeHint().width()); // never truncated
    styleRow->addWidget(styleTitle);
    styleRow->addSpacing(8);
    styleRow->addStretch(1);
    // The picker starts at the stored style, and picking a segment writes its raw value straight
    // to the theme.
    style_ = new SegmentedChoice<QString>(styleOptions(), styleRaw(), 300,
                                          [](const QString& raw) { Theme::setSetting(Theme::kGlassStyleKey, raw); });
    styleRow->addWidget(style_);
    card->addLayout(styleRow);

    // The switch reads its state from accentTint and writes it back through the theme setting.
    tint_ = new SwitchRow(Texts::tr("Vurgu rengiyle renklendir"), std::nullopt, std::nullopt,
                          {[] { return accentTint(); }, [](bool on) { Theme::setSetting(Theme::kGlassAccentTintKey, on); }});
    card->addWidget(tint_);
    error_ = new ErrorText;
    card->addWidget(error_);
    card->addWidget(new WrappingText(Texts::tr("Şeffaf: arkası en çok görünen Liquid Glass. Buzlu: daha okunaklı cam. "
                                               "Opak: cam yerine düz yüzey. Panel, pencere ve ses/parlaklık göstergesi "
                                               "için geçerli."),
                                     design::calloutFont()));

    auto* preview = new QHBoxLayout;
    preview->setSpacing(8);
    for (const char* symbol : {"sun.max.fill", "speaker.wave.2.fill", "battery.75percent"}) {
        auto* tile = new PreviewTile(QString::fromLatin1(symbol));
        tiles_.push_back(tile);
        preview->addWidget(tile, 1);
    }
    card->addLayout(preview);

    // Each Theme::changed signal calls sync, so edits made from anywhere show up on this card.
    auto* binding = new ViewSync(this, [this] { sync(); });
    binding->follow(&Theme::shared(), &Theme::changed);
}

void AppearanceCard::sync()
{
    // Puts the stored value back into the picker, so a setting that changed somewhere else shows
    // here too.
    style_->setSelection(styleRaw());
    // The switch is only repainted here; nothing sets its state directly.
    tint_->toggle()->update();
    // One error line covers all three keys this card writes.
    error_->setError(Theme::settingsError({Theme::kAccentKey, Theme::kGlassStyleKey, Theme::kGlassAccentTintKey}));
    for (AccentSwatch* swatch : swatches_)
        swatch->sync();
    // The tiles are repainted because their glass is drawn from the current settings.
    for (QWidget* tile : tiles_)
        tile->update();
}
