// The fixed-layout player input on the real key mapping, a fake game pad
// and a real game camera: the layouts by hand, keyboard and mouse mode,
// steering toward the pointer with its dead zone, the stick and keys
// otherwise, and the switches kept in the "player" settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "Kestrane/player/PlayerInput.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/ProgressTestSupport.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/FakeGamePads.h"
#include "platform/GamePadHandler.h"
#include "platform/GamePadTestSupport.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
namespace Game = TulvarGames;
using Input = Game::PlayerInput;

// Drives PlayerInput through the real singletons: settings and key states go in, makePlayer()
// builds the bird, and steer() or input.update() carries the input on to the Pilot or to the
// node's events. Key states, mappings, cameras and player slots outlive a test, so both SetUp and
// TearDown clean up by hand.
class PlayerInputTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        SceneState::setLoadState(SceneState::Running);
        GUIManager::instance().editorEnabled = false;
        Tulvar::instance().setPaused(false);
        input.setWindow(&window);
        input.init();
        // The input manager is shared by all tests, so a key left down by one test would steer in
        // the next.
        for (u32 key = 0; key < Key::codeCount; ++key) input.setKeyState(key, false);
        MappingManager::instance().clear();
        Game::initGameState();
    }
    void TearDown() override {
        // The nodes go first, so that PlayerInput can give back its mappings and settings while
        // the managers behind them still work.
        Node::destroyAll();
        MappingManager::instance().clear();
        for (u32 key = 0; key < Key::codeCount; ++key) input.setKeyState(key, false);
        // The render manager owns the camera, so the fixture's pointer is dropped along with it
        // and not deleted here.
        RenderManager::instance().clearCameras();
        camera = nullptr;
        input.shutdown();
        padShutdown();
        input.setWindow(nullptr);
        Game::releaseGameState();
        Game::resetPlayers();
        ProgressFixture::TearDown();
    }
    // Writes the text straight into the "player" settings. Tests call this before makePlayer, so
    // the component finds the value when it starts up.
    static void setting(const char* name, const char* text) {
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue(name, "player", Symbol(), true, true), text);
    }
    Input* makePlayer(u32 characterID = 0) {
        bird = Node::create("thePlayer", Symbol());
        // The bird stands away from the origin, so a direction taken from the pointer's world
        // position alone, without subtracting the bird's, would come out wrong.
        bird->setPosition(V2f(10.0f, 5.0f));
        Game::PlayableCharacter::Def character;
        character.characterID = characterID;
        // All three components are on the node and have read their Defs before initialize, so the
        // stages find the complete set.
        attachDef<Game::PlayableCharacter>(bird, character);
        pilot = attachDef<Game::Pilot>(bird, Game::Pilot::Def());
        Input* made = attachDef<Input>(bird, Input::Def());
        bird->initialize(nullptr);
        return made;
    }
    template <class C> static C* attachDef(Node* node, const typename C::Def& def) {
        C* made = addTo<C>(node);
        if (made) made->readDef(&def, true);
        return made;
    }
    // A name without a mapping comes back with noButton, which is how the tests see that nothing
    // was mapped.
    static MappingManager::Mapping mapping(const char* name) { return MappingManager::instance().getMapping(name, 0); }
    void steer() { ComponentManager::update(static_cast<i32>(UpdatePhase::FixedMotion)); }
    // The game camera, and the pointer put over the world point.
    void pointAt(V2f world) {
        // Built at the first use and kept for later calls in the same test, so a loop over several
        // points shares one camera.
        if (!camera) {
            camera = new Camera2D("camera1");
            testing::internal::CaptureStdout();
            camera->init();
            camera->setResolution(V2u(1280, 720));
            camera->setViewport(V4f(0.0f, 0.0f, 1.0f, 1.0f));
            testing::internal::GetCapturedStdout();
            // The manager owns it from now on.
            RenderManager::instance().registerCamera(camera);
        }
        // The mouse works in whole pixels, so the pointer lands only near the wanted point.
        // Converting the rounded pixel back proves that the error stays under 0.07 world units,
        // before a test relies on the position.
        const V2f pixel = camera->worldToScreen(world);
        const V2i rounded(static_cast<i32>(std::lround(pixel.x)), static_cast<i32>(std::lround(pixel.y)));
        input.trackMouse(rounded, false);
        const V2f back = camera->screenToWorld(V2f(static_cast<f32>(rounded.x), static_cast<f32>(rounded.y)));
        ASSERT_NEAR(back.x, world.x, 0.07f);
        ASSERT_NEAR(back.y, world.y, 0.07f);
    }

    FakeGamePads pads;
    FakeInputWindow window;
    InputManager& input = InputManager::instance();
    Camera2D* camera = nullptr;
    Node* bird = nullptr;
    Game::Pilot* pilot = nullptr;
};

// layoutFor depends on its three switches alone, so no fixture is needed. Each binding lists pad
// button, key and mouse button. Left-handed play swaps pad buttons 10 and 11 between fold and grab
// in both key layouts, but swaps the letter keys only with qwerty: Q and W change places, D and A
// stay. Mouse mode adds buttons 0 and 1 to grab and fold, also swapped by hand, while dispense has
// button 2 in every row.
TEST(PlayerInputLayout, LayoutsByHandKeyboardAndMouseMode) {
    constexpr i32 none = MappingManager::noMouseButton;
    const struct Row {
        bool left, qwerty, mouse;
        Input::Binding flap, fold, grab, dispense;
    } rows[] = {
        {false, true, false, {14, Key::SPACE, none}, {11, Key::Q, none}, {10, Key::W, none}, {15, Key::E, 2}},
        {true, true, false, {14, Key::SPACE, none}, {10, Key::W, none}, {11, Key::Q, none}, {15, Key::E, 2}},
        {false, false, false, {14, Key::SPACE, none}, {11, Key::D, none}, {10, Key::A, none}, {15, Key::W, 2}},
        {true, false, false, {14, Key::SPACE, none}, {10, Key::D, none}, {11, Key::A, none}, {15, Key::W, 2}},
        {false, true, true, {14, Key::SPACE, none}, {11, Key::Q, 1}, {10, Key::W, 0}, {15, Key::E, 2}},
        {true, false, true, {14, Key::SPACE, none}, {10, Key::D, 0}, {11, Key::A, 1}, {15, Key::W, 2}},
    };
    auto same = [](const Input::Binding& a, const Input::Binding& b) {
        return a.button == b.button && a.key == b.key && a.mouseButton == b.mouseButton;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "left " << row.left << " qwerty " << row.qwerty << " mouse " << row.mouse);
        const Input::Layout layout = Input::layoutFor(row.left, row.qwerty, row.mouse);
        EXPECT_TRUE(same(layout.flap, row.flap));
        EXPECT_TRUE(same(layout.fold, row.fold));
        EXPECT_TRUE(same(layout.grab, row.grab));
        EXPECT_TRUE(same(layout.dispense, row.dispense));
    }
}

TEST_F(PlayerInputTest, MappingsComeAtStageFourAndFollowTheSettings) {
    setting("qwerty", "true");
    bird = Node::create("thePlayer", Symbol());
    Input* made = attachDef<Input>(bird, Input::Def());
    attachDef<Game::Pilot>(bird, Game::Pilot::Def());
    // The stages are raised by hand instead of through initialize, so the mappings can be checked
    // between stage 3 and stage 4.
    for (u32 stage : {2u, 3u}) made->setInitStage(stage);
    EXPECT_EQ(MappingManager::noButton, mapping("flap").button) << "nothing before stage 4";
    made->setInitStage(4);
    EXPECT_EQ(Key::Q, mapping("fold").keyCode);
    EXPECT_EQ(Key::E, mapping("dispense").keyCode);
    // Switched through its property while playing: mapped again at once.
    const bool on = true;
    // The property is set by component and property name, with a pointer to the value. Fold then
    // goes from Q and 11 to W and 10, and the new value also reaches the settings as text.
    bird->setComponentProperty("PlayerInput", "leftHanded", &on);
    EXPECT_EQ(Key::W, mapping("fold").keyCode);
    EXPECT_EQ(10, mapping("fold").button);
    EXPECT_EQ(11, mapping("grab").button);
    EXPECT_EQ("true", ConfigurationManager::instance().getValueText(
                          ConfigurationManager::instance().findValue("leftHanded", "player")));
}

TEST_F(PlayerInputTest, MiddleClickDispensesWithTheMouseModeOff) {
    makePlayer();
    std::vector<std::string> heard;
    // The lambda captures nothing, so the list travels as the self pointer and is cast back
    // inside.
    EventManager::instance().getNodeEvent(bird, "dispensePressed")->connect(&heard, [](void* self, void*) {
        static_cast<std::vector<std::string>*>(self)->push_back("dispensePressed");
    });
    input.setMouseButton(2, true);
    input.update(1.0 / 60.0);
    // The button is still down in the second update, so one entry in the list means that the press
    // is reported and not the holding.
    input.update(1.0 / 60.0);
    EXPECT_EQ(1u, heard.size());
    // Button 0 grabs in mouse mode only, so here the pilot must not react to it.
    input.setMouseButton(0, true);
    input.update(1.0 / 60.0);
    EXPECT_FALSE(pilot->isGrabbing());
    // The fixture's own loops release keys but not mouse buttons, so the test does that itself.
    input.setMouseButton(2, false);
    input.setMouseButton(0, false);
}

TEST_F(PlayerInputTest, MouseModeSteersTowardThePointerBeyondTheDeadZone) {
    setting("mouseControls", "true");
    makePlayer();
    const struct {
        f32 dx;
        V2f direction;
        bool enabled;
    } rows[] = {{3.5f, V2f(0.5f, 0.0f), true}, {1.0f, V2f(0.0f, 0.0f), false}, {-8.0f, V2f(-1.0f, 0.0f), true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dx);
        pointAt(bird->worldPosition() + V2f(row.dx, 0.0f));
        // The keys are not read in mouse mode.
        input.setKeyState(Key::UP, true);
        steer();
        EXPECT_NEAR(pilot->direction().x, row.direction.x, 0.02f);
        EXPECT_NEAR(pilot->direction().y, row.direction.y, 0.02f);
        EXPECT_EQ(row.enabled, pilot->enabled());
    }
}

TEST_F(PlayerInputTest, KeysSteerWhenTheStickRestsUnlessCtrlIsHeld) {
    makePlayer();
    input.setKeyState(Key::RIGHT, true);
    input.setKeyState(Key::UP, true);
    steer();
    // Two keys give (1, 1), which is brought to length 1, so each part is the square root of 0.5,
    // about 0.707. A diagonal is therefore no faster than a single key.
    EXPECT_NEAR(pilot->direction().x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(pilot->direction().y, std::sqrt(0.5f), 1e-4f);
    EXPECT_TRUE(pilot->enabled());
    // The arrow keys are still down, so only Ctrl can have switched the pilot off.
    input.setKeyState(Key::LCTRL, true);
    steer();
    EXPECT_FALSE(pilot->enabled());
}

TEST_F(PlayerInputTest, AnotherSlotsCharacterGetsNoMappingsAndReleaseHandsTheSwitchesBack) {
    setting("leftHanded", "true");
    // The bird belongs to slot 1, which has no player assigned, so its PlayerInput must leave the
    // shared mappings alone.
    Input* other = makePlayer(1);
    EXPECT_FALSE(other->hasInput());
    EXPECT_EQ(MappingManager::noButton, mapping("flap").button);
    Node::destroyAll();
    makePlayer(0);
    EXPECT_EQ(14, mapping("flap").button);
    Node::destroyAll();
    EXPECT_EQ(MappingManager::noButton, mapping("flap").button);
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* entry = config.findValue("leftHanded", "player");
    ASSERT_NE(nullptr, entry);
    // The entry outlives the component, so it must not stay bound to a switch that is gone, while
    // the text has to survive for the next player.
    EXPECT_EQ(nullptr, entry->binding);
    EXPECT_EQ("true", config.getValueText(entry));
}

} // namespace
} // namespace KestraneTest
