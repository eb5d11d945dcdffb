// The arrangement editor on the default desk (the built-in display and two monitors, each
// with its desktop picture): what one sync of the card costs, and how long the canvas takes
// to paint at 400 x 230 while a tile is dragged, against a 120 Hz frame (8.3 ms).
#include "design/Spring.h"
#include "display/ArrangementCanvas.h"
#include "display/DisplayArrangement.h"
#include "display/DisplayManager.h"
#include "display/Wallpaper.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/sim/Mac.h"
#include "showcase/ShowcaseMode.h"
#include "QtBenchmarkMain.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Times the display arrangement card's sync and the arrangement canvas's paint during a drag on
// the default simulated desk. Desk points the settings at a fresh temporary sim root, installs the
// default desk, makes a DisplayManager and settles it. Each benchmark builds its widget, then
// settles again before timing. CanvasPaintDuringDrag starts a drag on tile 2, then each iteration
// moves the pointer untimed and renders into an offscreen image at the device pixel ratio given by
// its argument.
struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<DisplayManager> manager;

    Desk()
    {
        platform::paths::setSimRoot(dir.path());
        platform::UserDefaults::standard().reload();
        ShowcaseMode::setEnabledForTesting(false);
        sim::Mac::shared().install(sim::Desk::parse(sim::Desk::defaultJson()).value());
        manager = std::make_unique<DisplayManager>();
        settle();
    }
    // Four rounds of draining the DDC queue, waiting for wallpaper decodes and processing events,
    // so work that one round posts can still finish in a later one.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            manager->ddcQueue().drain();
            Wallpaper::decoder().waitForDone();
            QCoreApplication::processEvents();
        }
    }
};

void ArrangementSync(benchmark::State& state)
{
    Desk desk;
    DisplayArrangementCard card(*desk.manager);
    card.resize(400, card.heightForWidth(400));
    // Settled again once the card exists, so the timed syncs meet no pending reads or decodes.
    desk.settle();
    if (card.canvas()->frames().size() != 3)
        state.SkipWithError("expected three displays");
    for (auto _ : state)
        card.sync();
}
BENCHMARK(ArrangementSync)->Unit(benchmark::kMicrosecond);

void CanvasPaintDuringDrag(benchmark::State& state)
{
    Desk desk;
    const qreal dpr = qreal(state.range(0));
    ArrangementCanvas canvas;
    canvas.setAttribute(Qt::WA_DontShowOnScreen);
    canvas.resize(400, int(ArrangementCanvas::kHeight));
    canvas.show();
    canvas.setFrames(desk.manager->screenFrames(), 2);
    desk.settle();
    if (canvas.picture(2).isNull())
        state.SkipWithError("the desktop picture was not decoded");

    const QPoint from = canvas.tileBox(2)->center().toPoint();
    QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
    // The move after the press; the check below confirms a drag is under way before any paint is
    // timed.
    QTest::mouseMove(&canvas, from + QPoint(10, 0));
    if (!canvas.dragging())
        state.SkipWithError("the drag did not start");

    // Sized in device pixels: with argument 2, a 400-point-wide canvas becomes an 800-pixel-wide
    // image.
    QImage frame((QSizeF(canvas.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    int step = 0;
    std::chrono::nanoseconds wall{0};
    for (auto _ : state) {
        state.PauseTiming();
        // Offsets cycle within 60 x 25 points, so each frame shows the tile elsewhere; done while
        // paused, so only the render is timed.
        QTest::mouseMove(&canvas, from + QPoint(10 + step % 60, step % 25));
        ++step;
        frame.fill(Qt::transparent);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        canvas.render(&frame);
        wall += std::chrono::steady_clock::now() - t0;
    }
    // Steady-clock time per render, reported beside the benchmark's own timing.
    state.counters["render_wall_us"] = std::chrono::duration<double, std::micro>(wall).count() / double(state.iterations());
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, from);
}
BENCHMARK(CanvasPaintDuringDrag)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Spring animations off, so changes take effect at once rather than over later frames.
    Spring::setAnimationsEnabled(false);
    return runQtBenchmarks(argc, argv);
}
