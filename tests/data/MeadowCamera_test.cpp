// The meadow's camera as a player's take-offs move it: the level loaded from
// the game's own data/ through the game's level states, the bird flown with
// the keys as the program's input pass reads them, and the camera placed
// after every frame as the drawing places it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "components/box2d/Box2dBody.h"
#include "components/rendering/BitmapFontLabel.h"
#include "core/Node.h"
#include "core/gameManagement/GameStateManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::V2f;

class MeadowCameraTest : public KestraneTest::DemoLevelFixture {
protected:
    void openFirstLevel() override {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        quietly([&] {
            states.init();
            states.resetStates();
            states.stateMachine().changeState(states.defaultState());
            states.requestLevel(TUL::Symbol("Singleplayer"), TUL::Symbol("demo"));
        });
        run(0.5);
    }
    void TearDown() override {
        for (const auto key : {TUL::Key::LEFT, TUL::Key::RIGHT, TUL::Key::UP, TUL::Key::SPACE})
            TUL::InputManager::instance().setKeyState(TUL::u32(key), false);
        TUL::Camera2D::setEngine(nullptr);
        KestraneTest::DemoLevelFixture::TearDown();
    }
};

// The bird stands on the meadow east of the title and takes off as a player
// does (Up, or Left, held with Space tapped twice a second for two
// seconds), or flies west low under the title with Left and a tap now and
// then. Its body turns with the flight; the view follows the point above
// the bird all the while, so the title never rises into the HUD's top row
// (the sliver and coin counts, 16 units either side of their rows, the
// lowest at 270 above the view's middle): a point that turned with the
// body had the camera lag below the climbing bird, and the title came up
// under the sliver's picture.
TEST_F(MeadowCameraTest, TheTitleStaysBelowTheHudRowWhileTheBirdTakesOff) {
    ASSERT_EQ("Singleplayer.demo", level());
    auto* bird = KestraneTest::componentOf<TUL::Box2dBody>(player());
    TUL::Camera2D* camera = TUL::RenderManager::instance().gameCamera();
    Node* title = node("title");
    Node* ground = node("meadowTop");
    ASSERT_TRUE(bird && camera && title && ground);
    auto* label = KestraneTest::componentOf<TUL::BitmapFontLabel>(title);
    ASSERT_NE(nullptr, label);
    TUL::Camera2D::setEngine(&engine);
    // The row of the view's middle where the title's top comes into the
    // HUD's row: the counts' lowest edge, 16 units under the coins' row
    // 270 above the middle.
    const float rowBottom = 270.0f - 16.0f;
    struct Flight {
        const char* name;
        TUL::u32 steer;
        V2f from, velocity; // from: relative to the title
        int flapEvery;      // frames between taps of Space
    };
    const Flight flights[] = {
        {"a take-off with Up + Space", TUL::u32(TUL::Key::UP), V2f(300.0f, 0.0f), V2f(0.0f, 0.0f), 30},
        {"a take-off with Left + Space", TUL::u32(TUL::Key::LEFT), V2f(300.0f, 0.0f), V2f(0.0f, 0.0f), 30},
        {"a flight west under the title", TUL::u32(TUL::Key::LEFT), V2f(600.0f, -130.0f), V2f(-250.0f, 0.0f), 40}};
    for (const Flight& flight : flights) {
        SCOPED_TRACE(flight.name);
        const bool standing = flight.velocity.x == 0.0f;
        bird->teleport(standing ? V2f(title->worldPosition().x + flight.from.x, ground->worldPosition().y + 40.0f)
                                : title->worldPosition() + flight.from);
        bird->setVelocity(V2f(0.0f, 0.0f));
        for (int f = 0; standing && f < 120; ++f) {
            TUL::MappingManager::instance().update();
            frame();
            camera->update();
        }
        bird->setVelocity(flight.velocity);
        float highest = -1e9f;
        std::string at;
        for (int f = 0; f < 150; ++f) {
            TUL::InputManager::instance().setKeyState(flight.steer, f < 120);
            TUL::InputManager::instance().setKeyState(TUL::u32(TUL::Key::SPACE), f < 120 && f % flight.flapEvery < 3);
            TUL::MappingManager::instance().update();
            frame();
            camera->update();
            ASSERT_GT(label->size().y, 0.0f) << "the title has no text laid out";
            const float top = title->worldPosition().y + label->size().y * 0.5f - camera->position.y;
            if (top > highest)
                at = "bird at (" + std::to_string(bird->position().x) + ", " + std::to_string(bird->position().y) +
                     "), the view's middle at " + std::to_string(camera->position.y);
            highest = std::max(highest, top);
        }
        EXPECT_LT(highest, rowBottom) << "the title's top rose that far above the view's middle, " << at;
        for (const TUL::u32 key : {flight.steer, TUL::u32(TUL::Key::SPACE)})
            TUL::InputManager::instance().setKeyState(key, false);
    }
}

} // namespace
