// The living tree branch on a real jointed arm: its inverse-kinematics
// chain on the tip "ik", a real Grabber on the node "grabber" under the
// last segment, a real WorldView and an animation state machine on the
// branch node. Grabs are made through the Grabber itself; engine time for
// the branch's tasks is driven by hand.
#include "Kestrane/GameTags.h"
#include "Kestrane/environment/LivingTreeBranch.h"

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "components/ai/WorldView.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/logic/Trigger.h"
#include "components/motion/IkArmSupport.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::LivingTreeBranch;

constexpr TUL::u64 shardTag = TulvarGames::GameTag::shard;

// Tests call branch() first: it fills the raw pointers declared below. Those nodes belong to the
// node tree, so after destroyAll() the pointers are stale until branch() runs again, as in the
// test that loops over two transit points.
class LivingTreeBranchTest : public IkArmFixture {
protected:
    // The task manager is a singleton shared by the tests, so tasks left from before are cleared
    // and updated away before engine time is switched to the fixture's clock.
    void SetUp() override {
        IkArmFixture::SetUp();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([this] { return clock; });
    }
    // Nodes go first, while the task manager still runs on this fixture's clock, so that
    // components can cancel their tasks. The time source captures `this` and must be taken out
    // before the fixture is gone.
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::TaskManager::instance().clear();
        TUL::TaskManager::instance().update();
        TUL::TaskManager::instance().setTimeSource(nullptr);
        IkArmFixture::TearDown();
    }

    // A component of the class with that Def, taken through the set-up
    // stages of a running scene.
    template <class C> static C* started(Node* node, const typename C::Def& def = typename C::Def()) {
        auto* component = add<C>(node);
        // The def is read before the stages run, so that a stage can rely on its values, such as
        // the name of the transit point.
        component->readDef(&def, true);
        for (TUL::u32 stage : {2u, 3u, 4u}) component->setInitStage(stage);
        return component;
    }

    // The branch: "base" with two segments, the tip renamed "ik" with the
    // kinemator, "grabber" under the last segment, the transit point at
    // `transit`.
    LivingTreeBranch* branch(V2f transit = V2f(30.0f, 0.0f)) {
        arm(2, TUL::InverseKinemator::Def(), TUL::Box2dRevoluteJoint::Def(), false);
        // The first segment hangs directly under the base node, so its parent is where the view,
        // the state machine and the branch go.
        base = segments[0]->getNode()->parent();
        tip->setName("ik");
        // Renaming or re-parenting a node changes its path, hence a refresh after each such step
        // before components start on it.
        refreshPaths(tip);
        kinemator = started<TUL::InverseKinemator>(tip);
        Node* hand = TUL::Node::create("grabber", Symbol());
        segments[1]->getNode()->addChild(hand->handle());
        hand->setPosition(V2f(1.0f, 0.0f));
        refreshPaths(hand);
        TUL::Trigger::Def trigger;
        trigger.name = Symbol("grabberTrigger");
        grabTrigger = started<TUL::Trigger>(hand, trigger);
        grabber = started<Grabber>(hand);
        Node* hollow = TUL::Node::create("hollow", Symbol());
        hollow->setPosition(transit);
        refreshPaths(hollow);
        view = started<TUL::WorldView>(base);
        machine = started<TUL::AnimationStateMachine>(base);
        LivingTreeBranch::Def def;
        // Must match the name of the node created above. The branch component starts last, when
        // the tip, the grabber, the view, the state machine and this node already exist.
        def.transitPointName = Symbol("hollow");
        return started<LivingTreeBranch>(base, def);
    }
    static Grabable* object(const char* name, bool isShard) {
        Box2dBody* body = bodyAt(name, V2f(3.0f, 0.0f));
        if (isShard) body->getNode()->addTags(shardTag, false);
        Grabable::Def def;
        // Differs from the 1.0 that a carried shard is expected to get, so the change shows in the
        // test.
        def.timeout = 0.5f;
        return started<Grabable>(body->getNode(), def);
    }
    // Engine time that many seconds after the start, with the tasks due.
    void at(double seconds) {
        clock = start + seconds;
        TUL::TaskManager::instance().update();
    }
    std::string requested() const { return machine->requestedState().c_str(); }

    Node* base = nullptr;
    TUL::InverseKinemator* kinemator = nullptr;
    TUL::Trigger* grabTrigger = nullptr;
    Grabber* grabber = nullptr;
    TUL::WorldView* view = nullptr;
    TUL::AnimationStateMachine* machine = nullptr;
    // Set to the clock right before a grab, so that at() counts seconds from the grab.
    double start = 0.0;
};

// The hold lasts 5 seconds and the rest 1 second. The release runs at 5.01, when the tasks are
// next updated, so the rest ends at about 6.01: still resting at 5.99, reaching again at 6.03.
TEST_F(LivingTreeBranchTest, WhatIsNoShardIsHeldInPanicLetGoAndReachedForAgainASecondLater) {
    LivingTreeBranch* tree = branch();
    EXPECT_EQ(LivingTreeBranch::Reaching, tree->mode());
    Grabable* rock = object("rock", false);
    start = clock;
    grabber->grab(rock, V2f(0.0f, 0.0f));
    ASSERT_TRUE(grabber->isGrabbing());
    EXPECT_FALSE(tree->hasShard());
    EXPECT_EQ(LivingTreeBranch::Holding, tree->mode());
    EXPECT_EQ("panic", requested());
    // What is held in panic is carried nowhere, so the chain has no target.
    EXPECT_EQ(nullptr, kinemator->targetNode());

    at(4.95);
    EXPECT_TRUE(grabber->isGrabbing());
    at(5.01);
    EXPECT_FALSE(grabber->isGrabbing());
    // Both ends of the grab must agree that it is over, the grabber's and the object's.
    EXPECT_FALSE(rock->isGrabbed());
    EXPECT_EQ(LivingTreeBranch::Resting, tree->mode());
    EXPECT_EQ("idle", requested());
    // The trigger is off while the branch rests, so that nothing new is grabbed until the reach
    // resumes.
    EXPECT_FALSE(grabTrigger->isActive());
    // The resume planned for 5.1 went with the rest that the release began.
    at(5.2);
    EXPECT_EQ(LivingTreeBranch::Resting, tree->mode());
    at(5.99);
    EXPECT_EQ(LivingTreeBranch::Resting, tree->mode());
    at(6.03);
    EXPECT_EQ(LivingTreeBranch::Reaching, tree->mode());
    EXPECT_TRUE(grabTrigger->isActive());
}

// The home check is due 2 seconds after the grab. If the transit point was missed, the branch
// rests for a second with the shard still held, then carries on; otherwise it keeps carrying
// without a break.
TEST_F(LivingTreeBranchTest, AShardIsCarriedAndAfterAMissedHomeCheckTheBranchRestsAndCarriesOn) {
    struct Row {
        const char* what;
        V2f transit;
        bool missed;
    };
    // The test steps tasks but no physics, so the rows differ just in distance: (30, 0) lies 30
    // from the origin, (5, 3) about 5.8.
    for (const Row& row : {Row{"far off", V2f(30.0f, 0.0f), true}, Row{"within reach", V2f(5.0f, 3.0f), false}}) {
        SCOPED_TRACE(row.what);
        LivingTreeBranch* tree = branch(row.transit);
        Grabable* shard = object("shard", true);
        start = clock;
        grabber->grab(shard, V2f(0.0f, 0.0f));
        EXPECT_TRUE(tree->hasShard());
        EXPECT_EQ(LivingTreeBranch::Carrying, tree->mode());
        EXPECT_EQ(Node::findNode(Symbol("hollow")), kinemator->targetNode());
        // The shard may not be taken again at once once dropped: a one-time
        // timeout of the rest's length.
        EXPECT_EQ(1.0f, shard->timeout);
        EXPECT_TRUE(shard->restoreTimeoutOnAttach);

        at(1.95);
        EXPECT_EQ(LivingTreeBranch::Carrying, tree->mode());
        at(2.01);
        EXPECT_EQ(row.missed ? LivingTreeBranch::Resting : LivingTreeBranch::Carrying, tree->mode());
        EXPECT_EQ(!row.missed, grabTrigger->isActive());
        // Unlike the rest after a panic hold, this one keeps the object in the grabber.
        EXPECT_TRUE(grabber->isGrabbing());
        // The rest began at 2.01 and ends at about 3.01. As the shard is still held, the branch
        // returns to carrying and not to reaching. In the near row nothing has changed.
        at(3.03);
        EXPECT_EQ(LivingTreeBranch::Carrying, tree->mode());
        EXPECT_TRUE(grabTrigger->isActive());
        // Clears the nodes, so that the next row's lookup of "hollow" finds its own node and not
        // this one.
        Node::destroyAll();
    }
}

// While reaching, the chain follows the view's intruder. While carrying or holding, the target
// belongs to the grabbed object: the transit point for a shard, none for anything else.
TEST_F(LivingTreeBranchTest, ANewIntruderRetargetsOnlyWhileReachingAndLosingItRelaxesTheChain) {
    LivingTreeBranch* tree = branch();
    Node* fox = TUL::Node::create("fox", Symbol());
    Node* lynx = TUL::Node::create("lynx", Symbol());
    view->setIntruder(fox, nullptr);
    EXPECT_EQ(fox, kinemator->targetNode());
    // The second intruder replaces the first without a loss in between, so a direct change must
    // retarget too.
    view->setIntruder(lynx, nullptr);
    EXPECT_EQ(lynx, kinemator->targetNode());
    view->setIntruder(nullptr, nullptr);
    EXPECT_EQ(nullptr, kinemator->targetNode());

    struct Row {
        bool isShard;
        TUL::u32 mode;
        const Node* target;
    };
    for (const Row& row : {Row{true, LivingTreeBranch::Carrying, Node::findNode(Symbol("hollow"))},
                           Row{false, LivingTreeBranch::Holding, nullptr}}) {
        SCOPED_TRACE(row.mode);
        Grabable* thing = object(row.isShard ? "shard" : "rock", row.isShard);
        grabber->grab(thing, V2f(0.0f, 0.0f));
        ASSERT_EQ(row.mode, tree->mode());
        view->setIntruder(fox, nullptr);
        EXPECT_EQ(row.mode, tree->mode());
        EXPECT_EQ(row.target, kinemator->targetNode());
        // Losing the intruder must not end the carry or the hold. It also clears the fox, so that
        // the next row sets it as a new intruder.
        view->setIntruder(nullptr, nullptr);
        EXPECT_EQ(row.mode, tree->mode());
        grabber->letGo(true);
        // Time stands still in this test, so no task would bring the branch back to reaching; the
        // mode is set by hand for the next row.
        tree->setMode(LivingTreeBranch::Reaching);
        Node::destroy(thing->getNode(), true);
    }
}

TEST_F(LivingTreeBranchTest, ReleasingTheBranchCancelsAndDestroysItsTasks) {
    LivingTreeBranch* tree = branch();
    grabber->grab(object("rock", false), V2f(0.0f, 0.0f));
    // The handles are copied now because the branch that hands them out is destroyed below.
    const TUL::PoolHandle letGo = tree->letGoTask();
    const TUL::PoolHandle resume = tree->resumeTask();
    const TUL::PoolHandle home = tree->homeCheckTask();
    ASSERT_TRUE(TUL::TaskManager::instance().isScheduled(letGo));
    Node::destroy(base, true);
    TUL::TaskManager::instance().update();
    // Invalid is more than unscheduled: the tasks themselves must be gone, or they would pile up
    // with every branch released.
    for (TUL::PoolHandle task : {letGo, resume, home}) EXPECT_FALSE(TUL::TaskManager::instance().isValid(task));
    start = clock;
    // Runs past the 5 seconds at which the release would have come due; a task left behind would
    // act on the destroyed branch here.
    at(10.0);
}

} // namespace
} // namespace KestraneTest
