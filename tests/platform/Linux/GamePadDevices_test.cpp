/*
 * Tests the pad devices on Linux with fake device nodes: which nodes are taken as pads, how their
 * buttons and axes are numbered, and how events travel. Each device has a reader that queues what
 * it reads, and a drain hands the queue to the listeners, first those of the hub and then those of
 * the device's own dispatcher. A wait with the default step drains while it waits; a wait given
 * nullptr doesn't, which keeps events pending where a test needs them so. Listeners must be added
 * before padStartup, which already reports the devices it finds.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <climits>
#include <cmath>
#include <string>
#include <vector>
#include "platform/FakeGamePads.h"
#include "platform/Linux/GamePadDevices.h"

namespace {

using KestraneTest::FakeGamePads;

// Records every event the hub and the devices' dispatchers deliver, as
// "attached <id>", "removed <id>", "down <id> <button>", "up <id> <button>",
// "axis <id> <axis> <value>".
struct PadRecorder {
    std::vector<std::string> lines;
    std::vector<PadButtonEvent> buttons;
    std::vector<PadAxisEvent> axes;

    // Each device has a dispatcher of its own, so the recorder can only join it once the device is
    // announced. It does so inside this call, before any button or axis event of the device is
    // delivered.
    static bool onAttached(void*, const char*, void* data, void* context) {
        PadRecorder* self = static_cast<PadRecorder*>(context);
        PadDevice* device = static_cast<PadDevice*>(data);
        self->lines.push_back("attached " + std::to_string(device->id));
        PadEventDispatcher* dispatcher = device->dispatcher;
        dispatcher->addListener(dispatcher, padInternEventId(GAMEPAD_EVENT_BUTTON_DOWN), onButton, self);
        dispatcher->addListener(dispatcher, padInternEventId(GAMEPAD_EVENT_BUTTON_UP), onButton, self);
        dispatcher->addListener(dispatcher, padInternEventId(GAMEPAD_EVENT_AXIS_MOVED), onAxis, self);
        return true;
    }
    // The device can still be read while its removal is being delivered, which is how its id gets
    // into the line.
    static bool onRemoved(void*, const char*, void* data, void* context) {
        static_cast<PadRecorder*>(context)->lines.push_back("removed " + std::to_string(static_cast<PadDevice*>(data)->id));
        return true;
    }
    // Serves both the down and the up event; the field in the event tells them apart. The owner
    // passed in must be the device itself.
    static bool onButton(void* owner, const char*, void* data, void* context) {
        PadRecorder* self = static_cast<PadRecorder*>(context);
        const PadButtonEvent* event = static_cast<const PadButtonEvent*>(data);
        EXPECT_EQ(owner, event->device);
        self->buttons.push_back(*event);
        self->lines.push_back(std::string(event->down ? "down " : "up ") + std::to_string(event->device->id) + " " +
                              std::to_string(event->button));
        return true;
    }
    static bool onAxis(void*, const char*, void* data, void* context) {
        PadRecorder* self = static_cast<PadRecorder*>(context);
        const PadAxisEvent* event = static_cast<const PadAxisEvent*>(data);
        self->axes.push_back(*event);
        char text[64];
        // Three fixed decimals make the values comparable as text: a half is always 0.500.
        snprintf(text, sizeof(text), "axis %u %u %.3f", event->device->id, event->axis, static_cast<double>(event->value));
        self->lines.push_back(text);
        return true;
    }

    // Joins the hub only; the device events follow through onAttached.
    void listen() {
        PadEventDispatcher* hub = padGetHub();
        hub->addListener(hub, padInternEventId(GAMEPAD_EVENT_DEVICE_ATTACHED), onAttached, this);
        hub->addListener(hub, padInternEventId(GAMEPAD_EVENT_DEVICE_REMOVED), onRemoved, this);
    }
};

class GamePadDevices : public ::testing::Test {
protected:
    FakeGamePads pads;
    PadRecorder recorder;
    // Runs before the test body calls padStartup, so the first devices are recorded as well.
    void SetUp() override { recorder.listen(); }

    static std::vector<std::string> deviceNames() {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < padGetDeviceCount(); ++i) names.push_back(padGetDevice(i)->name);
        return names;
    }
};

using Lines = std::vector<std::string>;

TEST(GamePadDeviceNames, OnlyEventFollowedByDigitsIsANode) {
    const struct {
        const char* name;
        bool taken;
    } cases[] = {{"event12", true}, {"event0", true}, {"event", false}, {"event1a", false},
                 {"js0", false},    {"mouse0", false}, {"event3x", false}};
    // At least one digit must follow and nothing may come after the digits.
    for (const auto& c : cases) EXPECT_EQ(padIsEventNodeName(c.name), c.taken) << c.name;
}

TEST(GamePadAxes, RawValuesSpanMinusOneToOne) {
    const struct {
        int32_t raw, minimum, maximum;
        float expected;
    } cases[] = {
        {0, 0, 255, -1.0f},
        {255, 0, 255, 1.0f},
        {128, 0, 255, 1.0f / 255.0f},
        {0, -32768, 32767, 1.0f / 65535.0f},
        // Ranges as wide as the 32-bit numbers must not overflow.
        {INT32_MAX, INT32_MIN, INT32_MAX, 1.0f},
        {INT32_MIN, INT32_MIN, INT32_MAX, -1.0f},
        {0, INT32_MIN, INT32_MAX, 0.0f},
        {INT32_MAX, -1, INT32_MAX, 1.0f},
    };
    // The value is 2 * (raw - minimum) / (maximum - minimum) - 1: for 128 in 0 .. 255 that is 256
    // / 255 - 1 = 1 / 255. In the last row the width is 2^31, one more than a 32-bit int can hold.
    for (const auto& c : cases)
        EXPECT_NEAR(padNormaliseAxis(c.raw, c.minimum, c.maximum), c.expected, 1e-6f)
            << c.raw << " in " << c.minimum << " .. " << c.maximum;
}

TEST_F(GamePadDevices, ScanKeepsOnlyGamePads) {
    FakeGamePads::PadDescription keyboard;
    keyboard.name = "Keyboard";
    keyboard.keys = {KEY_A, KEY_B, KEY_SPACE};
    keyboard.absType = false;
    FakeGamePads::PadDescription touchpad;
    touchpad.name = "Touchpad";
    touchpad.keys = {BTN_TOUCH, BTN_TOOL_FINGER};
    touchpad.axes = {{ABS_X, 0, 1000}, {ABS_Y, 0, 1000}};
    FakeGamePads::PadDescription joystick;
    joystick.name = "Stick with BTN_1";
    joystick.keys = {BTN_1, BTN_2};
    joystick.axes = {{ABS_X, 0, 255}, {ABS_Y, 0, 255}};
    FakeGamePads::PadDescription noY = FakeGamePads::pad(1, 4, 0, "No Y axis");
    noY.axes = {{ABS_X, 0, 255}};
    // Each refused node fails for another reason: no absolute axes, axes but no pad buttons, no Y
    // axis, and two names that aren't event nodes.
    pads.plug("event0", keyboard);
    pads.plug("event1", touchpad);
    pads.plug("event2", joystick);
    pads.plug("event3", noY);
    pads.plug("js0", FakeGamePads::pad(2, 4, 2, "Not an event node"));
    pads.plug("event4x", FakeGamePads::pad(3, 4, 2, "Not an event node either"));
    padStartup();
    EXPECT_EQ(deviceNames(), std::vector<std::string>{"Stick with BTN_1"});
    // The accepted pad has id 0 although other nodes were looked at before it may have been
    // reached: refused nodes use up no ids.
    EXPECT_EQ(recorder.lines, (Lines{"attached 0"}));
}

TEST_F(GamePadDevices, DeviceDescriptionComesFromTheQueries) {
    FakeGamePads::PadDescription description = FakeGamePads::pad(0x268, 0, 0, "Pad");
    description.vendor = 0x54C;
    description.keys = {BTN_A, BTN_B, KEY_A /* below 256: not a button */, BTN_TRIGGER_HAPPY1};
    // ABS_Z never moves: it gets no index, and ABS_RX takes the next one.
    description.axes = {{ABS_X, 0, 255}, {ABS_Y, 0, 255}, {ABS_Z, 7, 7}, {ABS_RX, -10, 10}};
    FakeGamePads::PadDescription nameless = FakeGamePads::pad(5, 2, 2);
    // With both queries failing the device is still taken; its path stands in for the name and the
    // ids are zero.
    nameless.nameFails = true;
    nameless.idFails = true;
    pads.plug("event5", description);
    padStartup();
    ASSERT_EQ(padGetDeviceCount(), 1u);
    PadDevice* device = padGetDevice(0);
    EXPECT_STREQ(device->name, "Pad");
    EXPECT_EQ(device->vendorId, 0x54C);
    EXPECT_EQ(device->productId, 0x268);
    EXPECT_EQ(device->buttonCount, 3u);
    EXPECT_EQ(device->axisCount, 3u);

    pads.plug("event6", nameless);
    // Finds only the new node; the first pad keeps its place in the list.
    padScanDevices();
    ASSERT_EQ(padGetDeviceCount(), 2u);
    PadDevice* second = padGetDevice(1);
    EXPECT_EQ(std::string(second->name), pads.folder() + "/event6");
    EXPECT_EQ(second->vendorId, 0);
    EXPECT_EQ(second->productId, 0);

    // Button indices follow the key codes; axis indices skip ABS_Z.
    pads.send("event5", EV_KEY, BTN_TRIGGER_HAPPY1, 1);
    pads.send("event5", EV_KEY, KEY_A, 1);
    pads.send("event5", EV_ABS, ABS_Z, 7);
    pads.send("event5", EV_ABS, ABS_RX, 10);
    pads.send("event5", EV_SYN, SYN_REPORT, 0);
    // The move of ABS_RX is sent after the key and the axis that don't count, so by the time it
    // arrives those would have shown up too. Buttons are numbered A 0, B 1, TRIGGER_HAPPY1 2, and
    // 10 at the top of -10 .. 10 reads as 1.
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return recorder.lines.size() >= 4; }));
    EXPECT_EQ(recorder.lines, (Lines{"attached 0", "attached 1", "down 0 2", "axis 0 2 1.000"}));
}

TEST_F(GamePadDevices, ReadersQueueButtonsAndAxesInOrder) {
    pads.plug("event7", FakeGamePads::pad(616, 4, 2));
    padStartup();
    ASSERT_EQ(padGetDeviceCount(), 1u);
    PadDevice* device = padGetDevice(0);
    // The last two numbers are seconds and microseconds: 12 and 500000 make the time stamp 12.5.
    pads.send("event7", EV_KEY, BTN_TRIGGER + 1, 1, 12, 500000);
    // Kernel auto-repeat: further presses, no release.
    pads.send("event7", EV_KEY, BTN_TRIGGER + 1, 2, 12, 750000);
    pads.send("event7", EV_KEY, BTN_TRIGGER + 1, 2);
    pads.send("event7", EV_ABS, ABS_Y, 50);
    pads.send("event7", EV_ABS, ABS_Y + 70, 50);  // beyond the axis codes
    // Five lines are the attach, the press with its two repeats and the axis. The event beyond the
    // axis codes adds none, as the full list shows after the release that was sent behind it.
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return recorder.lines.size() >= 5; }));
    // The state of the device can be read at any time beside the events; the repeats leave the
    // button down.
    EXPECT_TRUE(padDeviceButtonDown(device, 1));
    EXPECT_FLOAT_EQ(padDeviceAxisValue(device, 1), 0.5f);
    pads.send("event7", EV_KEY, BTN_TRIGGER + 1, 0);
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return recorder.lines.size() >= 6; }));
    EXPECT_EQ(recorder.lines, (Lines{"attached 0", "down 0 1", "down 0 1", "down 0 1", "axis 0 1 0.500", "up 0 1"}));
    EXPECT_FALSE(padDeviceButtonDown(device, 1));
    EXPECT_DOUBLE_EQ(recorder.buttons[0].timeStamp, 12.5);
    EXPECT_DOUBLE_EQ(recorder.buttons[1].timeStamp, 12.75);
    // Outside the device's counts: nothing.
    EXPECT_FALSE(padDeviceButtonDown(device, 4));
    EXPECT_EQ(padDeviceAxisValue(device, 2), 0.0f);
}

TEST_F(GamePadDevices, RecordsAreReadWholeHoweverManyArriveAtOnce) {
    pads.plug("event8", FakeGamePads::pad(616, 8, 2));
    padStartup();
    // A burst of records in one write, each of the platform's record size.
    std::vector<input_event> burst;
    for (int button = 0; button < 8; ++button) {
        input_event event{};
        // The header's name for the seconds field is used, since the layout of the time in the
        // record depends on the platform. Each record gets a time of its own, so a read that lost
        // its place would show as a wrong button or time.
        event.input_event_sec = 100 + button;
        event.type = EV_KEY;
        event.code = static_cast<unsigned short>(BTN_TRIGGER + button);
        event.value = 1;
        burst.push_back(event);
    }
    // One write puts all eight records into the node together, so the reader may get several of
    // them in a single read.
    pads.write("event8", burst.data(), burst.size() * sizeof(input_event));
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return recorder.buttons.size() >= 8; }));
    ASSERT_EQ(recorder.buttons.size(), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(recorder.buttons[i].button, i);
        EXPECT_EQ(recorder.buttons[i].down, 1);
        EXPECT_DOUBLE_EQ(recorder.buttons[i].timeStamp, 100.0 + i);
    }
}

TEST_F(GamePadDevices, UnpluggingDeliversPendingEventsThenTheRemoval) {
    pads.plug("event1", FakeGamePads::pad(616, 4, 2, "First"));
    pads.plug("event2", FakeGamePads::pad(616, 4, 2, "Second"));
    padStartup();
    ASSERT_EQ(padGetDeviceCount(), 2u);
    const std::string first = padGetDevice(0)->name;
    // The order in which a scan meets the nodes isn't fixed, so the node behind position 0 is
    // found through the device's name.
    const std::string node = first == "First" ? "event1" : "event2";
    // Copied now, because the device is gone by the time the lines are compared.
    const uint32_t id = padGetDevice(0)->id;
    pads.press(node, 0, true);
    pads.press(node, 0, false);
    pads.unplug(node);
    // The device leaves the list as soon as its reader ends; the other
    // moves down to position 0.
    ASSERT_TRUE(FakeGamePads::waitFor([] { return padGetDeviceCount() == 1; }, nullptr));
    EXPECT_NE(padGetDevice(0)->name, first);
    // The reader queues the removal only after the device has left the
    // list, so the drains go on until it has arrived.
    ASSERT_TRUE(FakeGamePads::waitFor(
        [&] { return !recorder.lines.empty() && recorder.lines.back().rfind("removed", 0) == 0; }));
    const std::string idText = std::to_string(id);
    EXPECT_EQ(recorder.lines, (Lines{"attached 0", "attached 1", "down " + idText + " 0", "up " + idText + " 0",
                                     "removed " + idText}));
}

// A drain holds the queue lock while listeners run. A reader that ends
// meanwhile must take its device out of the list first and only then wait
// for the lock to queue the removal: a device that is queued as removed but
// still listed would be freed by the drain while others can still reach it.
TEST_F(GamePadDevices, AnEndedDeviceLeavesTheListBeforeItsRemovalIsQueued) {
    pads.plug("event1", FakeGamePads::pad(616, 4, 2));
    padStartup();
    ASSERT_EQ(padGetDeviceCount(), 1u);
    PadDevice* device = padGetDevice(0);
    // Carries the test's state into the plain function pointer that the dispatcher calls, which
    // can't capture anything.
    struct Probe {
        FakeGamePads* pads;
        bool unlistedDuringDrain = false;
        bool ran = false;
    } probe{&pads};
    PadEventDispatcher* dispatcher = device->dispatcher;
    auto onDown = [](void*, const char*, void*, void* context) {
        Probe* self = static_cast<Probe*>(context);
        // Only the first press is used; a second run would unplug the node again.
        if (self->ran) return true;
        self->ran = true;
        self->pads->unplug("event1");
        // Runs inside the drain and so under the queue lock. A reader that queued the removal
        // before leaving the list would block on that lock, the device would stay listed, and this
        // wait would run out and give false.
        self->unlistedDuringDrain = FakeGamePads::waitFor([] { return padGetDeviceCount() == 0; }, nullptr);
        return true;
    };
    dispatcher->addListener(dispatcher, padInternEventId(GAMEPAD_EVENT_BUTTON_DOWN), onDown, &probe);
    pads.press("event1", 0, true);
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return probe.ran; }));
    EXPECT_TRUE(probe.unlistedDuringDrain);
    // The removal could not be queued during that drain; a later one delivers it.
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return !recorder.lines.empty() && recorder.lines.back() == "removed 0"; }));
    EXPECT_EQ(padGetDeviceCount(), 0u);
}

TEST_F(GamePadDevices, ReplugGivesANewIdAndANewAttach) {
    pads.plug("event1", FakeGamePads::pad(616, 4, 2));
    padStartup();
    pads.unplug("event1");
    // The attach and the removal: the old device is fully gone before the node is plugged in
    // again.
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return recorder.lines.size() == 2; }));
    pads.plug("event1", FakeGamePads::pad(616, 4, 2));
    padScanDevices();
    ASSERT_EQ(padGetDeviceCount(), 1u);
    // Ids go on counting and aren't reused, so an old id can't be mistaken for the new device.
    EXPECT_EQ(padGetDevice(0)->id, 1u);
    EXPECT_EQ(recorder.lines, (Lines{"attached 0", "removed 0", "attached 1"}));
    // An unchanged node that is listed is not opened twice.
    padScanDevices();
    EXPECT_EQ(padGetDeviceCount(), 1u);
}

TEST_F(GamePadDevices, SecondStartupAndNestedDrainDoNothing) {
    pads.plug("event1", FakeGamePads::pad(616, 4, 2));
    padStartup();
    // The second call neither lists the pad again nor announces it again.
    padStartup();
    EXPECT_EQ(padGetDeviceCount(), 1u);
    EXPECT_EQ(recorder.lines, (Lines{"attached 0"}));
    struct Nested {
        int calls = 0;
    } nested;
    PadEventDispatcher* dispatcher = padGetDevice(0)->dispatcher;
    auto onDown = [](void*, const char*, void*, void* context) {
        ++static_cast<Nested*>(context)->calls;
        padDrainEvents();  // returns at once: the event is not delivered again
        return true;
    };
    dispatcher->addListener(dispatcher, padInternEventId(GAMEPAD_EVENT_BUTTON_DOWN), onDown, &nested);
    pads.press("event1", 0, true);
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return nested.calls > 0; }));
    // A further drain from outside finds the event already consumed, so the count stays at one.
    padDrainEvents();
    EXPECT_EQ(nested.calls, 1);
    // Removing the listener stops its calls; the recorder still hears.
    dispatcher->removeListener(dispatcher, padInternEventId(GAMEPAD_EVENT_BUTTON_DOWN), onDown, &nested);
    pads.press("event1", 1, true);
    // The lines are the attach and the presses of buttons 0 and 1. The recorder joined before the
    // nested listener, so its own calls go on undisturbed.
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return recorder.lines.size() == 3; }));
    EXPECT_EQ(nested.calls, 1);
}

TEST_F(GamePadDevices, ShutdownStopsAndJoinsEveryReader) {
    pads.plug("event1", FakeGamePads::pad(616, 4, 2));
    pads.plug("event2", FakeGamePads::pad(616, 4, 2));
    pads.plug("event3", FakeGamePads::pad(616, 4, 2));
    padStartup();
    ASSERT_EQ(padGetDeviceCount(), 3u);
    EXPECT_TRUE(pads.isHeldOpen("event1"));
    // One reader ends on its own; its removal is still queued.
    pads.unplug("event3");
    // Leaves the removal in the queue. The shutdown thus meets a reader that has ended, one with
    // an event pending and one that is idle.
    ASSERT_TRUE(FakeGamePads::waitFor([] { return padGetDeviceCount() == 2; }, nullptr));
    // The others are blocked in their reads, with an event pending.
    pads.press("event1", 0, true);
    padShutdown();
    EXPECT_EQ(padGetDeviceCount(), 0u);
    EXPECT_EQ(padGetDevice(0), nullptr);
    padDrainEvents();  // nothing runs after shutdown
    // Just the three attaches: neither the queued removal nor the pending press is delivered, and
    // the shutdown reports no removals of its own.
    EXPECT_EQ(recorder.lines.size(), 3u);
    // Every device node was closed.
    EXPECT_FALSE(pads.isHeldOpen("event1"));
    EXPECT_FALSE(pads.isHeldOpen("event2"));
    // The module starts afresh: ids from 0 again.
    PadRecorder fresh;
    // The recorder has to join the hub before this start as it did before the first one; a new one
    // begins with an empty list.
    fresh.listen();
    padStartup();
    // Two devices, since the third node stays unplugged.
    ASSERT_EQ(padGetDeviceCount(), 2u);
    EXPECT_EQ(fresh.lines, (Lines{"attached 0", "attached 1"}));
}

} // namespace
