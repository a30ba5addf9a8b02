// A game continued at dusk near the east gate: the program opens on the
// main menu over the paused level, so the camera's first placement is
// what the player looks at until Resume. It must already keep the view
// inside the level, before the physics world has taken a single step;
// and the wind grid lies over the level, not where the camera stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Kestrane/GameState.h"
#include "components/box2d/Box2dBody.h"
#include "components/fluid/ForceGrid.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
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
namespace Game = TulvarGames;

class DuskCameraTest : public KestraneTest::DemoLevelFixture {
protected:
    // The level is loaded as the program loads it for a returning player,
    // and no frame runs: the test decides what comes first.
    void openFirstLevel() override {
        TUL::Camera2D::setEngine(&engine);
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        quietly([&] {
            states.init();
            states.resetStates();
            states.stateMachine().changeState(states.defaultState());
            Game::progress.playerPosition = savedPlace;
            states.requestLevel(TUL::Symbol("Singleplayer"), TUL::Symbol("dusk"));
        });
    }
    void TearDown() override {
        TUL::Camera2D::setEngine(nullptr);
        KestraneTest::DemoLevelFixture::TearDown();
    }

    // Between the last screen's middle and the gate: a view centred on
    // the bird would reach past the level's east end.
    const V2f savedPlace{1700.0f, -200.0f};
};

TEST_F(DuskCameraTest, TheFirstViewOfAContinuedGameStaysInsideTheLevel) {
    ASSERT_EQ("Singleplayer.dusk", level());
    Node* bird = player();
    ASSERT_NE(nullptr, bird);
    ASSERT_NEAR(savedPlace.x, bird->worldPosition().x, 1.0f) << "the bird is not where the save put it";
    Node* eastStop = node("eastCameraStop");
    Node* westStop = node("westCameraStop");
    ASSERT_TRUE(eastStop && westStop);
    const float eastEnd = eastStop->pivotWorldPosition().x;
    const float westEnd = westStop->pivotWorldPosition().x;

    TUL::Camera2D* camera = TUL::RenderManager::instance().gameCamera();
    ASSERT_NE(nullptr, camera);
    const float halfWidth = camera->size.x * 0.5f;
    ASSERT_GT(eastEnd - savedPlace.x, 0.0f);
    ASSERT_LT(eastEnd - savedPlace.x, halfWidth) << "the saved place must lie near the east end";

    // The camera places itself once, as the first frame's drawing does,
    // and the level pauses under the main menu: no physics step has run.
    camera->update();
    EXPECT_LE(camera->viewBounds.z, eastEnd + 0.5f) << "the first view reaches past the level's east end";
    EXPECT_GE(camera->viewBounds.x, westEnd - 0.5f);
    const float first = camera->position.x;

    // The wind grid lies over the level's frame for the camera, not over
    // where the camera stands.
    auto* grid = static_cast<TUL::ForceGrid*>(node("forceGrid")->findComponent(
        static_cast<TUL::u16>(TUL::ForceGrid::s_componentType.id), true, TUL::Symbol(), false, false));
    ASSERT_NE(nullptr, grid);
    const TUL::V4f frame = camera->getWorldFrame();
    EXPECT_FLOAT_EQ(frame.x + frame.z * 0.5f, node("forceGrid")->worldPosition().x);
    EXPECT_FLOAT_EQ(frame.y + frame.w * 0.5f, node("forceGrid")->worldPosition().y);
    EXPECT_FLOAT_EQ(westEnd, frame.x);
    EXPECT_FLOAT_EQ(eastEnd, frame.x + frame.z);

    // Resume: the level plays, and the view does not move for the stop.
    run(0.5);
    camera->update();
    EXPECT_NEAR(first, camera->position.x, 1.0f) << "the view snapped on Resume";
    EXPECT_LE(camera->viewBounds.z, eastEnd + 0.5f);
}

// The bird flown as a player flies it, from over the checkpoint west into
// the pond, Left held and Space tapped twice a second, then left to sink
// there: its body turns with the flight (it points west, it climbs, it
// dives), and the view follows the point above it whichever way the body
// points. The view's centre never drops below the bird, and the soil (the
// ground's grass edge lies 50 units under the meadow's top) never takes a
// third of the view: a point above the bird that turned with its body
// swung the view down until the soil filled most of it.
class DuskPondCameraTest : public KestraneTest::DemoLevelFixture {
protected:
    void TearDown() override {
        for (const auto key : {TUL::Key::LEFT, TUL::Key::SPACE})
            TUL::InputManager::instance().setKeyState(TUL::u32(key), false);
        TUL::Camera2D::setEngine(nullptr);
        KestraneTest::DemoLevelFixture::TearDown();
    }
};

TEST_F(DuskPondCameraTest, TheViewStaysAboveTheBirdFlyingWestIntoThePond) {
    auto* bird = KestraneTest::componentOf<TUL::Box2dBody>(player());
    TUL::Camera2D* camera = TUL::RenderManager::instance().gameCamera();
    ASSERT_TRUE(bird && camera && node("pond") && node("checkpoint") && node("meadowTop"));
    const float grassEdge = node("meadowTop")->worldPosition().y - 50.0f;
    TUL::Camera2D::setEngine(&engine);
    bird->teleport(node("checkpoint")->worldPosition() + V2f(0.0f, 280.0f));
    bird->setVelocity(V2f(0.0f, 0.0f));
    float worstSoil = 0.0f, worstBelow = -1e9f;
    std::string at;
    const float pondEast = node("pond")->worldPosition().x + 220.0f;
    bool inPond = false;
    for (int f = 0; f < 20 * 60; ++f) {
        const bool flying = !inPond && f < 15 * 60;
        TUL::InputManager::instance().setKeyState(TUL::u32(TUL::Key::LEFT), flying);
        TUL::InputManager::instance().setKeyState(TUL::u32(TUL::Key::SPACE), flying && f % 30 < 3);
        TUL::MappingManager::instance().update();
        frame();
        camera->update();
        inPond = inPond || bird->position().x < pondEast - 60.0f;
        const TUL::V4f view = camera->viewBounds;
        const float height = view.w - view.y;
        ASSERT_GT(height, 0.0f);
        const float soil = std::max(0.0f, std::min(view.w, grassEdge) - view.y) / height;
        const float centre = (view.y + view.w) * 0.5f;
        if (soil > worstSoil || bird->position().y - centre > worstBelow)
            at = "bird at (" + std::to_string(bird->position().x) + ", " + std::to_string(bird->position().y) +
                 "), view " + std::to_string(view.y) + " to " + std::to_string(view.w);
        worstSoil = std::max(worstSoil, soil);
        worstBelow = std::max(worstBelow, bird->position().y - centre);
    }
    EXPECT_TRUE(inPond) << "the bird never came to the pond: " << at;
    EXPECT_LT(worstSoil, 1.0f / 3.0f) << "the soil took that share of the view, " << at;
    EXPECT_LT(worstBelow, 0.0f) << "the view's centre fell that far below the bird, " << at;
}

// The sign over the fire row and the HUD: where the level starts (the bird
// let down from its start in the air, the camera placed on it) and with the
// bird over the row, low in the air or standing by the torch, the sign's
// text lies clear of the flap prompt's box at the foot of the view and of
// the HUD's row at its top. The HUD stands in window pixels around the
// view's middle, one to a world unit at the camera's zoom of 1.
TEST_F(DuskPondCameraTest, TheFireRowsSignLiesClearOfTheFlapPromptAndTheHudRow) {
    auto* bird = KestraneTest::componentOf<TUL::Box2dBody>(player());
    TUL::Camera2D* camera = TUL::RenderManager::instance().gameCamera();
    Node* sign = node("fireHint");
    Node* prompt = node("modeHUD.HUD.flapPrompt");
    Node* torch = node("torch");
    Node* start = node("player1startPosition");
    ASSERT_TRUE(bird && camera && sign && prompt && torch && start);
    auto* label = KestraneTest::componentOf<TUL::BitmapFontLabel>(sign);
    auto* box = KestraneTest::componentOf<TUL::SpriteRenderer>(prompt);
    ASSERT_TRUE(label && box);
    TUL::Camera2D::setEngine(&engine);
    const struct {
        const char* where;
        V2f at;
    } places[] = {{"where the level starts", start->worldPosition()},
                  {"low over the fire row", torch->worldPosition() + V2f(0.0f, 200.0f)},
                  {"standing by the torch", torch->worldPosition() + V2f(-60.0f, 0.0f)}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        bird->teleport(place.at);
        bird->setVelocity(V2f(0.0f, 0.0f));
        // The first frames there, before the bird has come far: the view
        // the player looks at when the prompt first shows.
        for (int f = 0; f < 10; ++f) {
            frame();
            camera->update();
        }
        ASSERT_GT(label->size().x, 0.0f) << "the sign has no text laid out";
        const V2f centre = sign->worldPosition() - camera->position;
        const V2f half = label->size() * 0.5f;
        const V2f boxCentre = prompt->worldPosition();
        const V2f boxHalf = box->size() * 0.5f;
        const bool overPrompt = std::fabs(centre.x - boxCentre.x) < half.x + boxHalf.x &&
                                std::fabs(centre.y - boxCentre.y) < half.y + boxHalf.y;
        EXPECT_FALSE(overPrompt) << "the sign (" << centre.x << ", " << centre.y << ", " << label->size().x << " x "
                                 << label->size().y << ") lies under the prompt's box";
        EXPECT_LT(centre.y + half.y, 270.0f - 16.0f) << "the sign reaches the HUD's row";
    }
}

} // namespace
