// The player's configurable input on the real key mapping and fake game
// pads: the buttons reach the pilot a frame after they go down, the user's
// bindings replace the defaults, the steering takes the mouse, then the
// stick, then the keys, pausing stops it, and the mouse switch lives in the
// user's settings beyond the component.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kestrane/GameState.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/player/ConfigurablePlayerInput.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "componentsystem/ComponentManager.h"
#include "components/logic/MouseDirection.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/ProgressTestSupport.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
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

// Counts the node events a node hears.
struct InputEventCount {
    // Event names in the order they arrived; a repeated event appears again.
    std::vector<std::string> lines;
    // Each hook is allocated on its own so that the address handed to the event stays valid when
    // the vector grows. A hook also points back at this object, which therefore must stay in place
    // while it listens.
    std::vector<std::unique_ptr<std::pair<InputEventCount*, std::string>>> hooks;
    void listen(Node* node, const char* name) {
        hooks.push_back(std::make_unique<std::pair<InputEventCount*, std::string>>(this, name));
        // The callback is a plain function without captures, so the counter and the event's name
        // both travel through the self pointer.
        EventManager::instance().getNodeEvent(node, name)->connect(hooks.back().get(), [](void* self, void*) {
            auto* hook = static_cast<std::pair<InputEventCount*, std::string>*>(self);
            hook->first->lines.push_back(hook->second);
        });
    }
};

// A component of the node with its definition applied, as a level load gives it.
template <class C> C* addWithDef(Node* node, const typename C::Def& def) {
    // The definition is read here and the node is initialized later by the caller, so
    // initialization already sees the definition's values. Null is passed on when the component
    // could not be added.
    C* made = addTo<C>(node);
    if (made) made->readDef(&def, false);
    return made;
}

// Most of what is touched here belongs to singletons (input, mappings, configuration, pause), so
// set-up and tear-down both reset it and no test depends on the one before.
class ConfigurablePlayerInputTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        // Nodes made by the tests are initialized into a scene that counts as running.
        SceneState::setLoadState(SceneState::Running);
        GUIManager::instance().editorEnabled = false;
        Tulvar::instance().setPaused(false);
        input.setWindow(&window);
        input.init();
        // The input manager outlives each test, and a key left down by an earlier one would steer
        // or flap in this one.
        releaseKeys();
        MappingManager::instance().clear();
        Game::initGameState();
    }
    void TearDown() override {
        // The nodes go first: releasing the input component unbinds its configuration entry, drops
        // its mappings and frees the mouse, which needs those managers still in working order.
        Node::destroyAll();
        Tulvar::instance().setPaused(false);
        MappingManager::instance().clear();
        releaseKeys();
        input.setMouseButton(0, false);
        input.setMouseCaptured(false);
        input.shutdown();
        padShutdown();
        // The window is a member of this fixture and dies with it, so the singleton must not keep
        // its address.
        input.setWindow(nullptr);
        Game::releaseGameState();
        Game::resetPlayers();
        ProgressFixture::TearDown();
    }
    // Goes through every key code, so a test need not remember which keys it pressed.
    void releaseKeys() {
        for (u32 key = 0; key < Key::codeCount; ++key) input.setKeyState(key, false);
    }
    // Takes the section before the name, the reverse of addValue and findValue. To act as a user's
    // stored choice it has to be called before makePlayer, because the component reads the entries
    // when it is initialized.
    static void setting(const char* section, const char* name, const char* text) {
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue(name, section, Symbol(), true, true), text);
    }
    // The player bird: character 0, pilot, mouse direction and the input,
    // brought into the running scene.
    Game::ConfigurablePlayerInput* makePlayer(bool mouseControlsInDef = false, u32 characterID = 0) {
        // The member pointers are replaced on each call, so after a destroyAll they are stale
        // until the next call.
        bird = Node::create("thePlayer", Symbol());
        Game::PlayableCharacter::Def character;
        character.characterID = characterID;
        addWithDef<Game::PlayableCharacter>(bird, character);
        pilot = addTo<Game::Pilot>(bird);
        mouse = addTo<MouseDirection>(bird);
        Game::ConfigurablePlayerInput::Def def;
        def.mouseControls = mouseControlsInDef;
        auto* made = addWithDef<Game::ConfigurablePlayerInput>(bird, def);
        // All components are in place before this call, so the input can find the character, the
        // pilot and the mouse direction beside it.
        bird->initialize(nullptr);
        // Connected after initialization, so events sent during it are not recorded. The list is
        // not cleared between players.
        events.listen(bird, "flapPressed");
        events.listen(bird, "flapReleased");
        return made;
    }
    // One frame: the fixed steps' steering, then the input update (the
    // mappings on the keys of the last pump, then the pump).
    void frame() {
        // Inside the input update the mappings run before the pump. A key set directly with
        // setKeyState therefore acts in the same frame, while an event queued in the window needs
        // a second one.
        ComponentManager::update(static_cast<i32>(UpdatePhase::FixedMotion));
        input.update(1.0 / 60.0);
    }
    // The steering phase alone: neither mappings nor window events are handled, so only the
    // direction can change.
    void steer() { ComponentManager::update(static_cast<i32>(UpdatePhase::FixedMotion)); }
    void plugPad() {
        pads.plug("event1", FakeGamePads::pad(616, 17, 2));
        input.hookUpGamePads();
        // The pad is found asynchronously, so the handler is polled until slot 0 reports it
        // connected.
        ASSERT_TRUE(FakeGamePads::waitFor([&] { return input.isControllerConnected(0); },
                                          [] { GamePadHandler::instance().update(); }));
    }
    // Compares each axis to within 0.0001, since diagonal directions come out of a square root.
    static bool nearly(V2f a, V2f b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }
    // Null when there is no entry. Its binding is set only while a component owns the entry.
    static ConfigurationValue* mouseEntry() {
        return ConfigurationManager::instance().findValue("mouseControls", "player");
    }

    FakeGamePads pads;
    FakeInputWindow window;
    // A reference to the singleton, not an input manager of the test's own.
    InputManager& input = InputManager::instance();
    Node* bird = nullptr;
    Game::Pilot* pilot = nullptr;
    MouseDirection* mouse = nullptr;
    InputEventCount events;
};

TEST_F(ConfigurablePlayerInputTest, SpaceFlapsTheFrameAfterItGoesDownWithOnePress) {
    makePlayer();
    frame();
    // The window reports the key in frame N; the mapping sees it in N + 1.
    sf::Event press{};
    press.type = sf::Event::KeyPressed;
    press.key.code = sf::Keyboard::Space;
    window.events.push_back(press);
    // The pump at the end of this frame takes in the key, after the mappings have already run. The
    // key therefore reads as down while the pilot knows nothing of it yet.
    frame();
    EXPECT_TRUE(input.isKeyDown(Key::SPACE));
    EXPECT_FALSE(pilot->isFlapping());
    EXPECT_TRUE(events.lines.empty());
    frame();
    EXPECT_TRUE(pilot->isFlapping());
    // Two more frames with the key held: the flap goes on, but no second "flapPressed" may be
    // sent.
    frame();
    frame();
    EXPECT_TRUE(pilot->isFlapping());
    EXPECT_EQ((std::vector<std::string>{"flapPressed"}), events.lines);
    // Set directly, so the release reaches the pilot in the very next frame.
    input.setKeyState(Key::SPACE, false);
    frame();
    EXPECT_FALSE(pilot->isFlapping());
    EXPECT_EQ((std::vector<std::string>{"flapPressed", "flapReleased"}), events.lines);
    // The other actions: E folds, Q grabs.
    input.setKeyState(Key::E, true);
    input.setKeyState(Key::Q, true);
    frame();
    EXPECT_TRUE(pilot->isFolding());
    EXPECT_TRUE(pilot->isGrabbing());
}

TEST_F(ConfigurablePlayerInputTest, ThePadsCrossButtonFlapsToo) {
    // The pad is connected before the player exists, so its buttons are there when the mappings
    // are made.
    plugPad();
    makePlayer();
    frame();
    pads.press("event1", 14, true);
    // The press arrives asynchronously. Waiting until the manager sees it lets the single frame
    // below be enough.
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return input.isButtonDown(0, 14); }, nullptr));
    frame();
    EXPECT_TRUE(pilot->isFlapping());
    EXPECT_EQ((std::vector<std::string>{"flapPressed"}), events.lines);
    pads.press("event1", 14, false);
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return !input.isButtonDown(0, 14); }, nullptr));
    frame();
    EXPECT_FALSE(pilot->isFlapping());
}

TEST_F(ConfigurablePlayerInputTest, TheLeftMouseButtonFlapsOnlyInMouseMode) {
    for (bool mouseMode : {false, true}) {
        SCOPED_TRACE(mouseMode);
        // The player of the previous pass and its mappings must be gone, or the old mouse mapping
        // could still answer the button.
        Node::destroyAll();
        MappingManager::instance().clear();
        setting("player", "mouseControls", mouseMode ? "true" : "false");
        makePlayer();
        frame();
        input.setMouseButton(0, true);
        frame();
        EXPECT_EQ(mouseMode, pilot->isFlapping());
        // Let go and run for one frame, so that the next pass does not start with the button down.
        input.setMouseButton(0, false);
        frame();
    }
}

TEST_F(ConfigurablePlayerInputTest, TheUsersKeysReplaceTheDefaultsAndAnUnknownNameGivesNoKey) {
    struct Row {
        const char* flapKey;
        std::vector<u32> flapping;
        std::vector<u32> notFlapping;
    };
    const Row rows[] = {
        {"RETURN", {Key::RETURN}, {Key::SPACE}},
        {"NO_SUCH_KEY", {}, {Key::SPACE, Key::RETURN, Key::A}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flapKey);
        Node::destroyAll();
        MappingManager::instance().clear();
        // Replaces the text left by the previous row, since the entry outlives the player.
        setting("keyconfig", "flap", row.flapKey);
        Game::ConfigurablePlayerInput* made = makePlayer();
        // An unknown name gives key 0 and does not fall back to SPACE, which is why SPACE is among
        // the keys that must not flap in the second row.
        EXPECT_EQ(row.flapping.empty() ? 0 : static_cast<i32>(row.flapping[0]), made->flapKey);
        // Presses for one frame and releases for another, so each key is judged from a resting
        // pilot.
        auto check = [&](u32 key, bool flaps) {
            SCOPED_TRACE(key);
            input.setKeyState(key, true);
            frame();
            EXPECT_EQ(flaps, pilot->isFlapping());
            input.setKeyState(key, false);
            frame();
        };
        for (u32 key : row.flapping) check(key, true);
        for (u32 key : row.notFlapping) check(key, false);
    }
    // The other defaults stay.
    ConfigurationManager::instance().removeValue("flap", "keyconfig");
    // Still the player of the last row, made while the flap key was unknown. Its other actions
    // must have kept their own keys and buttons.
    Game::ConfigurablePlayerInput* made = Node::find(Symbol::find("thePlayer"))
                                              ->getComponent<Game::ConfigurablePlayerInput>();
    EXPECT_EQ(Key::E, made->foldKey);
    EXPECT_EQ(10, made->foldButton);
    EXPECT_EQ(14, made->foldAxis);
    EXPECT_EQ(2, made->foldMouse);
    EXPECT_EQ(13, made->attractButton);
}

TEST_F(ConfigurablePlayerInputTest, SteeringTakesTheKeysUnlessControlIsHeldOrAStickIsOut) {
    struct Row {
        const char* what;
        std::vector<u32> keys;
        bool pad;
        V2f direction;
        bool enabled;
    };
    // Two arrows together give (1, 1), which is scaled to length one: about 0.7071 on each axis.
    const f32 diagonal = 1.0f / std::sqrt(2.0f);
    // A direction of zero goes with a disabled pilot, whether the arrows cancel out, Control is
    // held or nothing is pressed.
    const Row rows[] = {
        {"up and right", {Key::UP, Key::RIGHT}, false, V2f(diagonal, diagonal), true},
        {"up and down", {Key::UP, Key::DOWN}, false, V2f(0, 0), false},
        {"left", {Key::LEFT}, false, V2f(-1, 0), true},
        {"left control and an arrow", {Key::LCTRL, Key::LEFT}, false, V2f(0, 0), false},
        {"right control and an arrow", {Key::RCTRL, Key::UP}, false, V2f(0, 0), false},
        {"a stick at rest and an arrow", {Key::DOWN}, true, V2f(0, -1), true},
        {"nothing held", {}, false, V2f(0, 0), false},
    };
    // The pad stays connected once plugged, so the row after the pad's own also runs with a stick
    // at rest.
    bool plugged = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.pad && !plugged) {
            plugPad();
            plugged = true;
        }
        Node::destroyAll();
        MappingManager::instance().clear();
        makePlayer();
        releaseKeys();
        // A stale direction that the step must replace.
        pilot->setEnabled(true);
        pilot->setDirection(V2f(9, 9));
        for (u32 key : row.keys) input.setKeyState(key, true);
        // Steers without a whole frame, so the flap, fold and grab mappings stay out of the
        // result.
        steer();
        EXPECT_EQ(row.enabled, pilot->enabled());
        // Starts at zero, the very value some rows expect. The assertion on the read makes sure
        // that such a row does not pass with a property that was never filled in.
        V2f written(0, 0);
        ASSERT_TRUE(bird->getComponentProperty("PilotBase", "direction", &written));
        EXPECT_TRUE(nearly(row.direction, written)) << written.x << "," << written.y;
        releaseKeys();
    }
}

TEST_F(ConfigurablePlayerInputTest, HalfTheMouseDistanceGivesHalfADirectionWhateverTheKeys) {
    setting("player", "mouseControls", "true");
    makePlayer();
    // The direction below is 50 long, and 50 of 100 gives a half: (0, -0.5), still pointing down
    // although the keys held point up and left.
    mouse->maxDistance = 100.0f;
    mouse->direction = V2f(0, -50);
    input.setKeyState(Key::UP, true);
    input.setKeyState(Key::LEFT, true);
    steer();
    EXPECT_TRUE(pilot->enabled());
    EXPECT_TRUE(nearly(V2f(0, -0.5f), pilot->direction()));
    // A weak mouse lets the keys decide.
    mouse->direction = V2f(0, -10);
    // Now the mouse reaches only 10 of 100, too little to steer with, and the keys held since the
    // start give the diagonal up and to the left.
    steer();
    const f32 diagonal = 1.0f / std::sqrt(2.0f);
    EXPECT_TRUE(nearly(V2f(-diagonal, diagonal), pilot->direction()));
    // Without a distance, the mouse gives a unit direction.
    mouse->maxDistance = 0.0f;
    // The same short vector (0, -10) wins again once there is no distance to measure it against,
    // and is scaled to (0, -1).
    steer();
    EXPECT_TRUE(nearly(V2f(0, -1), pilot->direction()));
}

TEST_F(ConfigurablePlayerInputTest, PausingStopsTheSteeringAndTheCaptureUntilResumed) {
    // The node has to exist before the player does, because the input switches it on while it is
    // initialized in mouse mode.
    Node* highlight = Node::create("mouseHighlight", Symbol());
    highlight->initialize(nullptr);
    setting("player", "mouseControls", "true");
    makePlayer();
    EXPECT_TRUE(input.isMouseCaptured());
    EXPECT_TRUE(highlight->isActive());

    // Capture and highlight change within this call; no frame is needed.
    Tulvar::instance().setPaused(true);
    EXPECT_FALSE(input.isMouseCaptured());
    EXPECT_FALSE(highlight->isActive());
    pilot->setEnabled(true);
    // A length of 3 is more than the steering ever writes in these tests, so finding it unchanged
    // proves that the paused step left the pilot alone.
    pilot->setDirection(V2f(0, 3));
    input.setKeyState(Key::RIGHT, true);
    steer();
    EXPECT_TRUE(pilot->enabled());
    EXPECT_EQ(V2f(0, 3), pilot->direction());

    Tulvar::instance().setPaused(false);
    EXPECT_TRUE(input.isMouseCaptured());
    EXPECT_TRUE(highlight->isActive());
    // The right arrow is still held from the pause, so the first step after resuming must replace
    // the marker with (1, 0).
    steer();
    EXPECT_TRUE(nearly(V2f(1, 0), pilot->direction()));

    // Outside the mouse mode a resume leaves the pointer free.
    Node::destroy(bird, false);
    // Destruction is only queued by the call above. The old component must really be released
    // before the next player is made.
    Node::processPendingChanges();
    setting("player", "mouseControls", "false");
    makePlayer();
    // A full pause and resume: the resume must not capture the mouse just because the earlier
    // player had it.
    Tulvar::instance().setPaused(true);
    Tulvar::instance().setPaused(false);
    EXPECT_FALSE(input.isMouseCaptured());
    EXPECT_FALSE(highlight->isActive());
}

TEST_F(ConfigurablePlayerInputTest, TheUsersMouseSettingDecidesAtStageThreeAndOutlivesTheComponent) {
    ConfigurationManager& config = ConfigurationManager::instance();
    // The user's "true" wins over a level saying false.
    setting("player", "mouseControls", "true");
    Game::ConfigurablePlayerInput* made = makePlayer(false);
    EXPECT_TRUE(made->mouseControls());
    // An entry that exists already is read but not bound, so it does not point at the component.
    EXPECT_EQ(nullptr, mouseEntry()->binding);
    Node::destroy(bird, false);
    Node::processPendingChanges();

    // Without an entry the mouse is off whatever the level says, and the
    // entry is made, bound to the component.
    config.removeValue("mouseControls", "player");
    // The level's definition says true here, and the result must still be false.
    made = makePlayer(true);
    EXPECT_FALSE(made->mouseControls());
    EXPECT_FALSE(input.isMouseCaptured());
    ASSERT_NE(nullptr, mouseEntry());
    ASSERT_NE(nullptr, mouseEntry()->binding);
    // The binding must lead to this very component, as the menu's write below relies on it.
    EXPECT_EQ(static_cast<void*>(made), mouseEntry()->binding->object);
    EXPECT_EQ("false", config.getValueText(mouseEntry()));
    // The settings menu switches it through the entry.
    config.setValueText(mouseEntry(), "true");
    // The write went through the bound entry straight into the component, with no frame in
    // between.
    EXPECT_TRUE(made->mouseControls());

    // Released: the entry is handed back unbound with the same text, and
    // the next component reads it without binding it.
    Node::destroy(bird, false);
    Node::processPendingChanges();
    ASSERT_NE(nullptr, mouseEntry());
    // A binding left behind would point at a destroyed component.
    EXPECT_EQ(nullptr, mouseEntry()->binding);
    // The text is the switched value, not the "false" the entry was created with: the component's
    // last state is copied back on release.
    EXPECT_EQ("true", config.getValueText(mouseEntry()));
    EXPECT_FALSE(input.isMouseCaptured());
    // The release takes the component's mappings with it; none may remain to act on a dead pilot.
    EXPECT_EQ(0u, MappingManager::instance().mappingCount());
    // The definition says false, so the true below can only come from the entry that outlived the
    // first component.
    made = makePlayer(false);
    EXPECT_TRUE(made->mouseControls());
    EXPECT_EQ(nullptr, mouseEntry()->binding);
}

TEST_F(ConfigurablePlayerInputTest, OnlyTheCharacterOfSlotZeroHasAnInput) {
    struct Row {
        bool character;
        u32 id;
        u32 input;
        u32 mappings;
    };
    // Ids 2 and 7 give the input id 0xFFFFFFFF, which means no input, and no mappings. A node
    // without any character is treated like slot 0 and gets all nine.
    const Row rows[] = {{true, 0, 0, 9}, {true, 2, 0xFFFFFFFFu, 0}, {true, 7, 0xFFFFFFFFu, 0}, {false, 0, 0, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.character) + " " + std::to_string(row.id));
        Node::destroyAll();
        MappingManager::instance().clear();
        Node* node = Node::create("thePlayer", Symbol());
        if (row.character) {
            // The id has to be in the character before the node is initialized, as the input
            // derives its own id from it then.
            Game::PlayableCharacter::Def character;
            character.characterID = row.id;
            addWithDef<Game::PlayableCharacter>(node, character);
        }
        // Neither pilot nor mouse direction is added here, so the component must also cope with
        // having nothing to steer.
        auto* made = addTo<Game::ConfigurablePlayerInput>(node);
        // Anything initialization prints about the incomplete node is caught and dropped, so it
        // does not clutter the test output.
        testing::internal::CaptureStderr();
        node->initialize(nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(row.input, made->inputID());
        EXPECT_EQ(row.input != 0xFFFFFFFFu, made->hasInput());
        // The controller type follows the input id: 0 with an input, 7 without one.
        EXPECT_EQ(row.input != 0xFFFFFFFFu ? 0u : 7u, made->controllerType());
        EXPECT_EQ(row.mappings, MappingManager::instance().mappingCount());
        // No input: no steering (and no pilot to write to is no fault).
        steer();
    }
}

} // namespace
} // namespace KestraneTest
