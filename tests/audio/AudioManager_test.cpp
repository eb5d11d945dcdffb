/*
 * Exercises the audio manager against the simulated audio system `sys`, covering device listing
 * and filtering, default device changes, per-element volume in CA, the choice of master volume
 * route (system, software tap, DDC/CI or none), level stepping and clamping, the software engine's
 * lifetime and error reporting, stored settings and showcase presentation. Each fixture test calls
 * start() before touching `audio`. It then drives the simulation and its clock through advance,
 * processEvents, settle, settleDdc and stopsDone. Checks compare the manager's view with what the
 * simulation actually received, such as scalars, mute flags, taps, aggregates and played peaks.
 * Most software-route tests first move the default output to the HDMI device, because only that
 * output has neither hardware volume nor a settable element.
 */
#include "AudioTestSupport.h"

#include "app/Prefs.h"
#include "audio/CA.h"
#include "platform/Log.h"

#include <cmath>
#include <functional>

using namespace platform::audio;
using Source = AudioManager::VolumeSource;

namespace {

// UIDs of the default desk's speakers, HDMI audio and headset. The headset has id 60 and appears
// as both an output and an input.
constexpr const char* kSpeakers = "BuiltInSpeakerDevice";
constexpr const char* kHdmi = "HDMI-Monitor-Audio";
constexpr const char* kHeadset = "USB-Headset";
// A process id the simulation can mark as playing or stopped. The exclusion test also passes it as
// an excluded process.
constexpr uint32_t kMusic = 110;

// Reduces a device list to its ids in list order, so order-sensitive checks can compare plain
// vectors.
std::vector<uint32_t> ids(const std::vector<AudioDevice>& list)
{
    std::vector<uint32_t> out;
    for (const auto& d : list)
        out.push_back(d.id);
    return out;
}

// --- devices and defaults ---

TEST_F(AudioTest, ListsOutputsAndInputsInDeviceOrder)
{
    start();
    // The default desk yields outputs 40, 50 and 60, and inputs 41 and 60, each in system device
    // order.
    EXPECT_EQ(ids(audio->outputs()), (std::vector<uint32_t>{40, 50, 60}));
    EXPECT_EQ(ids(audio->inputs()), (std::vector<uint32_t>{41, 60})) << "the headset is in both lists";
    EXPECT_EQ(audio->outputs()[2], audio->inputs()[1]);
    EXPECT_EQ(audio->defaultOutput()->uid, kSpeakers);
    EXPECT_EQ(audio->defaultInput()->name, "MacBook Pro Mikrofonu");
    EXPECT_EQ(audio->outputs()[1].transport, kTransportHDMI);
}

TEST_F(AudioTest, TransportSymbols)
{
    // Each transport code maps to a symbol name. Both Bluetooth kinds share one symbol and both
    // display links share another. USB and the unknown transport 0 fall back to the same speaker
    // symbol.
    const std::pair<uint32_t, const char*> cases[] = {
        {kTransportBluetooth, "headphones"}, {kTransportBluetoothLE, "headphones"}, {kTransportHDMI, "display"},
        {kTransportDisplayPort, "display"},  {kTransportAirPlay, "airplayaudio"},  {kTransportBuiltIn, "laptopcomputer"},
        {kTransportUSB, "hifispeaker"},      {0, "hifispeaker"},
    };
    for (auto [transport, symbol] : cases)
        EXPECT_EQ((AudioDevice{1, "u", "n", transport}.symbol()), symbol);
}

TEST_F(AudioTest, LeavesOutDevicesThatCannotBeShown)
{
    // Transports are four-character codes, hence "usb " with its trailing space. Devices 11, 12
    // and 15 drop out for an unreadable name, uid or stream list, 13 for being hidden, and 14 for
    // its uid alone. Device 16 stays despite an unreadable transport, and 17 has no output
    // section, so it is listed only as an input.
    start(R"({"defaultOutput": "ok", "devices": [
        {"id": 10, "uid": "ok", "name": "Shown", "transport": "usb ", "output": {}},
        {"id": 11, "uid": "noname", "name": "x", "output": {}, "unreadable": ["name"]},
        {"id": 12, "uid": "nouid", "name": "x", "output": {}, "unreadable": ["uid"]},
        {"id": 13, "uid": "hidden", "name": "x", "hidden": true, "output": {}, "input": {}},
        {"id": 14, "uid": "com.ostrane.pelorn.volume.1", "name": "x", "output": {}, "input": {}},
        {"id": 15, "uid": "nostreams", "name": "x", "output": {}, "unreadable": ["streams"]},
        {"id": 16, "uid": "notransport", "name": "Kept", "transport": "hdmi", "output": {}, "unreadable": ["transport"]},
        {"id": 17, "uid": "inputonly", "name": "Mic", "input": {}}]})");
    // ASSERT rather than EXPECT, because the next line indexes element 1.
    ASSERT_EQ(ids(audio->outputs()), (std::vector<uint32_t>{10, 16}));
    // An unreadable transport becomes 0 rather than the hdmi value given in the JSON.
    EXPECT_EQ(audio->outputs()[1].transport, 0u);
    EXPECT_EQ(ids(audio->inputs()), (std::vector<uint32_t>{17}));
}

TEST_F(AudioTest, WithoutDefaultOutputNothingIsWatched)
{
    // Without a defaultOutput key the default id is 0. No volume listener is installed on device
    // 10 and the route stays none.
    start(R"({"devices": [{"id": 10, "uid": "a", "name": "A", "output": {"volume": {"elements": [0]}}}]})");
    EXPECT_EQ(audio->defaultOutputID(), 0u);
    EXPECT_FALSE(audio->defaultOutput());
    EXPECT_EQ(sys.listenerCount(10, {kDeviceVolumeScalar, kScopeOutput, 0}), 0);
    EXPECT_EQ(audio->volumeSource(), Source::none);
}

TEST_F(AudioTest, SetDefaultOutputWritesOnlyRealChangesAndReportsRefusal)
{
    start();
    EXPECT_TRUE(audio->setDefaultOutput(kSpeakers));
    // Asking for the output that is already the default succeeds without a write.
    EXPECT_EQ(sys.writeCount(kHardwareDefaultOutputDevice), 0) << "the current default is not written";
    EXPECT_FALSE(audio->setDefaultOutput("nope"));
    // A uid that exists only as an input is refused by setDefaultOutput.
    EXPECT_FALSE(audio->setDefaultOutput("BuiltInMicrophoneDevice")) << "an input is not an output";

    EXPECT_TRUE(audio->setDefaultOutput(kHeadset));
    EXPECT_EQ(sys.defaultDeviceUID(kHardwareDefaultOutputDevice), kHeadset);
    // Changing the output also moves the system (alert) output to the same device.
    EXPECT_EQ(sys.defaultDeviceUID(kHardwareDefaultSystemOutputDevice), kHeadset) << "alerts follow";
    EXPECT_EQ(audio->defaultOutput()->uid, kHeadset);

    sys.setRefuseDefaultWrites(true);
    // The simulation refusing the write turns into a false return, and the cached default stays on
    // the headset.
    EXPECT_FALSE(audio->setDefaultOutput(kSpeakers)) << "a refused write is no success";
    EXPECT_EQ(audio->defaultOutput()->uid, kHeadset);
    EXPECT_FALSE(audio->setDefaultInput(kHeadset));
    sys.setRefuseDefaultWrites(false);
    EXPECT_TRUE(audio->setDefaultInput(kHeadset));
    EXPECT_EQ(audio->defaultInputID(), 60u);
    // The system-output write count comes only from the output changes above; setDefaultInput
    // never touches it.
    EXPECT_EQ(sys.writeCount(kHardwareDefaultSystemOutputDevice), 2) << "inputs leave the system output alone";
}

// Element rule shown by the cases: if element 0 exists it alone is used, otherwise every channel
// element is used. An unsettable volume, a device without volume and id 0 all give an empty list.
TEST_F(AudioTest, VolumeElements)
{
    start(R"({"devices": [
        {"id": 10, "uid": "main", "name": "A", "output": {"volume": {"elements": [0, 1, 2], "value": 0.3}}},
        {"id": 11, "uid": "pair", "name": "B", "output": {"volume": {"elements": [1, 2], "value": 0.2}}},
        {"id": 12, "uid": "right", "name": "C", "output": {"volume": {"elements": [2], "value": 0.2}}},
        {"id": 13, "uid": "fixed", "name": "D", "output": {"volume": {"elements": [0], "settable": false}}},
        {"id": 14, "uid": "none", "name": "E", "output": {}}]})");
    const std::pair<uint32_t, std::vector<uint32_t>> cases[] = {
        {10, {0}}, {11, {1, 2}}, {12, {2}}, {13, {}}, {14, {}}, {0, {}},
    };
    for (const auto& [id, elements] : cases)
        EXPECT_EQ(CA::volumeElements(id, kScopeOutput), elements) << id;

    sys.setVolumeScalar("pair", kScopeOutput, 1, 0.2f);
    sys.setVolumeScalar("pair", kScopeOutput, 2, 0.6f);
    // Reading averages the elements: (0.2 + 0.6) / 2 = 0.4.
    EXPECT_FLOAT_EQ(CA::readVolume(11, kScopeOutput), 0.4f);
    // Writing sets every listed element to the same scalar, so both channels of device 11 end at
    // 0.9.
    CA::writeVolume(11, 0.9f, kScopeOutput);
    EXPECT_FLOAT_EQ(sys.volumeScalar("pair", kScopeOutput, 1), 0.9f);
    EXPECT_FLOAT_EQ(sys.volumeScalar("pair", kScopeOutput, 2), 0.9f);

    CA::writeVolume(10, 0.8f, kScopeOutput);
    EXPECT_FLOAT_EQ(sys.volumeScalar("main", kScopeOutput, 0), 0.8f);
    EXPECT_FLOAT_EQ(sys.volumeScalar("main", kScopeOutput, 1), 0.3f) << "the main element alone is driven";
    // A device with no volume elements reads as 0 instead of failing.
    EXPECT_EQ(CA::readVolume(14, kScopeOutput), 0.0f);
}

TEST_F(AudioTest, ObjectListKeepsOnlyReturnedIds)
{
    start();
    // Lists device ids in system order, inputs included. An unknown selector or object id gives an
    // empty list, not an error.
    EXPECT_EQ(CA::objectList(kSystemObject, kHardwareDevices, kScopeGlobal), (std::vector<uint32_t>{40, 41, 50, 60}));
    EXPECT_TRUE(CA::objectList(kSystemObject, fourCC("none"), kScopeGlobal).empty());
    EXPECT_TRUE(CA::objectList(12345, kHardwareDevices, kScopeGlobal).empty());
}

TEST_F(AudioTest, InputVolumeClampsAndFollowsTheDevice)
{
    start();
    // The microphone's default scalar of 0.6 shows as 60 percent.
    EXPECT_NEAR(*audio->inputVolume(), 60.0, 1e-4);
    // Each case gives the percent passed in, the scalar written and the percent read back. Values
    // above 100 clamp to 1.0, while negatives and NaN clamp to 0.
    const std::tuple<double, float, double> cases[] = {{150, 1.0f, 100}, {-5, 0.0f, 0}, {NAN, 0.0f, 0}, {25, 0.25f, 25}};
    for (auto [in, written, shown] : cases) {
        audio->setInputVolume(in);
        EXPECT_FLOAT_EQ(sys.volumeScalar("BuiltInMicrophoneDevice", kScopeInput, 0), written) << in;
        EXPECT_EQ(*audio->inputVolume(), shown) << in;
    }
    // A change made outside the manager is picked up once its listener event is processed.
    sys.setVolumeScalar("BuiltInMicrophoneDevice", kScopeInput, 0, 0.5f);
    processEvents();
    EXPECT_NEAR(*audio->inputVolume(), 50.0, 1e-4);

    // start() again with a desk whose only input has no volume, so inputVolume() returns nullopt.
    start(R"({"defaultInput": "m", "devices": [{"id": 10, "uid": "m", "name": "M", "input": {}}]})");
    EXPECT_FALSE(audio->inputVolume()) << "no settable volume";
}

TEST_F(AudioTest, DeviceEventsAreDebouncedIntoOneRefresh)
{
    start();
    // The speakers' scalar of 0.3 reaches level() as 30 through the watched default output.
    sys.setVolumeScalar(kSpeakers, kScopeOutput, 0, 0.3f);
    processEvents();
    EXPECT_NEAR(audio->level().volume(), 30.0, 1e-4) << "the default output's volume is watched";
    int routed = 0;
    audio->onRoutingChanged = [&] { ++routed; };
    // Ten default changes 0.01 s apart, ending on the headset.
    for (int i = 0; i < 10; ++i) {
        sys.setDefaultDevice(kHardwareDefaultOutputDevice, i % 2 ? kHeadset : kHdmi);
        // Event i happens at 0.01·i s, so the tenth (i = 9, odd, the headset) lands at 0.09 s and
        // the loop ends at 0.10 s.
        advance(0.01);
    }
    // The clock is now at 0.23 s, 0.14 s after the last event, which is still inside the debounce
    // window.
    advance(0.13);
    EXPECT_EQ(audio->defaultOutputID(), 40u) << "0.14 s after the last event";
    // At 0.25 s (0.16 s after the last event) the single debounced refresh has run, and
    // onRoutingChanged fires only once for all ten events.
    advance(0.02);
    EXPECT_EQ(audio->defaultOutputID(), 60u);
    EXPECT_EQ(routed, 1);

    // The volume and mute listeners moved with the default.
    for (uint32_t sel : {kDeviceVolumeScalar, kDeviceMute}) {
        EXPECT_EQ(sys.listenerCount(40, {sel, kScopeOutput, 0}), 0);
        EXPECT_EQ(sys.listenerCount(60, {sel, kScopeOutput, 0}), 1);
    }
    // The level now comes from the headset's channel elements, averaged as in VolumeElements.
    EXPECT_NEAR(audio->level().volume(), 40.0, 1e-4) << "the headset's two channels";

    // A refresh that finds the same default does not call it.
    audio->refresh();
    EXPECT_EQ(routed, 1);
}

TEST_F(AudioTest, AddedAndRemovedDevicesShowUp)
{
    start();
    // A DisplayPort output with one two-channel stream buffer, added while the manager is running.
    sim::DeskAudioDevice dp;
    dp.id = 70;
    dp.uid = "dp";
    dp.name = "DisplayPort";
    dp.transport = "dprt";
    dp.output.present = true;
    dp.output.buffers = {2};
    sys.addDevice(dp);
    // settle() lets the debounced device-list refresh run before the list is read.
    settle();
    EXPECT_EQ(ids(audio->outputs()), (std::vector<uint32_t>{40, 50, 60, 70}));
    sys.removeDevice(kSpeakers);
    settle();
    EXPECT_EQ(ids(audio->outputs()), (std::vector<uint32_t>{50, 60, 70}));
    // Removing the default speakers makes the simulation pick output 50, and the refresh follows
    // it.
    EXPECT_EQ(audio->defaultOutputID(), 50u) << "the system fell back to the next output";
}

// --- master volume: routes ---

TEST(AudioRoute, ChoiceByWhatTheOutputOffers)
{
    // chooseRoute priority shown by the cases: hardware volume gives system, otherwise software
    // gives software. DDC is used only for HDMI or DisplayPort with an answering monitor. Without
    // an output the result is none whatever else is offered.
    struct Case {
        bool hardware, software, hasOutput;
        uint32_t transport;
        bool ddc;
        Source expected;
    };
    const Case cases[] = {
        {true, true, true, kTransportHDMI, true, Source::system},
        {false, true, true, kTransportHDMI, true, Source::software},
        {false, false, true, kTransportHDMI, true, Source::ddc},
        {false, false, true, kTransportDisplayPort, true, Source::ddc},
        {false, false, true, kTransportHDMI, false, Source::none},
        {false, false, true, kTransportUSB, true, Source::none},
        {false, true, false, kTransportHDMI, true, Source::none},
        {false, false, false, kTransportHDMI, true, Source::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioManager::chooseRoute(c.hardware, c.software, c.hasOutput, c.transport, c.ddc), c.expected)
            << c.hardware << c.software << c.hasOutput << c.transport << c.ddc;
}

TEST_F(AudioTest, RouteFollowsTheDefaultOutputAndTheSetting)
{
    start();
    // The speakers and the per-channel headset both have hardware volume, while the HDMI output
    // falls to software until that setting is turned off.
    EXPECT_EQ(audio->volumeSource(), Source::system);
    ASSERT_TRUE(audio->setDefaultOutput(kHeadset));
    EXPECT_EQ(audio->volumeSource(), Source::system) << "per-channel volume is hardware volume";
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    EXPECT_EQ(audio->volumeSource(), Source::software);
    audio->setUseSoftwareVolume(false);
    EXPECT_EQ(audio->volumeSource(), Source::ddc) << "the selected monitor answers DDC/CI";
    // Turning software volume off is written to the settings store at once.
    EXPECT_EQ(Prefs::d().object("audio.softwareVolume"), QVariant(false));
}

TEST_F(AudioTest, WithoutAnAnsweringMonitorTheHdmiOutputHasNoRoute)
{
    // A single HDMI output with no volume and no monitor answering DDC, so with software off no
    // route remains.
    start(R"({"defaultOutput": "HDMI", "devices": [{"id": 50, "uid": "HDMI", "name": "Monitor", "transport": "hdmi", "output": {"channels": 2}}]})");
    audio->setUseSoftwareVolume(false);
    EXPECT_FALSE(display->ddcAvailable());
    EXPECT_EQ(audio->volumeSource(), Source::none);
}

TEST_F(AudioTest, DdcRouteStepsTheMonitorsVolumeOverVcp62)
{
    start();
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    audio->setUseSoftwareVolume(false);
    ASSERT_EQ(audio->volumeSource(), Source::ddc);
    const double before = display->volume();
    // One coarse step up with the default step of 5, compared against steppedLevel from the
    // monitor's starting volume.
    audio->stepVolume(true, false);
    settleDdc();
    EXPECT_DOUBLE_EQ(display->volume(), AudioManager::steppedLevel(before, 5, true, false));
    EXPECT_DOUBLE_EQ(audio->level().volume(), display->volume());

    // Mute sends 0 and unmute brings the level back.
    audio->setMuted(true);
    settleDdc();
    EXPECT_EQ(display->volume(), 0);
    audio->setMuted(false);
    settleDdc();
    EXPECT_DOUBLE_EQ(display->volume(), AudioManager::steppedLevel(before, 5, true, false));
}

// --- master volume: levels ---

TEST(AudioStep, SnapsToTheGridThenMovesOneStep)
{
    struct Case {
        double level, step;
        bool up, fine;
        double expected;
    };
    // The level is rounded to the nearest multiple of the step, with ties going up, and then moved
    // one step. For example 47 rounds to 45, so up gives 50 and down gives 40, and 47.5 rounds to
    // 50. Fine steps are a quarter of the step: 47 rounds to 47.5 on the 1.25 grid, then 48.75.
    // Results are not clamped here, and a zero, negative, NaN or infinite step counts as 5.
    const Case cases[] = {
        {47, 5, true, false, 50},  {47, 5, false, false, 40},   {47.5, 5, true, false, 55}, {47.5, 5, false, false, 45},
        {33, 5, true, false, 40},  {33, 5, false, false, 30},   {2, 5, false, false, -5},   {100, 5, true, false, 105},
        {47, 5, true, true, 48.75}, {50, 5, false, true, 48.75}, {50, 0, true, false, 55},   {50, -2, true, false, 55},
        {50, NAN, true, false, 55}, {50, INFINITY, true, false, 55},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AudioManager::steppedLevel(c.level, c.step, c.up, c.fine), c.expected)
            << c.level << " step " << c.step << (c.up ? " up" : " down") << (c.fine ? " fine" : "");
}

TEST_F(AudioTest, SystemRouteLevelMuteAndKeys)
{
    start();
    // The speakers start at scalar 0.5, shown as 50.
    EXPECT_NEAR(audio->level().volume(), 50.0, 1e-4);
    // setVolume clamps to 0–100, maps NaN to 0, and writes percent / 100 as the scalar.
    const std::pair<double, double> clamps[] = {{-3, 0}, {250, 100}, {NAN, 0}, {42, 42}};
    for (auto [in, out] : clamps) {
        audio->setVolume(in);
        EXPECT_EQ(audio->level().volume(), out);
        EXPECT_FLOAT_EQ(sys.volumeScalar(kSpeakers, kScopeOutput, 0), float(out / 100));
    }
    audio->setMuted(true);
    EXPECT_EQ(sys.mute(kSpeakers, kScopeOutput), true);
    EXPECT_TRUE(audio->level().muted());
    audio->setVolume(40);
    // Setting a level above 0 clears the hardware mute as well.
    EXPECT_EQ(sys.mute(kSpeakers, kScopeOutput), false) << "a level above 0 unmutes";

    // Stepping goes through the same clamp, so 105 becomes 100 and -5 becomes 0.
    audio->setVolume(100);
    audio->stepVolume(true, false);
    EXPECT_EQ(audio->level().volume(), 100);
    audio->setVolume(2);
    audio->stepVolume(false, false);
    EXPECT_EQ(audio->level().volume(), 0);
    // With step 0, 47 rounds to 45 and steps to 50, the same as with the default step of 5.
    audio->setVolumeStep(0);
    audio->setVolume(47);
    audio->stepVolume(true, false);
    EXPECT_EQ(audio->level().volume(), 50) << "a zero step counts as the default";
}

TEST_F(AudioTest, SoftwareMasterScalesEverythingOnce)
{
    start();
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    ASSERT_EQ(audio->volumeSource(), Source::software);
    // Before any change the software level is at unity, so no engine is running.
    EXPECT_FALSE(audio->softEngine() && audio->softEngine()->isRunning()) << "unity gain needs no tap";
    sys.render(512);
    // The simulated source plays with a peak of 0.5, so this is the unscaled reference.
    EXPECT_NEAR(sys.playedPeak(kHdmi), 0.5, 1e-3);

    audio->setVolume(50);
    ASSERT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());
    // Gain is the level fraction squared: 50 % gives 0.5² = 0.25, and 40 % below gives 0.16.
    EXPECT_FLOAT_EQ(audio->softEngine()->gain(), 0.25f);
    EXPECT_EQ(Prefs::d().object("audio.softLevel").toDouble(), 50.0);
    sys.render(512);
    for (uint32_t ch : {0u, 1u})
        EXPECT_NEAR(sys.playedPeak(kHdmi, ch), 0.25 * 0.5, 1e-3);
    EXPECT_EQ(sys.playedPeak(kSpeakers), 0.0f);
    // The engine's aggregate device does not appear among the outputs, which stay at three.
    EXPECT_TRUE(audio->outputs().size() == 3) << "our aggregate device is never listed";

    audio->setMuted(true);
    EXPECT_EQ(audio->softEngine()->gain(), 0.0f);
    // While muted, setting level 0 keeps the mute. A level above 0 clears it and restores the
    // squared gain.
    audio->setVolume(0);
    EXPECT_TRUE(audio->softMuted()) << "level 0 keeps the mute";
    audio->setVolume(40);
    EXPECT_FALSE(audio->softMuted());
    EXPECT_FALSE(audio->level().muted());
    EXPECT_FLOAT_EQ(audio->softEngine()->gain(), 0.16f);
}

TEST_F(AudioTest, UnityStopsTheEngineTwoSecondsLaterUnlessLeft)
{
    start();
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    audio->setVolume(50);
    audio->setVolume(100);
    advance(1.0);
    // Moving back to unity schedules the engine stop. Any level below unity within two seconds
    // cancels it.
    audio->setVolume(99); // back below unity within the 2 s: the stop is cancelled
    advance(3.0);
    ASSERT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());

    audio->setVolume(100);
    advance(1.9);
    // 1.9 s after returning to unity the engine still runs; at 2.1 s it is gone.
    EXPECT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());
    advance(0.2);
    EXPECT_FALSE(audio->softEngine());
    // stopsDone() completes the asynchronous teardown, so nothingLeft() can see that no tap or
    // aggregate remains.
    stopsDone();
    EXPECT_TRUE(nothingLeft());
    sys.render(512);
    EXPECT_NEAR(sys.playedPeak(kHdmi), 0.5, 1e-3) << "the direct path is back";
}

TEST_F(AudioTest, OutputChangeMovesTheEngine)
{
    sim::DeskAudioDevice dp;
    dp.id = 70;
    dp.uid = "dp";
    dp.name = "DisplayPort";
    dp.transport = "dprt";
    dp.output.present = true;
    // Three two-channel buffers give this output six channels.
    dp.output.buffers = {2, 2, 2};
    start();
    sys.addDevice(dp);
    settle();
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    audio->setVolume(50);
    // Switching between two software-route outputs rebuilds the engine on the new device instead
    // of dropping it.
    ASSERT_TRUE(audio->setDefaultOutput("dp"));
    stopsDone();
    ASSERT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());
    EXPECT_EQ(audio->softEngine()->outputUID(), "dp");
    ASSERT_EQ(sys.aggregates().size(), 1u);
    EXPECT_EQ(sys.aggregates()[0].description["master"].toString(), "dp");
    sys.render(512);
    for (uint32_t ch = 0; ch < 6; ++ch)
        EXPECT_NEAR(sys.playedPeak("dp", ch), 0.125, 1e-3) << ch;

    // An output with hardware volume takes the system route, and the engine is torn down entirely.
    ASSERT_TRUE(audio->setDefaultOutput(kSpeakers));
    EXPECT_EQ(audio->volumeSource(), Source::system);
    stopsDone();
    EXPECT_TRUE(nothingLeft());
}

TEST_F(AudioTest, SuspendedTapsStartNothing)
{
    start();
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    // With taps suspended, a level change is recorded and stored, but no tap or aggregate is
    // created.
    audio->setTapsSuspended(true);
    audio->setVolume(30);
    EXPECT_EQ(audio->level().volume(), 30);
    EXPECT_EQ(audio->softLevel(), 30);
    EXPECT_EQ(Prefs::d().object("audio.softLevel").toDouble(), 30.0);
    EXPECT_TRUE(nothingLeft());
    audio->setTapsSuspended(false);
    // Lifting the suspension alone starts nothing; refreshVolume() is what starts the engine.
    audio->refreshVolume();
    EXPECT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());
}

TEST_F(AudioTest, FailedStartShowsTheErrorAndIsNotRetriedByItsOwnTeardown)
{
    using Step = sim::AudioSystem::Step;
    // Each pass fails a different stage of engine start-up with code -10. The desk and the stored
    // level are reset so passes do not affect each other.
    for (Step step : {Step::tap, Step::aggregate, Step::ioProc, Step::start}) {
        installDesk(sim::Desk::defaultJson());
        Prefs::d().remove("audio.softLevel");
        start();
        ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
        platform::log::clearRecent();
        sys.setFailure(step, -10);
        audio->setVolume(50);
        sys.setFailure(step, 0); // a retry would now succeed
        ASSERT_TRUE(audio->softwareError());
        // The message shown to the user names the failure and its code, and points to the audio
        // recording permission in system settings.
        EXPECT_TRUE(audio->softwareError()->startsWith("Yazılımsal ses başlatılamadı ("));
        EXPECT_TRUE(audio->softwareError()->endsWith(
            "(-10)). Sistem Ayarları > Gizlilik > Ses Kaydı iznini kontrol edin."));
        // Exactly one log line is written for the failure.
        EXPECT_TRUE(platform::log::recent().filter("Pelorn software volume: ").size() == 1);
        EXPECT_TRUE(nothingLeft());

        advance(1.0); // the teardown's device-list change refreshes
        EXPECT_TRUE(nothingLeft()) << "no retry without a change";
        EXPECT_EQ(audio->volumeSource(), Source::software);
        // After the failure the route stays software and the requested level of 50 is kept.
        EXPECT_EQ(audio->level().volume(), 50);

        // A new level change counts as a real change, so it retries, succeeds and clears the
        // error.
        audio->setVolume(45);
        EXPECT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());
        EXPECT_FALSE(audio->softwareError());
        // The manager is destroyed before stopsDone() so its engine teardown completes within this
        // pass.
        audio.reset();
        stopsDone();
    }
}

TEST_F(AudioTest, SecondsSinceSound)
{
    start();
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    // No engine has rendered yet, so there is no time since sound.
    EXPECT_FALSE(audio->masterSecondsSinceSound());
    audio->setVolume(50);
    sys.render(512);
    EXPECT_NEAR(*audio->masterSecondsSinceSound(), 0.0, 1e-6);
    sys.setPlaying(kMusic, false);
    advance(3.0);
    sys.render(512);
    // The process stops playing, and 3 s later the render reports 3.0 s since the last sound.
    EXPECT_NEAR(*audio->masterSecondsSinceSound(), 3.0, 1e-6);
}

TEST_F(AudioTest, MasterRestartsOnlyWhenItsExclusionsChange)
{
    start();
    std::vector<uint32_t> excluded;
    // The manager asks this callback for the processes to leave out of the master tap each time it
    // reconfigures.
    audio->excludedProcesses = [&] { return excluded; };
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    audio->setVolume(50);
    const auto firstTap = sys.taps().at(0).id;
    // With an unchanged exclusion list, reconfiguring keeps the same tap.
    audio->reconfigureMaster();
    EXPECT_EQ(sys.taps().at(0).id, firstTap);
    excluded = {kMusic, 120};
    audio->reconfigureMaster();
    ASSERT_EQ(sys.taps().size(), 1u);
    EXPECT_NE(sys.taps()[0].id, firstTap);
    // The new tap lists process 100 ahead of the exclusions, in the order they were given.
    EXPECT_EQ(sys.taps()[0].description.processes, (std::vector<uint32_t>{100, kMusic, 120}));
    excluded = {120, kMusic};
    audio->reconfigureMaster();
    // The same exclusions in another order do not count as a change.
    EXPECT_EQ(audio->softEngine()->processes(), (std::vector<uint32_t>{kMusic, 120})) << "order does not matter";
}

TEST_F(AudioTest, SettingsAreReadOnceAndWrittenOnChange)
{
    Prefs::d().set("audio.mediaKeys", false);
    Prefs::d().set("audio.step", 10.0);
    Prefs::d().set("audio.softLevel", 30.0);
    // The stored values are read when the manager is created in start().
    start();
    EXPECT_FALSE(audio->mediaKeysEnabled());
    EXPECT_EQ(audio->volumeStep(), 10.0);
    EXPECT_EQ(audio->softLevel(), 30.0);
    EXPECT_TRUE(audio->useSoftwareVolume());
    audio->setMediaKeysEnabled(true);
    audio->setVolumeStep(2.5);
    EXPECT_EQ(Prefs::d().object("audio.mediaKeys"), QVariant(true));
    EXPECT_EQ(Prefs::d().object("audio.step").toDouble(), 2.5);

    ShowcaseMode::setEnabledForTesting(true);
    audio->setVolumeStep(7);
    // In showcase mode the setter runs but the store keeps its previous value.
    EXPECT_EQ(Prefs::d().object("audio.step").toDouble(), 2.5) << "nothing is written in the showcase mode";
}

} // namespace

#include "showcase/ShowcaseMode.h"
#include "showcase/ShowcaseMode.h"

namespace {

TEST(ShowcasePresented, NamesAndPresentedDefaults)
{
    struct Case {
        const char* name;
        bool showcase, english;
        const char* shown;
    };
    // With showcase off names are unchanged. With it on, the text inside parentheses replaces the
    // name, a possessive owner prefix is dropped, and English translates known words. Text with an
    // unclosed parenthesis is left as it is.
    const Case cases[] = {
        {"Harici Monitör (HDMI)", false, false, "Harici Monitör (HDMI)"},
        {"Harici Monitör (U27 Hoparlörü)", true, false, "U27 Hoparlörü"},
        {"Harici Monitör (U27 Hoparlörü)", true, true, "U27 Speakers"},
        {"Ayşe'nin iPhone'u Mikrofonu", true, false, "iPhone Mikrofonu"},
        {"Ayşe'nin iPhone'u Mikrofonu", true, true, "iPhone Microphone"},
        {"MacBook Pro Mikrofonu", true, true, "MacBook Pro Microphone"},
        {"(unclosed", true, false, "(unclosed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowcaseMode::presentedName(c.name, c.showcase, c.english), c.shown) << c.name;

    // With showcase on the first display-transport device is presented as the output and the
    // built-in one as the input. A list without a display output presents no output.
    const std::vector<AudioDevice> list{{1, "a", "A", kTransportBuiltIn}, {2, "b", "B", kTransportDisplayPort},
                                        {3, "c", "C", kTransportHDMI}};
    ShowcaseMode::setEnabledForTesting(false);
    EXPECT_FALSE(ShowcaseMode::presentedOutput(list));
    EXPECT_FALSE(ShowcaseMode::presentedInput(list));
    ShowcaseMode::setEnabledForTesting(true);
    EXPECT_EQ(ShowcaseMode::presentedOutput(list), 2u);
    EXPECT_EQ(ShowcaseMode::presentedInput(list), 1u);
    EXPECT_FALSE(ShowcaseMode::presentedOutput({list[0]}));
    // nullopt drops the test override so later tests see the normal setting.
    ShowcaseMode::setEnabledForTesting(std::nullopt);
}

TEST_F(AudioTest, ShowcaseModePresentsTheMonitorAsTheOutput)
{
    ShowcaseMode::setEnabledForTesting(true);
    start();
    // Showcase mode presents the HDMI monitor as the default output, which puts the level on the
    // software route.
    EXPECT_EQ(audio->defaultOutput()->uid, kHdmi);
    EXPECT_EQ(audio->volumeSource(), Source::software);
    audio->setVolume(30);
    EXPECT_FALSE(Prefs::d().object("audio.softLevel").isValid()) << "nothing is stored in the showcase mode";
}

} // namespace

namespace {

// A settings change the full store refuses is not taken: the setting keeps its stored value
// (which the options card shows) and the person is told why.
TEST_F(AudioTest, ASettingsChangeTheStoreRefusesIsShownAndNotTaken)
{
    start();
    auto& store = Prefs::d();
    // An empty filler is stored first so that storedBytes() already includes its key. The second
    // set then fills the store exactly to kMaxFileBytes.
    store.set("filler", QString());
    store.set("filler", QString(platform::UserDefaults::kMaxFileBytes - store.storedBytes(), u'x'));
    const struct {
        const char* key;
        std::function<void()> change;
        std::function<QVariant()> value;
    } cases[] = {
        {"audio.mediaKeys", [&] { audio->setMediaKeysEnabled(!audio->mediaKeysEnabled()); },
         [&] { return audio->mediaKeysEnabled(); }},
        {"audio.step", [&] { audio->setVolumeStep(audio->volumeStep() == 10 ? 2 : 10); },
         [&] { return audio->volumeStep(); }},
        {"audio.softwareVolume", [&] { audio->setUseSoftwareVolume(!audio->useSoftwareVolume()); },
         [&] { return audio->useSoftwareVolume(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        store.remove(c.key); // any value stored now would grow the full store
        // The filler's current length is added back, so after the removal above the store is full
        // again before each change.
        store.set("filler", QString(platform::UserDefaults::kMaxFileBytes - store.storedBytes()
                                        + store.object("filler").toString().size(),
                                    u'x'));
        const QVariant before = c.value();
        const QVariant storedBefore = store.object(c.key);
        c.change();
        // The refused change leaves both the in-memory setting and its stored value as they were,
        // and the error text reports a full settings file.
        EXPECT_EQ(c.value(), before);
        EXPECT_EQ(store.object(c.key), storedBefore);
        ASSERT_TRUE(audio->softwareError());
        EXPECT_EQ(*audio->softwareError(), "Ayar kaydedilemedi: ayarlar dosyası en büyük boyutunda.");
    }
    store.remove("filler");
}

} // namespace
