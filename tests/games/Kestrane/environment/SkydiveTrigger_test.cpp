// Entry and exit areas of the sky dive, crossed by bodies of a real world
// through their triggers: the bird's flag, then the event on its root.
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/bird/BirdFoldMovement.h"
#include "Kestrane/environment/SkydiveTrigger.h"
#include "components/logic/Trigger.h"

using namespace TUL;
using TulvarGames::BirdFoldMovement;
using TulvarGames::SkydiveTrigger;

namespace {

// Moves bodies into and out of static trigger boxes and checks what the area does to the crossing
// node. A crossing reaches the area as onEnter or onExit on its own node; the area then writes
// isAboveClouds on the crosser's fold movement, if there is one, and sends enterSkyDrop or
// exitSkyDrop on the root of the crosser's tree, with itself as payload. Crossings are only
// noticed while the world steps, so each move is followed by runUntil on a recorded event.
// Listeners have to be in place before the move.
const V2f inside(0.0f, 0.0f);
// The area reaches 10 units from the origin and the crossing boxes 0.5 from their centre, so at
// 100 the gap is 89.5 and nothing touches.
const V2f outside(100.0f, 0.0f);

class SkydiveTriggerTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity a body stays where a test puts it, so the only crossings are the ones a
        // test makes.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    SkydiveTrigger* area(bool enter) {
        Box2dBody* body = box(enter ? "entry" : "exit", V2f(0.0f, 0.0f), V2f(10.0f, 10.0f), b2_staticBody);
        attach<Trigger>(body->getNode(), Trigger::Def());
        SkydiveTrigger::Def def;
        def.isEnterArea = enter;
        // The kind is set in the definition before the attach, because the area picks the crossing
        // it listens for when it starts.
        return attach<SkydiveTrigger>(body->getNode(), def);
    }
    // A bird's body below a model root, with the fold movement carrying the flag.
    BirdFoldMovement* bird(V2f at, bool aboveClouds, bool withRoot = true) {
        Box2dBody* body = box("bird", at, V2f(0.5f, 0.5f), b2_dynamicBody);
        // A resting body would fall asleep, and Box2D does not update contacts between a sleeping
        // body and a static one.
        body->setAllowSleep(false);
        if (withRoot) {
            root = Node::create("model", Symbol());
            root->addChild(body->getNode()->handle());
            refreshPaths(root);
        } else {
            // The body's node has no parent here, so it is the root of its own tree.
            root = body->getNode();
        }
        BirdFoldMovement::Def def;
        def.isAboveClouds = aboveClouds;
        return attach<BirdFoldMovement>(body->getNode(), def);
    }
    // Places the body directly, without passing through the space between. The speed is cleared so
    // that it does not drift across the border again before the test looks.
    static void moveTo(BirdFoldMovement* fold, V2f at) {
        b2Body* b2 = fold->getNode()->getComponent<Box2dBody>()->b2body();
        b2->SetTransform(Box2dManager::toPhysics(at), 0.0f);
        b2->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    }
    Node* root = nullptr;
};

TEST_F(SkydiveTriggerTest, AnEntryAreaSetsTheFlagThenSendsOnTheRoot) {
    SkydiveTrigger* entry = area(true);
    BirdFoldMovement* fold = bird(outside, false);
    std::vector<void*>& entered = listen(root, "enterSkyDrop");
    std::vector<void*>& exited = listen(root, "exitSkyDrop");
    std::vector<void*>& onChild = listen(fold->getNode(), "enterSkyDrop");
    std::vector<bool> flagAtEvent;
    // The flag is sampled inside the handler, since reading it after the step could not tell
    // whether it was written before or after the event.
    onEvent(root, "enterSkyDrop", [&](void*) { flagAtEvent.push_back(fold->isAboveClouds); });

    moveTo(fold, inside);
    ASSERT_TRUE(runUntil([&] { return !entered.empty(); }, 1.0));
    EXPECT_EQ(entered, std::vector<void*>{entry});
    EXPECT_EQ(flagAtEvent, std::vector<bool>{true}) << "the flag is written before the event";
    EXPECT_TRUE(onChild.empty()) << "the event goes to the root of the tree only";

    // Leaving an entry area changes nothing.
    fold->isAboveClouds = true;
    std::vector<void*>& left = listen(entry->getNode(), "onExit");
    moveTo(fold, outside);
    // Waits for the exit to have really happened; otherwise the checks for no change would pass
    // simply because nothing had crossed yet.
    ASSERT_TRUE(runUntil([&] { return !left.empty(); }, 1.0));
    EXPECT_TRUE(fold->isAboveClouds);
    EXPECT_EQ(entered.size(), 1u);
    EXPECT_TRUE(exited.empty());
}

TEST_F(SkydiveTriggerTest, AnExitAreaClearsTheFlagThenSends) {
    SkydiveTrigger* exit = area(false);
    // The flag starts out true so that clearing it can be seen.
    BirdFoldMovement* fold = bird(outside, true);
    std::vector<void*>& entered = listen(root, "enterSkyDrop");
    std::vector<void*>& exited = listen(root, "exitSkyDrop");
    std::vector<bool> flagAtEvent;
    onEvent(root, "exitSkyDrop", [&](void*) { flagAtEvent.push_back(fold->isAboveClouds); });

    // Entering an exit area changes nothing.
    std::vector<void*>& arrived = listen(exit->getNode(), "onEnter");
    moveTo(fold, inside);
    ASSERT_TRUE(runUntil([&] { return !arrived.empty(); }, 1.0));
    EXPECT_TRUE(fold->isAboveClouds);
    EXPECT_TRUE(exited.empty());

    moveTo(fold, outside);
    ASSERT_TRUE(runUntil([&] { return !exited.empty(); }, 1.0));
    EXPECT_EQ(exited, std::vector<void*>{exit});
    EXPECT_EQ(flagAtEvent, std::vector<bool>{false});
    EXPECT_FALSE(fold->isAboveClouds);
    EXPECT_TRUE(entered.empty());
}

TEST_F(SkydiveTriggerTest, TurningTheKindOverAfterTheStartKeepsTheCrossingButNotTheEvent) {
    SkydiveTrigger* entry = area(true);
    // The area already listens for entries when its kind is turned over. An entry then still sets
    // the flag from false to true, but neither sky drop event is sent.
    entry->isEnterArea = false;
    BirdFoldMovement* fold = bird(outside, false);
    std::vector<void*>& entered = listen(root, "enterSkyDrop");
    std::vector<void*>& exited = listen(root, "exitSkyDrop");
    std::vector<void*>& arrived = listen(entry->getNode(), "onEnter");
    std::vector<void*>& left = listen(entry->getNode(), "onExit");

    moveTo(fold, inside);
    ASSERT_TRUE(runUntil([&] { return !arrived.empty(); }, 1.0));
    EXPECT_TRUE(fold->isAboveClouds) << "entries are still what it hears";
    EXPECT_TRUE(entered.empty());

    moveTo(fold, outside);
    ASSERT_TRUE(runUntil([&] { return !left.empty(); }, 1.0));
    EXPECT_TRUE(fold->isAboveClouds) << "it never started to hear exits";
    EXPECT_TRUE(exited.empty());
}

TEST_F(SkydiveTriggerTest, ACrossingRootIsItsOwnTargetAndNodesWithoutTheFlagStillSend) {
    struct Case {
        const char* what;
        bool withFold;
    } cases[] = {{"a bird without a parent", true}, {"a crate", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        // Drops the recordings of the previous case, whose nodes have just been destroyed.
        taps.clear();
        SkydiveTrigger* entry = area(true);
        Node* crosser = nullptr;
        BirdFoldMovement* fold = nullptr;
        if (c.withFold) {
            fold = bird(outside, false, false);
            crosser = fold->getNode();
        } else {
            Box2dBody* crate = box("crate", outside, V2f(0.5f, 0.5f), b2_dynamicBody);
            crate->setAllowSleep(false);
            crosser = crate->getNode();
        }
        std::vector<void*>& entered = listen(crosser, "enterSkyDrop");
        Box2dBody* body = crosser->getComponent<Box2dBody>();
        // Sets the transform directly because moveTo needs a fold movement, which the crate lacks.
        body->b2body()->SetTransform(Box2dManager::toPhysics(inside), 0.0f);
        ASSERT_TRUE(runUntil([&] { return !entered.empty(); }, 1.0));
        EXPECT_EQ(entered, std::vector<void*>{entry});
        if (fold) {
            EXPECT_TRUE(fold->isAboveClouds);
        }
    }
}

TEST_F(SkydiveTriggerTest, TheAreaKindIsSavedAndLoaded) {
    SkydiveTrigger* exit = area(false);
    // createDef hands over a new definition, which the unique_ptr frees.
    std::unique_ptr<Component::Def> def(exit->createDef());
    EXPECT_FALSE(static_cast<SkydiveTrigger::Def*>(def.get())->isEnterArea);
    // The default kind is an entry area, so the false read above can only come from the
    // component's own value.
    EXPECT_TRUE(static_cast<const SkydiveTrigger::Def*>(exit->defaultDef())->isEnterArea);
}

} // namespace
