// The keyboard focus ring seen on screen: outside the control with a gap of the card between,
// and 3:1 against what lies beside it, for every accent, appearance and glass style.
#include "design/Accessibility.h"
#include "design/Buttons.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Rows.h"
#include "design/SegmentedChoice.h"
#include "design/Sliders.h"
#include "design/Tiles.h"

#include "DesignTest.h"
#include "support/Contrast.h"

#include <QApplication>
#include <QTest>
#include <cmath>

namespace {

class FocusRingTest : public DesignTest {};

// On a card, each kind of control focused in turn, the filled ones filled with the accent (the
// chosen segment, a switch that is on, a prominent button, an active tile's badge). Straight
// above the middle of the control, from the outside in: the card, the ring, the gap, the control.
TEST_F(FocusRingTest, RingStandsApartFromTheCardAndTheFilledControlForEveryAccent)
{
    QWidget host;
    KVMAccentRoot* root = KVMAccentRoot::install(&host);
    auto* card = new Card(14, &host);
    bool on = true;
    BoolBinding onBinding{[&] { return on; }, [&](bool v) { on = v; }};
    double level = 60;
    DoubleBinding levelBinding{[&] { return level; }, [&](double v) { level = v; }};
    auto* segments = new SegmentedChoiceView({"Şeffaf", "Buzlu", "Opak"}, {true, false, false}, 300, {});
    auto* toggle = new Switch("Aç", onBinding);
    auto* glass = new GlassButton("Geç");
    auto* prominent = new GlassButton("Uygula", QString(), GlassButton::Form::prominent);
    auto* field = new TextField("Cihaz adı ekle");
    auto* tile = new ControlTile("wifi", "Wi-Fi", std::nullopt, true, Tint::accent(), {});
    auto* slider = new ControlSlider("sun.max.fill", levelBinding, {0, 100}, {}, 28);
    for (QWidget* w : std::initializer_list<QWidget*>{segments, toggle, glass, prominent, field, tile, slider})
        card->addWidget(w);
    const struct {
        const char* name;
        QWidget* focus;
        QWidget* ringed;
    } controls[] = {{"segmented choice", segments->segment(0), segments},
                    {"switch that is on", toggle, toggle},
                    {"glass button", glass, glass},
                    {"prominent button", prominent, prominent},
                    {"text field", field, field},
                    {"active tile", tile, tile},
                    {"slider", slider, slider}};
    card->setGeometry(0, 0, 320, card->sizeHint().height());
    host.resize(card->size());
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    for (bool dark : {false, true})
        for (const char* style : {"clear", "solid"})
            for (AccentChoice accent : AccentChoice::allCases()) {
                root->setDark(dark);
                Theme::setSetting(Theme::kGlassStyleKey, QString(style));
                Theme::setSetting(Theme::kAccentKey, accent.rawValue());
                for (const auto& c : controls) {
                    SCOPED_TRACE(testing::Message() << (dark ? "dark " : "light ") << style << " "
                                                    << accent.rawValue().toStdString() << ", " << c.name);
                    c.focus->setFocus(Qt::TabFocusReason);
                    processEvents();
                    ASSERT_TRUE(c.focus->hasFocus());
                    ASSERT_EQ(design::a11y::ringedWidget(), c.focus);
                    QImage img(host.size(), QImage::Format_ARGB32_Premultiplied);
                    img.fill(Qt::transparent);
                    host.render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
                    const QPoint top = c.ringed->mapTo(&host, QPoint(c.ringed->width() / 2, 0));
                    const QColor outside = img.pixelColor(top.x(), top.y() - 7);
                    const QColor ring = img.pixelColor(top.x(), top.y() - 3);
                    const QColor gap = img.pixelColor(top.x(), top.y() - 1);
                    const auto names = [&] {
                        return "card " + outside.name().toStdString() + ", ring " + ring.name().toStdString()
                            + ", gap " + gap.name().toStdString();
                    };
                    EXPECT_GE(contrast(ring, outside), 3.0) << names();
                    EXPECT_GE(contrast(ring, gap), 3.0) << names();
                    EXPECT_LE(distance(gap, outside), 12) << "the gap is the card's colour, " << names();
                }
                host.setFocus(); // no ring
                processEvents();
                EXPECT_EQ(design::a11y::ringedWidget(), nullptr);
            }
}

// The colour alone, held against every surface a control sits on: where the accent itself
// falls short (yellow and green on light, graphite on dark), the ring still reaches 3:1.
TEST_F(FocusRingTest, RingColourReachesThreeToOneOnEverySurface)
{
    std::vector<QColor> accents;
    for (bool dark : {false, true})
        for (SystemColor c : {SystemColor::blue, SystemColor::purple, SystemColor::pink, SystemColor::red,
                              SystemColor::orange, SystemColor::yellow, SystemColor::green, SystemColor::gray})
            accents.push_back(systemColor(c, dark));
    accents.push_back(QColor(128, 128, 133)); // the system's graphite
    accents.push_back(QColor(140, 140, 145));
    for (bool dark : {false, true})
        for (const QColor& accent : accents) {
            const QColor ring = design::a11y::focusRingColor(accent, dark);
            SCOPED_TRACE(testing::Message() << (dark ? "dark " : "light ") << accent.name().toStdString() << " -> "
                                            << ring.name().toStdString());
            for (const QColor& surface : design::a11y::ringSurfaces(accent, dark))
                EXPECT_GE(contrast(ring, surface), 3.0) << surface.name().toStdString();
        }
}

} // namespace
