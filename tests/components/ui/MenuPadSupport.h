#pragma once
// What the menu widgets' pad tests share: the engine on a fake clock (the
// motion clock reads it, so real and game time are the test's), the input
// manager on a fake window with its pause and engine queries, and one fake
// game pad plugged in on demand.
#include <gtest/gtest.h>
#include "../logic/LogicEngineSupport.h"
#include "components/motion/MotionSupport.h"
#include "platform/FakeGamePads.h"
#include "platform/GamePadHandler.h"
#include "platform/GamePadTestSupport.h"
#include "platform/InputManager.h"

namespace KestraneTest {

class MenuPadFixture : public LogicEngineFixture {
protected:
    void SetUp() override {
        LogicEngineFixture::SetUp();
        TUL::MotionClock::setEngine(&engine);
        input.setWindow(&window);
        input.setEngineQueries([] { return true; }, [] { return false; });
        input.setPausedQuery([] { return false; });
        input.setClock([this] { return engine.gameTime(); });
        input.init();
    }
    void TearDown() override {
        LogicEngineFixture::TearDown();
        TUL::MotionClock::setEngine(nullptr);
        input.shutdown();
        padShutdown();
        input.setWindow(nullptr);
        input.setEngineQueries(nullptr, nullptr);
        input.setPausedQuery(nullptr);
        input.setClock(nullptr);
    }

    // A pad on controller 0 whose sticks read -40 .. 40.
    void plugPad() {
        FakeGamePads::PadDescription description = FakeGamePads::pad(616, 17, 2);
        for (FakeGamePads::Axis& axis : description.axes) {
            axis.minimum = -40;
            axis.maximum = 40;
        }
        pads.plug("event1", description);
        input.hookUpGamePads();
        ASSERT_TRUE(FakeGamePads::waitFor([&] { return input.isControllerConnected(0); },
                                          [] { TUL::GamePadHandler::instance().update(); }));
    }

    FakeGamePads pads;
    FakeInputWindow window;
    TUL::InputManager& input = TUL::InputManager::instance();
};

} // namespace KestraneTest
