/*
 * Tests the shared HUD indicator under the simulated clock, desk and session: how long it stays
 * and fades, how its number and symbol animate to new values, how the level is clamped and
 * rounded, where it is placed, how glass settings tint it, and how readable it is over different
 * backdrops. Every test reaches the same panel through HUD::shared().panel(), cast to HUDView.
 * That panel outlives each test, so teardown waits out its stay and fade.
 */
#include "app/HUD.h"

#include "design/Theme.h"
#include "platform/Appearance.h"
#include "platform/Windowing.h"
#include "platform/sim/Mac.h"
#include "platform/sim/Session.h"
#include "support/SimTest.h"
#include "support/Contrast.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QVariantAnimation>
#include <cmath>
#include <functional>

namespace {

// Default desk, bottom-left coordinates: the built-in screen (0, 0, 1512, 982) with the menu
// bar, "Lumera 27Q" to its right (1512, 0, 1920, 1080).
class HUDTest : public SimTest {
protected:
    // The indicator is a process-wide singleton, so a test that leaves it up or mid-fade would
    // change what the next test sees first.
    void TearDown() override
    {
        advance(HUD::kStay + HUD::kFade + 0.1); // leave the shared indicator hidden
        SimTest::TearDown();
    }
    // The panel may not exist before the first show, so callers that dereference this must come
    // after a show.
    static HUDView* view() { return static_cast<HUDView*>(HUD::shared().panel()); }
    // Full opacity separates the steady state from a fade in progress, which is still visible but
    // below 1.0.
    static bool up() { return view() && view()->isVisible() && view()->windowOpacity() >= 1.0; }
    // Replaces the application's windows with an ordinary window plus one candidate status item,
    // so the HUD's lookup has exactly one window of the given class, visibility and frame to
    // choose from.
    static void statusItem(QRectF frame, bool visible = true, QString cls = "NSStatusBarWindow")
    {
        const auto window = [](QString cls, bool visible, QRectF frame) {
            platform::windowing::AppWindow w;
            w.className = cls;
            w.visible = visible;
            w.frame = frame;
            return w;
        };
        sim::Session::shared().setAppWindows({window("NSWindow", true, QRectF(100, 100, 800, 600)), window(cls, visible, frame)});
    }
};

// Keys 1 s apart, each one restarting the stay, keep the panel fully up across all five. It is
// still fading 1.6 s after the last key and hidden by 1.9 s.
TEST_F(HUDTest, RepeatedShowsKeepItUpAndItFadesAfterTheLastOne)
{
    HUD& hud = HUD::shared();
    for (int key = 0; key < 5; ++key) {
        hud.show("speaker.wave.2.fill", "Ses", 40 + key);
        EXPECT_TRUE(up()) << "key " << key;
        advance(1.0);
        EXPECT_TRUE(up()) << "no flicker between keys, key " << key;
    }
    EXPECT_NE(QApplication::activeWindow(), view()) << "the indicator never takes focus";
    advance(0.6); // 1.6 s after the last key: fading
    ASSERT_TRUE(view()->isVisible());
    EXPECT_LT(view()->windowOpacity(), 1.0);
    EXPECT_GT(view()->windowOpacity(), 0.0);
    advance(0.3);
    EXPECT_FALSE(view()->isVisible());
}

TEST_F(HUDTest, AShowDuringTheFadeTakesThePanelBack)
{
    HUD& hud = HUD::shared();
    hud.show("sun.max.fill", "Parlaklık", 50);
    advance(HUD::kStay + 0.15); // halfway through the fade
    ASSERT_LT(view()->windowOpacity(), 1.0);
    // A show during the fade restores full opacity and starts a new stay, so the old fade's end
    // must not hide it.
    hud.show("sun.max.fill", "Parlaklık", 56);
    EXPECT_TRUE(up());
    advance(HUD::kFade + 0.2); // past where the old fade would have ended
    EXPECT_TRUE(up());
    advance(HUD::kStay);
    EXPECT_FALSE(view()->isVisible());
}

// A new number rolls in digit by digit and a new symbol replaces the old one; when the
// animations end, what is drawn is exactly what a fresh indicator draws for the new values.
TEST_F(HUDTest, NumberAndSymbolCrossOverToTheNewValues)
{
    HUD& hud = HUD::shared();
    hud.show("speaker.wave.2.fill", "Ses", 40);
    for (QVariantAnimation* a : {view()->numberAnimation(), view()->symbolAnimation()})
        a->setCurrentTime(a->duration()); // let any earlier crossover end
    // Both rectangles are 44 high. The number's runs from x 210 (260 - 16 - 26 - 8) over 34
    // pixels, and the symbol's from x 0 over 38.
    const QRect number(260 - 16 - 26 - 8, 0, 26 + 8, 44), symbol(0, 0, 16 + 18 + 4, 44);
    auto region = [](QWidget* w, const QRect& r) { return w->grab(r).toImage(); };

    struct Case {
        const char* symbol;
        double level;
        bool numberMoves, symbolMoves;
    };
    // Same symbol with a new level moves only the number. A new symbol at the same level moves
    // only the symbol. A new symbol with a new level moves both.
    for (const Case c : {Case{"speaker.wave.2.fill", 41, true, false}, Case{"speaker.wave.3.fill", 41, false, true},
                         Case{"speaker.slash.fill", 0, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.symbol << " " << c.level);
        // Saved so the new crossover can be checked to start from the last target value rather
        // than from a value drawn part-way through.
        const HUDView::Crossover numberBefore = view()->numberCrossover();
        const HUDView::Crossover symbolBefore = view()->symbolCrossover();
        hud.show(c.symbol, "Ses", c.level);
        EXPECT_EQ(view()->numberCrossover().progress < 1.0, c.numberMoves);
        EXPECT_EQ(view()->symbolCrossover().progress < 1.0, c.symbolMoves);
        if (c.numberMoves) {
            EXPECT_EQ(view()->numberCrossover().from, numberBefore.to);
        }
        if (c.symbolMoves) {
            EXPECT_EQ(view()->symbolCrossover().from, symbolBefore.to);
        }

        // Only running animations are moved to their midpoint, so the mid grabs show a half-drawn
        // state for the moving elements alone.
        for (QVariantAnimation* a : {view()->numberAnimation(), view()->symbolAnimation()})
            if (a->state() == QAbstractAnimation::Running)
                a->setCurrentTime(a->duration() / 2);
        const QImage midNumber = region(view(), number), midSymbol = region(view(), symbol);
        for (QVariantAnimation* a : {view()->numberAnimation(), view()->symbolAnimation()})
            a->setCurrentTime(a->duration());
        // A new view built from the same model, palette, tint and size draws the final values with
        // no crossover, which is the reference for the settled animated view.
        HUDView fresh(hud.model());
        fresh.setPalette(view()->palette());
        fresh.setAttribute(Qt::WA_TranslucentBackground);
        fresh.setGlassTint(view()->glassTint());
        fresh.setFixedSize(view()->size());
        EXPECT_EQ(region(view(), number), region(&fresh, number));
        EXPECT_EQ(region(view(), symbol), region(&fresh, symbol));
        EXPECT_EQ(midNumber != region(view(), number), c.numberMoves);
        EXPECT_EQ(midSymbol != region(view(), symbol), c.symbolMoves);
    }
}

TEST_F(HUDTest, LevelIsClampedAndTheTitleIsOnlyTheToolTip)
{
    struct Case {
        double level;
        double stored;
        const char* number;
    };
    // Levels are stored clamped to 0–100, and the shown number is rounded: 42.5 shows "43" and 7.4
    // shows "7".
    for (const Case c : {Case{120, 100, "100"}, Case{-5, 0, "0"}, Case{42.5, 42.5, "43"}, Case{7.4, 7.4, "7"}}) {
        HUD::shared().show("speaker.wave.3.fill", "Hoparlör", c.level);
        EXPECT_EQ(HUD::shared().model().level, c.stored) << c.level;
        EXPECT_EQ(view()->numberText(), c.number) << c.level;
        EXPECT_EQ(view()->toolTip(), "Hoparlör");
    }
    // 260 - 32 - 18 - 26 - 20 = 164, the fill width at the level clamped to 100.
    const double track = 260 - 2 * 16 - 18 - 26 - 2 * 10;
    HUD::shared().show("speaker.wave.3.fill", "", 120);
    EXPECT_DOUBLE_EQ(view()->fillWidth(), track);
    HUD::shared().show("speaker.slash.fill", "", -5);
    EXPECT_DOUBLE_EQ(view()->fillWidth(), 5.0) << "an empty bar still shows its dot";
}

TEST_F(HUDTest, PlacementFollowsTheStatusItemOrTheScreenUnderThePointer)
{
    struct Case {
        const char* what;
        std::optional<QRectF> item;
        bool itemVisible;
        QPointF mouse;
        QPointF origin;
    };
    // Expected origins follow from a 260-wide panel centred on the icon, for example icon x 1000
    // width 30 gives 1015 - 130 = 885. It is clamped 8 from the screen edge, so 17 - 130 becomes 8
    // and 1500 - 130 becomes 1512 - 8 - 260 = 1244. With no usable icon it sits 12 from the right
    // edge of the pointer's screen: 3432 - 12 - 260 = 3160.
    const Case cases[] = {
        {"under the icon", QRectF(1000, 958, 30, 24), true, {10, 10}, {885, 906}},
        {"icon near the left edge", QRectF(2, 958, 30, 24), true, {10, 10}, {8, 906}},
        {"icon near the right edge", QRectF(1490, 958, 20, 24), true, {10, 10}, {1244, 906}},
        {"icon on the second screen", QRectF(2000, 1056, 30, 24), true, {10, 10}, {1885, 1004}},
        {"no icon: top right of the pointer's screen", std::nullopt, true, {2000, 500}, {3160, 1004}},
        {"hidden icon counts as none", QRectF(1000, 958, 30, 24), false, {300, 300}, {1240, 906}},
        {"icon on no screen: the pointer's screen, the icon's centre", QRectF(9000, 958, 30, 24), true,
         {300, 300}, {1244, 906}},
    };
    for (const Case& c : cases) {
        if (c.item)
            statusItem(*c.item, c.itemVisible);
        else
            sim::Session::shared().setAppWindows({});
        sim::Mac::shared().displays().setPointer(c.mouse);
        EXPECT_EQ(HUD::shared().origin(), c.origin) << c.what;
    }

    // A tall window with the class name is not the status item.
    statusItem(QRectF(1000, 900, 30, 60));
    sim::Mac::shared().displays().setPointer({10, 10});
    EXPECT_EQ(HUD::shared().origin(), QPointF(1240, 906));

    // The panel itself lands there, in top-left window coordinates: 982 - 906 - 44 = 32.
    statusItem(QRectF(1000, 958, 30, 24));
    HUD::shared().show("speaker.wave.2.fill", "", 10);
    EXPECT_EQ(view()->pos(), QPoint(885, 32));
    EXPECT_EQ(view()->size(), QSize(260, 44));
}

TEST_F(HUDTest, GlassSettingsApplyAtTheNextShow)
{
    HUD::shared().show("speaker.wave.2.fill", "", 10);
    EXPECT_FALSE(view()->glassTint().has_value());

    // Settings are read at the next show, not at the moment they change, so each check follows a
    // show.
    Theme::setSetting(Theme::kGlassAccentTintKey, true);
    Theme::setSetting(Theme::kAccentKey, "green");
    HUD::shared().show("speaker.wave.2.fill", "", 10);
    ASSERT_TRUE(view()->glassTint().has_value());
    // With accent tinting on, the tint is the accent's colour for the current appearance at 0.2
    // alpha.
    EXPECT_EQ(view()->glassTint()->alphaF(), 0.2f);
    QColor accent = AccentChoice(AccentChoice::green).nsColor(isDark(view()));
    EXPECT_EQ(view()->glassTint()->rgb(), accent.rgb());

    Theme::setSetting(Theme::kGlassStyleKey, "solid");
    HUD::shared().show("speaker.wave.2.fill", "", 10);
    ASSERT_TRUE(view()->glassTint().has_value());
    EXPECT_EQ(*view()->glassTint(), view()->palette().color(QPalette::Window)) << "solid: an opaque-looking glass";
}

// Nothing behind the indicator is blurred: over a black, a white and a busy backdrop, in either
// appearance and glass style, its number stands 4.5:1 and its symbol and bar 3:1 against the
// glass as it comes out over that backdrop.
TEST_F(HUDTest, ReadableOverAnyBackdrop)
{
    const std::pair<const char*, std::function<void(QPainter&, const QRect&)>> backdrops[] = {
        {"black", [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::black); }},
        {"white", [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::white); }},
        {"busy",
         [](QPainter& p, const QRect& r) {
             // Each 2×2 cell takes colour (x/2 + 5·(y/2)) mod 6, so cells (0,0), (1,0) and (0,1)
             // get colours 0, 1 and 5. Every cell differs from its neighbours on either axis.
             const QColor colours[] = {Qt::black, Qt::white, QColor(230, 30, 40), QColor(30, 200, 60),
                                       QColor(20, 60, 230), QColor(250, 220, 40)};
             for (int y = 0; y < r.height(); y += 2)
                 for (int x = 0; x < r.width(); x += 2)
                     p.fillRect(x, y, 2, 2, colours[(x / 2 + 5 * (y / 2)) % 6]);
         }},
    };
    const QRect symbol(18, 15, 14, 14), number(218, 12, 26, 20), barFill(48, 21, 20, 2), between(36, 14, 6, 16);
    for (bool dark : {false, true})
        for (const char* style : {"clear", "regular"})
            for (const auto& [name, paint] : backdrops) {
                SCOPED_TRACE(testing::Message() << (dark ? "dark " : "light ") << style << " over " << name);
                sim::appearance::setDark(dark);
                Theme::setSetting(Theme::kGlassStyleKey, QString(style));
                HUD::shared().show("speaker.wave.2.fill", "Ses", 60);
                // The level animation is ended as well, so the bar is drawn at 60 and not
                // somewhere on its way there.
                for (QVariantAnimation* a :
                     {view()->numberAnimation(), view()->symbolAnimation(), view()->levelAnimation()})
                    a->setCurrentTime(a->duration());
                // The backdrop is painted first and the translucent panel is rendered over it, so
                // the sampled pixels are the glass as blended with that backdrop.
                QImage img(view()->size(), QImage::Format_ARGB32_Premultiplied);
                {
                    QPainter p(&img);
                    paint(p, img.rect());
                }
                view()->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);

                // The glass where nothing is drawn on it, between the symbol and the bar.
                std::vector<QColor> glass;
                for (int y = between.top(); y <= between.bottom(); ++y)
                    for (int x = between.left(); x <= between.right(); ++x)
                        glass.push_back(img.pixelColor(x, y));
                // The strongest ink of an element, held against the glass nearest to it in contrast.
                const auto worst = [&](const QRect& r) {
                    double best = 0;
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        for (int x = r.left(); x <= r.right(); ++x) {
                            double least = 1e9;
                            for (const QColor& g : glass)
                                least = std::min(least, contrast(img.pixelColor(x, y), g));
                            best = std::max(best, least);
                        }
                    return best;
                };
                EXPECT_GE(worst(number), 4.5) << "the number";
                EXPECT_GE(worst(symbol), 3.0) << "the symbol";
                EXPECT_GE(worst(barFill), 3.0) << "the bar";
                // The bar's fill against its own track.
                const QColor fill = img.pixelColor(56, 22), track = img.pixelColor(200, 22);
                EXPECT_GE(contrast(fill, track), 3.0) << "fill " << fill.name().toStdString() << " on track "
                                                      << track.name().toStdString();
            }
    // Only the appearance is restored here, because the shared indicator keeps no appearance of
    // its own between tests.
    sim::appearance::setDark(false);
}

} // namespace
