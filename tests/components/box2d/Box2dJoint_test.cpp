/*
 * Drives the joint components through small scenes and compares what they report with the Box2D
 * joint behind them. A typical test makes nodes with bodies, adds a joint from a definition, lets
 * completeScene bring the scene up, and then reads both sides; others call the setters, send
 * events or ask for joints from inside a physics step. Node tree, event manager, load state and
 * Box2dManager are shared by the whole process, so tests that loop over cases clear them before
 * the next one. Where a case table covers several joint kinds, small function templates give each
 * kind the same signature. Rebuilds are counted through the event that a destroyed joint sends.
 */
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include "components/box2d/ContactInfo.h"
#include "components/box2d/JointTestSupport.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

class Box2dJointTest : public JointFixture {};

TEST_F(Box2dJointTest, ADefaultJointTiesItsOwnBodyToItsParentsAtTheLevelsCompletion) {
    Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
    Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
    child->getNode()->setPivot(V2f(0.5f, 0.25f));
    auto* joint = addJoint<Box2dRevoluteJoint>(child->getNode());
    // Adding the component makes no Box2D joint yet. At this point its bodies are not resolved, so
    // code that runs before the scene is complete has to expect null here.
    EXPECT_EQ(joint->joint(), nullptr);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    EXPECT_EQ(joint->bodyBComponent(), child);
    EXPECT_EQ(joint->bodyAComponent(), parent);
    EXPECT_EQ(joint->bodyA(), Symbol("parent"));
    EXPECT_EQ(joint->joint()->GetBodyA(), parent->b2body());
    EXPECT_EQ(joint->joint()->GetBodyB(), child->b2body());
    const V2f scale = child->getNode()->worldScale();
    // The pivot is given in the node's own units while the anchor is in scaled ones, so a pivot of
    // (0.5, 0.25) is multiplied by the world scale, component by component.
    expectNear(joint->anchorB(), V2f(0.5f * scale.x, 0.25f * scale.y));
    // The shared anchor names the same world point on both bodies.
    expectNear(joint->anchorAWorld(), joint->anchorBWorld());
    // Box2D's user data leads back from the raw joint to the component. The pointer must be stored
    // as a Box2dJoint*, the type it is read back as.
    EXPECT_EQ(reinterpret_cast<Box2dJoint*>(joint->joint()->GetUserData().pointer), joint);
    EXPECT_FALSE(joint->isDestroyed);
}

// Traces the order in which body A is looked for: the parent's body, then the named body, then the
// world body, each used if the ones before it give nothing. In the fifth case both a name and the
// world are on offer, and the name wins.
TEST_F(Box2dJointTest, BodyAFollowsTheParentNameOrTheWorld) {
    struct Case {
        const char* what;
        bool parentHasBody;
        bool attachToParent;
        bool attachToWorld;
        const char* bodyA;
        const char* expected;  // node of body A; null: no joint
    };
    const Case cases[] = {
        {"the parent's body", true, true, true, "", "holder"},
        {"no parent: the world body", true, false, true, "", "worldBody"},
        {"no parent, no world: nothing", true, false, false, "", nullptr},
        {"a parent without body leaves the world body", false, true, true, "", "worldBody"},
        {"a parent without body leaves the named body", false, true, true, "other", "other"},
        {"a parent without body and no world: nothing", false, true, false, "", nullptr},
        {"by name", true, false, false, "other", "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a body the holder is a bare node that still serves as the parent of "own". That
        // separates a parent that lacks a body from attachToParent being switched off.
        Node* holder = c.parentHasBody ? bodyAt("holder", V2f(0.0f, 0.0f))->getNode() : Node::create("holder", Symbol());
        bodyAt("other", V2f(-3.0f, 0.0f));
        Box2dBody* own = bodyAt("own", V2f(1.0f, 0.0f), holder);
        Box2dDistanceJoint::Def def;
        def.attachToParent = c.attachToParent;
        def.attachToWorld = c.attachToWorld;
        def.bodyA = Symbol(c.bodyA);
        auto* joint = addJoint<Box2dDistanceJoint>(own->getNode(), def);
        completeScene();
        // A null expectation means that no body A could be found. The joint then stays unmade, and
        // the component itself remains usable and answers null.
        if (!c.expected) {
            EXPECT_EQ(joint->joint(), nullptr);
        } else {
            ASSERT_NE(joint->joint(), nullptr);
            // The world body has a component and a node like other bodies, so one comparison by
            // node name covers the parent, the named body and the world.
            Box2dBody* a = joint->bodyAComponent();
            ASSERT_NE(a, nullptr);
            EXPECT_STREQ(a->getNode()->name().c_str(), c.expected);
            EXPECT_EQ(joint->joint()->GetBodyA(), a->b2body());
            EXPECT_EQ(joint->bodyBComponent(), own);
        }
        // The next case uses the same node names again, and bodies are found by name, so nothing
        // of this scene may remain.
        Node::destroyAll();
        Box2dManager::reset();
    }
}

TEST_F(Box2dJointTest, AnchorBComesFromThePivotOrADirectChildTimesTheWorldScale) {
    struct Case {
        const char* what;
        V2f scale;
        const char* anchorNode;
        V2f expected;  // before the world scale, with its signs
    };
    const Case cases[] = {
        {"the pivot", V2f(1.0f, 1.0f), "", V2f(2.0f, 3.0f)},
        {"mirrored", V2f(-1.0f, 1.0f), "", V2f(-2.0f, 3.0f)},
        {"a direct child", V2f(1.0f, 1.0f), "tip", V2f(0.5f, -0.5f)},
        {"a grandchild does not count", V2f(1.0f, 1.0f), "deep", V2f(2.0f, 3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* node = Node::create("hinged", Symbol());
        node->setScale(c.scale);
        node->setPivot(V2f(2.0f, 3.0f));
        // Builds the chain hinged, tip, deep. The grandchild sits far off at (9, 9), so an anchor
        // search that went deeper than direct children would give a value clearly different from
        // the pivot (2, 3).
        Node* tip = Node::create("tip", Symbol());
        node->addChild(tip->handle());
        tip->setPosition(V2f(0.5f, -0.5f));
        Node* deep = Node::create("deep", Symbol());
        tip->addChild(deep->handle());
        deep->setPosition(V2f(9.0f, 9.0f));
        refreshPaths(node);
        NodeUtils::addComponent(node, Box2dBody::s_componentType.id);
        addBox(node, V2f(0.25f, 0.25f), 1.0f);
        Box2dRevoluteJoint::Def def;
        def.anchorNode = Symbol(c.anchorNode);
        auto* joint = addJoint<Box2dRevoluteJoint>(node, def);
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        const V2f ws = node->worldScale();
        // The first letter tells the cases apart: 't' stands for "tip" and selects that child's
        // position (0.5, -0.5). The empty name and "deep" both select the pivot (2, 3), since a
        // name that matches no direct child falls back to it.
        const V2f raw(c.anchorNode[0] == 't' ? 0.5f : 2.0f, c.anchorNode[0] == 't' ? -0.5f : 3.0f);
        // Each component times the world scale, its sign turned by the own scale.
        const V2f expected((c.scale.x < 0.0f ? -1.0f : 1.0f) * raw.x * ws.x, raw.y * ws.y);
        expectNear(joint->anchorB(), expected);
        // States the mirrored case a second time in plain numbers, apart from the formula above: a
        // pivot x of 2 under a scale x of -1 gives -2 times the world scale, while y keeps its
        // sign.
        if (c.scale.x < 0.0f) expectNear(joint->anchorB(), V2f(-(2.0f * ws.x), 3.0f * ws.y));
        Node::destroyAll();
        Box2dManager::reset();
    }
}

TEST_F(Box2dJointTest, DestroyMarksTheJointSoThatALoadMakesNone) {
    Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
    Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
    auto* joint = addJoint<Box2dRevoluteJoint>(child->getNode(), Box2dRevoluteJoint::Def());
    // Keeps completeScene from making the joint, so destroy is called on a component that has no
    // live joint. The mark has to be set in that case as well.
    joint->autoCreate = false;
    completeScene();
    ASSERT_EQ(joint->joint(), nullptr);
    joint->destroy();
    EXPECT_TRUE(joint->isDestroyed);
    // Switched on again before the definition is taken. Otherwise the loaded joint could stay
    // unmade because of autoCreate, and the test would not show that the destroyed mark holds it
    // back.
    joint->autoCreate = true;
    // The caller owns the definition that createDef returns. It has to outlive the component
    // removed on the next line, because the second joint is made from it.
    std::unique_ptr<Component::Def> saved(joint->createDef());
    child->getNode()->removeComponent(joint, true);

    auto* loaded = addJoint<Box2dRevoluteJoint>(child->getNode(), *static_cast<Box2dRevoluteJoint::Def*>(saved.get()));
    completeScene();
    // The mark has travelled through the definition into a new component, and completing the scene
    // has respected it: the joint is absent from the component and from the world.
    EXPECT_TRUE(loaded->isDestroyed);
    EXPECT_EQ(loaded->joint(), nullptr);
    EXPECT_EQ(world().GetJointCount(), 0);
    // Recreating does not ask.
    loaded->recreate(true);
    EXPECT_NE(loaded->joint(), nullptr);
    // Recreating also clears the mark, so a definition taken from here on describes a joint that
    // exists.
    EXPECT_FALSE(loaded->isDestroyed);
}

// Both states must remove the joint from the world. They differ in the event alone: one report
// while running, none while unloading.
TEST_F(Box2dJointTest, DestroyedJointsAreReportedExceptWhileALevelUnloads) {
    for (const i32 state : {SceneState::Running, SceneState::Unloading}) {
        SCOPED_TRACE(state);
        // Each round is built in the loading state and changes to the state under test just before
        // destroy, so the setup is the same for both.
        SceneState::setLoadState(SceneState::Loading);
        Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
        Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
        auto* joint = addJoint<Box2dRevoluteJoint>(child->getNode());
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        DestroyedCounter heard(child->getNode());
        SceneState::setLoadState(state);
        joint->destroy();
        EXPECT_EQ(world().GetJointCount(), 0);
        EXPECT_EQ(heard.count, state == SceneState::Unloading ? 0 : 1);
        // While unloading the counter has heard nothing, so there is no last joint to compare.
        if (heard.count) {
            EXPECT_EQ(heard.last, joint);
        }
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
    }
}

// A distance joint has neither motor nor limits, yet callers may use it through the base class.
// The setters must then do nothing and the getters must answer zero or false, so callers need not
// ask for the kind first.
TEST_F(Box2dJointTest, KindsWithoutMotorOrLimitsGiveNeutralAnswersAndDeactivationKeepsTheJoint) {
    Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
    Box2dBody* child = bodyAt("child", V2f(0.0f, -2.0f), parent->getNode());
    auto* joint = addJoint<Box2dDistanceJoint>(child->getNode());
    Box2dJoint* base = joint;
    // Asked before the scene is complete, the reaction must be zero instead of reading through a
    // null joint.
    EXPECT_EQ(base->reactionForce(), V2f(0.0f, 0.0f));
    EXPECT_EQ(base->reactionTorque(), 0.0f);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    base->setMotorSpeed(5.0f);
    base->setSavedMaxMotorForce(7.0f);
    base->setLimits(-1.0f, 1.0f);
    // The two bodies lie on the y axis, 2 apart, so the y part of this velocity runs along the
    // rod. The joint has to resist it, which makes the reaction force checked below greater than
    // zero.
    child->setVelocity(V2f(3.0f, 1.0f));
    step();
    EXPECT_EQ(base->jointSpeed(), 0.0f);
    EXPECT_EQ(base->maxMotorForce(), 0.0f);
    EXPECT_EQ(base->motorSpeed(), 0.0f);
    EXPECT_FALSE(base->limitEnabled());
    EXPECT_GT(base->reactionForceLen(), 0.0f);
    // Inactive is not destroyed: the component keeps its Box2D joint, and the world still counts
    // it.
    joint->setActive(false);
    EXPECT_NE(joint->joint(), nullptr);
    EXPECT_EQ(world().GetJointCount(), 1);
}

// ---- Faults of the stand-in design ---------------------------------------------------

TEST_F(Box2dJointTest, SetUpRunAgainKeepsTheOneJoint) {
    Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
    Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
    auto* joint = addJoint<Box2dRevoluteJoint>(child->getNode());
    completeScene();
    b2Joint* first = joint->joint();
    ASSERT_NE(first, nullptr);
    // Remembered before the pivot changes, to tell a joint that was left alone from one that was
    // configured anew with the same pointer.
    const V2f anchor = joint->anchorB();
    // A live joint is kept as it is: nothing is made or configured again.
    child->getNode()->setPivot(V2f(0.3f, 0.1f));
    // Repeats the setup by both routes, the init stage and a direct call. Either could add a
    // second Box2D joint, and the world would then count two while the component knew of one.
    joint->setInitStage(3);
    joint->createJoint(true);
    EXPECT_EQ(world().GetJointCount(), 1);
    EXPECT_EQ(joint->joint(), first);
    expectNear(joint->anchorB(), anchor);
    // A rebuild takes the new pivot.
    joint->recreate(true);
    EXPECT_EQ(world().GetJointCount(), 1);
    expectNear(joint->anchorB(), V2f(0.3f, 0.1f));
}

// Either body can be destroyed while the joint is live. The joint must go with it and report that
// once, and afterwards neither the anchor setters nor a later request for a joint may touch the
// lost body.
TEST_F(Box2dJointTest, ABodyThatIsGoneIsNeverUsedAgain) {
    struct Case {
        const char* what;
        bool destroyA;
        bool attachToWorld;
        bool joinedAfter;  // a joint after "spawned"
    };
    const Case cases[] = {
        {"body A gone, no world fallback", true, false, false},
        {"body A gone, the world body serves", true, true, true},
        {"body B gone", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneState::setLoadState(SceneState::Loading);
        Box2dBody* a = bodyAt("a", V2f(0.0f, 0.0f));
        Box2dBody* b = bodyAt("b", V2f(1.0f, 0.0f));
        Node* holder = Node::create("holder", Symbol());
        Box2dDistanceJoint::Def def;
        def.attachToParent = false;
        def.attachToWorld = c.attachToWorld;
        def.bodyA = Symbol("a");
        def.bodyB = Symbol("b");
        auto* joint = addJoint<Box2dDistanceJoint>(holder, def);
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        // The loss has to happen outside the unloading state, in which destroyed joints are not
        // reported and the counter would stay at zero.
        SceneState::setLoadState(SceneState::Running);
        DestroyedCounter heard(holder);
        Node::destroy((c.destroyA ? a : b)->getNode(), false);
        EXPECT_EQ(joint->joint(), nullptr);
        EXPECT_EQ(heard.count, 1);
        // Losing a body is not the same as a call to destroy. With the mark unset the joint may be
        // made again, which the second case relies on.
        EXPECT_FALSE(joint->isDestroyed);
        // A conversion against the lost body stores the anchor unconverted.
        joint->setAnchorAInWorld(true);
        joint->setAnchorBInWorld(true);
        // In world mode a setter converts the point through its body. With that body gone there is
        // nothing to convert with, so (4, 5) has to come back as (4, 5).
        joint->setAnchorA(V2f(4.0f, 5.0f));
        joint->setAnchorB(V2f(6.0f, 7.0f));
        if (c.destroyA) expectNear(joint->anchorA(), V2f(4.0f, 5.0f));
        if (!c.destroyA) expectNear(joint->anchorB(), V2f(6.0f, 7.0f));
        joint->setAnchorAInWorld(false);
        joint->setAnchorBInWorld(false);
        // Asks for the joint again. The world body can stand in for a lost body A if attachToWorld
        // allows it, but not for body B: the third case allows the world and still gets no joint.
        EventManager::instance().send(holder, "spawned", nullptr);
        EXPECT_EQ(joint->joint() != nullptr, c.joinedAfter);
        if (joint->joint()) {
            EXPECT_EQ(joint->joint()->GetBodyA(), Box2dManager::worldBody());
        }
        // Runs the solver after the loss. A joint or body left dangling in the world would be used
        // here.
        step(3);
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
        Box2dManager::reset();
    }
}

// ---- What the kinds hold alike -------------------------------------------------------------

template <class J> Box2dJoint* addBare(Node* node) { return JointFixture::add<J>(node); }

// A joint of the kind whose definition has the base's part from `base`
// (a rope that does not configure itself).
template <class J> Box2dJoint* addWithBase(Node* node, const Box2dJoint::Def& base) {
    typename J::Def def;
    // The assignment through the base reference copies the common part alone. Fields that belong
    // to the kind, such as a hinge's reference angle, keep the defaults of its own definition.
    static_cast<Box2dJoint::Def&>(def) = base;
    if constexpr (std::is_same_v<J, Box2dRopeJoint>) def.autoConfigure = false;
    return JointFixture::addJoint<J>(node, def);
}

// What a live hinge or slider holds of its limit and motor.
struct LiveMotorJoint {
    bool limit;
    bool motor;
    f32 lower;
    f32 upper;
    f32 speed;
};
// The component must have a live joint, and B2Joint must be its real Box2D type, because the
// static_cast checks neither. The result is a copy of the values and does not follow later
// changes, so callers ask again after a step or rebuild.
template <class B2Joint> LiveMotorJoint liveMotorJoint(Box2dJoint* joint) {
    auto* live = static_cast<B2Joint*>(joint->joint());
    return LiveMotorJoint{live->IsLimitEnabled(), live->IsMotorEnabled(), live->GetLowerLimit(),
                          live->GetUpperLimit(), live->GetJointSpeed()};
}

// A pooled component is a used record. Each value written before the removal must be back at its
// default when the record is handed out again, or the next joint would inherit the settings of the
// last.
TEST_F(Box2dJointTest, EveryKindComesBackFromItsPoolWithItsOwnDefaults) {
    struct Case {
        const char* kind;
        Box2dJoint* (*add)(Node*);
        b2JointType type;
        // Box2D's defaults of the kind's definition (physics units).
        b2Vec2 anchorA;
        b2Vec2 anchorB;
    };
    const Case cases[] = {
        {"hinge", addBare<Box2dRevoluteJoint>, e_revoluteJoint, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)},
        {"slider", addBare<Box2dPrismaticJoint>, e_prismaticJoint, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)},
        {"distance", addBare<Box2dDistanceJoint>, e_distanceJoint, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)},
        {"rope", addBare<Box2dRopeJoint>, e_ropeJoint, b2Vec2(-1.0f, 0.0f), b2Vec2(1.0f, 0.0f)},
        {"gear", addBare<Box2dGearJoint>, e_gearJoint, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Node* node = Node::create("holder", Symbol());
        Box2dJoint* used = c.add(node);
        // Sets values that differ from each kind's defaults. The rope needs this most: its anchors
        // start at x -1 and 1 and not at zero, so a reset that merely cleared the record would be
        // caught.
        used->setCollideConnected(true);
        used->setAnchorA(V2f(3.0f, 4.0f));
        used->setAnchorB(V2f(5.0f, 6.0f));
        used->setLimitEnabled(true);
        used->setLimits(-2.0f, 2.0f);
        used->setMotorEnabled(true);
        node->removeComponent(used, true);
        Box2dJoint* again = c.add(node);
        // The pool hands the freed slot out first: the same record again.
        ASSERT_EQ(again, used);
        EXPECT_EQ(again->jointDef()->type, c.type);
        EXPECT_FALSE(again->collideConnected());
        // The table holds Box2D's numbers in physics units and the component answers in its own,
        // so the expected anchors are converted first.
        expectNear(again->anchorA(), Box2dManager::fromPhysics(c.anchorA));
        expectNear(again->anchorB(), Box2dManager::fromPhysics(c.anchorB));
        EXPECT_FALSE(again->limitEnabled());
        EXPECT_EQ(again->lowerLimit(), 0.0f);
        EXPECT_EQ(again->upperLimit(), 0.0f);
        EXPECT_FALSE(again->motorEnabled());
        Node::destroyAll();
    }
}

TEST_F(Box2dJointTest, EachKindsAnchorsAreTheOnesItsBox2dJointHolds) {
    struct Case {
        const char* kind;
        Box2dJoint* (*add)(Node*, const Box2dJoint::Def&);
        // The anchors stay as the definition gives them (the other kinds
        // take anchor B from the pivot).
        bool anchorsFromDefinition;
    };
    const Case cases[] = {
        {"hinge", addWithBase<Box2dRevoluteJoint>, false},
        {"slider", addWithBase<Box2dPrismaticJoint>, false},
        {"distance", addWithBase<Box2dDistanceJoint>, true},
        {"rope", addWithBase<Box2dRopeJoint>, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        bodyAt("a", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* b = bodyAt("b", V2f(2.0f, 1.0f));
        // A definition of the base type is enough here: addWithBase copies it into the definition
        // of the kind under test.
        Box2dJoint::Def def;
        def.attachToParent = false;
        def.bodyA = Symbol("a");
        def.anchorA = V2f(0.5f, 0.25f);
        def.anchorB = V2f(-0.25f, 0.5f);
        Box2dJoint* joint = c.add(b->getNode(), def);
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        // Box2D's GetAnchorA and GetAnchorB give world points in physics units. They are compared
        // with the component's world anchors, which shows that both sides use the same local
        // anchors and bodies.
        expectNear(Box2dManager::fromPhysics(joint->joint()->GetAnchorA()), joint->anchorAWorld());
        expectNear(Box2dManager::fromPhysics(joint->joint()->GetAnchorB()), joint->anchorBWorld());
        if (c.anchorsFromDefinition) {
            expectNear(joint->anchorA(), def.anchorA);
            expectNear(joint->anchorB(), def.anchorB);
            // Body b is at (2, 1) and not rotated, so its local anchor (-0.25, 0.5) lands at (2 -
            // 0.25, 1 + 0.5).
            expectNear(joint->anchorBWorld(), V2f(1.75f, 1.5f));
        } else {
            // The definition's anchor B is replaced by the pivot, which lies on the position of b
            // here, so the offset (-0.25, 0.5) must not show up.
            expectNear(joint->anchorBWorld(), V2f(2.0f, 1.0f));
        }
        Node::destroyAll();
    }
}

TEST_F(Box2dJointTest, TheHingeAndTheSliderSwitchTheirLimitAndMotorInTheDefinitionAndTheLiveJoint) {
    using Live = LiveMotorJoint;
    struct Case {
        const char* kind;
        Box2dJoint* (*add)(Node*, const Box2dJoint::Def&);
        Live (*live)(Box2dJoint*);
    };
    const Case cases[] = {
        {"hinge", addWithBase<Box2dRevoluteJoint>, liveMotorJoint<b2RevoluteJoint>},
        {"slider", addWithBase<Box2dPrismaticJoint>, liveMotorJoint<b2PrismaticJoint>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
        Box2dJoint* joint = c.add(child->getNode(), Box2dJoint::Def());
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        // The motor is on by default. This has to hold for the later check to mean anything, since
        // switching off a motor that was never on would pass without any effect.
        ASSERT_TRUE(c.live(joint).motor);
        joint->setLimitEnabled(true);
        joint->setMotorEnabled(false);
        joint->setLimits(-0.5f, 0.5f);
        // An inverted pair changes nothing.
        joint->setLimits(0.7f, -0.7f);
        // The first pass reads the joint the setters worked on. The second rebuilds it, so the
        // same values can then come from the definition alone; a setter that reached just the live
        // joint would fail there.
        for (bool rebuilt : {false, true}) {
            SCOPED_TRACE(rebuilt ? "rebuilt from the definition" : "live");
            if (rebuilt) joint->recreate(true);
            ASSERT_NE(joint->joint(), nullptr);
            EXPECT_TRUE(joint->limitEnabled());
            EXPECT_FALSE(joint->motorEnabled());
            EXPECT_FLOAT_EQ(joint->lowerLimit(), -0.5f);
            EXPECT_FLOAT_EQ(joint->upperLimit(), 0.5f);
            const Live live = c.live(joint);
            EXPECT_TRUE(live.limit);
            EXPECT_FALSE(live.motor);
            EXPECT_FLOAT_EQ(live.lower, -0.5f);
            EXPECT_FLOAT_EQ(live.upper, 0.5f);
        }
        // One motion serves both kinds: the hinge's speed comes from the angular part and the
        // slider's from the linear part. The parent is static, so the child's motion is the whole
        // relative motion.
        child->setVelocity(V2f(1.0f, 1.0f));
        child->setAngularVelocity(2.0f);
        step();
        EXPECT_NE(c.live(joint).speed, 0.0f);
        // jointSpeed is compared with Box2D's own number, with no unit conversion in between.
        EXPECT_EQ(joint->jointSpeed(), c.live(joint).speed);
        Node::destroyAll();
    }
}

// ---- Revolute --------------------------------------------------------------------------

TEST_F(Box2dJointTest, ALoadedHingeTakesTheTurnBetweenItsBodiesIntoItsReferenceAngle) {
    struct Case {
        f32 angleB;
        f32 expected;
    };
    const Case cases[] = {
        {7.0f, 0.5f + 6.2831855f},
        {-7.0f, 0.5f - 6.2831855f},
        {3.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleB);
        Box2dBody* a = bodyAt("a", V2f(0.0f, 0.0f));
        Box2dBody* b = bodyAt("b", V2f(1.0f, 0.0f), nullptr, b2_dynamicBody, c.angleB);
        b->setAngle(c.angleB);
        Box2dRevoluteJoint::Def def;
        def.attachToParent = false;
        def.bodyA = Symbol("a");
        def.referenceAngle = 0.5f;
        auto* joint = addJoint<Box2dRevoluteJoint>(b->getNode(), def);
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        ASSERT_EQ(joint->bodyAComponent(), a);
        EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetReferenceAngle(), c.expected);
        // The live joint works with the adjusted angle while the component remembers the one from
        // its definition. Both are needed: saving the adjusted angle would add the turns again
        // with the next load.
        EXPECT_FLOAT_EQ(joint->savedReferenceAngle(), 0.5f);
        // Before a save the definition gets its own angle back.
        EventManager::instance().getEvent(Symbol("userDataSaved"))->send(nullptr);
        std::unique_ptr<Component::Def> saved(joint->createDef());
        EXPECT_FLOAT_EQ(static_cast<Box2dRevoluteJoint::Def*>(saved.get())->referenceAngle, 0.5f);
        Node::destroyAll();
    }
}

// Two sets of motor values exist side by side. Without a joint the speed setter changes the saved
// one; with a joint, setMotorSpeed and setMaxMotorForce change the running one, and the save event
// brings the saved values back.
TEST_F(Box2dJointTest, TheRunningMotorGoesBackToTheSavedOneBeforeASave) {
    Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
    auto* joint = addJoint<Box2dRevoluteJoint>(child->getNode());
    // The saved speed, set without a joint, is what the joint is made with.
    float speed = 2.0f;
    ASSERT_TRUE(child->getNode()->setComponentProperty("Box2dRevoluteJoint", "motorSpeed", &speed));
    EXPECT_FLOAT_EQ(joint->motorSpeed(), 2.0f);
    joint->setSavedMaxMotorForce(50.0f);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetMotorSpeed(), 2.0f);
    step(30);
    // The static parent makes the child's angular velocity equal to the hinge's speed. A limit of
    // 50 on the motor's torque is enough to reach 2 within the 30 steps.
    EXPECT_NEAR(child->angularVelocity(), 2.0f, 0.05f);

    joint->setMotorSpeed(3.0f);
    joint->setMaxMotorForce(9.0f);
    EXPECT_FLOAT_EQ(joint->motorSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(joint->maxMotorForce(), 9.0f);
    // Stands for the start of a save. It has to come before createDef, so that the definition
    // holds 2 and 50 and not the temporary 3 and 9.
    EventManager::instance().getEvent(Symbol("transcendingNodeSaved"))->send(nullptr);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetMotorSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetMaxMotorTorque(), 50.0f);
    std::unique_ptr<Component::Def> saved(joint->createDef());
    EXPECT_FLOAT_EQ(static_cast<Box2dRevoluteJoint::Def*>(saved.get())->motorSpeed, 2.0f);
    EXPECT_FLOAT_EQ(static_cast<Box2dRevoluteJoint::Def*>(saved.get())->maxMotorForce, 50.0f);
}

TEST_F(Box2dJointTest, HingeLimitSettersRefuseAnInvertedPairOnlyAfterTheDefinition) {
    // Applying a definition takes both values in any order.
    Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
    Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
    Box2dRevoluteJoint::Def def;
    def.lowerLimit = 0.5f;
    def.upperLimit = 0.2f;
    auto* early = addJoint<Box2dRevoluteJoint>(child->getNode(), def);
    EXPECT_FLOAT_EQ(early->lowerLimit(), 0.5f);
    EXPECT_FLOAT_EQ(early->upperLimit(), 0.2f);
    // Removed before the scene is completed, so the inverted pair never reaches a Box2D joint.
    child->getNode()->removeComponent(early, true);

    def.lowerLimit = -0.1f;
    def.limitEnabled = true;
    auto* joint = addJoint<Box2dRevoluteJoint>(child->getNode(), def);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    // The limits are -0.1 and 0.2. A lower limit of 0.5 would pass the upper one, an upper limit
    // of -0.3 would fall below the lower one, and (0.4, 0.3) is inverted in itself, so all three
    // calls must leave both values as they are.
    joint->setLowerLimit(0.5f);
    joint->setUpperLimit(-0.3f);
    joint->setLimits(0.4f, 0.3f);
    EXPECT_FLOAT_EQ(joint->lowerLimit(), -0.1f);
    EXPECT_FLOAT_EQ(joint->upperLimit(), 0.2f);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), -0.1f);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetUpperLimit(), 0.2f);
    // A valid pair is taken as a whole. Going from -0.1 and 0.2 to -1 and 1 shows that the earlier
    // refusals have not locked the setters.
    joint->setLimits(-1.0f, 1.0f);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetUpperLimit(), 1.0f);
}

TEST_F(Box2dJointTest, AMirroredHingeRebuildsFromItsMirroredDefinition) {
    Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
    Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
    Box2dRevoluteJoint::Def def;
    def.lowerLimit = -0.5f;
    def.upperLimit = 1.0f;
    def.referenceAngle = 0.3f;
    // Without automatic creation the anchors can be set by hand after the scene is complete and
    // before a joint exists.
    def.autoCreate = false;
    auto* joint = addJoint<Box2dRevoluteJoint>(child->getNode(), def);
    completeScene();
    joint->setAnchorA(V2f(1.0f, 2.0f));
    joint->setAnchorB(V2f(3.0f, 4.0f));
    // Called with false, createJoint takes the anchors as they were just set: the checks below
    // find them mirrored but otherwise unchanged, not replaced by the pivot.
    joint->createJoint(false);
    ASSERT_NE(joint->joint(), nullptr);
    DestroyedCounter heard(child->getNode());
    joint->mirror(true, true, true, true);
    expectNear(joint->anchorA(), V2f(-1.0f, 2.0f));
    expectNear(joint->anchorB(), V2f(-3.0f, 4.0f));
    // Mirroring turns the sense of rotation, so both limits change sign and also trade places:
    // -0.5 and 1 become -1 and 0.5. Changing the signs alone would give 0.5 and -1, an inverted
    // pair.
    EXPECT_FLOAT_EQ(joint->lowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(joint->upperLimit(), 0.5f);
    EXPECT_FLOAT_EQ(joint->referenceAngle(), -0.3f);
    // All changes of one mirror call share a single rebuild, so one destroyed joint is reported.
    EXPECT_EQ(heard.count, 1);
    ASSERT_NE(joint->joint(), nullptr);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetReferenceAngle(), -0.3f);
    EXPECT_NEAR(joint->revoluteJoint()->GetLocalAnchorA().x, -1.0f, 1e-6f);
    // Vertically, y only; without the angles they stay.
    joint->mirror(false, false, true, false);
    expectNear(joint->anchorA(), V2f(-1.0f, 2.0f));
    expectNear(joint->anchorB(), V2f(-3.0f, -4.0f));
    EXPECT_FLOAT_EQ(joint->lowerLimit(), -1.0f);
    EXPECT_EQ(heard.count, 2);
}

// An edit of the node can move the anchors, so the joint is rebuilt from the new state. A hinge
// lets its bodies rotate against each other and is kept when the rotation is edited; a slider is
// rebuilt then too.
TEST_F(Box2dJointTest, EditsRebuildTheJointExceptAHingesRotation) {
    struct Case {
        const char* event;
        bool hinge;
        int rebuilds;
    };
    const Case cases[] = {
        {"onRotationEdited", true, 0},  {"onPositionEdited", true, 1}, {"onScaleEdited", true, 1},
        {"onPivotEdited", true, 1},     {"onRotationEdited", false, 1}, {"onPositionEdited", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.hinge ? " hinge" : " slider"));
        Box2dBody* parent = bodyAt("parent", V2f(0.0f, 0.0f));
        Box2dBody* child = bodyAt("child", V2f(1.0f, 0.0f), parent->getNode());
        // The cast gives both branches of the conditional one type. Pointers to two different
        // joint classes have no common type that the operator would find by itself.
        Box2dJoint* joint = c.hinge ? static_cast<Box2dJoint*>(addJoint<Box2dRevoluteJoint>(child->getNode()))
                                    : addJoint<Box2dPrismaticJoint>(child->getNode());
        completeScene();
        ASSERT_NE(joint->joint(), nullptr);
        DestroyedCounter heard(child->getNode());
        EventManager::instance().send(child->getNode(), c.event, nullptr);
        // A rebuild destroys the old joint first, so the number of reports equals the number of
        // rebuilds.
        EXPECT_EQ(heard.count, c.rebuilds);
        EXPECT_NE(joint->joint(), nullptr);
        EXPECT_EQ(world().GetJointCount(), 1);
        Node::destroyAll();
    }
}

// ---- Joints asked for while the world steps ------------------------------------

// What a contact handler does when it builds a model: a parent and a child,
// each with a body, and a hinge between them, raised through its stages at
// once as a spawn does. Box2D makes no bodies or joints inside the step.
struct HingedModelInStep {
    Box2dBody* parent = nullptr;
    Box2dBody* child = nullptr;
    Box2dRevoluteJoint* hinge = nullptr;
    bool parentHadNoBodyYet = false;
    bool hingeWaited = false;

    void build() {
        Node* top = Node::create("model", Symbol());
        // Places the model well away from the two touching bodies near the origin, so that it does
        // not meet them in the step.
        top->setPosition(V2f(10.0f, 4.0f));
        parent = static_cast<Box2dBody*>(NodeUtils::addComponent(top, Box2dBody::s_componentType.id));
        Node* arm = Node::create("arm", Symbol());
        top->addChild(arm->handle());
        arm->setPosition(V2f(1.0f, 0.0f));
        child = static_cast<Box2dBody*>(NodeUtils::addComponent(arm, Box2dBody::s_componentType.id));
        hinge = KestraneTest::PhysicsFixture::add<Box2dRevoluteJoint>(arm);
        const Box2dRevoluteJoint::Def def;
        hinge->readDef(&def, true);
        // The two flags record the state inside the step, where it can be seen; once the step is
        // over, the bodies and the hinge exist. The test reads them afterwards.
        parentHadNoBodyYet = parent->b2body() == nullptr;
        SceneState::setLoadState(SceneState::Running);
        top->initialize(nullptr);
        hingeWaited = hinge->joint() == nullptr;
    }
};

TEST_F(Box2dJointTest, AHingeMadeInsideAStepForBodiesOfThatStepExistsAfterIt) {
    // While the hinge is asked for, its parent has no Box2D body yet and could be taken for a
    // parent without one, for which the world body steps in. The round with a world body made
    // before offers that wrong choice ready to use.
    for (const bool worldBodyBefore : {false, true}) {
        SCOPED_TRACE(worldBodyBefore ? "with a world body made before" : "without a world body");
        Box2dManager::reset();
        if (worldBodyBefore) {
            ASSERT_NE(Box2dManager::worldBody(), nullptr);
        }
        Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
        // At a distance of 0.9 the two bodies overlap, so the first step begins their contact and
        // calls the handler.
        makeBody("b", V2f(0.9f, 0.0f));
        HingedModelInStep model;
        bool built = false;
        auto handler = [&](const ContactInfo&) {
            // One model is enough. The guard is set before the build starts, so that a further
            // contact cannot start a second one.
            if (built) return;
            built = true;
            model.build();
        };
        fixtureOf(a)->setUseBeginContactEvent(true);
        Event* begin = EventManager::instance().getEvent(fixtureOf(a)->beginContactEventKey());
        // The address of the handler identifies the listener, and the lambda without captures
        // casts it back and calls it. The event keeps that address, so the handler has to stay
        // alive until it is disconnected.
        begin->connect(&handler, [](void* l, void* p) {
            (*static_cast<decltype(handler)*>(l))(*static_cast<const ContactInfo*>(p));
        });
        step();
        ASSERT_TRUE(built);
        EXPECT_TRUE(model.parentHadNoBodyYet);
        EXPECT_TRUE(model.hingeWaited);
        // Requests made during the step wait in the adapter. A count of zero shows that all of
        // them were carried out by the time the step returned.
        EXPECT_EQ(Box2dAdapter::pendingCount(), 0u);
        ASSERT_NE(model.parent->b2body(), nullptr);
        ASSERT_NE(model.child->b2body(), nullptr);
        ASSERT_NE(model.hinge->joint(), nullptr) << "the hinge was dropped";
        EXPECT_EQ(model.hinge->joint()->GetBodyA(), model.parent->b2body());
        EXPECT_EQ(model.hinge->joint()->GetBodyB(), model.child->b2body());
        EXPECT_EQ(model.hinge->bodyAComponent(), model.parent);
        // The joint keeps the parent's name, not that of the world body, so a later search for
        // body A finds the parent again.
        EXPECT_EQ(model.hinge->bodyA(), Symbol("model"));
        // The anchors were configured from the bodies' poses after the step:
        // one world point, the arm's pivot.
        expectNear(model.hinge->anchorAWorld(), V2f(11.0f, 4.0f), 1e-4f);
        expectNear(model.hinge->anchorBWorld(), V2f(11.0f, 4.0f), 1e-4f);
        // A rebuild keeps the parent: it never became the world body.
        model.hinge->recreate(true);
        ASSERT_NE(model.hinge->joint(), nullptr);
        EXPECT_EQ(model.hinge->joint()->GetBodyA(), model.parent->b2body());
        begin->disconnect(&handler);
        Node::destroyAll();
        // Building the model switched to the running state, so the loading state is restored for
        // the next round.
        SceneState::setLoadState(SceneState::Loading);
    }
}

// Inside a step createJoint can do no more than leave a request. The destroy that follows must
// withdraw it, or the joint would appear after the step although its component counts as
// destroyed.
TEST_F(Box2dJointTest, AJointDestroyedInTheStepThatAskedForItIsNotMadeAfterIt) {
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    Box2dBody* b = makeBody("b", V2f(0.9f, 0.0f));
    auto* joint = add<Box2dDistanceJoint>(b->getNode());
    bool done = false;
    auto handler = [&](const ContactInfo&) {
        if (done) return;
        done = true;
        // The bodies are handed over directly and not looked up by name, so the request has all it
        // needs and nothing but destroy can stop it.
        joint->setBodyAFromBody(a);
        joint->setBodyBFromBody(b);
        joint->createJoint(false);
        joint->destroy();
    };
    fixtureOf(a)->setUseBeginContactEvent(true);
    EventManager::instance().getEvent(fixtureOf(a)->beginContactEventKey())->connect(&handler, [](void* l, void* p) {
        (*static_cast<decltype(handler)*>(l))(*static_cast<const ContactInfo*>(p));
    });
    step();
    ASSERT_TRUE(done);
    EXPECT_EQ(joint->joint(), nullptr);
    EXPECT_EQ(world().GetJointCount(), 0);
    EXPECT_TRUE(joint->isDestroyed);
}

// A reset leaves no world body behind, and Box2D makes no bodies during a step. The request must
// still give a usable body at once, and it must be the one that stays.
TEST_F(Box2dJointTest, TheWorldBodyAskedForInsideAStepRightAfterAResetIsThere) {
    Box2dManager::reset();
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    makeBody("b", V2f(0.9f, 0.0f));
    b2Body* inStep = nullptr;
    Box2dBody* component = nullptr;
    auto handler = [&](const ContactInfo&) {
        // The pointer itself is the guard: once a body has been given out, further contacts leave
        // both values alone.
        if (inStep) return;
        inStep = Box2dManager::worldBody();
        component = Box2dManager::worldBodyComponent();
    };
    fixtureOf(a)->setUseBeginContactEvent(true);
    EventManager::instance().getEvent(fixtureOf(a)->beginContactEventKey())->connect(&handler, [](void* l, void* p) {
        (*static_cast<decltype(handler)*>(l))(*static_cast<const ContactInfo*>(p));
    });
    step();
    ASSERT_NE(inStep, nullptr);
    ASSERT_NE(component, nullptr);
    // The component and the Box2D body must lead to each other, because code that starts from a
    // raw body finds its component through the user data.
    EXPECT_EQ(component->b2body(), inStep);
    EXPECT_EQ(reinterpret_cast<Box2dBody*>(inStep->GetUserData().pointer), component);
    // After the step it is the same static body, and stays the world body.
    EXPECT_EQ(Box2dManager::worldBody(), inStep);
    EXPECT_EQ(inStep->GetType(), b2_staticBody);
    EXPECT_EQ(component->getNode()->name(), Symbol("worldBody"));
}

} // namespace
