/*
 * Checks that a key mapping component publishes its key in the mapping manager and turns key state
 * into node events or a bool property. The tests set a key in the input manager, call the mapping
 * manager's update, and then look at what the node or the property received. Both managers are
 * singletons that outlive a test, so teardown releases the keys, destroys the nodes and empties
 * the mappings. An entry's key is the mapping name followed by the controller number, as in
 * "jump1".
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../motion/MotionTestSupport.h"
#include "components/logic/Store.h"
#include "components/ui/KeyMapping.h"
#include "core/EventManager.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"

namespace {

using namespace TUL;
using KestraneTest::MotionFixture;

class KeyMappingTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        MappingManager::instance().clear();
    }
    void TearDown() override {
        // A key left down would still read as held in the next test, since the state lives in the
        // singleton.
        for (u32 key = 0; key < Key::codeCount; ++key) InputManager::instance().setKeyState(key, false);
        Node::destroyAll();
        MappingManager::instance().clear();
        MotionFixture::TearDown();
    }
    // The event name is only a stem: "jump" comes out as "jumpPressed" and "jumpReleased". Callers
    // assert that the result is not null before they use it.
    KeyMapping* jump(Node* node, i32 inputID) {
        KeyMapping::Def def;
        def.mapping = FixedSymbol("jump");
        def.key = Key::SPACE;
        def.inputID = inputID;
        def.event = FixedSymbol("jump");
        KeyMapping* mapping = load<KeyMapping>(node, def);
        startScene(node);
        return mapping;
    }
};

// Its address also serves as the listener's identity: connect and disconnect must both be given
// &heard.
int heard = 0;
void countPress(void*, void*) { ++heard; }

TEST_F(KeyMappingTest, PublishesUnderNameAndControllerAndTheNodeHearsTheKey) {
    Node* node = Node::create("hero", Symbol());
    KeyMapping* mapping = jump(node, 1);
    ASSERT_NE(nullptr, mapping);
    const MappingManager::Mapping entry = MappingManager::instance().getMapping("jump", 1);
    EXPECT_EQ(FixedSymbol("jump1"), entry.key);
    EXPECT_EQ(Key::SPACE, entry.keyCode);
    EXPECT_EQ(FixedSymbol("jumpPressed"), entry.pressedEvent);
    EXPECT_EQ(FixedSymbol("jumpReleased"), entry.releasedEvent);
    EXPECT_EQ(1u, MappingManager::instance().mappingCount());

    heard = 0;
    EventManager::instance().getNodeEvent(node, "jumpPressed")->connect(&heard, countPress);
    InputManager::instance().setKeyState(Key::SPACE, true);
    // Setting the key state alone is not enough here: the event is expected once the manager's
    // update has run.
    MappingManager::instance().update();
    EXPECT_EQ(1, heard);
    EventManager::instance().getNodeEvent(node, "jumpPressed")->disconnect(&heard);
}

TEST_F(KeyMappingTest, DeactivationWithdrawsAndReactivationRestores) {
    Node* node = Node::create("hero", Symbol());
    KeyMapping* mapping = jump(node, 1);
    ASSERT_NE(nullptr, mapping);
    mapping->setActive(false);
    EXPECT_EQ(0u, MappingManager::instance().mappingCount());
    mapping->setActive(true);
    EXPECT_EQ(1u, MappingManager::instance().mappingCount());
    EXPECT_EQ(Key::SPACE, MappingManager::instance().getMapping("jump", 1).keyCode);
    // A new key replaces the entry: still one.
    mapping->setKey(Key::RETURN);
    EXPECT_EQ(1u, MappingManager::instance().mappingCount());
    EXPECT_EQ(Key::RETURN, MappingManager::instance().getMapping("jump", 1).keyCode);
}

// The controller written as a plain property must not strand the entry
// published under the old one.
TEST_F(KeyMappingTest, ChangingTheControllerThenReleasingLeavesNoEntry) {
    Node* node = Node::create("hero", Symbol());
    KeyMapping* mapping = jump(node, 1);
    ASSERT_NE(nullptr, mapping);
    // The entry was published as "jump1". A withdrawal that built its key from the current inputID
    // would look for "jump2" and leave the old entry behind.
    mapping->inputID = 2;
    Node::destroyAll();
    EXPECT_EQ(0u, MappingManager::instance().mappingCount());
}

// A path from the node to a bool property follows the key's held state.
TEST_F(KeyMappingTest, APathToABoolPropertyFollowsTheHeldKey) {
    Node* node = Node::create("hero", Symbol());
    Node* flag = Node::create("flag", Symbol());
    node->addChild(flag->handle());
    StoreBool* held = load<StoreBool>(flag, StoreBool::Def());
    ASSERT_NE(nullptr, held);
    KeyMapping::Def def;
    def.mapping = FixedSymbol("jump");
    def.key = Key::SPACE;
    def.inputID = 0;
    def.path = Symbol("owner.flag:StoreBool/value");
    ASSERT_NE(nullptr, load<KeyMapping>(node, def));
    startScene(node);
    // The second press shows that the binding still works after a full press and release.
    for (bool down : {true, false, true}) {
        InputManager::instance().setKeyState(Key::SPACE, down);
        MappingManager::instance().update();
        EXPECT_EQ(down, held->value) << (down ? "held" : "let go");
    }
}

} // namespace
