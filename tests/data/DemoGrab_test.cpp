// The grab key as a player uses it in the dusk level, loaded from the
// game's own data/ (copied into the test's working folder) and stepped by
// the engine's frame loop with the keys read as the program's input pass
// reads them: the bird standing beside a shard (one alone, one beside
// another) seizes it on the grab key, and carries it up on the flaps that
// follow. Places come from
// the level's own nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
namespace Game = TulvarGames;

template <class C> C* grabComponent(Node* node) {
    if (!node) return nullptr;
    return static_cast<C*>(node->findComponent(static_cast<TUL::u16>(C::s_componentType.id), true, Symbol(), false, false));
}

class DemoGrabTest : public KestraneTest::DemoLevelFixture {
protected:
    void TearDown() override {
        for (const TUL::u32 key : {TUL::u32(TUL::Key::UP), TUL::u32(TUL::Key::Q), TUL::u32(TUL::Key::SPACE),
                                   TUL::u32(TUL::Key::RIGHT), TUL::u32(TUL::Key::LEFT)})
            TUL::InputManager::instance().setKeyState(key, false);
        KestraneTest::DemoLevelFixture::TearDown();
    }
    // One frame with the key mappings read before it, as the program's
    // input pass reads them.
    void keyFrame() {
        TUL::MappingManager::instance().update();
        frame();
    }
    static void key(TUL::u32 code, bool down) { TUL::InputManager::instance().setKeyState(code, down); }
};

// For each object: the bird comes down beside it (west of it, its body
// clear of the object's) and stands; the grab key held seizes the object
// (the grabber holds it); up and a flap, the grab key still held, lift the
// bird and the object with it.
TEST_F(DemoGrabTest, TheStandingBirdSeizesWhatLiesBesideItOnTheGrabKeyAndFliesOffWithIt) {
    auto* bird = grabComponent<TUL::Box2dBody>(player());
    auto* grabber = grabComponent<Game::Grabber>(player());
    auto* machine = grabComponent<Game::BirdStateMachine>(player());
    ASSERT_TRUE(bird && grabber && machine);
    auto state = [&] { return std::string(machine->currentStateName().c_str()); };
    struct Thing {
        const char* name;
        float halfWidth;
    };
    for (const Thing thing : {Thing{"shard2", 10.0f}, Thing{"shard0", 10.0f}}) {
        SCOPED_TRACE(thing.name);
        Node* object = node(thing.name);
        auto* body = grabComponent<TUL::Box2dBody>(object);
        ASSERT_TRUE(object && body && grabComponent<Game::Grabable>(object));
        ASSERT_TRUE(runUntil([&] { return body->velocity().x * body->velocity().x + body->velocity().y * body->velocity().y < 1.0f; }, 5.0))
            << "the object never came to rest";
        // Half the bird's body is 20 across: a gap of 4 between the two.
        const V2f at = object->worldPosition() + V2f(-(thing.halfWidth + 24.0f), 30.0f);
        bird->teleport(at);
        bird->setVelocity(V2f(0.0f, 0.0f));
        ASSERT_TRUE(runUntil([&] { return state() == "landed"; }, 4.0)) << "the bird never stood: " << state();
        const V2f objectAt = object->worldPosition();
        ASSERT_GT(objectAt.x - bird->position().x, thing.halfWidth + 20.0f - 2.0f) << "the bird stands on it";

        key(TUL::Key::Q, true);
        bool seized = false;
        for (int i = 0; i < 90 && !seized; ++i) {
            keyFrame();
            seized = grabber->isGrabbing();
        }
        ASSERT_TRUE(seized) << "the grab key took nothing; the bird is " << state();
        EXPECT_EQ(object, grabber->heldGrabable() ? grabber->heldGrabable()->getNode() : nullptr);

        const float from = object->worldPosition().y;
        key(TUL::Key::UP, true);
        float highest = from;
        for (int flap = 0; flap < 4; ++flap) {
            key(TUL::Key::SPACE, true);
            for (int i = 0; i < 4; ++i) keyFrame();
            key(TUL::Key::SPACE, false);
            for (int i = 0; i < 30; ++i) {
                keyFrame();
                highest = std::max(highest, object->worldPosition().y);
            }
        }
        EXPECT_TRUE(grabber->isGrabbing()) << "the object was let go on the way up";
        EXPECT_GT(highest, from + 30.0f) << "the object never left the ground with the bird: " << state();
        key(TUL::Key::UP, false);
        key(TUL::Key::Q, false);
        for (int i = 0; i < 60; ++i) keyFrame();
        EXPECT_FALSE(grabber->isGrabbing()) << "the grab key let go, the bird still holds it";
    }
}

// The grab key held where nothing lies in reach: the bird goes into its
// grab, seizes nothing, and stands again, so that it walks on with the key
// still held; its flap there takes it off as from standing.
TEST_F(DemoGrabTest, TheStandingBirdThatSeizesNothingWalksOnWithTheGrabKeyHeld) {
    auto* bird = grabComponent<TUL::Box2dBody>(player());
    auto* grabber = grabComponent<Game::Grabber>(player());
    auto* machine = grabComponent<Game::BirdStateMachine>(player());
    ASSERT_TRUE(bird && grabber && machine && node("shard2"));
    auto state = [&] { return std::string(machine->currentStateName().c_str()); };
    // Open ground east of the lone shard, under the coins: nothing there can
    // be grabbed.
    const V2f open = node("shard2")->worldPosition() + V2f(100.0f, 30.0f);
    auto standThere = [&] {
        bird->teleport(open);
        bird->setVelocity(V2f(0.0f, 0.0f));
        return runUntil([&] { return state() == "landed"; }, 4.0);
    };
    ASSERT_TRUE(standThere()) << "the bird never stood: " << state();

    key(TUL::Key::Q, true);
    std::string seen = state();
    bool searched = false, stoodAgain = false;
    for (int i = 0; i < 60 && !stoodAgain; ++i) {
        keyFrame();
        if (state() != seen.substr(seen.rfind(' ') + 1)) seen += " " + state();
        searched = searched || state() == "grab";
        stoodAgain = searched && state() == "landed";
    }
    ASSERT_TRUE(searched) << "the grab key did not start a grab on the ground: " << seen;
    ASSERT_TRUE(stoodAgain) << "the bird that seized nothing never stood again: " << seen;
    EXPECT_FALSE(grabber->isGrabbing());

    const float from = bird->position().x;
    key(TUL::Key::RIGHT, true);
    for (int i = 0; i < 60; ++i) keyFrame();
    key(TUL::Key::RIGHT, false);
    EXPECT_GT(bird->position().x, from + 40.0f) << "the bird did not walk on with the grab key held: " << state();

    // How high a flap with Up takes the bird within a second.
    auto riseOfAFlap = [&] {
        const float from = bird->position().y;
        float highest = from;
        key(TUL::Key::UP, true);
        key(TUL::Key::SPACE, true);
        for (int i = 0; i < 60; ++i) {
            if (i == 2) key(TUL::Key::SPACE, false);
            keyFrame();
            highest = std::max(highest, bird->position().y);
        }
        return highest - from;
    };
    EXPECT_GT(riseOfAFlap(), 30.0f) << "the flap did not take the bird off: " << state();

    // Standing again, the key pressed anew and a flap while the grab still
    // searches: the grab state has no flap of its own, the bird takes off
    // as from standing.
    key(TUL::Key::Q, false);
    key(TUL::Key::UP, false);
    keyFrame();
    ASSERT_TRUE(standThere()) << "the bird never stood again: " << state();
    key(TUL::Key::Q, true);
    for (int i = 0; i < 8 && state() != "grab"; ++i) keyFrame();
    ASSERT_EQ("grab", state());
    EXPECT_GT(riseOfAFlap(), 30.0f) << "the flap during the grab on the ground did not take the bird off: "
                                    << state();
}

} // namespace
