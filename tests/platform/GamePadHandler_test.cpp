#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "platform/GamePadTestSupport.h"

namespace {

using namespace KestraneTest;
using Lines = std::vector<std::string>;

class GamePadHandlerTest : public InputFixture {
protected:
    GamePadHandler& handler = GamePadHandler::instance();

    // The node of the pad in a slot.
    std::string nodeOfSlot(u32 slot, const std::vector<std::string>& nodes) {
        for (u32 i = 0; i < padGetDeviceCount(); ++i) {
            PadDevice* device = padGetDevice(i);
            if (static_cast<i32>(device->id) == handler.deviceOfSlot(slot)) {
                for (const std::string& node : nodes)
                    if (std::string(device->name) == node) return node;
            }
        }
        return "";
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST_F(GamePadHandlerTest, PadsPresentAtHookUpTakeSlotsInScanOrderWithTheirLogBlock) {
    FakeGamePads::PadDescription one = FakeGamePads::pad(0x5C4, 13, 4, "event1");
    one.vendor = 0x54C;
    FakeGamePads::PadDescription two = FakeGamePads::pad(274, 17, 43, "event2");
    two.vendor = 0x46D;
    pads.plug("event1", one);
    pads.plug("event2", two);
    testing::internal::CaptureStdout();
    input.hookUpGamePads();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(padGetDeviceCount(), 2u);
    // Scan order is the folder's order: position 0 took slot 0.
    PadDevice* first = padGetDevice(0);
    PadDevice* second = padGetDevice(1);
    EXPECT_EQ(handler.deviceOfSlot(0), static_cast<i32>(first->id));
    EXPECT_EQ(handler.deviceOfSlot(1), static_cast<i32>(second->id));
    EXPECT_EQ(handler.slotOfDevice(first->id), 0);
    EXPECT_EQ(handler.slotOfDevice(second->id), 1);
    EXPECT_TRUE(input.isControllerConnected(0));
    EXPECT_TRUE(input.isControllerConnected(1));
    EXPECT_FALSE(input.isControllerConnected(2));
    EXPECT_EQ(input.gamePadCount(), 2u);

    auto block = [](PadDevice* device) {
        const bool isOne = std::string(device->name) == "event1";
        return Lines{"***********************************",
                     "* Controller connected with id " + std::to_string(device->id) + ":",
                     std::string("* Device Name: ") + device->name,
                     isOne ? "* Vendor ID: 1356 (0x54C)" : "* Vendor ID: 1133 (0x46D)",
                     isOne ? "* Product ID: 1476 (0x5C4)" : "* Product ID: 274 (0x112)",
                     isOne ? "* 13 Buttons | 4 Axes" : "* 17 Buttons | 43 Axes",
                     "***********************************"};
    };
    Lines expected = block(first);
    const Lines secondBlock = block(second);
    expected.insert(expected.end(), secondBlock.begin(), secondBlock.end());
    EXPECT_EQ(lines(out), expected);
    EXPECT_EQ(input.getProductId(std::string(first->name) == "event1" ? 0 : 1), 1476u);
    EXPECT_EQ(handler.slotVendorId(std::string(first->name) == "event1" ? 1 : 0), 0x46Du);
}

// One row per layout: the engine button each device button reaches, and the
// device axis each engine axis reads.
struct LayoutCase {
    i32 product;
    std::vector<u32> buttons;  // entry n: device button of engine button n (0 .. 17)
    u32 axis11, axis12, axis4;  // device axes read by engine axes 11, 12 and 4 (64: none)
};

TEST_F(GamePadHandlerTest, EachLayoutMapsButtonsAndAxesAsItsTableSays) {
    const LayoutCase cases[] = {
        {1476, {8, 10, 11, 9, 22, 22, 22, 22, 6, 7, 4, 5, 3, 2, 1, 0, 12, 22}, 64, 64, 64},
        {6, {8, 10, 11, 9, 22, 22, 22, 22, 6, 7, 4, 5, 0, 1, 2, 3, 22, 22}, 11, 12, 4},
        {999, {6, 8, 9, 7, 22, 22, 22, 22, 22, 22, 4, 5, 3, 1, 0, 2, 22, 22}, 5, 6, 4},
        {616, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 22}, 11, 12, 4},
        {274, {8, 1, 2, 9, 4, 5, 6, 7, 5, 7, 4, 6, 1, 3, 2, 0, 16, 22}, 11, 12, 4},
    };
    input.hookUpGamePads();
    int nodeNumber = 10;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.product));
        const std::string node = "event" + std::to_string(nodeNumber++);
        pads.plug(node, FakeGamePads::pad(c.product, 24, 64));
        padScanDevices();
        // The attach reaches the slots with the next drain.
        ASSERT_TRUE(updateUntil([&] { return input.isControllerConnected(0); }));
        ASSERT_EQ(input.getProductId(0), static_cast<u32>(c.product));
        // Device axis d reads d / 100.
        for (int code = 0; code < 64; ++code) pads.moveAxis(node, code, code);
        for (u32 device = 0; device < 24; ++device) {
            SCOPED_TRACE("device button " + std::to_string(device));
            padSignals.clear();
            pads.press(node, static_cast<int>(device), true);
            // The reader stores the state right after queueing the event.
            ASSERT_TRUE(updateUntil(
                [&] { return !padSignals.empty() && padDeviceButtonDown(padGetDevice(0), device); }));
            // Held: every engine button whose entry is this device button.
            for (u32 n = 0; n < 17; ++n) EXPECT_EQ(input.isButtonDown(0, n), c.buttons[n] == device) << "engine " << n;
            // Forwarded: the last matching entry, "None" without one.
            u32 forwarded = 17;
            for (u32 n = 0; n < 18; ++n)
                if (c.buttons[n] == device) forwarded = n;
            EXPECT_EQ(padSignals, (Lines{InputFixture::text("pressed", 0, forwarded)}));
            pads.press(node, static_cast<int>(device), false);
            ASSERT_TRUE(updateUntil(
                [&] { return padSignals.size() >= 2 && !padDeviceButtonDown(padGetDevice(0), device); }));
        }
        ASSERT_TRUE(updateUntil([&] { return padDeviceAxisValue(padGetDevice(0), 63) == padNormaliseAxis(63, -100, 100); }));
        auto expectedAxis = [](u32 device) { return device > 63 ? 0.0f : padNormaliseAxis(static_cast<int>(device), -100, 100); };
        for (u32 n : {1u, 2u, 3u}) EXPECT_EQ(input.getAxis(0, n), expectedAxis(n));
        EXPECT_EQ(input.getAxis(0, 12), expectedAxis(c.axis12));
        EXPECT_EQ(input.getAxis(0, 11), expectedAxis(c.axis11));
        EXPECT_EQ(input.getAxis(0, 4), expectedAxis(c.axis4));
        // Beyond the engine numbering: nothing.
        EXPECT_EQ(handler.slotAxisValue(0, 43), 0.0f);
        EXPECT_FALSE(handler.slotButtonDown(0, 17));
        pads.unplug(node);
        ASSERT_TRUE(updateUntil([&] { return !input.isControllerConnected(0); }));
    }
}

TEST_F(GamePadHandlerTest, UnplugAnnouncesOnceAndReplugReturnsToTheSameSlot) {
    pads.plug("event1", FakeGamePads::pad(616, 17, 4, "event1"));
    pads.plug("event2", FakeGamePads::pad(616, 17, 4, "event2"));
    input.hookUpGamePads();
    const std::string slot0 = nodeOfSlot(0, {"event1", "event2"});
    const i32 slot1Device = handler.deviceOfSlot(1);
    ASSERT_FALSE(slot0.empty());
    const i32 oldId = handler.deviceOfSlot(0);

    struct Counter {
        int unplugged = 0;
        static void onUnplugged(void* listener, void* payload) {
            EXPECT_EQ(payload, &InputManager::instance());
            ++static_cast<Counter*>(listener)->unplugged;
        }
    } counter;
    EventManager::instance().getEvent(Symbol("gamepadUnplugged"))->connect(&counter, &Counter::onUnplugged);

    pads.unplug(slot0);
    ASSERT_TRUE(updateUntil([&] { return counter.unplugged > 0; }));
    for (int frame = 0; frame < 5; ++frame) handler.update();
    EXPECT_EQ(counter.unplugged, 1);
    EXPECT_EQ(handler.deviceOfSlot(0), -1);
    EXPECT_EQ(handler.slotOfDevice(static_cast<u32>(oldId)), -1);
    EXPECT_FALSE(input.isControllerConnected(0));

    pads.plug(slot0, FakeGamePads::pad(616, 17, 4, slot0.c_str()));
    int frames = 0;
    while (handler.deviceOfSlot(0) == -1 && frames < 30) {
        handler.update();
        ++frames;
    }
    EXPECT_LE(frames, 30);
    EXPECT_GT(handler.deviceOfSlot(0), oldId);
    EXPECT_GT(handler.deviceOfSlot(0), slot1Device);
    EXPECT_EQ(handler.deviceOfSlot(1), slot1Device);
    EXPECT_EQ(nodeOfSlot(0, {slot0}), slot0);
}

// A pad plugged in before the removal of the one that left is drained
// waits for it: the old pad's queued press and release reach the signals
// with its slot, then its unplug is announced once, and only then does the
// new pad take the slot the old one had.
TEST_F(GamePadHandlerTest, APadsLastReleaseComesBeforeItsUnplugAndTheNextPadTakesItsSlot) {
    pads.plug("event1", FakeGamePads::pad(616, 17, 4, "event1"));
    input.hookUpGamePads();
    ASSERT_TRUE(input.isControllerConnected(0));
    struct Recorder {
        static void onUnplugged(void* listener, void*) {
            static_cast<std::vector<std::string>*>(listener)->push_back("gamepadUnplugged");
        }
    };
    EventManager::instance().getEvent(Symbol("gamepadUnplugged"))->connect(&padSignals, &Recorder::onUnplugged);

    pads.press("event1", 14, true);
    pads.press("event1", 14, false);
    pads.unplug("event1");
    // The reader queues both records and then the removal; nothing drains
    // them before the new pad is found.
    ASSERT_TRUE(FakeGamePads::waitFor([] { return padGetDeviceCount() == 0; }, [] {}));
    pads.plug("event2", FakeGamePads::pad(616, 17, 4, "event2"));
    padScanDevices();
    EXPECT_TRUE(padSignals.empty());
    EXPECT_FALSE(input.isControllerConnected(0));

    ASSERT_TRUE(updateUntil([&] { return input.isControllerConnected(0); }));
    for (int frame = 0; frame < 5; ++frame) handler.update();
    EXPECT_EQ(padSignals, (Lines{"pressed 0 14", "released 0 14", "gamepadUnplugged"}));
    EXPECT_EQ(nodeOfSlot(0, {"event2"}), "event2");
    EXPECT_FALSE(input.isControllerConnected(1));
}

// Device ids count up for the whole run: plugging a pad in over and over
// must keep finding it a slot, however high its id gets.
TEST_F(GamePadHandlerTest, APadPluggedInManyTimesAlwaysFindsASlot) {
    input.hookUpGamePads();
    for (int round = 0; round < 140; ++round) {
        pads.plug("event1", FakeGamePads::pad(616, 4, 2));
        padScanDevices();
        ASSERT_EQ(handler.deviceOfSlot(0), round) << "round " << round;
        pads.unplug("event1");
        ASSERT_TRUE(updateUntil([&] { return handler.deviceOfSlot(0) == -1; })) << "round " << round;
    }
}

TEST_F(GamePadHandlerTest, MoreDevicesThanOpenSlotsLeaveTheRestWithoutSlot) {
    // Fresh slots, only two of them opened.
    handler.init();
    handler.addSlot();
    handler.addSlot();
    for (int i = 0; i < 3; ++i) {
        const std::string node = "event" + std::to_string(i);
        pads.plug(node, FakeGamePads::pad(616, 4, 2, node.c_str()));
    }
    testing::internal::CaptureStdout();
    handler.hookUp();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(padGetDeviceCount(), 3u);
    EXPECT_EQ(handler.openSlots(), 2u);
    EXPECT_EQ(handler.slotOfDevice(2), -1);
    EXPECT_EQ(lines(out).size(), 14u);
    // Its buttons are dropped.
    std::string third;
    for (u32 i = 0; i < 3; ++i)
        if (padGetDevice(i)->id == 2) third = padGetDevice(i)->name;
    pads.press(third, 0, true);
    for (int frame = 0; frame < 50; ++frame) handler.update();
    EXPECT_TRUE(padSignals.empty());
}

TEST_F(GamePadHandlerTest, AReadingOfMinus32768IsNoValue) {
    FakeGamePads::PadDescription description = FakeGamePads::pad(616, 4, 0);
    // Normalised value = raw - 1.
    description.axes = {{0, 0, 2}, {1, 0, 2}};
    pads.plug("event1", description);
    input.hookUpGamePads();
    const struct {
        int raw;
        f32 expected;
    } cases[] = {{-32767, 0.0f}, {32769, 0.0f}, {5, 4.0f}, {-32766, -32767.0f}, {2, 1.0f}};
    for (const auto& c : cases) {
        pads.moveAxis("event1", 0, c.raw);
        pads.moveAxis("event1", 1, c.raw);
        ASSERT_TRUE(updateUntil([&] { return padDeviceAxisValue(padGetDevice(0), 1) == static_cast<f32>(c.raw - 1); }));
        EXPECT_EQ(handler.slotAxisValue(0, 0), c.expected) << c.raw;
    }
}

TEST_F(GamePadHandlerTest, ReferencePadsReportSmoothedMotion) {
    // Fewer than 43 axes: the motion axes read 0.
    pads.plug("event1", FakeGamePads::pad(616, 4, 39));
    input.hookUpGamePads();
    std::vector<V3f> motions;
    InputSignals::onPadMotion.connect(this, [&](u32 position, const V3f* motion) {
        EXPECT_EQ(position, 0u);
        motions.push_back(*motion);
    });
    pads.moveAxis("event1", 38, 60);  // 0.6
    ASSERT_TRUE(updateUntil([&] { return !motions.empty() && motions.back().x > 0.5f; }));
    handler.update();
    InputSignals::onPadMotion.disconnect(this);
    // Three samples of 0.6 now: the mean is 0.6.
    EXPECT_FLOAT_EQ(motions.back().x, 0.6f);
    EXPECT_EQ(motions.back().y, 0.0f);
    EXPECT_EQ(motions.back().z, 0.0f);
}

TEST_F(GamePadHandlerTest, CalibrateOnlyReports) {
    testing::internal::CaptureStdout();
    input.calibrate(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Calibration not yet implemented for this platform!\n");
}

} // namespace
