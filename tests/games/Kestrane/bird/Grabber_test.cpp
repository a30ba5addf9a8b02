// The bird's grabber on a real physics world stepped by the engine's fixed
// step, with the real state machine, pilot and flight: the search in the
// grab trigger, the pull of the rope joints, the hold, the safety lines and
// the release.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "GrabbingBirdFixture.h"
#include "Kestrane/GameState.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Trigger.h"

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::Box2dFixture;
using TUL::Box2dJoint;
using TUL::Box2dRopeJoint;
using TUL::Component;
using TUL::Node;
using TUL::Symbol;
using TUL::V2f;
using TulvarGames::Grabable;
using TulvarGames::Grabber;

TUL::f32 distance(V2f a, V2f b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// Adds nothing to the fixture beyond the suite name. GoogleTest builds a new fixture object for
// each test, but a case loop inside one test shares a single world and has to remove its own
// nodes.
class GrabberTest : public GrabbingBirdFixture {};

TEST_F(GrabberTest, SeizesTheCrateReelsItInCarriesItAndLetsGo) {
    // The rope hangs from a point 0.05 behind the bird's centre, so that
    // the crate's face lies inside the reach and 2.0 from the rope's end.
    BodyBird b = grabbingBird(Grabber::Def(), [](Node* node, std::vector<Component*>&) {
        // The child gives the rope an end apart from the bird's centre. The crate is centred at
        // 2.45 and its left face lies at 1.95, so the gap to -0.05 is exactly 2.0, the full reach.
        // Moving either the anchor or the crate changes the rope length checked below.
        Node* end = Node::create("grabAnchor", Symbol());
        end->setPosition(V2f(-0.05f, 0.0f));
        node->addChild(end->handle());
        refreshPaths(node);
    });
    Grabable* box = crate("crate", V2f(2.45f, 50.0f));
    // The returned reference is kept because the list behind it grows with each event. Both lists
    // must exist before the grab starts, or the first event would go uncounted.
    std::vector<void*>& grabbed = listen(b.node, "targetGrabbed");
    std::vector<void*>& released = listen(b.node, "targetReleased");
    oneStep();
    oneStep();
    ASSERT_TRUE(b.grabber->isInReach(box->getNode()));
    EXPECT_FLOAT_EQ(b.grabber->maxReach, 2.0f);

    std::vector<void*>& entered = listen(b.node, "enterGrab");
    b.pilot->setGrabbing(true);
    // Asking the pilot to grab does not enter the state at once, so the loop steps until the event
    // arrives. The bound of 10 turns a state machine that never gets there into a failed assertion
    // instead of a hang.
    for (int i = 0; i < 10 && entered.empty(); ++i) oneStep();
    ASSERT_EQ(1u, entered.size());
    EXPECT_FLOAT_EQ(b.grabber->reach, b.grabber->maxReach);
    // The first search step already reaches the crate.
    oneStep();
    ASSERT_EQ(Grabber::Pulling, b.grabber->state);
    Box2dJoint* rope = onlyGrabJoint(b);
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(rope->joint(), nullptr);
    // The nearest point of the crate: its left face.
    EXPECT_TRUE(nearVector(rope->anchorAWorld(), V2f(1.95f, 50.0f), 1e-3f));
    EXPECT_TRUE(nearVector(rope->anchorBWorld(), V2f(-0.05f, 50.0f), 1e-3f));
    // The rope starts with exactly the gap it bridges, 1.95 - (-0.05) = 2.0, so the crate is not
    // jerked when the joint appears.
    EXPECT_NEAR(static_cast<Box2dRopeJoint*>(rope)->maxLength(), 2.0f, 1e-3f);
    // The grab point is kept in the crate's own coordinates: 1.95 - 2.45 = -0.5 along x. It
    // therefore stays on the same face while the crate moves.
    EXPECT_TRUE(nearVector(b.grabber->grabPoint, V2f(-0.5f, 0.0f), 1e-3f));
    EXPECT_EQ(box->getNode(), b.grabber->grabbedNode());
    EXPECT_TRUE(box->isGrabbedBy(b.node));

    // The rope shortens from 2.0 to 0.05, which is 1.95 over 36 steps or about 0.054 a step on
    // average. The length must stay above the end value through step 35 and meet it on step 36.
    // The state is still Pulling on that last step; the change to Holding takes one more.
    for (int step = 1; step <= 36; ++step) {
        oneStep();
        bool hasTarget = false;
        // The property is read by component and property name, through the node. Starting from
        // false makes the check fail if the lookup writes nothing.
        b.node->getComponentProperty("Grabber", "hasTarget", &hasTarget);
        ASSERT_TRUE(hasTarget) << step;
        ASSERT_EQ(Grabber::Pulling, b.grabber->state) << step;
        const TUL::f32 length = static_cast<Box2dRopeJoint*>(rope)->maxLength();
        if (step < 36) {
            ASSERT_GT(length, 0.05f) << step;
        } else {
            EXPECT_FLOAT_EQ(length, 0.05f);
        }
    }
    oneStep();
    EXPECT_EQ(Grabber::Holding, b.grabber->state);
    EXPECT_EQ(1u, grabbed.size());
    // The event's payload is the address of the grabber that made the catch.
    EXPECT_EQ(b.grabber, grabbed.front());

    // Carried along while the bird flies.
    b.steer(V2f(1.0f, 0.0f));
    TUL::f32 worst = 0.0f;
    for (int i = 0; i < 120; ++i) {
        frame();
        // The largest gap over all 120 frames is kept, so that a brief stretch in mid-flight is
        // not hidden by a good final position.
        worst = std::max(worst, distance(rope->anchorAWorld(), rope->anchorBWorld()));
    }
    // Shows that the bird really travelled. With a bird at rest the rope would hardly be loaded
    // and the length check below would prove little.
    EXPECT_GT(b.body->position().x, 1.0f);
    // Box2D tolerates a joint error of about b2_linearSlop, so the rope may exceed its 0.05 by
    // that much; the last term covers float rounding.
    EXPECT_LE(worst, 0.05f + b2_linearSlop + 1e-4f);

    b.pilot->setGrabbing(false);
    // The release happens inside setGrabbing(false), before any further step. Only the physics
    // joint is gone; the rope component stays, which is why the pointer can still be asked.
    EXPECT_EQ(nullptr, rope->joint());
    EXPECT_EQ(1u, released.size());
    EXPECT_EQ(Grabber::LetGo, b.grabber->state);
    EXPECT_FALSE(box->isGrabbedBy(b.node));
    // Another step lets the state machine react to the released button, which must not report the
    // same release a second time.
    oneStep();
    EXPECT_EQ(1u, released.size());
}

TEST_F(GrabberTest, TheSearchTakesTheNearestAllowedCandidate) {
    struct Case {
        const char* what;
        TUL::f32 expansionTime;
        V2f first, second;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // The trigger's order is the node pool's: "a" was made first.
        {"equal distances: the trigger's first", 1.0f, V2f(0.0f, 52.2f), V2f(0.0f, 47.8f), "a"},
        {"the nearer one", 1.0f, V2f(0.0f, 52.4f), V2f(2.0f, 50.0f), "b"},
        // Entering the grab state gives the full reach at once; a reach of
        // 0 or less grows to full at once too, and accepts every distance.
        {"no expansion", 0.0f, V2f(0.0f, 52.4f), V2f(2.0f, 50.0f), "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grabber::Def def;
        def.expansionTime = c.expansionTime;
        BodyBird b = grabbingBird(def);
        Grabable* a = crate("a", c.first, V2f(0.3f, 0.3f));
        Grabable* other = crate("b", c.second, V2f(0.3f, 0.3f));
        oneStep();
        b.pilot->setGrabbing(true);
        ASSERT_TRUE(reachGrabState(b, Grabber::Pulling));
        const Node* taken = b.grabber->grabbedNode();
        ASSERT_NE(taken, nullptr);
        EXPECT_STREQ(c.expected, taken->name().c_str());
        // The cases share one world, so the target is released and all three nodes are destroyed
        // before the next row. A crate left behind would be a candidate there too. The extra step
        // lets the world run once without them.
        b.pilot->setGrabbing(false);
        for (Node* node : {b.node, a->getNode(), other->getNode()}) Node::destroy(node, false);
        oneStep();
    }
}

// The ranking outweighs distance: the plain crate is 1.5 from the bird's centre and the tagged one
// 2.0, yet the tagged one is taken. The shared name "claws" is what connects the prioritizer to
// the grabber, so both must be renamed together.
TEST_F(GrabberTest, ThePrioritizerOfTheSameNameRanksTheCandidates) {
    Grabber::Def def;
    def.name = Symbol("claws");
    BodyBird b = grabbingBird(def, [](Node* node, std::vector<Component*>& made) {
        TUL::Prioritizer::Def ranking;
        ranking.name = Symbol("claws");
        ranking.priorityTags = {Symbol("shard")};
        part<TUL::Prioritizer>(node, ranking, made);
    });
    crate("near", V2f(1.5f, 50.0f), V2f(0.3f, 0.3f));
    Grabable* far = crate("far", V2f(0.0f, 48.0f), V2f(0.3f, 0.3f));
    far->getNode()->addTags(Grabber::shardTag, false);
    oneStep();
    b.pilot->setGrabbing(true);
    ASSERT_TRUE(reachGrabState(b, Grabber::Pulling));
    EXPECT_EQ(far->getNode(), b.grabber->grabbedNode());
    // Holding the shard shows on the bird.
    EXPECT_TRUE(b.node->hasAnyTag(Grabber::hasShardTag));
    bool hasShard = false;
    b.node->getComponentProperty("Grabber", "hasShard", &hasShard);
    EXPECT_TRUE(hasShard);
    b.pilot->setGrabbing(false);
    // The bird's tag goes with the release, but targetIsShard() still answers for the last target.
    // It therefore cannot tell whether a shard is being held now; the tag can.
    EXPECT_FALSE(b.node->hasAnyTag(Grabber::hasShardTag));
    EXPECT_TRUE(b.grabber->targetIsShard());
}

TEST_F(GrabberTest, TheCrateJustReleasedWaitsForItsTimeoutAnotherIsTakenAtOnce) {
    BodyBird b = grabbingBird();
    Grabable::Def slow;
    slow.timeout = 0.5f;
    Grabable* first = crate("first", V2f(1.2f, 50.0f), V2f(0.3f, 0.3f), slow);
    oneStep();
    b.pilot->setGrabbing(true);
    ASSERT_TRUE(reachGrabState(b, Grabber::Pulling));
    ASSERT_EQ(first->getNode(), b.grabber->grabbedNode());
    b.pilot->setGrabbing(false);
    ASSERT_EQ(Grabber::LetGo, b.grabber->state);
    // The rope's pull would carry it out of the trigger.
    first->getNode()->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
    // Taken from the grabber itself, so that the waiting time below is measured from the moment it
    // recorded and not from some later step.
    const TUL::f32 releasedAt = b.grabber->releaseTime;

    // Grabbing again at once: refused for the timeout.
    b.pilot->setGrabbing(true);
    ASSERT_TRUE(reach(b, "grab"));
    // The whole stretch has to lie inside the 0.5 s timeout. The crate is the only candidate, so a
    // state other than Searching here would mean it was taken too early.
    for (int i = 0; i < 30; ++i) oneStep();
    EXPECT_EQ(Grabber::Searching, b.grabber->state);
    EXPECT_TRUE(runUntil([&] { return b.grabber->state == Grabber::Pulling; }, 1.0))
        << b.state() << " " << b.grabber->state << " " << b.grabber->isInReach(first->getNode()) << " "
        << first->getNode()->worldPosition().x << "," << first->getNode()->worldPosition().y << " "
        << b.node->getComponent<TUL::Trigger>()->numNodesInside();
    // The wait above also ends if the crate is taken too soon, so the elapsed time is checked
    // separately, on the engine's own clock.
    EXPECT_GE(engine.currentTime() - releasedAt, 0.5f);
    EXPECT_EQ(first->getNode(), b.grabber->grabbedNode());

    // Another object is taken right after a release.
    b.pilot->setGrabbing(false);
    // The first crate has just been released again and is back in its timeout. The new one, on the
    // bird's other side, has no release to wait for and must be taken without delay.
    Grabable* second = crate("second", V2f(-1.2f, 50.0f), V2f(0.3f, 0.3f));
    oneStep();
    b.pilot->setGrabbing(true);
    ASSERT_TRUE(reachGrabState(b, Grabber::Pulling));
    EXPECT_EQ(second->getNode(), b.grabber->grabbedNode());
}

// The bird is itself grabable here and is held by the crate in front of it. If the search accepted
// that crate, the two would hold each other.
TEST_F(GrabberTest, ANodeThatHoldsThisBirdIsNeverACandidate) {
    BodyBird b = grabbingBird(Grabber::Def(), [](Node* node, std::vector<Component*>& made) {
        part<Grabable>(node, Grabable::Def(), made);
    });
    Grabable* holder = crate("holder", V2f(1.2f, 50.0f), V2f(0.3f, 0.3f));
    b.node->getComponent<Grabable>()->attach(holder->getNode());
    oneStep();
    // The held bird's machine is in "grabbed"; the grab state is entered
    // by hand.
    b.send("enterGrab");
    for (int i = 0; i < 30; ++i) oneStep();
    EXPECT_EQ(Grabber::Searching, b.grabber->state) << b.state();
    // Nothing but the hold stood in the way: once it ends, the search already running takes the
    // same crate, without another "enterGrab".
    b.node->getComponent<Grabable>()->detach(holder->getNode());
    EXPECT_TRUE(reachGrabState(b, Grabber::Pulling));
}

TEST_F(GrabberTest, ThreeGrabJointsSpreadTheirGrabPointsAcrossTheLineToTheObject) {
    Grabber::Def def;
    // One grab joint is looked up for each of these child nodes. The third argument of
    // grabbingBird() below is false so that the bird has no grab rope besides those made here.
    def.grabJointNodes = {Symbol("foot0"), Symbol("foot1"), Symbol("foot2")};
    def.grabNodeOffset = 0.1f;
    BodyBird b = grabbingBird(def, [](Node* node, std::vector<Component*>& made) {
        for (const char* name : {"foot0", "foot1", "foot2"}) {
            Box2dBody* foot = makeBody(name, V2f(0.0f, 0.0f), V2f(0.1f, 0.1f));
            node->addChild(foot->getNode()->handle());
            made.push_back(foot);
            part<Box2dRopeJoint>(foot->getNode(), looseRope("grabberJoint"), made);
        }
        // The feet became children only in the loop above, so the paths are refreshed before
        // anything looks them up by name.
        refreshPaths(node);
    }, false);
    ASSERT_EQ(3u, b.grabber->grabJoints().size());
    Grabable* box = crate("crate", V2f(1.5f, 50.0f), V2f(0.3f, 0.3f));
    // The anchor lies left of the object's origin: the row runs along y.
    b.grabber->grab(box, V2f(1.2f, 50.0f), true);
    const std::vector<Box2dJoint*> joints = b.grabber->grabJoints();
    const TUL::f32 expectedY[] = {-0.1f, 0.0f, 0.1f};
    for (std::size_t k = 0; k < joints.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(joints[k]->joint(), nullptr);
        EXPECT_TRUE(nearVector(joints[k]->anchorAWorld(), V2f(1.2f, 50.0f + expectedY[k]), 1e-4f));
    }

    // The same Def applied again (an undo, a template change) keeps one
    // joint per foot.
    b.grabber->letGo(true);
    // The joints found earlier must be replaced, not added to: appending would give 6 here instead
    // of 3. The shorter list below must likewise drop the joint of "foot1".
    b.grabber->readDef(&def, true);
    EXPECT_EQ(3u, b.grabber->grabJoints().size());
    Grabber::Def two = def;
    two.grabJointNodes = {Symbol("foot0"), Symbol("foot2")};
    b.grabber->readDef(&two, true);
    EXPECT_EQ(2u, b.grabber->grabJoints().size());
}

TEST_F(GrabberTest, SafetyLinesRunAlongTheLimbsAndAreRebuiltWhenTheObjectChainChanges) {
    // bird (0, 50) - hinge - leg (0, 49.5) - hinge - foot (0, 49), the rope
    // hanging from the foot's "grabAnchor" at (0, 48.7); the crate hangs on
    // a hinge at its origin (0, 47.5) from a static branch.
    Grabber::Def def;
    def.safetyLineToParent = true;
    // The path is relative to the bird and separated by dots, because the foot is a child of the
    // leg and not of the bird.
    def.grabJointNodes = {Symbol("leg.foot")};
    TUL::Box2dRevoluteJoint* legHinge = nullptr;
    TUL::Box2dRevoluteJoint* footHinge = nullptr;
    BodyBird b = grabbingBird(def, [&](Node* node, std::vector<Component*>& made) {
        // Bodies of child nodes move in world space, as bound bodies do.
        Box2dBody* leg = makeBody("leg", V2f(0.0f, 49.5f), V2f(0.1f, 0.1f));
        node->addChild(leg->getNode()->handle());
        Box2dBody* foot = makeBody("foot", V2f(0.0f, 49.0f), V2f(0.1f, 0.1f));
        leg->getNode()->addChild(foot->getNode()->handle());
        for (Box2dBody* limb : {leg, foot}) limb->getNode()->setUseParentTransform(false);
        Node* end = Node::create("grabAnchor", Symbol());
        // The position is local to the foot at (0, 49), which puts the rope's end at (0, 48.7).
        // This 0.3 up to the foot's hinge enters the lengths of the first two lines below.
        end->setPosition(V2f(0.0f, -0.3f));
        foot->getNode()->addChild(end->handle());
        refreshPaths(node);
        legHinge = part<TUL::Box2dRevoluteJoint>(leg->getNode(), TUL::Box2dRevoluteJoint::Def(), made);
        footHinge = part<TUL::Box2dRevoluteJoint>(foot->getNode(), TUL::Box2dRevoluteJoint::Def(), made);
        part<Box2dRopeJoint>(foot->getNode(), looseRope("grabberJoint"), made);
        // The grabber finds its safety lines by these names and hands them out by index through
        // safetyLine(). They sit on the bird's node, whichever bodies they later tie together.
        for (const char* line : {"safetyLine0", "safetyLine1", "safetyLine2"})
            part<Box2dRopeJoint>(node, looseRope(line), made);
    }, false);
    ASSERT_TRUE(nearVector(legHinge->anchorAWorld(), V2f(0.0f, 49.5f), 1e-4f));
    ASSERT_TRUE(nearVector(footHinge->anchorAWorld(), V2f(0.0f, 49.0f), 1e-4f));

    // The branch's body is centred at (0, 0), but the crate hangs from it at (0, 47.5). The third
    // line must use that hinge point as its anchor on the branch, not the body's centre.
    Box2dBody* branch = box("branch", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f), b2_staticBody);
    Grabable* hanging = crate("crate", V2f(0.0f, 47.5f), V2f(0.3f, 0.3f));
    branch->getNode()->addChild(hanging->getNode()->handle());
    hanging->getNode()->setUseParentTransform(false);
    refreshPaths(branch->getNode());
    auto* crateHinge = attach<TUL::Box2dRevoluteJoint>(hanging->getNode(), TUL::Box2dRevoluteJoint::Def());
    ASSERT_NE(crateHinge->joint(), nullptr);

    b.grabber->grab(hanging, V2f(0.0f, 47.8f), true);
    Box2dRopeJoint* lines[3] = {b.grabber->safetyLine(0), b.grabber->safetyLine(1), b.grabber->safetyLine(2)};
    struct Expected {
        const Box2dBody* bodyA;
        V2f anchorA;
        const Box2dBody* bodyB;
        V2f anchorB;
        TUL::f32 length;
    };
    // The lengths follow the limbs, not the present gap. From the grab point at 47.8 to the leg's
    // hinge at 49.5 is 1.7, yet the first line gets 0.8: 49.0 - 48.7 = 0.3 plus 49.5 - 49.0 = 0.5.
    // The third adds 47.8 - 47.5 = 0.3 on the object's side to the shortest line's 0.3, giving
    // 0.6.
    const Expected expected[3] = {
        // To the chain's root: 0.3 to the foot's hinge, 0.5 on to the leg's.
        {hanging->getNode()->getComponent<Box2dBody>(), V2f(0.0f, 47.8f), b.body, V2f(0.0f, 49.5f), 0.8f},
        // To the parent limb at the foot's hinge.
        {hanging->getNode()->getComponent<Box2dBody>(), V2f(0.0f, 47.8f),
         legHinge->getNode()->getComponent<Box2dBody>(), V2f(0.0f, 49.0f), 0.3f},
        // The two chain roots: 0.3 on the object's side plus the shortest line.
        {branch, V2f(0.0f, 47.5f), b.body, V2f(0.0f, 49.5f), 0.6f},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(lines[i], nullptr);
        ASSERT_NE(lines[i]->joint(), nullptr);
        EXPECT_EQ(expected[i].bodyA, lines[i]->bodyAComponent());
        EXPECT_EQ(expected[i].bodyB, lines[i]->bodyBComponent());
        EXPECT_TRUE(nearVector(lines[i]->anchorAWorld(), expected[i].anchorA, 1e-4f));
        EXPECT_TRUE(nearVector(lines[i]->anchorBWorld(), expected[i].anchorB, 1e-4f));
        EXPECT_NEAR(expected[i].length, lines[i]->maxLength(), 1e-4f);
        // By default Box2D turns off collisions between two bodies tied by a joint. The lines have
        // to keep them on, or the crate could pass through the bird's limbs.
        EXPECT_TRUE(lines[i]->collideConnected());
    }

    // The object's hinge goes: the lines are built again, the tie between
    // the chain roots no longer.
    crateHinge->destroyJoint(false);
    EXPECT_NE(lines[0]->joint(), nullptr);
    EXPECT_NE(lines[1]->joint(), nullptr);
    EXPECT_EQ(lines[2]->joint(), nullptr);

    b.grabber->letGo(false);
    for (Box2dRopeJoint* line : lines) EXPECT_EQ(line->joint(), nullptr);
}

// Two grabbers compete for one crate. While the first is still pulling, the second is turned away
// and the first loses nothing; once the first merely holds, the second takes over and the first
// must let go.
TEST_F(GrabberTest, ANonPolygamousObjectIsRefusedWhilePulledAndTakenWhenMerelyHeld) {
    BodyBird b = grabbingBird();
    Grabable::Def single;
    single.polygamous = false;
    Grabable* box = crate("crate", V2f(1.5f, 50.0f), V2f(0.3f, 0.3f), single);
    Box2dBody* otherBody = makeBody("other", V2f(3.0f, 50.0f), V2f(0.3f, 0.3f));
    // No pilot flies this body, so its gravity is switched off to keep it in place while the world
    // runs below.
    otherBody->setSavedGravityScale(0.0f);
    Node* otherNode = otherBody->getNode();
    std::vector<Component*> made{otherBody};
    part<Box2dRopeJoint>(otherNode, looseRope("grabberJoint"), made);
    Grabber* other = part<Grabber>(otherNode, Grabber::Def(), made);
    // The stages are the outer loop, so all parts finish one stage before any starts the next. A
    // part can then rely on its neighbours having reached the stage before its own.
    for (TUL::u32 stage : {2u, 3u, 4u})
        for (Component* c : made) c->setInitStage(stage);
    std::vector<void*>& otherReleased = listen(otherNode, "targetReleased");
    std::vector<void*>& damage = listen(box->getNode(), "damage");

    other->grab(box, V2f(1.8f, 50.0f), true);
    ASSERT_EQ(Grabber::Pulling, other->state);
    b.grabber->grab(box, V2f(1.2f, 50.0f), true);
    EXPECT_EQ(Grabber::LetGo, b.grabber->state);
    EXPECT_EQ(nullptr, onlyGrabJoint(b)->joint());
    EXPECT_TRUE(otherReleased.empty());

    // Set by hand to skip the reeling in; only the state matters for the second attempt.
    other->state = Grabber::Holding;
    // The tag and the half second would be enough for a stun on an ordinary release, as 0.25 s is
    // in the stun test. The empty damage list below can therefore only come from the release being
    // forced.
    box->getNode()->addTags(Grabber::creatureTag, false);
    run(0.5);
    b.grabber->grab(box, V2f(1.2f, 50.0f), true);
    EXPECT_EQ(Grabber::Pulling, b.grabber->state);
    EXPECT_EQ(Grabber::LetGo, other->state);
    EXPECT_EQ(1u, otherReleased.size());
    // Taken over by force: no stun.
    EXPECT_TRUE(damage.empty());
    EXPECT_TRUE(box->isGrabbedBy(b.node));
    EXPECT_FALSE(box->isGrabbedBy(otherNode));
}

// A stun needs three things together: a creature that is not a mammal, a long enough carry and a
// release that is not forced. The first row meets them all and each other row breaks exactly one.
// The 0.15 s and 0.25 s rows enclose the shortest carry that counts.
TEST_F(GrabberTest, ACreatureCarriedLongEnoughIsStunnedWhenLetGo) {
    struct Case {
        const char* what;
        TUL::u64 tags;
        TUL::f64 held;
        bool forced;
        bool stunned;
    };
    const std::vector<Case> cases = {
        {"a bird creature held 0.25 s", Grabber::creatureTag, 0.25, false, true},
        {"held only briefly", Grabber::creatureTag, 0.15, false, false},
        {"a mammal", Grabber::creatureTag | Grabber::mammalTag, 0.25, false, false},
        {"an object", 0, 0.25, false, false},
        {"a forced release", Grabber::creatureTag, 0.25, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyBird b = grabbingBird();
        Grabable* prey = crate("prey", V2f(1.5f, 50.0f), V2f(0.3f, 0.3f));
        prey->getNode()->addTags(c.tags, false);
        std::vector<TulvarGames::Damage> received;
        onEvent(prey->getNode(), "damage", [&](void* payload) {
            // The payload is copied, so the checks after letGo() do not depend on how long the
            // sender keeps its own object.
            received.push_back(*static_cast<TulvarGames::Damage*>(payload));
        });
        b.grabber->grab(prey, V2f(1.2f, 50.0f), true);
        ASSERT_TRUE(b.grabber->isGrabbing());
        run(c.held);
        b.grabber->letGo(c.forced);
        ASSERT_EQ(c.stunned ? 1u : 0u, received.size());
        if (c.stunned) {
            const TulvarGames::Damage& stun = received.front();
            EXPECT_EQ(TulvarGames::Damage::Stun, stun.type);
            // The stun does no harm in itself: the amount and both damping factors are zero, and
            // only the type and the recovery time carry meaning.
            EXPECT_EQ(0.0f, stun.amount);
            EXPECT_EQ(0.0f, stun.linearDampingFactor);
            EXPECT_EQ(0.0f, stun.angularDampingFactor);
            EXPECT_EQ(1.5f, stun.recoverDuration);
        }
        // The listener refers to received, which ends with this pass of the loop. It has to go
        // before the nodes are destroyed and stepped, or a late event could write to a dead list.
        taps.clear();
        for (Node* node : {b.node, prey->getNode()}) Node::destroy(node, false);
        oneStep();
    }
}

TEST_F(GrabberTest, AnObjectDestroyedWhileHeldCountsAsReleasedOnce) {
    BodyBird b = grabbingBird();
    Grabable* box = crate("crate", V2f(1.5f, 50.0f), V2f(0.3f, 0.3f));
    std::vector<void*>& released = listen(b.node, "targetReleased");
    b.grabber->grab(box, V2f(1.2f, 50.0f), true);
    Node::destroy(box->getNode(), false);
    oneStep();
    EXPECT_EQ(Grabber::LetGo, b.grabber->state);
    EXPECT_EQ(1u, released.size());
    // Letting go of the button is a second way to a release. The grabber has already dropped the
    // destroyed object, so the count must stay at 1.
    b.pilot->setGrabbing(false);
    oneStep();
    EXPECT_EQ(1u, released.size());
}

TEST_F(GrabberTest, GrabStateEventsKeepAPullAndRestartAHold) {
    BodyBird b = grabbingBird();
    Grabable* box = crate("crate", V2f(1.5f, 50.0f), V2f(0.3f, 0.3f));
    std::vector<void*>& released = listen(b.node, "targetReleased");
    b.grabber->grab(box, V2f(1.2f, 50.0f), true);
    // Leaving the grab state does not break off a pull under way, and entering it again does not
    // restart one. From Holding, however, "enterGrab" releases the object, which accounts for the
    // one event counted below, and starts a new search.
    b.send("exitGrab");
    EXPECT_EQ(Grabber::Pulling, b.grabber->state);
    b.send("enterGrab");
    EXPECT_EQ(Grabber::Pulling, b.grabber->state);
    b.grabber->state = Grabber::Holding;
    b.send("enterGrab");
    EXPECT_EQ(Grabber::Searching, b.grabber->state);
    EXPECT_EQ(1u, released.size());
    // Searching, "grabStopped" only turns it idle.
    b.send("grabStopped");
    EXPECT_EQ(Grabber::LetGo, b.grabber->state);
    EXPECT_EQ(1u, released.size());
}

// Without a rope there is nothing to shorten, so Pulling lasts a single step, where the first test
// needs 37. The grab must still pass through both states and not fail on the empty joint list.
TEST_F(GrabberTest, ABirdWithoutGrabJointsHoldsAtOnceWithNothingTied) {
    BodyBird b = grabbingBird(Grabber::Def(), nullptr, false);
    Grabable* box = crate("crate", V2f(1.5f, 50.0f), V2f(0.3f, 0.3f));
    EXPECT_TRUE(b.grabber->grabJoints().empty());
    b.grabber->grab(box, V2f(1.2f, 50.0f), true);
    EXPECT_EQ(Grabber::Pulling, b.grabber->state);
    oneStep();
    EXPECT_EQ(Grabber::Holding, b.grabber->state);
}

} // namespace
} // namespace KestraneTest
