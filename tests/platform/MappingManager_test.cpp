/*
 * Drives the mapping manager with keyboard, mouse and fake controller input and checks the held
 * state, the node events and the bound properties that come out. A test sets a mapping, binds it
 * to a node where needed, changes raw input and calls update(), which turns the input into state
 * and events. Nodes report through EventLog, whose lines show the order and number of events. The
 * fixture rebuilds the nodes for each test, while the manager itself is a shared instance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/Symbol.h"
#include "platform/ControllerInfo.h"
#include "platform/GamePadTestSupport.h"
#include "platform/Keys.h"

namespace {

using namespace KestraneTest;
using Lines = std::vector<std::string>;

// Records the events a node hears as "<node> <event> <key>".
struct EventLog {
    Lines lines;
    struct Hook {
        EventLog* log;
        std::string what;
    };
    std::vector<Hook*> hooks;
    ~EventLog() {
        for (Hook* hook : hooks) delete hook;
    }
    void listen(Node* node, const char* event) {
        // Each hook is allocated on its own because its address is handed to connect as the
        // listener; stored by value, it would move when the vector grows. The node name is copied,
        // so the text outlives the node.
        Hook* hook = new Hook{this, std::string(node->name().c_str()) + " " + event};
        hooks.push_back(hook);
        // The lambda captures nothing and finds its log through the listener pointer. The payload
        // is the mapping, so a press reads "bird flapPressed flap0".
        EventManager::instance().getNodeEvent(node, event)->connect(hook, [](void* listener, void* payload) {
            Hook* self = static_cast<Hook*>(listener);
            const auto* mapping = static_cast<const MappingManager::Mapping*>(payload);
            self->log->lines.push_back(self->what + " " + mapping->key.c_str());
        });
    }
};

class MappingManagerTest : public InputFixture {
protected:
    MappingManager& mappings = MappingManager::instance();
    Node* bird = nullptr;
    EventLog log;

    void SetUp() override {
        // Order matters: old nodes and events go before the types and the pool of 16 are set up,
        // and bird must exist before log can listen to it.
        InputFixture::SetUp();
        registerPredefinedSymbols();
        Node::destroyAll();
        EventManager::instance().clear();
        registerNodeTestTypes();
        Node::initPool(16);
        bird = Node::create("bird", Symbol());
        log.listen(bird, "flapPressed");
        log.listen(bird, "flapReleased");
    }
    void TearDown() override {
        for (u32 key = 0; key < Key::codeCount; ++key) input.setKeyState(key, false);
        Node::destroyAll();
        InputFixture::TearDown();
    }
    void key(u32 code, bool down) { input.setKeyState(code, down); }
};

TEST_F(MappingManagerTest, FirstSourceDownPressesAndLastUpReleases) {
    pads.plug("event1", FakeGamePads::pad(616, 17, 2));
    input.hookUpGamePads();
    // The arguments after the name are controller, button, axis, key and mouse button; 43 and 5
    // leave axis and mouse unused. The returned key joins name and controller number, "flap" and 0
    // to "flap0".
    EXPECT_EQ(mappings.setMapping("flap", 0, 14, 43, Key::SPACE, 5), FixedSymbol("flap0"));
    mappings.bindNodeEvents("flap", 0, bird);
    mappings.update();
    EXPECT_TRUE(log.lines.empty());
    // Space presses, the button joins without a second event, and letting go of Space changes
    // nothing while the button is down. Controller input arrives in its own time, so waitFor has
    // to see it before update() runs.
    key(Key::SPACE, true);
    mappings.update();
    pads.press("event1", 14, true);
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return input.isButtonDown(0, 14); }, nullptr));
    mappings.update();
    key(Key::SPACE, false);
    mappings.update();
    EXPECT_EQ(log.lines, (Lines{"bird flapPressed flap0"}));
    EXPECT_TRUE(mappings.getMapping("flap", 0).down);
    pads.press("event1", 14, false);
    ASSERT_TRUE(FakeGamePads::waitFor([&] { return !input.isButtonDown(0, 14); }, nullptr));
    mappings.update();
    // This update sees no change, so it clears the changed flag and sends no second release.
    mappings.update();
    EXPECT_EQ(log.lines, (Lines{"bird flapPressed flap0", "bird flapReleased flap0"}));
    const MappingManager::Mapping mapping = mappings.getMapping("flap", 0);
    EXPECT_FALSE(mapping.down);
    EXPECT_FALSE(mapping.changed);
    EXPECT_STREQ(mapping.pressedEvent.c_str(), "flapPressed");
    EXPECT_STREQ(mapping.releasedEvent.c_str(), "flapReleased");
}

TEST_F(MappingManagerTest, ControlAndAltBlockKeysButShiftDoesNot) {
    // A held Control or Alt blocks the mapped key, but a mapped LCTRL does not block itself. With
    // Alt also down it is blocked like the letter key.
    const struct {
        std::vector<u32> modifiers;
        i32 mappedKey;
        u32 pressed;
        bool held;
    } cases[] = {
        {{Key::LCTRL}, Key::E, Key::E, false}, {{Key::RCTRL}, Key::E, Key::E, false},
        {{Key::LALT}, Key::E, Key::E, false},  {{Key::RALT}, Key::E, Key::E, false},
        {{Key::LSHFT}, Key::E, Key::E, true},  {{}, Key::E, Key::E, true},
        {{}, Key::LCTRL, Key::LCTRL, true},    {{Key::LALT}, Key::LCTRL, Key::LCTRL, false},
        {{}, Key::E, Key::F, false},
    };
    for (const auto& c : cases) {
        // Setting the mapping again clears the held state left by the previous row.
        mappings.setMapping("use", 0, 17, 43, c.mappedKey, 5);
        for (u32 modifier : c.modifiers) key(modifier, true);
        key(c.pressed, true);
        mappings.update();
        EXPECT_EQ(mappings.getMapping("use", 0).down, c.held) << "key " << c.mappedKey << " pressed " << c.pressed;
        for (u32 modifier : c.modifiers) key(modifier, false);
        key(c.pressed, false);
    }
}

TEST_F(MappingManagerTest, AxisHoldsOnlyAboveTheThresholdOnThePositiveSide) {
    FakeGamePads::PadDescription description = FakeGamePads::pad(616, 4, 0);
    description.axes = {{0, -100, 100}, {1, -100, 100}};
    pads.plug("event1", description);
    input.hookUpGamePads();
    mappings.setMapping("dive", 0, 17, 1, Key::NONE, 5);
    // Not connected controllers never hold.
    mappings.setMapping("dive", 3, 17, 1, Key::NONE, 5);
    // The threshold lies between the raw values 19 and 22, and -50 shows that a large deflection
    // on the negative side does not count.
    const struct {
        int raw;
        bool held;
    } cases[] = {{30, true}, {19, false}, {-50, false}, {22, true}, {0, false}};
    for (const auto& c : cases) {
        pads.moveAxis("event1", 1, c.raw);
        ASSERT_TRUE(FakeGamePads::waitFor([&] { return input.getAxis(0, 1) == padNormaliseAxis(c.raw, -100, 100); }));
        mappings.update();
        EXPECT_EQ(mappings.getMapping("dive", 0).down, c.held) << c.raw;
        EXPECT_FALSE(mappings.getMapping("dive", 3).down);
    }
}

TEST_F(MappingManagerTest, MouseButtonsHoldToo) {
    mappings.setMapping("grab", 0, 17, 43, Key::NONE, 1);
    input.setMouseButton(1, true);
    mappings.update();
    EXPECT_TRUE(mappings.getMapping("grab", 0).down);
    input.setMouseButton(1, false);
    mappings.update();
    EXPECT_FALSE(mappings.getMapping("grab", 0).down);
}

TEST_F(MappingManagerTest, PauseHoldsEverythingUntilItEnds) {
    mappings.setMapping("flap", 0, 17, 43, Key::SPACE, 5);
    mappings.bindNodeEvents("flap", 0, bird);
    key(Key::SPACE, true);
    mappings.update();
    paused = true;
    // The key goes up during the pause, yet the mapping stays held. The change is not lost: the
    // first update after the pause sees the key up and sends the release.
    key(Key::SPACE, false);
    mappings.update();
    mappings.update();
    EXPECT_TRUE(mappings.getMapping("flap", 0).down);
    EXPECT_EQ(log.lines, (Lines{"bird flapPressed flap0"}));
    paused = false;
    mappings.update();
    EXPECT_EQ(log.lines, (Lines{"bird flapPressed flap0", "bird flapReleased flap0"}));
}

TEST_F(MappingManagerTest, SettingAMappingAgainStartsItFresh) {
    mappings.setMapping("flap", 0, 17, 43, Key::SPACE, 5);
    mappings.bindNodeEvents("flap", 0, bird);
    key(Key::SPACE, true);
    mappings.update();
    // This clears the held state but keeps the node binding. Space is still down, so the next
    // update counts as a new press, and bird hears two presses with no release between them.
    mappings.setMapping("flap", 0, 17, 43, Key::SPACE, 5);
    EXPECT_FALSE(mappings.getMapping("flap", 0).down);
    mappings.update();
    EXPECT_EQ(log.lines, (Lines{"bird flapPressed flap0", "bird flapPressed flap0"}));
}

TEST_F(MappingManagerTest, ControllersHaveTheirOwnMappings) {
    Node* other = Node::create("other", Symbol());
    log.listen(other, "flapPressed");
    mappings.setMapping("flap", 0, 17, 43, Key::SPACE, 5);
    mappings.setMapping("flap", 1, 17, 43, Key::W, 5);
    mappings.bindNodeEvents("flap", 0, bird);
    mappings.bindNodeEvents("flap", 1, other);
    key(Key::W, true);
    mappings.update();
    EXPECT_EQ(log.lines, (Lines{"other flapPressed flap1"}));
    // A missing mapping reads as nothing bound.
    const MappingManager::Mapping none = mappings.getMapping("dash", 2);
    EXPECT_EQ(none.key, FixedSymbol("dash2"));
    EXPECT_EQ(none.controller, 2);
    EXPECT_TRUE(none.pressedEvent.empty());
    EXPECT_EQ(none.button, 17);
    EXPECT_EQ(none.axis, 43);
    EXPECT_EQ(none.keyCode, 305);
    EXPECT_EQ(none.mouseButton, 5);
    // Removing drops the bindings too.
    mappings.removeMapping("flap", 1);
    // The mapping is set again but not bound. A full release and press of W then makes it held
    // without adding a line to the log.
    mappings.setMapping("flap", 1, 17, 43, Key::W, 5);
    key(Key::W, false);
    mappings.update();
    key(Key::W, true);
    mappings.update();
    EXPECT_EQ(log.lines, (Lines{"other flapPressed flap1"}));
    EXPECT_TRUE(mappings.getMapping("flap", 1).down);
}

// Level changes free every level symbol and destroy the level's nodes while
// the mappings live on: keys and event names must stay valid, and a binding
// to a node that is gone must stay silent, even when its pool slot is
// reused.
TEST_F(MappingManagerTest, MappingsOutliveLevelChanges) {
    mappings.setMapping("flap", 0, 17, 43, Key::SPACE, 5);
    mappings.bindNodeEvents("flap", 0, bird);
    Node* holder = Node::create("holder", Symbol());
    bird->addChild(holder->handle());
    ControllerInfo* info = addTo<ControllerInfo>(holder);
    ASSERT_NE(info, nullptr);
    mappings.bindProperty("flap", 0, holder, "ControllerInfo", "", "active");
    // The unload: nodes, events and level symbols go.
    Node::destroyAll();
    EventManager::instance().clear();
    Symbol::clearLevelTable();
    // The next level reuses the slots.
    Node* newBird = Node::create("bird", Symbol());
    Node* newHolder = Node::create("holder", Symbol());
    newBird->addChild(newHolder->handle());
    ControllerInfo* newInfo = addTo<ControllerInfo>(newHolder);
    // The old hooks went with the cleared events, so the new bird gets its own; without them an
    // event wrongly sent to it would go unseen.
    log.listen(newBird, "flapPressed");
    log.listen(newBird, "flapReleased");
    // Nothing held: a live binding would switch the component off.
    mappings.update();
    EXPECT_TRUE(newInfo->active());
    key(Key::SPACE, true);
    mappings.update();
    EXPECT_TRUE(log.lines.empty());
    const MappingManager::Mapping mapping = mappings.getMapping("flap", 0);
    EXPECT_TRUE(mapping.down);
    EXPECT_STREQ(mapping.key.c_str(), "flap0");
    EXPECT_STREQ(mapping.pressedEvent.c_str(), "flapPressed");
    // Bound again, the new node hears the event.
    mappings.bindNodeEvents("flap", 0, newBird);
    key(Key::SPACE, false);
    mappings.update();
    key(Key::SPACE, true);
    mappings.update();
    EXPECT_EQ(log.lines, (Lines{"bird flapReleased flap0", "bird flapPressed flap0"}));
}

TEST_F(MappingManagerTest, ABoundPropertyMirrorsTheHeldStateEveryFrame) {
    Node* holder = Node::create("holder", Symbol());
    bird->addChild(holder->handle());
    ControllerInfo* info = addTo<ControllerInfo>(holder);
    ASSERT_NE(info, nullptr);
    bird->initialize(nullptr);
    mappings.setMapping("flap", 0, 17, 43, Key::SPACE, 5);
    // The path names the node from the given one.
    mappings.bindPropertyPath("flap", 0, bird, "owner.holder:ControllerInfo/active");
    // Nothing is held, so the first update already writes false, although the held state did not
    // change.
    mappings.update();
    EXPECT_FALSE(info->active());
    key(Key::SPACE, true);
    mappings.update();
    EXPECT_TRUE(info->active());
    // Every frame, changed or not.
    info->setActive(false);
    mappings.update();
    EXPECT_TRUE(info->active());
    // A binding without mapping is never evaluated.
    mappings.removeMapping("flap", 0);
    // Space is still down, so a live binding would set the property back to true; that it stays
    // false shows nothing was evaluated.
    mappings.bindProperty("flap", 0, holder, "ControllerInfo", "", "active");
    info->setActive(false);
    mappings.update();
    EXPECT_FALSE(info->active());
}

} // namespace
