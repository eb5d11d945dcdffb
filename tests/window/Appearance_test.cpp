// Views are built before they sit in their window, so every colour must come from the window
// they are shown in: on a dark Mac with a red accent, every button label, card-header symbol,
// link and slider of every page, of the profile editor and of the panel (each section open)
// takes the dark palette's colour and the chosen accent.
#include "WindowTest.h"

#include "app/Prefs.h"
#include "automation/KVMPage.h"
#include "automation/ProfileEditor.h"
#include "design/Buttons.h"
#include "design/Card.h"
#include "design/LazySection.h"
#include "design/MoreLink.h"
#include "design/Sliders.h"
#include "design/Symbols.h"
#include "design/TextLine.h"
#include "design/Theme.h"
#include "panel/MenuView.h"

#include <QMenu>
#include <QSlider>

namespace {

class AppearanceTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The dark interface style goes in the global domain, and the accent is the app's red.
        Prefs::d().setGlobalObject("AppleInterfaceStyle", QString("Dark"));
        Theme::setSetting(Theme::kAccentKey, QString("red"));
    }

    // What a role is in the dark appearance under the red accent, worked out here on its own.
    static QColor dark(const Tint& tint, const QColor& none)
    {
        // Each role's expected colour is worked out here from the role alone, not from any view's
        // palette, so a view that kept a light colour fails.
        const QColor white(255, 255, 255);
        switch (tint.role()) {
        case Tint::Role::none: return none;
        // Primary is white with whatever alpha the tint resolves to without a widget.
        case Tint::Role::primary: return withAlpha(white, tint.resolve(nullptr).alphaF());
        case Tint::Role::secondary: return withAlpha(white, 0.55);
        case Tint::Role::tertiary: return withAlpha(white, 0.25);
        // The accent role under the red setting must give the dark variant of the system red.
        case Tint::Role::accent: return systemColor(SystemColor::red, true);
        case Tint::Role::system: return systemColor(*tint.systemColor(), true);
        // A fixed tint is expected to be exactly what it resolves to on its own.
        case Tint::Role::fixed: return tint.resolve(nullptr);
        }
        return {};
    }

    // Every coloured control below `root`, each checked against the dark red look.
    static int checkTree(QWidget* root, const std::string& where)
    {
        SCOPED_TRACE(where);
        const QColor white(255, 255, 255), red = systemColor(SystemColor::red, true);
        int checked = 0;
        // Only buttons visible within root are checked and counted.
        for (GlassButton* b : root->findChildren<GlassButton*>()) {
            if (!b->isVisibleTo(root))
                continue;
            SCOPED_TRACE("button \"" + b->text().toStdString() + "\" " + b->symbol().toStdString());
            EXPECT_TRUE(isDark(b));
            const bool prominent = b->form() == GlassButton::Form::prominent;
            // Prominent labels are always white, destructive ones red, and the rest follow their
            // tint, with an untinted label meaning white.
            const QColor label = prominent ? white
                                 : b->isDestructive() ? systemColor(SystemColor::red, true)
                                                      : dark(b->tint(), white);
            EXPECT_EQ(b->labelColor(), label);
            // The fill is checked only on prominent, non-destructive buttons, where an untinted
            // one must take the red accent.
            if (prominent && !b->isDestructive()) {
                EXPECT_EQ(b->fillColor(), dark(b->tint(), red));
            }
            ++checked;
        }
        for (CardHeader* h : root->findChildren<CardHeader*>()) {
            if (!h->isVisibleTo(root))
                continue;
            SCOPED_TRACE("header \"" + h->titleLine()->text().toStdString() + "\"");
            // An untinted header symbol falls back to white at 0.55 alpha.
            EXPECT_EQ(h->icon()->shownColor(), dark(h->icon()->color(), withAlpha(white, 0.55)));
            EXPECT_EQ(h->titleLine()->shownColor(), white);
            ++checked;
        }
        for (MoreLink* l : root->findChildren<MoreLink*>()) {
            SCOPED_TRACE("link \"" + l->title().toStdString() + "\"");
            EXPECT_EQ(l->labelColor(), withAlpha(white, 0.55));
            ++checked;
        }
        // Mini sliders are checked whether or not they are visible.
        for (MiniSlider* s : root->findChildren<MiniSlider*>()) {
            EXPECT_EQ(kvmAccent(s), red) << "mini slider fill";
            ++checked;
        }
        // Visible plain sliders must carry the red accent as their palette highlight.
        for (QSlider* s : root->findChildren<QSlider*>()) {
            if (!s->isVisibleTo(root))
                continue;
            EXPECT_EQ(s->palette().color(QPalette::Highlight), red) << "slider fill " << s->accessibleName().toStdString();
            EXPECT_TRUE(isDark(s));
            ++checked;
        }
        // The count lets callers require that enough was checked, so a nearly empty tree cannot
        // pass.
        return checked;
    }
};

TEST_F(AppearanceTest, EveryPageTakesTheDarkPaletteAndTheChosenAccent)
{
    startHub();
    const KVMProfile profile = profileSettingLevels();
    // One profile with levels set gives the KVM page something to open in its editor.
    hub->automation.setProfiles({profile});

    MainView& view = openWindow();
    for (Router::Page page : Router::Page::allCases()) {
        Router::shared().setPage(page);
        processEvents();
        // On the KVM page, the profile is selected so the editor is built and checked in the same
        // walk.
        if (auto* kvm = qobject_cast<KVMPage*>(view.page())) {
            kvm->select(profile.id);
            processEvents();
            ASSERT_TRUE(kvm->editor()) << "the profile editor is part of the walk";
        }
        // What is built once scrolled to is part of the walk too.
        for (LazySection* lazy : view.page()->findChildren<LazySection*>())
            lazy->build();
        // Events run after the lazy sections are built, so their new controls are in the tree
        // before the check.
        processEvents();
        // More than three checked controls per page rules out a page that checked almost nothing.
        EXPECT_GT(checkTree(&view, page.rawValue().toStdString()), 3);
    }
}

TEST_F(AppearanceTest, ThePanelWithEachSectionOpen)
{
    startHub();
    // Every section of the panel gets the same check as the pages.
    forEachPanelSection([](MenuView& panel, MenuView::Section section) {
        EXPECT_GT(checkTree(&panel, "section " + std::to_string(int(section))), 3);
    });
}

TEST_F(AppearanceTest, MenusTakeTheirWindowsAppearanceWhenTheyOpen)
{
    startHub();
    Router::shared().setPage(Router::Page::audio);
    MainView& view = openWindow();
    int opened = 0;
    // Each visible menu button is opened in turn, and every menu then visible is checked and
    // closed.
    for (GlassMenuButton* b : view.findChildren<GlassMenuButton*>()) {
        if (!b->isVisibleTo(&view))
            continue;
        b->openMenu();
        processEvents();
        for (QMenu* menu : view.findChildren<QMenu*>()) {
            if (!menu->isVisible())
                continue;
            EXPECT_TRUE(isDark(menu)) << "menu of " << b->text().toStdString();
            // The menu is checked only once it is open, so it must have the window's accent at
            // that point.
            EXPECT_EQ(menu->palette().color(QPalette::Highlight), systemColor(SystemColor::red, true));
            menu->close();
            ++opened;
        }
    }
    // At least one menu must have opened, or the test checked nothing.
    EXPECT_GT(opened, 0);
}

} // namespace
