#include "WindowTest.h"

#include "app/Texts.h"
#include "automation/KVMPage.h"
#include "automation/ProfileEditor.h"
#include "display/ArrangementCanvas.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/LazySection.h"
#include "design/NumericText.h"
#include "design/Paint.h"
#include "design/Theme.h"
#include "platform/UserDefaults.h"
#include "platform/sim/PowerSources.h"
#include "platform/sim/Session.h"
#include "window/AudioPage.h"
#include "window/BatteryPage.h"
#include "window/DisplayPage.h"
#include "window/DockIcon.h"
#include "window/MousePage.h"
#include "window/OverviewPage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QApplication>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QPainter>
#include <QSplitter>
#include <QWindow>
#include <algorithm>
#include <map>

namespace {

using Policy = platform::windowing::ActivationPolicy;

class MainViewTest : public WindowTest {};

TEST_F(MainViewTest, SidebarClicksChooseAndShowThePage)
{
    startHub();
    MainView& view = openWindow();
    struct Case {
        Router::Page page;
        const char* shows;
    };
    const Case cases[] = {
        {Router::Page::display, "DisplayPage"}, {Router::Page::audio, "AudioPage"},
        {Router::Page::mouse, "MousePage"},     {Router::Page::battery, "BatteryPage"},
        {Router::Page::kvm, "KVMPage"},         {Router::Page::general, "GeneralPage"},
        {Router::Page::overview, "OverviewPage"},
    };
    std::map<int, QPointer<QWidget>> made;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.shows << ", round " << round);
            QPointer<QWidget> before = view.page();
            click(view.sidebarRow(c.page));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(Router::shared().page(), c.page);
            ASSERT_TRUE(view.page());
            EXPECT_STREQ(view.page()->metaObject()->className(), c.shows);
            EXPECT_TRUE(view.page()->isVisible());
            EXPECT_TRUE(view.sidebarRow(c.page)->isSelected());
            EXPECT_EQ(view.windowTitle(), c.page.title());
            ASSERT_TRUE(before) << "the page left is kept";
            EXPECT_TRUE(before->isHidden());
            // Chosen again, the page made on the first visit shows: nothing is built anew.
            if (round == 0)
                made[c.page.value()] = view.page();
            else
                EXPECT_EQ(view.page(), made[c.page.value()].data());
        }
    }
    // Another write of the same page keeps the page and its state.
    QWidget* shown = view.page();
    Router::shared().setPage(Router::Page::overview);
    processEvents();
    EXPECT_EQ(view.page(), shown);
}

// A sidebar row selects as the button goes down, as a source list does: the page is shown in
// the frame that answers the press, before the person lets go.
TEST_F(MainViewTest, ARowShowsItsPageAsTheButtonGoesDown)
{
    startHub();
    MainView& view = openWindow();
    SidebarRow* row = view.sidebarRow(Router::Page::battery);
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(Router::shared().page(), Router::Page::battery);
    ASSERT_TRUE(view.page());
    EXPECT_STREQ(view.page()->metaObject()->className(), "BatteryPage");
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(Router::shared().page(), Router::Page::battery);
    QTest::mouseClick(view.sidebarRow(Router::Page::kvm), Qt::RightButton, {}, row->rect().center());
    EXPECT_EQ(Router::shared().page(), Router::Page::battery) << "only the primary button selects";
}

// Choosing a page paints the window once: the page's layout, the scroll bar that comes or goes
// with it and the updates its widgets post on showing are all in that frame. On a first visit, a
// part built after the first frame (a lazy section) or a picture decoded in the background (a
// wallpaper) arrives in a frame of its own.
TEST_F(MainViewTest, ARowPaintsItsPageInOneFrame)
{
    startHub([](QJsonObject& desk) { // the battery held: no charge tick repaints meanwhile
        QJsonObject battery = desk["battery"].toObject();
        battery["externalConnected"] = true;
        battery["chargePerMinute"] = 0;
        desk["battery"] = battery;
    });
    awaitMonitorRead(hub->display);
    MainView& view = openWindow();
    struct Frames : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } frames;
    view.installEventFilter(&frames);
    for (int round = 0; round < 2; ++round) {
        for (Router::Page page : Router::Page::allCases()) {
            if (page == Router::shared().page())
                continue;
            SCOPED_TRACE(testing::Message() << page.title().toStdString() << ", round " << round);
            SidebarRow* row = view.sidebarRow(page);
            frames.count = 0;
            QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
            for (int i = 0; i < 5; ++i) // posted work, and what that posts in turn
                processEvents();
            QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
            processEvents();
            const bool later = round == 0
                && (!view.page()->findChildren<LazySection*>().isEmpty()
                    || !view.page()->findChildren<ArrangementCanvas*>().isEmpty());
            EXPECT_GE(frames.count, 1);
            EXPECT_LE(frames.count, later ? 2 : 1);
        }
    }
}

TEST_F(MainViewTest, AKeptPageShowsAgainWithoutShapingItsTexts)
{
    startHub();
    awaitMonitorRead(hub->display);
    MainView& view = openWindow();
    const auto visitAll = [&] {
        for (Router::Page page : Router::Page::allCases())
            click(view.sidebarRow(page));
        click(view.sidebarRow(Router::Page::overview));
    };
    visitAll(); // each page made, laid out and painted at the widths it shows at
    visitAll();
    const int before = design::textShapings();
    visitAll();
    EXPECT_EQ(design::textShapings(), before) << "texts measured, fitted or wrapped again";
}

// A card on the window's plain background paints that colour under its glass itself, so nothing
// under it is painted and its glass is copied without blending: on every page, light and dark, it
// looks as the same card blended over the window's background.
TEST_F(MainViewTest, CardsOnTheWindowsBackgroundLookAsIfBlendedOverIt)
{
    startHub();
    awaitMonitorRead(hub->display);
    MainView& view = openWindow();
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int most = 0;
        for (int y = 0; y < a.height(); ++y) {
            const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x)
                most = std::max({most, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                 std::abs(qBlue(p[x]) - qBlue(q[x]))});
        }
        return most;
    };
    for (const bool dark : {false, true}) {
        view.setPalette(Theme::appearancePalette(dark));
        for (Router::Page page : Router::Page::allCases()) {
            SCOPED_TRACE(testing::Message() << page.title().toStdString() << (dark ? ", dark" : ", light"));
            click(view.sidebarRow(page));
            const QList<Card*> cards = view.page()->findChildren<Card*>();
            const auto opaque = std::count_if(cards.begin(), cards.end(), [](Card* c) {
                return c->isVisible() && c->testAttribute(Qt::WA_OpaquePaintEvent);
            });
            EXPECT_GT(opaque, 0);
            const QImage own = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (Card* card : cards)
                card->setAttribute(Qt::WA_OpaquePaintEvent, false);
            const QImage blended = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(own.size(), blended.size());
            EXPECT_LE(largestDifference(own, blended), 2); // a copied picture rounds apart from a blend
            for (Card* card : cards)
                card->setAttribute(Qt::WA_OpaquePaintEvent, card->plainBackdrop().isValid());
        }
    }
}

// The sidebar and the hairline beside it are painted as opaque colours, and look as their
// translucent fills over the window's background did, light and dark.
TEST_F(MainViewTest, TheSidebarAndItsEdgeLookAsTheirTranslucentFillsOverTheWindow)
{
    startHub();
    MainView& view = openWindow();
    auto* splitter = qobject_cast<QSplitter*>(view.sidebar()->parentWidget());
    ASSERT_TRUE(splitter);
    QSplitterHandle* edge = splitter->handle(1);
    ASSERT_TRUE(edge);
    EXPECT_TRUE(view.sidebar()->testAttribute(Qt::WA_OpaquePaintEvent));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        view.setPalette(Theme::appearancePalette(dark));
        processEvents();
        const QImage shot = view.grab().toImage();
        const auto blended = [&](const QColor& fill) {
            QImage one(1, 1, QImage::Format_RGB32);
            one.fill(view.palette().color(view.backgroundRole()));
            QPainter p(&one);
            p.fillRect(one.rect(), fill);
            p.end();
            return one.pixelColor(0, 0);
        };
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
                   && std::abs(a.blue() - b.blue()) <= 1;
        };
        const int y = view.height() / 2;
        const QColor column = shot.pixelColor(view.sidebar()->mapTo(&view, QPoint(3, 0)).x(), y);
        const QColor columnFill = withAlpha(primaryColor(view.sidebar()), dark ? 0.05 : 0.035);
        EXPECT_TRUE(near(column, blended(columnFill))) << column.name().toStdString();
        const QColor line = shot.pixelColor(edge->mapTo(&view, edge->contentsRect().topLeft()).x(), y);
        EXPECT_TRUE(near(line, blended(separatorColor(edge)))) << line.name().toStdString();
        EXPECT_NE(column, line);
    }
}

TEST_F(MainViewTest, AWideWindowKeepsThePageAtItsWidthFlushLeft)
{
    startHub();
    MainView& view = openWindow({2000, 900});
    const QPoint origin = view.page()->mapTo(view.detail()->widget(), QPoint(0, 0));
    EXPECT_EQ(view.page()->width(), MainView::kPageMaxWidth);
    EXPECT_EQ(origin, QPoint(MainView::kPagePadding, MainView::kPagePadding));
    EXPECT_EQ(view.minimumSize(), QSize(900, 640));
}

// Drags the sidebar's edge by dx points, pressing in the middle of its grab area. The edge
// keeps the pointer while it moves under it, so each point is given in its frame of the moment.
void dragSidebarEdge(MainView& view, int dx)
{
    QWidget* edge = view.splitter()->handle(1);
    const QPoint from = edge->mapTo(view.splitter(), edge->rect().center());
    const auto at = [&](int x) { return edge->mapFrom(view.splitter(), from + QPoint(x, 0)); };
    QTest::mousePress(edge, Qt::LeftButton, {}, at(0));
    QTest::mouseMove(edge, at(dx / 2));
    QTest::mouseMove(edge, at(dx));
    QTest::mouseRelease(edge, Qt::LeftButton, {}, at(dx));
    QCoreApplication::processEvents();
}

TEST_F(MainViewTest, TheSidebarEdgeDragsBetweenItsBoundsAndThePageTakesTheRest)
{
    startHub();
    MainView& view = openWindow();
    const auto expectPageTakesTheRest = [&] {
        const QWidget* edge = view.splitter()->handle(1);
        EXPECT_EQ(view.detail()->x(), view.sidebar()->width() + edge->contentsRect().width());
        EXPECT_EQ(view.detail()->geometry().right(), view.width() - 1);
    };
    EXPECT_EQ(view.sidebar()->width(), MainView::kSidebarWidth);
    expectPageTakesTheRest();

    // Each drag starts where the last one left the edge.
    const struct {
        int dx, width;
    } drags[] = {
        {30, 240}, {15, 255}, {200, 260}, {-10, 250}, {-45, 205}, {-100, 190}, {-40, 190}, {400, 260},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.dx);
        dragSidebarEdge(view, d.dx);
        EXPECT_EQ(view.sidebar()->width(), d.width);
        expectPageTakesTheRest();
    }

    // Resizing the window leaves the sidebar where the person put it; below the window's minimum
    // nothing gives.
    for (const QSize size : {QSize(2000, 900), QSize(900, 640), QSize(700, 500), QSize(1300, 800)}) {
        SCOPED_TRACE(size.width());
        view.resize(size);
        processEvents();
        EXPECT_EQ(view.sidebar()->width(), 260);
        expectPageTakesTheRest();
    }
    EXPECT_EQ(view.width(), 1300);
    dragSidebarEdge(view, -300);
    EXPECT_EQ(view.sidebar()->width(), MainView::kSidebarMinWidth);
    view.resize(900, 640);
    processEvents();
    EXPECT_EQ(view.sidebar()->width(), MainView::kSidebarMinWidth);
    expectPageTakesTheRest();
    const QString page = view.page()->metaObject()->className();
    EXPECT_EQ(page, "OverviewPage") << "dragging is no selection";
}

TEST_F(MainViewTest, TheKVMPageStartsWithoutASelectionAndThePageSurvivesReopening)
{
    startHub();
    KVMProfile first, second;
    first.id = QUuid::createUuid();
    first.name = "Masa";
    second.id = QUuid::createUuid();
    second.name = "Ofis";
    hub->automation.setProfiles({first, second});
    MainView& view = openWindow();
    click(view.sidebarRow(Router::Page::kvm));
    auto* kvm = qobject_cast<KVMPage*>(view.page());
    ASSERT_TRUE(kvm);
    EXPECT_FALSE(kvm->selection().has_value());
    kvm->select(second.id);
    processEvents();
    ASSERT_TRUE(kvm->editor());
    EXPECT_EQ(kvm->editor()->id(), second.id);
    // Another page and back: the kept page starts again with no profile chosen.
    click(view.sidebarRow(Router::Page::audio));
    click(view.sidebarRow(Router::Page::kvm));
    ASSERT_EQ(view.page(), kvm);
    EXPECT_FALSE(kvm->selection().has_value());
    ASSERT_TRUE(kvm->editor());
    EXPECT_EQ(kvm->editor()->id(), first.id);
    view.close();
    processEvents();
    view.show();
    processEvents();
    EXPECT_EQ(view.shownPage(), Router::Page::kvm);
}

// Counts the windows shown besides `main`: a widget shown before it has its parent is one,
// which on X is a native window made, mapped and unmapped for nothing.
class StrayWindows : public QObject {
public:
    explicit StrayWindows(QWidget* main) : main_(main) { qApp->installEventFilter(this); }
    ~StrayWindows() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w != main_)
                shown << QString::fromLatin1(w->metaObject()->className());
        }
        return false;
    }

private:
    QWidget* main_;
};

TEST_F(MainViewTest, BuildingAPageShowsNoWindowOfItsOwn)
{
    startHub();
    MainView& view = openWindow();
    StrayWindows stray(&view);
    for (Router::Page page : {Router::Page::display, Router::Page::audio, Router::Page::mouse, Router::Page::battery,
                              Router::Page::kvm, Router::Page::general, Router::Page::overview}) {
        SCOPED_TRACE(page.title().toStdString());
        click(view.sidebarRow(page));
        // The page's lower sections too, as when scrolled to.
        for (auto* lazy : view.page()->findChildren<LazySection*>())
            lazy->build();
        hub->battery.readPowerSource(); // a re-read while shown updates the tiles in place
        processEvents();
        EXPECT_TRUE(stray.shown.isEmpty()) << stray.shown.join(", ").toStdString();
        stray.shown.clear();
    }
}

TEST_F(MainViewTest, ReopeningTheWindowKeepsItsNativeWindow)
{
    startHub();
    MainView& view = openWindow();
    const WId first = view.winId();
    QWindow* handle = view.windowHandle();
    for (int i = 0; i < 2; ++i) {
        // The close is done (quitting asks every window to close, and waits for none), the
        // window is gone from the screen, and its native window stays for the next open.
        EXPECT_TRUE(view.close());
        processEvents();
        EXPECT_FALSE(view.isVisible());
        view.show();
        processEvents();
        EXPECT_EQ(view.windowHandle(), handle);
        EXPECT_EQ(view.winId(), first);
    }
}

// What the window's widgets go through once `show()` has returned, that is once the native
// window may be on screen: a widget laid out or painted again there costs a second frame.
class AfterShow : public QObject {
public:
    explicit AfterShow(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~AfterShow() override { qApp->removeEventFilter(this); }
    QStringList resized;
    std::map<QWidget*, int> paints;
    int repainted() const
    {
        return int(std::count_if(paints.begin(), paints.end(), [](const auto& p) { return p.second > 1; }));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Resize)
            resized << QString::fromLatin1(w->metaObject()->className());
        else if (event->type() == QEvent::Paint)
            ++paints[w];
        return false;
    }

private:
    QWidget* window_;
};

// The window is laid out for good before it is mapped: the page's scroll bar appearing and the
// overview's read at appearing (whose figures differ from those the page was built with) are
// both taken in, so its first frame is its only one, with the fresh figures standing still. The
// frame is painted while the window system maps the window, before it says so.
TEST_F(MainViewTest, OpeningLaysTheWindowOutBeforeItIsShownAndPaintsItOnce)
{
    startHub();
    awaitMonitorRead(hub->display);
    // Every read finds the battery a little warmer.
    auto controls = sim::power::controls();
    int reads = 0;
    controls.editProperties = [&reads](QVariantMap& p) {
        ++reads;
        p["Temperature"] = p["Temperature"].toLongLong() + 100 * reads;
    };
    sim::power::setControls(controls);
    window = std::make_unique<MainView>(Router::shared(), *hub);
    window->resize(1100, 780);
    for (const char* open : {"first open", "later open"}) {
        SCOPED_TRACE(open);
        const int readsBefore = reads;
        AfterShow painted(window.get());
        window->show();
        EXPECT_FALSE(painted.paints.empty()) << "painted before the window is exposed";
        AfterShow after(window.get());
        processEvents();
        EXPECT_GT(reads, readsBefore) << "the overview reads at once";
        EXPECT_TRUE(after.resized.isEmpty()) << after.resized.join(", ").toStdString();
        // The page; the sidebar's selected row takes the keyboard focus, and its ring, only when
        // the window becomes active.
        QStringList twice;
        for (const auto& [w, n] : painted.paints)
            if (n > 1 && (w == window->page() || window->page()->isAncestorOf(w)))
                twice << QString::fromLatin1(w->metaObject()->className());
        EXPECT_TRUE(twice.isEmpty()) << twice.join(", ").toStdString();
        const QString latest = Texts::tr("%1 °C", Texts::decimal(hub->battery.temperature().value_or(0), 1));
        bool shown = false;
        for (NumericText* value : window->page()->findChildren<NumericText*>()) {
            EXPECT_FALSE(value->roll().isAnimating()) << value->text().toStdString();
            shown = shown || value->text() == latest;
        }
        EXPECT_TRUE(shown) << "the tile shows " << latest.toStdString();
        window->close();
        processEvents();
    }
    sim::power::reset();
}

// Made ahead of its first open, the window waits hidden with its native window made and its first
// page drawn: opening it makes no native window and no picture, and laying it out at the open
// changes no size (which would draw the page's glass anew). Preparing again does nothing.
TEST_F(MainViewTest, APreparedWindowOpensWithItsNativeWindowAndPicturesReady)
{
    startHub();
    awaitMonitorRead(hub->display);
    MainWindow::prepare(Router::shared(), *hub);
    QPointer<QWidget> prepared = MainWindow::existing();
    ASSERT_TRUE(prepared);
    const auto cleanUp = qScopeGuard([&] { delete prepared.data(); });
    EXPECT_FALSE(prepared->isVisible());
    const WId native = prepared->internalWinId();
    EXPECT_NE(native, WId(0));
    processEvents();
    const quint64 drawn = design::cachedPicturesDrawn();

    AfterShow again(prepared);
    MainWindow::prepare(Router::shared(), *hub);
    processEvents();
    EXPECT_EQ(MainWindow::existing(), prepared.data());
    EXPECT_TRUE(again.paints.empty()) << "the warm-up runs once";

    // The sidebar and the page, whose sizes the glass pictures take.
    auto* view = static_cast<MainView*>(prepared.data());
    const auto content = [view] { return view->sidebar()->findChildren<QWidget*>() + view->detail()->findChildren<QWidget*>(); };
    std::map<QWidget*, QRect> laidOut;
    for (QWidget* w : content())
        laidOut[w] = w->geometry();
    AfterShow open(prepared);
    EXPECT_EQ(MainWindow::open(Router::shared(), *hub), prepared.data());
    processEvents();
    EXPECT_TRUE(prepared->isVisible());
    EXPECT_FALSE(open.paints.empty());
    EXPECT_EQ(prepared->internalWinId(), native);
    EXPECT_EQ(prepared->windowHandle()->winId(), native);
    QStringList moved;
    for (QWidget* w : content())
        if (laidOut.count(w) && laidOut[w] != w->geometry())
            moved << QString::fromLatin1(w->metaObject()->className());
    EXPECT_TRUE(moved.isEmpty()) << moved.join(", ").toStdString();
    EXPECT_EQ(design::cachedPicturesDrawn(), drawn);
}

// The overview reads the battery again every few seconds; a reading that changed nothing draws
// nothing, so an open window at rest does not repaint.
TEST_F(MainViewTest, AReReadThatChangesNothingRepaintsNothing)
{
    startHub();
    awaitMonitorRead(hub->display);
    MainView& view = openWindow();
    for (auto* lazy : view.page()->findChildren<LazySection*>())
        lazy->build();
    processEvents();
    int paints = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& count) : count(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    qApp->installEventFilter(&counter);
    // A reading announces a change even when only what no view draws moved.
    for (int i = 0; i < 3; ++i) {
        hub->battery.readPowerSource();
        hub->battery.readSmartBattery();
        emit hub->battery.changed();
        emit hub->battery.live().changed();
        processEvents();
    }
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(paints, 0);
}

TEST_F(MainViewTest, ControlWClosesTheWindowAndItsMinimumSizeHolds)
{
    startHub();
    MainView& view = openWindow();
    view.resize(400, 300);
    processEvents();
    EXPECT_GE(view.width(), MainView::kMinWidth);
    EXPECT_GE(view.height(), MainView::kMinHeight);

    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_W, Qt::ControlModifier);
    processEvents();
    EXPECT_FALSE(view.isVisible()) << "closed from the keyboard";
    EXPECT_TRUE(hub) << "the application keeps running in the menu bar";
}

TEST_F(MainViewTest, APagesScrollBarShowsOnlyWhenItOverflowsThinAndInTheThemesColours)
{
    startHub();
    MainView& view = openWindow({1100, 780});
    QScrollBar* bar = view.detail()->verticalScrollBar();
    Router::shared().setPage(Router::Page::overview);
    processEvents();
    ASSERT_GT(bar->maximum(), 0) << "the overview overflows at the default size";
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(bar->width(), 12) << "thin";

    // The handle, light on dark and dark on light; nothing drawn beside it (no arrows, no groove).
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        view.setPalette(Theme::appearancePalette(dark));
        processEvents();
        const QImage img = bar->grab().toImage();
        const QColor handle = img.pixelColor(img.width() / 2, 20);
        const QColor below = img.pixelColor(img.width() / 2, img.height() - 3);
        const int window = qGray(view.palette().color(QPalette::Window).rgb());
        if (dark)
            EXPECT_GT(qGray(handle.rgb()), window + 20);
        else
            EXPECT_LT(qGray(handle.rgb()), window - 20);
        EXPECT_LE(std::abs(qGray(below.rgb()) - window), 6) << "the track is not drawn";
    }

    // A page that fits shows no bar.
    Router::shared().setPage(Router::Page::audio);
    processEvents();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(MainViewTest, DockIconFollowsTheWindowAndTheSetting)
{
    startHub();
    struct Case {
        const char* name;
        QVariant stored; // invalid: never written
        Policy open;
    };
    const Case cases[] = {
        {"never written", QVariant(), Policy::regular},
        {"on", QVariant(true), Policy::regular},
        {"off", QVariant(false), Policy::accessory},
        {"not a Bool", QVariant(QStringLiteral("no")), Policy::regular},
    };
    auto& defaults = platform::UserDefaults::standard();
    auto& session = sim::Session::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.isValid())
            defaults.set(DockIcon::kShowInDockKey, c.stored);
        else
            defaults.remove(DockIcon::kShowInDockKey);
        session.reset();
        MainView& view = openWindow();
        EXPECT_EQ(session.activationPolicy(), c.open);
        EXPECT_EQ(session.activations().size(), 1u) << "opening always brings the application forward";
        view.close();
        processEvents();
        EXPECT_EQ(session.activationPolicy(), Policy::accessory);
        EXPECT_EQ(session.activations().size(), 1u) << "closing activates nothing";
        window.reset();
    }
    // The general page's switch applies at once while the window is open.
    session.reset();
    defaults.remove(DockIcon::kShowInDockKey);
    openWindow();
    defaults.set(DockIcon::kShowInDockKey, false);
    DockIcon::apply();
    EXPECT_EQ(session.activationPolicy(), Policy::accessory);
    defaults.set(DockIcon::kShowInDockKey, true);
    DockIcon::apply();
    EXPECT_EQ(session.activationPolicy(), Policy::regular);
}

} // namespace

namespace {

TEST_F(MainViewTest, TheProfileEditorShowsEveryTitleWholeAtTheDefaultSize)
{
    startHub();
    KVMProfile profile;
    profile.id = QUuid::createUuid();
    profile.name = "Masa";
    // Every setting on, so each title stands beside its control.
    profile.audioUID = "none";
    profile.inputUID = "none";
    profile.volume = 40;
    profile.brightness = 70;
    profile.dimming = 20;
    profile.modeID = "none";
    profile.inputSource = 15;
    profile.smoothScroll = true;
    profile.reverseScroll = false;
    profile.chargeLimit = 80;
    hub->automation.setProfiles({profile});
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Turkish");
        Texts::useEnglishForTesting(english);
        Router::shared().setPage(Router::Page::kvm);
        MainView& view = openWindow({1100, 780});
        auto* kvm = qobject_cast<KVMPage*>(view.page());
        ASSERT_TRUE(kvm);
        kvm->select(profile.id);
        processEvents();
        ASSERT_TRUE(kvm->editor());
        int titles = 0;
        for (CheckBox* box : kvm->editor()->findChildren<CheckBox*>()) {
            EXPECT_GE(box->width(), box->sizeHint().width()) << box->title().toStdString() << " is cut";
            ++titles;
        }
        EXPECT_GT(titles, 5);
        window.reset();
    }
    Texts::useEnglishForTesting(false);
}

} // namespace
