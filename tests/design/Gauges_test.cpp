/*
 * Checks the battery bar, battery ring, power split bar and brand mark in two ways: their static
 * geometry functions against worked numbers, and rendered pixels sampled where those numbers put
 * edges and marks, across every look and at pixel ratios 1 and 2. Two tests cover the Spring
 * motion behind the gauges: a gauge that is not shown jumps to its value, and a shown one moves
 * only while the motion covers at least half a device pixel, waking for its steps rather than
 * every frame. The power tests check locale-dependent legends and how the bar's width is shared
 * between adapter and battery.
 */
#include "design/BrandMark.h"
#include "design/Gauges.h"
#include "design/TextLine.h"

#include "DesignTest.h"

#include <QTest>

#include <QVBoxLayout>
#include <cmath>

namespace {

class GaugesTest : public DesignTest {};

TEST_F(GaugesTest, BarChargeAndLimitMark)
{
    struct Case {
        double percent;
        qreal width;
    };
    // With a 200-unit bar 12 units high, width is percent of 200, clamped to 200 and never below
    // 12: 50 gives 100, 140 gives 200, and 5 would give 10 but is raised to 12.
    const Case charge[] = {{50, 100}, {0, 12} /*never thinner than a circle*/, {100, 200},
                           {140, 200} /*clamped*/, {-20, 12}, {5, 12}};
    for (const Case& c : charge)
        EXPECT_DOUBLE_EQ(BatteryBar::chargeWidth(c.percent, 200, 12), c.width) << c.percent;
    // A limit of 100 or more draws no mark; below it the mark's left edge is one unit before the
    // limit's position, so 99 gives 198 - 1 = 197 and 80 gives 160 - 1 = 159.
    EXPECT_FALSE(BatteryBar::limitMarkLeft(100, 200));
    EXPECT_FALSE(BatteryBar::limitMarkLeft(120, 200));
    EXPECT_DOUBLE_EQ(*BatteryBar::limitMarkLeft(99, 200), 197);
    EXPECT_DOUBLE_EQ(*BatteryBar::limitMarkLeft(80, 200), 159);
    EXPECT_EQ(BatteryBar::accessibilityLabel(64, 100), "Pil yüzde 64, şarj sınırı yüzde 100");
}

TEST_F(GaugesTest, BarDrawsChargeAndLimitWhereTheNumbersSay)
{
    const QColor green(40, 205, 65);
    for (const Look& look : looks()) {
        for (qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(look.style) + (look.dark ? " dark " : " light ") + std::to_string(dpr));
            // 60 percent of the 200-unit bar ends the charge at x 120, and the 80 percent limit
            // puts the mark around x 160.
            BatteryBar bar(60, 80, Tint::fixed(green), 10);
            applyLook(&bar, look);
            QImage img = render(&bar, {200, 18}, dpr);
            EXPECT_LT(distance(at(img, 116, 9), green), 10); // charge ends at 120
            EXPECT_GT(distance(at(img, 124, 9), green), 100);
            EXPECT_LT(distance(at(img, 160, 9), primaryColor(&bar)), 30); // limit mark centred on 160
            EXPECT_GT(distance(at(img, 164, 9), primaryColor(&bar)), 100);

            // 150 is clamped to a full 200-unit charge, so green reaches x 196, and a limit of 100
            // draws no mark.
            bar.setValues(150, 100); // a reading past full stays inside; no limit, no mark
            img = render(&bar, {200, 18}, dpr);
            EXPECT_LT(distance(at(img, 196, 9), green), 10);
            EXPECT_EQ(bar.drawnChargeWidth(), 200);
        }
    }
}

// Nobody sees a hidden gauge move: a change jumps to its end, and hiding ends a motion under way,
// so a closed window's gauges never keep the process awake.
TEST_F(GaugesTest, AHiddenGaugeDrawsItsValueAtOnce)
{
    // Turns animations on so the difference between a shown and a hidden bar can be seen; the bar
    // that was never shown still draws 80 percent at once.
    Spring::setAnimationsEnabled(true);
    const qreal at80 = BatteryBar::chargeWidth(80, 200, 10);
    BatteryBar hidden(20, 100, Tint(), 10);
    hidden.resize(200, 18);
    hidden.setValues(80, 100);
    EXPECT_EQ(hidden.drawnChargeWidth(), at80);

    BatteryBar shown(20, 100, Tint(), 10);
    // WA_DontShowOnScreen makes the bar count as shown to Qt without appearing, so setValues
    // starts a motion and the drawn width lags behind the target.
    shown.setAttribute(Qt::WA_DontShowOnScreen);
    shown.resize(200, 18);
    shown.show();
    shown.setValues(80, 100);
    EXPECT_LT(shown.drawnChargeWidth(), at80) << "on screen it moves";
    shown.hide();
    EXPECT_EQ(shown.drawnChargeWidth(), at80) << "hidden in mid-motion, it is at its end";
    shown.setValues(40, 100);
    EXPECT_EQ(shown.drawnChargeWidth(), BatteryBar::chargeWidth(40, 200, 10));
}

// A gauge's motion lasts only while it shows: it rests once less than half a device pixel is
// left, and a change smaller than that is drawn at once, with no frames that look the same.
TEST_F(GaugesTest, AGaugeMovesOnlyWhileTheMotionShows)
{
    // settleTime(0.5) is the full length of a motion when nothing limits it; each case bounds the
    // rest time for a distance measured in units of the gauge value per device pixel.
    const double settle = Spring::settleTime(0.5);
    struct Case {
        const char* name;
        double distance, resolution, atMost, atLeast;
    } cases[] = {
        {"no resolution: the whole settle time", 1, 0, settle, settle},
        {"a percent on a 345-pixel bar", 1, 100.0 / 345, 0.5 * settle, 0.2 * settle},
        {"the whole bar", 100, 100.0 / 345, settle, 0.8 * settle},
        {"less than half a pixel", 0.1, 100.0 / 345, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 100/345 is about 0.29 percent per pixel, so a 1 percent move spans about 3.45 pixels,
        // and a 0.1 percent move is under half a pixel (about 0.145) and needs no time at all.
        const double t = Spring::restTime(c.distance, c.resolution, 0.5);
        EXPECT_LE(t, c.atMost + 1e-9);
        EXPECT_GE(t, c.atLeast - 1e-9);
        if (c.resolution > 0 && t > 0 && t < settle) { // what is left at rest is under half a step
            EXPECT_NEAR(c.distance * (1 - Spring::progress(t, 0.5)), c.resolution / 2, 1e-6);
        }
    }

    // Between its steps a gauge waits without a frame: while nothing else moves, the thread
    // wakes for the steps of a motion, not for every frame of it.
    Spring::setAnimationsEnabled(true);
    Spring gauge(0.5);
    // A 1 percent move then spans about 3.45 pixels.
    gauge.setResolution(100.0 / 345); // a percent on a 345-pixel bar: three pixels and a half
    gauge.setTarget(50);
    std::vector<double> steps;
    // Records the gauge's value each time it reports a step.
    QObject::connect(&gauge, &Spring::moved, [&] { steps.push_back(gauge.current()); });
    int timerEvents = 0;
    // Counts timer events across the whole application while the motion runs; returning false
    // leaves every event delivered as usual.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* n) : n(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            *n += e->type() == QEvent::Timer;
            return false;
        }
    } counter(&timerEvents);
    qApp->installEventFilter(&counter);
    gauge.setTarget(51);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gauge.isAnimating(); }, 10000));
    qApp->removeEventFilter(&counter);
    ASSERT_FALSE(steps.empty());
    // The last reported step lands exactly on the target of 51, and each step is higher than the
    // one before.
    EXPECT_EQ(steps.back(), 51.0);
    EXPECT_LE(steps.size(), 5u) << "three pixels and a half: about three steps and the rest";
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_GT(steps[i], steps[i - 1]);
    // Allowing at most two timer events beyond the steps means the gauge does not wake for frames
    // in which it would draw the same thing.
    EXPECT_LE(timerEvents, int(steps.size()) + 2) << "frames in which the drawing did not move";

    BatteryBar narrow(50, 100, Tint(), 4);
    narrow.setAttribute(Qt::WA_DontShowOnScreen);
    // A height of 12 with a thickness of 4; 51 percent differs from 50 by a fifth of a pixel,
    // below the half-pixel threshold, while 60 differs by two pixels.
    narrow.resize(20, 12); // a percent is a fifth of a pixel
    narrow.show();
    narrow.setValues(51, 100);
    EXPECT_EQ(narrow.drawnChargeWidth(), BatteryBar::chargeWidth(51, 20, 4)) << "too small to show: at once";
    narrow.setValues(60, 100);
    EXPECT_LT(narrow.drawnChargeWidth(), BatteryBar::chargeWidth(60, 20, 4)) << "two pixels: it moves";
    // Leaves animations off again once this test is done.
    Spring::setAnimationsEnabled(false);
}

TEST_F(GaugesTest, RingArcAndLimitMark)
{
    // The fraction is the percent over 100 clamped into 0 to 1, so 130 gives 1 and -5 gives 0.
    EXPECT_EQ(BatteryRing::arcFraction(0), 0.0);
    EXPECT_EQ(BatteryRing::arcFraction(130), 1.0);
    EXPECT_EQ(BatteryRing::arcFraction(-5), 0.0);

    const QColor tint(0, 122, 255);
    for (const Look& look : looks()) {
        for (qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(look.style) + (look.dark ? " dark " : " light ") + std::to_string(dpr));
            // A ring 100 units across with a 10-unit stroke: radius 50, the stroke reaching from
            // 45 to 55 from the centre, its arc covering 25 percent and its limit mark at 99.
            BatteryRing ring(25, 99, Tint::fixed(tint), 100, 10);
            applyLook(&ring, look);
            const QImage img = render(&ring, ring.sizeHint(), dpr);
            const QPointF c = ring.centre();
            // A quarter: from twelve to three o'clock, clockwise.
            EXPECT_LT(distance(at(img, c.x() + 36, c.y() - 36), tint), 15);
            EXPECT_GT(distance(at(img, c.x() - 36, c.y() - 36), tint), 100);
            // The mark at 99 % stands just before twelve, on the ring.
            const auto mark = ring.limitMarkCentre();
            ASSERT_TRUE(mark);
            // 99 percent is 356.4 degrees clockwise from twelve, so the mark sits 50 above the
            // centre and about 3.1 units left of it, within the 4 allowed.
            EXPECT_NEAR(mark->y(), c.y() - 50, 0.1);
            EXPECT_LT(mark->x(), c.x());
            EXPECT_GT(mark->x(), c.x() - 4);
            // It sticks out past the stroke, where a ring without a limit shows nothing.
            BatteryRing free(25, 100, Tint::fixed(tint), 100, 10);
            applyLook(&free, look);
            const QImage plain = render(&free, free.sizeHint(), dpr);
            // 5.75 above the mark's centre is 55.75 from the ring's centre, past the stroke's
            // outer edge at 55, so a ring with a limit of 100 shows background there.
            EXPECT_GT(distance(at(img, mark->x(), mark->y() - 5.75), at(plain, mark->x(), mark->y() - 5.75)), 40);
        }
    }
    // With a limit of 100 there is no mark, and with a charge of 0 the top of the ring shows no
    // tint.
    BatteryRing none(0, 100, Tint::fixed(tint), 100, 10);
    EXPECT_FALSE(none.limitMarkCentre());
    const QImage img = render(&none, none.sizeHint(), 1.0);
    EXPECT_GT(distance(at(img, none.centre().x(), none.centre().y() - 50), tint), 100); // no arc at 0 %
}

TEST_F(GaugesTest, PowerSplitReadsInTheUiLocale)
{
    const QLocale tr("tr"), en("en");
    struct Case {
        double battery, system;
        const char* charging; // nullptr: none
        const char* adapter;
        const char* fromBattery;
        qreal adapterWidth, batteryWidth; // of 180 points
    };
    // A positive battery value is charging, with the adapter supplying the system; a negative one
    // is drawn from the battery, the adapter covering the rest, never below 0. At -6 against 9 the
    // adapter takes 3 / 9 * 180 = 60 points and the battery 6 / 9 * 180 - 2 = 118, the 2 being the
    // gap between them. Values that round to 0,0 W give both widths 0.
    const Case cases[] = {
        {12.3, 8.0, "Pile 12,3 W", "Adaptör 8,0 W", "Pil 0,0 W", 180, 0},
        {-6, 9, nullptr, "Adaptör 3,0 W", "Pil 6,0 W", 60, 118},
        {-9, 9, nullptr, "Adaptör 0,0 W", "Pil 9,0 W", 0, 180},
        {-12, 9, nullptr, "Adaptör 0,0 W", "Pil 12,0 W", 0, 180},
        {0.04, 0.03, nullptr, "Adaptör 0,0 W", "Pil 0,0 W", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.battery) + " " + std::to_string(c.system));
        PowerSplitBar bar(0, c.battery, c.system);
        EXPECT_EQ(bar.chargingText(tr).value_or("none"), c.charging ? c.charging : "none");
        EXPECT_EQ(bar.adapterLegend(tr), c.adapter);
        EXPECT_EQ(bar.batteryLegend(tr), c.fromBattery);
        const auto seg = PowerSplitBar::segments(c.battery, c.system, 180);
        EXPECT_NEAR(seg.adapterWidth, c.adapterWidth, 1e-9);
        EXPECT_NEAR(seg.batteryWidth, c.batteryWidth, 1e-9);
    }
    PowerSplitBar bar(20, 12.3, 8.0);
    // The same value reads with a decimal comma in Turkish and a decimal point in English.
    EXPECT_EQ(bar.consumptionText(tr), "8,0 W");
    EXPECT_EQ(bar.consumptionText(en), "8.0 W");
    EXPECT_EQ(PowerSplitBar::split(-6, 9).total, 9);
    // The total never falls below 0.01, as split(0, 0) shows.
    EXPECT_EQ(PowerSplitBar::split(0, 0).total, 0.01);
}

TEST_F(GaugesTest, PowerBarSplitsTheRow)
{
    for (const Look& look : looks()) {
        for (qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(look.style) + (look.dark ? " dark " : " light ") + std::to_string(dpr));
            // Drawing at -6 against 9 puts the adapter's 60 points in the accent colour (sampled
            // at 30) and the battery's part in orange (sampled at 120).
            PowerSplitBar bar(0, -6, 9);
            applyLook(&bar, look);
            const QImage img = render(&bar, {182, bar.sizeHint().height()}, dpr);
            const qreal y = bar.barRect().center().y();
            const QColor orange = systemColor(SystemColor::orange, look.dark);
            EXPECT_LT(distance(at(img, 30, y), kvmAccent(&bar)), 15);
            EXPECT_LT(distance(at(img, 120, y), orange), 15);
            EXPECT_GT(distance(at(img, 61, y), orange), 60); // the 2-point gap after the adapter's 60
        }
    }
}

TEST_F(GaugesTest, BrandMarkGeometry)
{
    BrandMark sixteen(16);
    // At size 16 the stroke is 0.11 of the size (1.76) and the ring's diameter 0.6 of it (9.6);
    // the bar runs corner to corner from (3.08, 12.92) to (12.92, 3.08), about 9.84 * sqrt(2) =
    // 13.92 long.
    EXPECT_NEAR(sixteen.strokeWidth(), 1.76, 1e-9);
    EXPECT_NEAR(sixteen.ringRadius() * 2, 9.6, 1e-9);
    const QLineF bar = sixteen.bar();
    EXPECT_NEAR(bar.x1(), 3.08, 0.01);
    EXPECT_NEAR(bar.y1(), 12.92, 0.01);
    EXPECT_NEAR(bar.x2(), 12.92, 0.01);
    EXPECT_NEAR(bar.y2(), 3.08, 0.01);
    EXPECT_NEAR(bar.length(), 13.92, 0.01);
    // At size 8 the stroke is 1.2, more than 0.11 * 8 = 0.88, and a stroke width passed explicitly
    // (0.5) is used as given.
    EXPECT_DOUBLE_EQ(BrandMark(8).strokeWidth(), 1.2);
    EXPECT_DOUBLE_EQ(BrandMark(8, 0.5).strokeWidth(), 0.5);
    EXPECT_EQ(sixteen.accessibleName(), "Quendrel");
    // The signature's lines, as the Turkish interface shows them.
    BrandSignature signature(16);
    QStringList lines;
    for (const TextLine* line : signature.findChildren<TextLine*>())
        lines << line->text();
    EXPECT_EQ(lines, QStringList({"Quendrel", "by Ostrane"}));

    // Drawn in the foreground colour it sits in.
    for (qreal dpr : {1.0, 2.0}) {
        QWidget dimmed;
        QPalette p = Theme::appearancePalette(false);
        // A red foreground in the palette shows that the mark takes its colour from the palette's
        // WindowText.
        p.setColor(QPalette::WindowText, QColor(200, 0, 0));
        dimmed.setPalette(p);
        auto* mark = new BrandMark(64, std::nullopt, &dimmed);
        mark->move(0, 0);
        const QImage img = render(&dimmed, {64, 64}, dpr);
        EXPECT_LT(distance(at(img, 32, 32), QColor(200, 0, 0)), 10);            // the bar's middle
        // 64 * 0.3 = 19.2 above the centre is the ring's top, the ring's radius being 0.3 of the
        // size; the corner at (5, 5) keeps the window colour.
        EXPECT_LT(distance(at(img, 32, 32 - 64 * 0.3), QColor(200, 0, 0)), 10); // the ring's top
        EXPECT_EQ(at(img, 5, 5), p.color(QPalette::Window));
    }
}

TEST_F(GaugesTest, GaugeGallery)
{
    // Writes each named widget at its size into one gallery image; a null QImage from the returned
    // path means nothing usable was written.
    const QString path = writeGallery(
        "gauges", {{"ring", {110, 110}, [] { return new BatteryRing(72, 80, Tint(SystemColor::green), 96, 9); }},
                   {"ring full", {110, 110}, [] { return new BatteryRing(100, 100, Tint(SystemColor::blue), 96, 9); }},
                   {"bars", {200, 110}, [] {
                        auto* w = new QWidget;
                        auto* l = new QVBoxLayout(w);
                        l->addWidget(new BatteryBar(72, 80, Tint(SystemColor::green), 8));
                        l->addWidget(new BatteryBar(0, 100, Tint(SystemColor::orange), 8));
                        l->addWidget(new BrandSignature(22));
                        return w;
                    }},
                   {"power charging", {220, 60}, [] { return new PowerSplitBar(20, 12.3, 8.0); }},
                   {"power split", {220, 60}, [] { return new PowerSplitBar(3, -6, 9); }}});
    EXPECT_FALSE(QImage(path).isNull());
}

} // namespace
