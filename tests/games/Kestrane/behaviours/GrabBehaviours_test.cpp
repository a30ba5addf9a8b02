// The grab target and grab behaviours on a bird creature with the real
// grabber, pilot and flight, on a physics world stepped by the engine's
// fixed step: when the grab request goes on and off, what the grabber
// reaches for, and what a chase does when its target changes, is caught,
// let go or destroyed.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "GrabbingCreatureSupport.h"
#include "Kestrane/behaviours/GrabBehaviours.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "core/Node.h"

namespace KestraneTest {

// The class is declared in the shared header and its members are defined here, in KestraneTest,
// before the unnamed namespace opens. A second definition in another source of the same program
// would clash at link time.
TUL_REGISTER_COMPONENT(TestSwitchedBrain, TUL::UpdatePhase::None)
void TestSwitchedBrain::registerProperties() {}
namespace {

using TUL::Component;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
using TulvarGames::GrabBehaviour;
using TulvarGames::GrabTargetBehaviour;
using TulvarGames::Grabable;
using TulvarGames::Grabber;

// Drives GrabTargetBehaviour on a bird from the shared fixture. The behaviour pointer belongs to
// the last creature chaser made: after Node::destroyAll it must not be used until chaser has run
// again, which is why the table tests build a new creature in each pass.
class GrabTargetTest : public GrabbingCreatureFixture {
protected:
    GrabbingCreature chaser(GrabTargetBehaviour::Def def = GrabTargetBehaviour::Def()) {
        def.state = Symbol("alarm");
        GrabbingCreature c = creature([&](Node* node, std::vector<Component*>& made) {
            behaviour = part<GrabTargetBehaviour>(node, def, made);
        });
        return c;
    }
    // The intruder the WorldView holds, then the state entered and the
    // start task run.
    void chase(const GrabbingCreature& c, Node* intruder) {
        // The intruder is in place before the state is entered, so the start task finds it. The
        // chase starts from that task and not from entering, hence the task pass at the end.
        c.view->setIntruder(intruder, nullptr);
        c.enter("alarm");
        runTasks();
    }
    // A node out of the grabber's reach with nothing to grab by.
    static Node* bareNode(const char* name, V2f at) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        refreshPaths(node);
        return node;
    }
    GrabTargetBehaviour* behaviour = nullptr;
};

TEST_F(GrabTargetTest, TheGrabRequestFollowsReachAndWhoHoldsTheTarget) {
    struct Case {
        const char* what;
        bool grabable;     // the intruder carries a Grabable
        bool heldByOther;  // another node holds it already
        bool aggressive;
        bool chasing, request;
    };
    const std::vector<Case> cases = {
        {"a free crate in reach", true, false, false, true, true},
        {"no Grabable: chased but never grabbed", false, false, false, true, false},
        {"held by another", true, true, false, true, false},
        {"held by another, aggressive", true, true, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GrabTargetBehaviour::Def def;
        def.aggressive = k.aggressive;
        GrabbingCreature c = chaser(def);
        // In reach (the trigger's circle is 2 around the bird), but not
        // touching: the grab has to be asked for.
        Node* target = k.grabable ? crate("target", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f))->getNode()
                                  : crateBody("target", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f))->getNode();
        Node* other = bareNode("other", V2f(30.0f, 50.0f));
        // Attaching the other node directly makes it the holder, though it stands 30 away and has
        // no grabber.
        if (k.heldByOther) target->getComponent<Grabable>()->attach(other);
        // The step lets the physics world bring the crate and the grabber's trigger together
        // before reach is asked for.
        oneStep();
        ASSERT_TRUE(c.bird.grabber->isInReach(target));
        chase(c, target);
        EXPECT_EQ(k.chasing, behaviour->isChasing());
        EXPECT_EQ(target, c.bird.grabber->targetNode());
        // The request starts as the opposite of what the row expects, so the step has to write it.
        // For the crate held by another node it is set to true and must come out false.
        c.bird.pilot->setGrabbing(!k.request);
        oneStep();
        EXPECT_EQ(k.request, c.grabRequest());
        // One step after the request nothing is held yet, so hasTarget is false in the rows that
        // ask for the grab too.
        EXPECT_FALSE(behaviour->hasTarget());
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

TEST_F(GrabTargetTest, ARefusedTypeIsNotChasedAndTheGrabberKeepsItsTarget) {
    GrabTargetBehaviour::Def def;
    def.grabOnly = {TUL::FixedSymbol("Health")};
    GrabbingCreature c = chaser(def);
    Grabable* box = crate("crate", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f));
    Node* earlier = bareNode("earlier", V2f(10.0f, 50.0f));
    // A target set beforehand shows that a refused chase leaves the grabber alone; with none set,
    // clearing and keeping would look the same.
    c.bird.grabber->setTargetNode(earlier);
    chase(c, box->getNode());
    EXPECT_FALSE(behaviour->isChasing());
    EXPECT_EQ(earlier, c.bird.grabber->targetNode());

    // Listed by its registered type name, the crate is chased.
    behaviour->grabOnly = {TUL::FixedSymbol("Health"), TUL::FixedSymbol("Grabable")};
    // The start reads the list anew, and one matching type is enough: Health still matches nothing
    // on the crate, Grabable does. Called directly, it needs neither a new state nor a task pass.
    behaviour->startChase();
    EXPECT_TRUE(behaviour->isChasing());
    EXPECT_EQ(box->getNode(), c.bird.grabber->targetNode());
}

TEST_F(GrabTargetTest, TheChaseStartsAfterTheDrawnDelay) {
    GrabTargetBehaviour::Def def;
    // Both ends are equal, so the draw can only give 0.5. The checks fall on either side of it: no
    // chase after about 0.45, a chase after about 0.55.
    def.startDelayRange = V2f(0.5f, 0.5f);
    GrabbingCreature c = chaser(def);
    Grabable* box = crate("crate", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f));
    chase(c, box->getNode());
    EXPECT_FALSE(behaviour->isChasing());
    EXPECT_TRUE(TUL::TaskManager::instance().isScheduled(behaviour->startTask()));
    wait(0.45);
    EXPECT_FALSE(behaviour->isChasing());
    wait(0.1);
    EXPECT_TRUE(behaviour->isChasing());
}

TEST_F(GrabTargetTest, AChaseInReachEndsInAHoldAndTheCatchShortensTheTimeout) {
    Grabable::Def crateDef;
    crateDef.timeout = 4.0f;
    GrabbingCreature c = chaser();
    Grabable* box = crate("crate", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f), crateDef);
    oneStep();
    chase(c, box->getNode());
    ASSERT_TRUE(reachGrabState(c.bird, Grabber::Holding));
    EXPECT_EQ(box->getNode(), c.bird.grabber->grabbedNode());
    EXPECT_TRUE(behaviour->hasTarget());
    bool property = false;
    ASSERT_TRUE(c.node()->getComponentProperty("GrabTargetBehaviour", "hasTarget", &property));
    EXPECT_TRUE(property);
    // The catch cuts the crate's timeout from 4 to 1 and keeps the 4 in savedTimeout, with the
    // flag set for putting it back.
    EXPECT_FLOAT_EQ(box->timeout, 1.0f);
    EXPECT_TRUE(box->restoreTimeoutOnAttach);
    EXPECT_FLOAT_EQ(box->savedTimeout, 4.0f);
}

TEST_F(GrabTargetTest, LeavingWhileHoldingKeepsTheHoldAndOnlyTheChaseEnds) {
    struct Case {
        const char* what;
        bool stopGrabbingOnExit;
        const char* next;
        bool chasingAfterLeave;
        bool targetKept;
    };
    // Leaving with stop on exit ends the chase and clears the grabber's target, except into
    // "accomplished", where the target stays. With it off, chase and target both survive the
    // change of state. The request stays on in each row, so the crate is not dropped by leaving.
    const std::vector<Case> cases = {
        {"stop on exit", true, "routine", false, false},
        {"stop on exit into accomplished", true, "accomplished", false, true},
        {"chase outlives the state", false, "routine", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GrabTargetBehaviour::Def def;
        def.stopGrabbingOnExit = k.stopGrabbingOnExit;
        GrabbingCreature c = chaser(def);
        Grabable* box = crate("crate", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f));
        oneStep();
        chase(c, box->getNode());
        ASSERT_TRUE(reachGrabState(c.bird, Grabber::Holding));
        c.enter(k.next);
        EXPECT_EQ(k.chasingAfterLeave, behaviour->isChasing());
        EXPECT_TRUE(c.grabRequest()) << "what is held stays held";
        EXPECT_EQ(k.targetKept ? box->getNode() : nullptr, c.bird.grabber->targetNode());
        // The creature lets go: a chase that outlived its state ends now.
        c.bird.pilot->setGrabbing(false);
        // Checked without a step in between: the release itself ends the chase. This matters for
        // the third row, as the first two have already stopped chasing.
        EXPECT_FALSE(behaviour->isChasing());
        EXPECT_FALSE(box->isGrabbedBy(c.node()));
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

TEST_F(GrabTargetTest, ANewIntruderRestartsTheChaseAtOnceAndALostOneDropsTheRequest) {
    GrabbingCreature c = chaser();
    Grabable* first = crate("first", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f));
    Grabable* second = crate("second", V2f(-1.6f, 50.0f), V2f(0.2f, 0.2f));
    oneStep();
    chase(c, first->getNode());
    ASSERT_TRUE(behaviour->isChasing());
    oneStep();
    ASSERT_TRUE(c.grabRequest());
    std::vector<void*>& firstAttached = listen(first->getNode(), "onAttach");

    // The new chase runs at once, without a delay, for the second crate;
    // the first crate's events no longer reach the behaviour.
    c.view->setIntruder(second->getNode(), nullptr);
    EXPECT_TRUE(behaviour->isChasing());
    EXPECT_EQ(second->getNode(), c.bird.grabber->targetNode());
    EXPECT_FALSE(TUL::TaskManager::instance().isScheduled(behaviour->startTask()));
    // The listener proves that the attach event went out; the unchanged timeout shows that the
    // behaviour did not take it for its own catch.
    first->attach(c.node());
    EXPECT_EQ(1u, firstAttached.size());
    EXPECT_FLOAT_EQ(first->timeout, 0.0f) << "the old target's catch is not this chase's";
    first->detach(c.node());

    // Lost: the chase goes on, but nothing is within reach to ask for.
    c.view->setIntruder(nullptr, nullptr);
    oneStep();
    EXPECT_TRUE(behaviour->isChasing());
    EXPECT_FALSE(c.grabRequest());
}

TEST_F(GrabTargetTest, AChasedObjectDestroyedEndsTheChaseBeforeAndWhileHeld) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "while held" : "while chased");
        GrabbingCreature c = chaser();
        Grabable* box = crate("crate", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f));
        oneStep();
        chase(c, box->getNode());
        if (held) {
            ASSERT_TRUE(reachGrabState(c.bird, Grabber::Holding));
        }
        ASSERT_TRUE(behaviour->isChasing());
        // The crate is destroyed first and the view emptied second, so the chase loses its node
        // while it still runs. The steps, and then leaving and entering again without an intruder,
        // must find no chase left and start none.
        Node::destroy(box->getNode(), false);
        c.view->setIntruder(nullptr, nullptr);
        // Every way in reads the chase: the step, the property, leaving.
        steps(3);
        EXPECT_FALSE(behaviour->isChasing());
        EXPECT_FALSE(behaviour->hasTarget());
        EXPECT_FALSE(c.grabRequest());
        c.enter("routine");
        c.enter("alarm");
        runTasks();
        steps(2);
        EXPECT_FALSE(behaviour->isChasing());
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

// ---- Grab behaviour ----------------------------------------------------------

class GrabAnythingTest : public GrabbingCreatureFixture {
protected:
    // Binds the behaviour to "alarm" and keeps it in the fixture's pointer. No intruder is given
    // to the view in these tests, as GrabBehaviour takes what is in reach.
    GrabbingCreature grabbing(bool stopGrabbingOnExit) {
        GrabBehaviour::Def def;
        def.state = Symbol("alarm");
        def.stopGrabbingOnExit = stopGrabbingOnExit;
        return creature([&](Node* node, std::vector<Component*>& made) {
            behaviour = part<GrabBehaviour>(node, def, made);
        });
    }
    GrabBehaviour* behaviour = nullptr;
};

TEST_F(GrabAnythingTest, NothingInReachKeepsTheRequestOffAnythingInReachIsSeized) {
    GrabbingCreature c = grabbing(true);
    Node* earlier = Node::create("earlier", Symbol());
    c.bird.grabber->setTargetNode(earlier);
    c.enter("alarm");
    EXPECT_EQ(nullptr, c.bird.grabber->targetNode()) << "entering names no target";
    for (int i = 0; i < 3; ++i) {
        // Switched on again in each pass, so each step has to turn the request off; a single check
        // would not show that it is kept off.
        c.bird.pilot->setGrabbing(true);
        oneStep();
        EXPECT_FALSE(c.grabRequest()) << i;
    }
    Grabable* box = crate("crate", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f));
    // The request was off after the loop and the test does not set it again, so it is the
    // behaviour that asks for the crate.
    ASSERT_TRUE(reachGrabState(c.bird, Grabber::Holding));
    EXPECT_TRUE(c.grabRequest());
    // Carried out of the trigger, it stays held.
    box->getNode()->getComponent<TUL::Box2dBody>()->setPosition(V2f(6.0f, 50.0f));
    // At x = 6 the crate is outside the trigger's circle of 2. It is attached again after the
    // jump, so the steps below check the request with something held but nothing in reach.
    box->attach(c.node());
    steps(3);
    EXPECT_TRUE(c.grabRequest());
}

TEST_F(GrabAnythingTest, ARequestLeftOnAtExitIsClearedByTheNextRelease) {
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop on exit" : "kept on exit");
        GrabbingCreature c = grabbing(stop);
        crate("crate", V2f(1.6f, 50.0f), V2f(0.2f, 0.2f));
        c.enter("alarm");
        ASSERT_TRUE(reachGrabState(c.bird, Grabber::Holding));
        c.enter("routine");
        // The flag decides both together: with stop on exit the request and the hold end, without
        // it both outlast the state.
        EXPECT_EQ(!stop, c.grabRequest());
        EXPECT_EQ(!stop, c.bird.grabber->isGrabbing());
        if (!stop) {
            // Inactive, it still hears the grabber let go.
            c.bird.grabber->letGo(true);
            EXPECT_FALSE(c.grabRequest());
        }
        Node::destroyAll();
        TUL::EventManager::instance().clear();
    }
}

} // namespace
} // namespace KestraneTest
