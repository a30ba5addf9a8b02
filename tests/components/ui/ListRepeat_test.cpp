// A menu list driven by a held stick and the arrow keys: the highlight
// moves once, then again only after the repeat delay of real time, at any
// time scale and while paused. The engine runs on a fake clock; the stick
// comes from a fake game pad, the keys through the input signals.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "MenuPadSupport.h"
#include "components/motion/MotionSupport.h"
#include "components/ui/List.h"
#include "components/ui/ListOption.h"
#include "platform/FakeGamePads.h"
#include "platform/GamePadHandler.h"
#include "platform/GamePadTestSupport.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"

namespace {

using namespace TUL;
using KestraneTest::FakeGamePads;
using KestraneTest::FakeInputWindow;

class ListRepeatTest : public KestraneTest::MenuPadFixture {
protected:
    // Holds the left stick at x (-40 .. 40) and waits until the input
    // manager reads it.
    void holdStick(int x) {
        pads.moveAxis("event1", 0, x);
        const f32 want = static_cast<f32>(x) / 40.0f;
        ASSERT_TRUE(FakeGamePads::waitFor([&] { return std::fabs(input.getAxis(0, 0) - want) < 1e-6f; }, nullptr));
    }

    // A menu root with a row list and three options, started and activated.
    List* build(u32 playerID) {
        Node* menu = make("menu");
        Node* listNode = make("list", menu);
        List::Def def;
        def.autolayout = false;
        def.horizontal = true;
        def.playerID = playerID;
        List* list = load<List>(listNode, def);
        for (i32 i = 0; i < 3; ++i) {
            ListOption::Def option;
            option.id = i;
            load<ListOption>(make(("option" + std::to_string(i)).c_str(), menu), option);
        }
        startScene(menu);
        EventManager::instance().send(menu, "activate", nullptr);
        return list;
    }
    // The highlight after each frame of `frames` frames of 1/32 s.
    std::vector<i32> highlights(const List* list, int frames) {
        std::vector<i32> seen;
        for (int i = 0; i < frames; ++i) {
            frame();
            seen.push_back(list->getHighlighted());
        }
        return seen;
    }

};

TEST_F(ListRepeatTest, AHeldStickMovesOnceThenAgainAfterTheRepeatDelayOfRealTime) {
    const struct {
        const char* what;
        f32 timeScale;
        bool paused;
        u32 playerID;
    } rows[] = {
        {"player 0", 1.0f, false, 0},
        {"every player", 1.0f, false, List::anyPlayer},
        {"time scale 0.1", 0.1f, false, 0},
        {"paused", 1.0f, true, 0},
    };
    plugPad();
    const f32 delay = input.repeatDelay;
    ASSERT_NEAR(delay, 0.2f, 1e-6f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        holdStick(0);
        engine.setTimeScale(row.timeScale);
        engine.setPaused(row.paused);
        List* list = build(row.playerID);
        // The activation's highlight starts the delay too: let it pass.
        runReal(0.25);
        ASSERT_EQ(list->getHighlighted(), 0);
        holdStick(40);
        // Frames of 1/32 s: the move in the first frame, the delay of 0.2 s
        // over after the seventh frame past it (7/32 s), the second move in
        // the frame after.
        const std::vector<i32> seen = highlights(list, 9);
        EXPECT_EQ(seen, (std::vector<i32>{1, 1, 1, 1, 1, 1, 1, 2, 2}));
        holdStick(0);
        engine.setPaused(false);
        engine.setTimeScale(1.0f);
        Node::destroyAll();
    }
}

TEST_F(ListRepeatTest, AnArrowKeyMovesTheHighlightOnce) {
    for (u32 playerID : {0u, List::anyPlayer}) {
        SCOPED_TRACE(playerID);
        List* list = build(playerID);
        runReal(0.25);
        ASSERT_EQ(list->getHighlighted(), 0);
        InputSignals::onKeyDown.fire(Key::RIGHT, false, false, false);
        EXPECT_EQ(highlights(list, 12), std::vector<i32>(12, 1)) << "once, however long the list waits";
        InputSignals::onKeyDown.fire(Key::LEFT, false, false, false);
        EXPECT_EQ(highlights(list, 1), std::vector<i32>{0});
        Node::destroyAll();
    }
}

} // namespace
