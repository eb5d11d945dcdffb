// The mouse wheel over the window and the panel: a notch over any slider scrolls what lies
// under it and never moves the slider, so scrolling past a brightness, a volume or an input
// level never changes them.
#include "WindowTest.h"

#include "automation/KVMPage.h"
#include "automation/ProfileEditor.h"
#include "design/Accessibility.h"
#include "design/LazySection.h"
#include "design/Sliders.h"
#include "panel/MenuView.h"
#include "window/AudioPage.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace {

class WheelTest : public WindowTest {
protected:
    // Every slider a person can set under `root`: the platform's (not a scroll bar) and ours.
    static QList<QWidget*> slidersIn(QWidget* root)
    {
        QList<QWidget*> out;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            const bool platform = qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w);
            if ((platform || dynamic_cast<design::a11y::DrawnLevel*>(w)) && w->isVisibleTo(root))
                out << w;
        }
        return out;
    }
    // What the slider stands at, as a reader and the slider itself tell it.
    static std::string valueOf(QWidget* slider)
    {
        QString v = QAccessible::queryAccessibleInterface(slider)->valueInterface()->currentValue().toString();
        if (auto* s = qobject_cast<QAbstractSlider*>(slider))
            v += " / " + QString::number(s->value());
        return v.toStdString();
    }
    // One notch of a mouse wheel (a negative delta: towards the person) over the middle of `w`,
    // delivered to its window as the window system delivers it.
    static void notch(QWidget* w, int delta)
    {
        QWidget* top = w->window();
        const QPoint at = w->mapTo(top, w->rect().center());
        ASSERT_EQ(top->childAt(at), w) << "nothing lies over the slider";
        QWheelEvent wheel(at, top->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(top->windowHandle(), &wheel); // as QTest sends input: sendEvent makes it not spontaneous
        processEvents();
    }
    // A notch down and one up over each slider, brought into view of `area` first: the slider
    // keeps its value and the area scrolls (when it can go that way).
    static void wheelOverEach(const QList<QWidget*>& sliders, QScrollArea* area, const char* where)
    {
        for (QWidget* slider : sliders) {
            SCOPED_TRACE(testing::Message() << where << ", " << slider->metaObject()->className() << " "
                                            << QAccessible::queryAccessibleInterface(slider)
                                                   ->text(QAccessible::Name)
                                                   .toStdString());
            for (int delta : {-120, 120}) {
                area->ensureWidgetVisible(slider, 0, 60);
                processEvents();
                QScrollBar* bar = area->verticalScrollBar();
                const int scrolled = bar->value();
                const std::string before = valueOf(slider);
                notch(slider, delta);
                EXPECT_EQ(valueOf(slider), before) << "a notch of " << delta << " moved the slider";
                if (delta < 0 && scrolled < bar->maximum()) {
                    EXPECT_GT(bar->value(), scrolled) << "the page did not scroll down";
                }
                if (delta > 0 && scrolled > bar->minimum()) {
                    EXPECT_LT(bar->value(), scrolled) << "the page did not scroll up";
                }
            }
        }
    }
};

TEST_F(WheelTest, ANotchOverAnySliderScrollsThePageAndLeavesTheValue)
{
    startHub();
    KVMProfile profile = profileSettingLevels();
    profile.dimming = 20;
    hub->automation.setProfiles({profile});
    advance(3.0); // the per-application list's poll finds the application playing
    MainView& view = openWindow({1100, 640});
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    std::map<QString, int> kinds; // the kinds of slider met, by class
    for (Router::Page page : Router::Page::allCases()) {
        Router::shared().setPage(page);
        processEvents();
        for (LazySection* lazy : view.page()->findChildren<LazySection*>())
            lazy->build();
        if (auto* kvm = qobject_cast<KVMPage*>(view.page())) {
            kvm->select(profile.id);
            processEvents();
        }
        processEvents();
        // Each page taller than the window, so there is a page to scroll under every slider.
        view.page()->setMinimumHeight(view.detail()->viewport()->height() + 400);
        processEvents();
        ASSERT_GT(view.detail()->verticalScrollBar()->maximum(), 0);
        const QList<QWidget*> sliders = slidersIn(view.page());
        for (QWidget* slider : sliders)
            ++kinds[slider->metaObject()->className()];
        wheelOverEach(sliders, view.detail(), qPrintable(page.title()));
        // Nor does the keyboard's focus on a slider give it the wheel.
        if (!sliders.isEmpty()) {
            sliders.front()->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(sliders.front()->hasFocus());
            wheelOverEach({sliders.front()}, view.detail(), "with the focus");
        }
    }
    EXPECT_GE(kinds["LevelSlider"], 8) << "the rows' sliders and the resolution's";
    EXPECT_GE(kinds["MiniSlider"], 3) << "the application's volume and the profile's levels";

    // The panel with each section open: its sliders leave the wheel to the panel.
    forEachPanelSection([](MenuView& panel, MenuView::Section section) {
        const QList<QWidget*> sliders = slidersIn(&panel);
        EXPECT_GE(sliders.size(), 2) << "the brightness and the volume";
        wheelOverEach(sliders, panel.scrollArea(), qPrintable(MenuView::rawValue(section)));
    });
}

} // namespace
