// A settings change the full store refuses: the owner keeps what is stored (so the next launch
// sees what the view shows) and the view says the setting was not saved.
#include "WindowTest.h"

#include "app/Prefs.h"
#include "app/SettingWrites.h"
#include "automation/KVMPage.h"
#include "battery/BatteryActionTiles.h"
#include "battery/BatteryManager.h"
#include "design/Controls.h"
#include "design/Rows.h"
#include "design/SegmentedChoice.h"
#include "design/Sliders.h"
#include "design/Theme.h"
#include "display/DisplayManager.h"
#include "display/OLEDGuard.h"
#include "panel/MenuView.h"
#include "panel/PanelTiles.h"
#include "platform/UserDefaults.h"
#include "window/AppearanceCard.h"
#include "app/Updater.h"
#include "window/DisplayPage.h"
#include "window/DockIcon.h"
#include "window/GeneralPage.h"
#include "window/LanguageCard.h"
#include "window/MousePage.h"
#include "window/OLEDSettings.h"
#include "window/SleepCard.h"

#include <QSet>
#include <QSlider>
#include <functional>

namespace {

using platform::UserDefaults;

// Each test fills the store to its cap around one key, so any write of that key is refused.
class RefusedSettingsTest : public WindowTest {
protected:
    void TearDown() override
    {
        // Removing the filler frees the store for the next test; it is the only key fillAround
        // adds.
        Prefs::d().remove("filler");
        WindowTest::TearDown();
    }

    // The store holds no value under `key` and is exactly at its cap: any value stored under
    // the key now would grow it past the cap.
    static void fillAround(const QString& key)
    {
        auto& store = Prefs::d();
        store.remove(key);
        // Length of the current filler, 0 if there is none; it is added back below because
        // storedBytes() already counts it.
        const qsizetype filler = store.object("filler").toString().size();
        // An empty filler is stored first, so storedBytes() already includes the key's own cost
        // and only the string's length is left to compute.
        if (!store.object("filler").isValid())
            store.set("filler", QString());
        // New length = cap - stored + old length: with a cap of 100, 90 stored and an old filler
        // of 20, the filler becomes 30 and the store grows by 10 to reach 100.
        store.set("filler", QString(UserDefaults::kMaxFileBytes - store.storedBytes() + filler, u'x'));
        // Confirms the arithmetic held, which relies on each 'x' adding exactly one stored byte.
        ASSERT_EQ(store.storedBytes(), UserDefaults::kMaxFileBytes);
    }

    // The exact refusal text each manager and view must give.
    static QString refused() { return "Ayar kaydedilemedi: ayarlar dosyası en büyük boyutunda."; }

    // The error lines a view shows.
    static QSet<ErrorText*> shownErrors(QWidget* view)
    {
        QSet<ErrorText*> shown;
        // isHidden only looks at the line's own flag, so lines count whether or not the view's
        // window is shown.
        for (ErrorText* e : view->findChildren<ErrorText*>())
            if (!e->isHidden())
                shown.insert(e);
        return shown;
    }
    static SwitchRow* switchRow(QWidget* view, const QString& title)
    {
        for (SwitchRow* row : view->findChildren<SwitchRow*>())
            if (row->titleLine()->text() == title)
                return row;
        // A missing title records a non-fatal failure and returns null.
        ADD_FAILURE() << "no switch " << title.toStdString();
        return nullptr;
    }
    static void clickSegment(SegmentedChoiceView* choice, int index)
    {
        click(choice, choice->segmentRect(index).center().toPoint());
    }
};

// Every setting a manager writes: the change is not taken, the stored value stays, and the
// manager's error says why. A later change that is stored clears the error.
TEST_F(RefusedSettingsTest, EachManagerKeepsTheStoredValueAndReportsTheRefusal)
{
    startHub();
    Hub& h = *hub;
    // Selects each external display in turn, so with several the last one found stays selected.
    const auto selectExternal = [&] {
        for (const DisplayInfo& d : h.display.displays())
            if (!d.isBuiltin)
                h.display.setSelectedID(d.id);
        processEvents();
    };
    selectExternal();
    ASSERT_TRUE(h.display.selected() && !h.display.selected()->isBuiltin);
    // Only the id, bundle id and name are set on the app the per-app volume case uses.
    AudioApp app;
    app.id = 4242;
    app.bundleID = "com.example.player";
    app.name = "Player";

    // A top-up or a cycle needs a limit below 100 to lift; it lifts it only once the limit to put
    // back is stored.
    ASSERT_TRUE(h.battery.setLimit(80));

    using Error = std::function<std::optional<QString>()>;
    const Error scrollError = [&] { return h.scroll.settingsError(); };
    const Error sleepError = [&] { return h.sleep.settingsError(); };
    const Error displayError = [&] { return h.display.settingsError(); };
    const Error batteryError = [&] { return BatteryActionTiles::errorText(h.battery); }; // as the tiles show it
    // Each case gives the key it writes, a change, a read-back of the value and its error source;
    // the read-back returns a QVariant so bools, numbers and pairs compare alike.
    const struct {
        const char* key;
        std::function<void()> change;
        std::function<QVariant()> value;
        Error error;
    } cases[] = {
        {"scroll.smooth", [&] { h.scroll.setSmoothEnabled(!h.scroll.smoothEnabled()); },
         [&] { return h.scroll.smoothEnabled(); }, scrollError},
        {"scroll.reverse", [&] { h.scroll.setReverseEnabled(!h.scroll.reverseEnabled()); },
         [&] { return h.scroll.reverseEnabled(); }, scrollError},
        {"scroll.step", [&] { h.scroll.setStep(150); }, [&] { return h.scroll.step(); }, scrollError},
        {"scroll.smoothness", [&] { h.scroll.setSmoothness(0.7); }, [&] { return h.scroll.smoothness(); },
         scrollError},
        {"power.preventSleep", [&] { h.sleep.setPreventSleep(!h.sleep.preventSleep()); },
         [&] { return h.sleep.preventSleep(); }, sleepError},
        {"power.keepDisplayOn", [&] { h.sleep.setKeepDisplayOn(!h.sleep.keepDisplayOn()); },
         [&] { return h.sleep.keepDisplayOn(); }, sleepError},
        {"display.brightnessKeys", [&] { h.display.setBrightnessKeysEnabled(!h.display.brightnessKeysEnabled()); },
         [&] { return h.display.brightnessKeysEnabled(); }, displayError},
        {"display.linkAll", [&] { h.display.setLinkAll(!h.display.linkAll()); }, [&] { return h.display.linkAll(); },
         displayError},
        {"display.brightnessTarget",
         [&] { h.display.setBrightnessTarget(DisplayManager::BrightnessTarget::macOS); },
         [&] { return int(h.display.brightnessTarget()); }, displayError},
        {"display.allModes", [&] { h.display.setShowAllModes(!h.display.showAllModes()); },
         [&] { return h.display.showAllModes(); }, displayError},
        {"display.inputDevices", [&] { h.display.setInputDevice({"Dizüstü", "laptopcomputer", false}, 0x0f); },
         [&] { return int(h.display.inputDevices().size()); }, displayError},
        {"oled.idleMinutes", [&] { h.oled.setIdleMinutes(15); }, [&] { return h.oled.idleMinutes(); },
         [&] { return h.oled.settingsError(); }},
        {"kvm.enabled", [&] { h.automation.setEnabled(!h.automation.enabled()); },
         [&] { return h.automation.enabled(); }, [&] { return h.automation.settingsError(); }},
        {"kvm.profiles", [&] { EXPECT_FALSE(h.automation.addProfile()) << "no profile that was not stored"; },
         [&] { return int(h.automation.profiles().size()); }, [&] { return h.automation.settingsError(); }},
        {"audio.apps", [&] { h.appAudio.setVolume(30, app); }, [&] { return h.appAudio.setting(app).volume; },
         [&] { return h.appAudio.error(); }},
        {"battery.topUp", [&] { h.battery.startTopUp(); },
         [&] { return QVariantList{h.battery.limit(), bool(h.battery.topUpRestoreLimit())}; }, batteryError},
        {"battery.calibration", [&] { h.battery.startCalibration(); },
         [&] { return QVariantList{h.battery.limit(), bool(h.battery.calibration())}; }, batteryError},
    };
    // For each key the store is filled to its cap with that key absent before the change runs.
    auto& store = Prefs::d();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        fillAround(c.key);
        // The value is read before and after the change; it must not move, the key must not
        // appear, and the error must be the refusal text.
        const QVariant before = c.value();
        c.change();
        processEvents();
        EXPECT_EQ(c.value(), before) << "the change was taken";
        EXPECT_FALSE(store.object(c.key).isValid()) << "something was stored";
        EXPECT_EQ(c.error(), refused());
    }
    // Checked once after the loop, because the profile case ran inside it.
    EXPECT_FALSE(h.automation.lastEvent()) << "a profile that was not stored is not reported as made";

    // Removing the filler frees room, so the changes below are stored and clear their managers'
    // errors.
    store.remove("filler");
    h.scroll.setSmoothEnabled(false);
    EXPECT_FALSE(h.scroll.smoothEnabled());
    EXPECT_FALSE(h.scroll.settingsError()) << "a stored change clears the error";
    const int profiles = int(h.automation.profiles().size());
    ASSERT_TRUE(h.automation.addProfile());
    EXPECT_EQ(int(h.automation.profiles().size()), profiles + 1);
    EXPECT_FALSE(h.automation.settingsError());
    // The top-up now stores 80, the limit set at the start, as the one to put back.
    h.battery.startTopUp();
    EXPECT_EQ(h.battery.topUpRestoreLimit(), 80);
    EXPECT_FALSE(h.battery.settingsError());
}

// The levels the keys and sliders drive still move, so the keys never go dead; the person is
// told that the level will not be kept.
TEST_F(RefusedSettingsTest, TheVolumeAndDimmingLevelsFollowAndSayTheyWereNotSaved)
{
    // Without DDC the level below is the software brightness, and an external display is selected
    // for it.
    startHub(withoutDdc);
    for (const DisplayInfo& d : hub->display.displays())
        if (!d.isBuiltin)
            hub->display.setSelectedID(d.id);
    processEvents();
    fillAround("display.dimming");
    // The level takes 40 although the dimming key cannot be stored; the error is tied to
    // kDimmingKey and to no other key.
    hub->display.setSoftwareBrightness(40, true);
    EXPECT_EQ(hub->display.softwareBrightness(), 40);
    EXPECT_EQ(hub->display.settingsError({DisplayManager::kDimmingKey}), refused());
    EXPECT_FALSE(hub->display.settingsError({DisplayManager::kAllModesKey})) << "shown only beside its own control";
}

// Each page type shows the refusal beside the control, which shows the stored value again.
TEST_F(RefusedSettingsTest, TheViewsShowTheStoredValueAndTheError)
{
    // Each case builds a view, acts on one control, reads the stored value as a bool and reads
    // what the control shows.
    const struct {
        const char* name;
        const char* key;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> act;
        std::function<bool()> stored; // what the control must show: the unchanged value
        std::function<bool(QWidget*)> shown;
    } cases[] = {
        {"mouse page", "scroll.smooth", [&] { return place(new MousePage(hub->scroll, hub->input), 1100); },
         [&](QWidget* v) { click(switchRow(v, "Yumuşak kaydırma")->toggle()); },
         [&] { return hub->scroll.smoothEnabled(); },
         [&](QWidget* v) { return switchRow(v, "Yumuşak kaydırma")->toggle()->isOn(); }},
        {"mouse page, step", "scroll.step", [&] { return place(new MousePage(hub->scroll, hub->input), 1100); },
         [&](QWidget* v) {
             // A drag's end: the slider hands its value to the manager.
             QSlider* slider = v->findChildren<ValueSlider*>().front()->slider();
             // Down, value at the maximum, then up, with no mouse events, so the slider's geometry
             // plays no part.
             slider->setSliderDown(true);
             slider->setValue(slider->maximum());
             slider->setSliderDown(false);
         },
         [&] { return hub->scroll.step() == 90.72; },
         [&](QWidget* v) {
             // The first ValueSlider on the page is taken as the step slider, as in the act above.
             auto* step = v->findChildren<ValueSlider*>().front();
             // 90.72 must stay both the stored step and the slider's level, with its readout cut
             // to 90 px.
             return step->readout() == "90 px" && step->level() == 90.72;
         }},
        {"sleep card", "power.preventSleep", [&] { return place(new SleepCard(hub->sleep), 400); },
         [&](QWidget* v) { click(static_cast<SleepCard*>(v)->preventSleepRow()->toggle()); },
         [&] { return hub->sleep.preventSleep(); },
         [&](QWidget* v) { return static_cast<SleepCard*>(v)->preventSleepRow()->toggle()->isOn(); }},
        {"display page", "display.brightnessKeys", [&] { return place(new DisplayPage(hub->display, hub->oled), 1100); },
         [&](QWidget* v) { click(switchRow(v, "Kapak açıkken de monitörü ayarla")->toggle()); },
         [&] { return hub->display.brightnessKeysEnabled(); },
         [&](QWidget* v) { return switchRow(v, "Kapak açıkken de monitörü ayarla")->toggle()->isOn(); }},
        {"blackout settings", "oled.idleMinutes", [&] { return place(new OLEDSettings(hub->oled), 400); },
         [&](QWidget* v) { clickSegment(static_cast<OLEDSettings*>(v)->idleChoice(), 2); },
         [&] { return hub->oled.idleMinutes() == 0; },
         [&](QWidget* v) { return static_cast<OLEDSettings*>(v)->idleChoice()->selected()[0]; }},
        {"kvm page", "kvm.enabled",
         [&] { return place(new KVMPage(hub->automation, hub->display, hub->audio, hub->battery), 1100); },
         [&](QWidget* v) { click(static_cast<KVMPage*>(v)->automationRow()->toggle()); },
         [&] { return hub->automation.enabled(); },
         [&](QWidget* v) { return static_cast<KVMPage*>(v)->automationRow()->toggle()->isOn(); }},
        {"general page, Dock", "ui.showInDock", [&] { return place(new GeneralPage(*hub, Updater::shared()), 1100); },
         [&](QWidget* v) { click(static_cast<GeneralPage*>(v)->dockRow()->toggle()); }, [] { return DockIcon::enabled(); },
         [&](QWidget* v) { return static_cast<GeneralPage*>(v)->dockRow()->toggle()->isOn(); }},
        {"appearance card", Theme::kGlassAccentTintKey, [&] { return place(new AppearanceCard, 500); },
         [&](QWidget* v) { click(static_cast<AppearanceCard*>(v)->tintRow()->toggle()); },
         [] { return Theme::glassAccentTint(); },
         [&](QWidget* v) { return static_cast<AppearanceCard*>(v)->tintRow()->toggle()->isOn(); }},
        {"language card", "AppleLanguages", [&] { return place(new LanguageCard(AppLanguage::system), 500); },
         [&](QWidget* v) { clickSegment(static_cast<LanguageCard*>(v)->choice(), 2); },
         [] { return AppLanguage::current() == AppLanguage::system; },
         [&](QWidget* v) {
             auto* card = static_cast<LanguageCard*>(v);
             // After the refused change the card must still hold the system language, mark the
             // first segment and keep its restart row hidden.
             return card->selection() == AppLanguage::system && card->choice()->selected()[0]
                    && card->restartRow()->isHidden();
         }},
        {"panel", MenuView::kSectionKey,
         [&] {
             return place(new MenuView(hub->display, hub->audio, hub->appAudio, hub->scroll, hub->battery, hub->input, hub->automation),
                          MenuView::kWidth);
         },
         [&](QWidget* v) { click(static_cast<MenuView*>(v)->displayTile()); },
         [] { return Prefs::d().object(MenuView::kSectionKey).toString() == "display"; },
         [&](QWidget* v) {
             auto* panel = static_cast<MenuView*>(v);
             // before is false because fillAround removed the section key, so the tile must stay
             // inactive and no detail may open.
             return panel->displayTile()->isActive() || panel->detail() != nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Managers of their own: an earlier case's error would show on some pages.
        views.clear();
        // The hub is dropped and the audio manager's background stops waited for before a new hub
        // starts.
        hub.reset();
        AudioManager::waitForBackgroundStops();
        startHub();
        fillAround(c.key);
        QWidget* view = c.make();
        // Errors already showing when the view is built must be none, so the one new line can only
        // come from the act.
        const QSet<ErrorText*> earlier = shownErrors(view);
        ASSERT_TRUE(earlier.isEmpty());
        const bool before = c.stored();
        c.act(view);
        processEvents();
        EXPECT_EQ(c.stored(), before) << "the change was taken";
        EXPECT_EQ(c.shown(view), before) << "the control does not show the stored value";
        // The set difference keeps only lines that appeared after the act; exactly one must.
        const QSet<ErrorText*> shown = shownErrors(view) - earlier;
        ASSERT_EQ(shown.size(), 1) << "no error shows";
        ErrorText* error = *shown.begin();
        EXPECT_EQ(error->text(), refused());
        // The line must be drawn in the system orange as resolved for that widget.
        EXPECT_EQ(error->shownColor(), systemColor(SystemColor::orange, error));
        // Cleared with an event pass at the end of each case as well, before the next case
        // replaces the hub.
        views.clear();
        processEvents();
    }
}

// On the display page the refusal shows in the card of the control that made it, not in all.
TEST_F(RefusedSettingsTest, TheDisplayPageShowsARefusalOnlyInItsCard)
{
    startHub();
    auto* page = place(new DisplayPage(hub->display, hub->oled), 1100);
    // Filling after placing the page means it is built with no error; one refused toggle must then
    // show exactly one error line on the whole page.
    fillAround("display.brightnessKeys");
    click(switchRow(page, "Kapak açıkken de monitörü ayarla")->toggle());
    processEvents();
    EXPECT_EQ(shownErrors(page).size(), 1);
}

} // namespace
