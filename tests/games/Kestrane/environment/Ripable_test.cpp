// Rippable joints on real Box2D joints: after each physics step the joint
// tears when its reaction passes a limit, or, in grab mode, after a number
// of pulls against its stop while a grabber holds the object. Kinematic
// bodies put the joints exactly where a row wants them.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/Ripable.h"
#include "components/box2d/JointTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::Ripable;

namespace {

// Keeps the events of the node in order, "hitLimit" with its value.
struct RipEventLog {
    // An event hands its listener one untyped pointer, and the callback captures nothing, so the
    // hook carries both the log to write to and the name to write.
    struct Hook {
        RipEventLog* log;
        std::string name;
    };
    std::vector<std::string> lines;
    // Each hook is allocated on its own because the events keep its raw address; hooks stored
    // directly in the vector would move when it grows.
    std::vector<std::unique_ptr<Hook>> hooks;
    // Connects one event of the node. Lines from several listen calls go into the same list, so a
    // test can compare the order of different events.
    void listen(Node* node, const char* name) {
        hooks.push_back(std::make_unique<Hook>(Hook{this, name}));
        EventManager::instance().getNodeEvent(node, name)->connect(hooks.back().get(), [](void* self, void* payload) {
            auto* hook = static_cast<Hook*>(self);
            std::string line = hook->name;
            // Only "hitLimit" has its payload read, as a float: a pull at 0.5 becomes "hitLimit
            // 0.50". Other payloads are left alone, since their type may differ.
            if (hook->name == "hitLimit" && payload) {
                char value[32];
                std::snprintf(value, sizeof value, " %.2f", *static_cast<f32*>(payload));
                line += value;
            }
            hook->log->lines.push_back(line);
        });
    }
    // The log is a local of a test and dies before the fixture's teardown. Without disconnecting,
    // an event raised while the nodes are destroyed would reach a freed hook.
    ~RipEventLog() {
        for (auto& hook : hooks) EventManager::instance().disconnectAll(hook.get());
    }
};

class RipableTest : public KestraneTest::JointFixture {
protected:
    // The Def is read before the component is raised to its stage, so it starts with its limits in
    // place. Tests that expect a tear add the joint to the node beforehand.
    static Ripable* ripableOn(Node* node, const Ripable::Def& def) {
        auto* ripable = add<Ripable>(node);
        ripable->readDef(&def, true);
        node->raiseComponentStage(ripable);
        return ripable;
    }
    static Grabable* grabableOn(Node* node) {
        auto* grabable = add<Grabable>(node);
        grabable->readDef(grabable->defaultDef(), true);
        node->raiseComponentStage(grabable);
        return grabable;
    }
    // The grabber gets a node of its own, outside the tree that holds the joint.
    static Grabber* bird() {
        Node* node = Node::create("bird", Symbol());
        auto* grabber = add<Grabber>(node);
        grabber->readDef(grabber->defaultDef(), true);
        node->raiseComponentStage(grabber);
        return grabber;
    }
    // One fixed step: the world's step, then the phase after it.
    static void fixedStep(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The world is stepped before the phase runs, so the check after physics sees the
            // reaction and the joint position of this very step.
            Box2dManager::step(1.0f / 180.0f);
            ComponentManager::update(static_cast<i32>(UpdatePhase::FixedPostPhysics));
        }
    }
    // A hinge from a static frame to a kinematic lid, limited to -0.5..0.5.
    Box2dRevoluteJoint* hinge() {
        Box2dBody* frame = bodyAt("frame", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        // A kinematic lid is not moved by the joint's limit, so it keeps the angle a test gives
        // it, even at or past a stop.
        lid = bodyAt("lid", V2f(0.0f, 0.0f), frame->getNode(), b2_kinematicBody);
        Box2dRevoluteJoint::Def def;
        def.limitEnabled = true;
        def.lowerLimit = -0.5f;
        def.upperLimit = 0.5f;
        return addJoint<Box2dRevoluteJoint>(lid->getNode(), def);
    }
    // A slider from a static rail to a kinematic carriage along x, 0..2.
    Box2dPrismaticJoint* slider() {
        Box2dBody* rail = bodyAt("rail", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        lid = bodyAt("carriage", V2f(0.0f, 0.0f), rail->getNode(), b2_kinematicBody);
        Box2dPrismaticJoint::Def def;
        def.limitEnabled = true;
        def.lowerLimit = 0.0f;
        def.upperLimit = 2.0f;
        def.axisLength = 1.0f;
        return addJoint<Box2dPrismaticJoint>(lid->getNode(), def);
    }
    // Sets the angle directly and keeps the position. Needs hinge() first, or a test that has set
    // lid itself.
    void turnTo(f32 angle) { lid->b2body()->SetTransform(lid->b2body()->GetPosition(), angle); }
    // Along the live joint's axis from where the joint was made.
    void slideTo(f32 translation) {
        // Needs slider(), a joint that is still alive, and start and startTranslation recorded
        // together. The local axis serves as a world direction because the bodies are not rotated.
        // With a recorded translation of 0, slideTo(1) puts the carriage one unit along the axis
        // from start.
        const auto* live = static_cast<const b2PrismaticJoint*>(lid->getNode()->getComponent<Box2dPrismaticJoint>()->joint());
        const b2Vec2 axis = live->GetLocalAxisA();
        lid->b2body()->SetTransform(start + (translation - startTranslation) * axis, 0.0f);
    }
    // Sets only the grab mode and the number of hits; the force and torque limits keep their
    // defaults.
    static Ripable::Def grabMode(u32 count) {
        Ripable::Def def;
        def.mustBeGrabbed = true;
        def.limitHitCount = count;
        return def;
    }

    // The moving body of the current joint, replaced by each hinge() or slider() call. Destroying
    // all nodes leaves it dangling until the next one.
    Box2dBody* lid = nullptr;
    b2Vec2 start{0.0f, 0.0f};
    f32 startTranslation = 0.0f;
};

TEST_F(RipableTest, ByDefaultOnlyTheCallbackRipsAndARipLeavesTheComponentInactiveAndTagged) {
    world().SetGravity(b2Vec2(0.0f, -50.0f));
    Box2dBody* hook = bodyAt("hook", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    Box2dBody* weight = bodyAt("weight", V2f(0.0f, 0.0f), hook->getNode());
    auto* joint = addJoint<Box2dRevoluteJoint>(weight->getNode());
    Ripable* ripable = ripableOn(weight->getNode(), Ripable::Def());
    startScene();
    RipEventLog log;
    log.listen(weight->getNode(), "rip");
    log.listen(weight->getNode(), "jointDestroyed");
    // Strong gravity, then a large torque, load the joint well beyond nothing. With the default
    // limits neither may tear it, which the reaction check below confirms was a real load.
    fixedStep(30);
    weight->b2body()->ApplyTorque(500.0f, true);
    fixedStep();
    EXPECT_GT(joint->reactionForceLen(), 1.0f);
    EXPECT_NE(nullptr, joint->joint());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(weight->getNode()->hasAnyTag(Ripable::ripableTag));

    const PropertyBase* rip = PropertyManager::instance().findProperty("Ripable", "rip");
    ASSERT_NE(nullptr, rip);
    // Invoked through the property system, by name, and not by a direct call, so the registration
    // is tested along with the tear.
    rip->invoke(ripable);
    EXPECT_EQ(nullptr, joint->joint());
    // The joint is already destroyed when "rip" is raised, so a listener to "rip" finds no live
    // joint.
    EXPECT_EQ((std::vector<std::string>{"jointDestroyed", "rip"}), log.lines);
    EXPECT_FALSE(ripable->isActive());
    EXPECT_TRUE(weight->getNode()->hasAnyTag(Ripable::ripableTag));
    // Only the Box2D joint is gone; the joint component stays on its node, and its joint() is
    // null.
    EXPECT_EQ(joint, weight->getNode()->getComponent<Box2dRevoluteJoint>());
    // Nothing left to tear.
    rip->invoke(ripable);
    EXPECT_EQ(2u, log.lines.size());
}

TEST_F(RipableTest, TheForceLimitRipsAboveItsValueOnlyAndIsKeptSquared) {
    Ripable::Def defaults;
    defaults.maxForce = 10.0f;
    struct Row {
        const char* what;
        f32 mass;
        bool atTheLimit;
        bool rips;
    };
    const Row rows[] = {
        {"a pull of exactly the limit", 1.0f, true, false},
        {"a pull of 11", 1.1f, false, true},
        {"a pull of 9", 0.9f, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        world().SetGravity(b2Vec2(0.0f, -10.0f));
        Box2dBody* hook = bodyAt("hook", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* weight = bodyAt("weight", V2f(0.0f, 0.0f), hook->getNode());
        // Mass, centre and rotational inertia are set outright, so the pull depends on the row's
        // mass alone: 1.1 times 10 is 11.
        b2MassData mass{row.mass, b2Vec2(0.0f, 0.0f), 1.0f};
        weight->b2body()->SetMassData(&mass);
        auto* joint = addJoint<Box2dRevoluteJoint>(weight->getNode());
        // The limit stays at its default while the weight settles, so a passing peak in the first
        // steps cannot tear the joint before the pull is measured.
        Ripable::Def def;
        Ripable* ripable = ripableOn(weight->getNode(), def);
        startScene();
        // The pull settles on the weight: m times g.
        fixedStep(20);
        const f32 pull = joint->reactionForceLen();
        EXPECT_NEAR(row.mass * 10.0f, pull, 1e-3f);
        // The first row uses the measured pull as its limit, because the solver's result may
        // differ from 10 by rounding. A reaction equal to the limit must hold.
        ripable->setMaxForce(row.atTheLimit ? pull : 10.0f);
        fixedStep(20);
        EXPECT_EQ(row.rips, joint->joint() == nullptr);
        EXPECT_EQ(!row.rips, ripable->isActive());
        Node::destroyAll();
    }

    // No joint is needed here: the rest checks only how the limit is converted, 10 kept as 100 and
    // given back as 10 by the getter and by writeDef.
    Node* node = Node::create("plain", Symbol());
    Ripable* ripable = ripableOn(node, defaults);
    EXPECT_FLOAT_EQ(100.0f, ripable->maxForceSquared);
    EXPECT_FLOAT_EQ(10.0f, ripable->maxForce());
    Ripable::Def written;
    ripable->writeDef(&written);
    EXPECT_FLOAT_EQ(10.0f, written.maxForce);
    // Plain squaring would turn -1 into 1 and lose the sign; a negative limit must come back
    // negative.
    ripable->setMaxForce(-1.0f);
    EXPECT_FLOAT_EQ(-1.0f, ripable->maxForce());
}

TEST_F(RipableTest, TheTorqueLimitRipsBeyondEitherSign) {
    struct Row {
        f32 torque;
        bool rips;
    };
    const Row rows[] = {{5.5f, true}, {-5.5f, true}, {4.5f, false}, {-4.5f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.torque);
        Box2dBody* hook = bodyAt("hook", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* wheel = bodyAt("wheel", V2f(0.0f, 0.0f), hook->getNode());
        // A motor that holds the wheel still answers the torque with its own.
        Box2dRevoluteJoint::Def hinge;
        // The motor's strength is far above the 5.5 applied, so it can hold the wheel and the
        // whole torque shows up as the joint's reaction.
        hinge.maxMotorForce = 1000.0f;
        auto* joint = addJoint<Box2dRevoluteJoint>(wheel->getNode(), hinge);
        Ripable::Def def;
        def.maxTorque = 5.0f;
        Ripable* ripable = ripableOn(wheel->getNode(), def);
        startScene();
        // Box2D clears applied torques after a step by default, so the torque is applied again
        // before each one. The loop ends early once the joint has torn.
        for (int i = 0; i < 10 && joint->joint(); ++i) {
            wheel->b2body()->ApplyTorque(row.torque, true);
            fixedStep();
        }
        EXPECT_EQ(row.rips, joint->joint() == nullptr);
        EXPECT_EQ(!row.rips, ripable->isActive());
        if (!row.rips) {
            // The reaction opposes the load, so a torque of 4.5 is answered by -4.5. This is
            // checked only where the joint survived.
            EXPECT_NEAR(-row.torque, joint->reactionTorque(), 1e-3f);
        }
        Node::destroyAll();
    }
}

TEST_F(RipableTest, AHeldHingeCountsAPullAtEachStopOnceAndRipsAtTheLast) {
    auto* joint = hinge();
    Grabable* grabable = grabableOn(lid->getNode());
    Ripable::Def def = grabMode(3);
    // A force limit this small would tear the joint at almost any load, so its survival shows that
    // grab mode leaves the force test out.
    def.maxForce = 0.001f;
    ripableOn(lid->getNode(), def);
    Grabber* grabber = bird();
    startScene();
    RipEventLog log;
    log.listen(lid->getNode(), "hitLimit");
    log.listen(lid->getNode(), "rip");
    log.listen(lid->getNode(), "jointDestroyed");
    // Not held: no pull counts, and grab mode makes no force test.
    turnTo(0.5f);
    fixedStep(3);
    EXPECT_TRUE(log.lines.empty());
    // The lid returns to the middle before the grab, so the first counted pull is a fresh move to
    // the stop.
    turnTo(0.0f);
    fixedStep();

    grabber->grab(grabable, V2f(0.0f, 0.0f));
    turnTo(0.5f);
    // Three steps at the stop count as one pull; the lid must move back before the same stop
    // counts again.
    fixedStep(3);
    EXPECT_EQ((std::vector<std::string>{"hitLimit 0.50"}), log.lines);
    turnTo(0.31f);
    fixedStep(2);
    turnTo(0.5f);
    fixedStep();
    EXPECT_EQ(1u, log.lines.size()) << "0.31 is not back far enough";
    // From the stop at 0.5, the angle 0.31 is 0.19 back and does not count as leaving, while 0.29
    // is 0.21 back and does. The two values bracket a fifth of the 1.0 range.
    turnTo(0.29f);
    fixedStep();
    turnTo(0.5f);
    fixedStep();
    EXPECT_EQ((std::vector<std::string>{"hitLimit 0.50", "hitLimit 0.50"}), log.lines);
    // The opposite stop counts without a return to the middle first. This is the third hit of
    // three, so the joint tears in the same step; the two further steps add no events.
    turnTo(-0.5f);
    fixedStep(3);
    EXPECT_EQ((std::vector<std::string>{"hitLimit 0.50", "hitLimit 0.50", "hitLimit -0.50", "jointDestroyed", "rip"}),
              log.lines);
    EXPECT_EQ(nullptr, joint->joint());
}

TEST_F(RipableTest, AHeldSliderCountsNearItsLowerStopAndMustMoveBackPastTheThreshold) {
    slider();
    Grabable* grabable = grabableOn(lid->getNode());
    // Five hits are more than this test makes, so the joint stays alive, which slideTo() depends
    // on.
    Ripable* ripable = ripableOn(lid->getNode(), grabMode(5));
    Grabber* grabber = bird();
    startScene();
    fixedStep();
    // Position and translation are read at the same moment, after a step, so slideTo() can work
    // from their difference.
    start = lid->b2body()->GetPosition();
    startTranslation =
        static_cast<const b2PrismaticJoint*>(lid->getNode()->getComponent<Box2dPrismaticJoint>()->joint())
            ->GetJointTranslation();
    // The middle of the 0 to 2 range is away from both stops, so the grab begins with no hit
    // pending.
    slideTo(1.0f);
    fixedStep();
    grabber->grab(grabable, V2f(0.0f, 0.0f));
    // The hits are running totals. 0.2 already counts as the lower stop; 0.39 is not far enough
    // back, so the next 0.2 adds nothing, but after 0.41 it counts again and gives 2.
    const struct {
        f32 translation;
        u32 hits;
    } path[] = {{1.0f, 0}, {0.2f, 1}, {0.1f, 1}, {0.39f, 1}, {0.2f, 1}, {0.41f, 1}, {0.2f, 2}};
    for (const auto& at : path) {
        slideTo(at.translation);
        fixedStep();
        EXPECT_EQ(at.hits, ripable->hitCount) << at.translation;
    }
    // Letting go stops the count; a new grab starts it again.
    grabber->letGo(false);
    slideTo(1.0f);
    fixedStep();
    slideTo(0.0f);
    fixedStep();
    // The carriage has reached the stop with nobody holding it, so the old total stands.
    EXPECT_EQ(2u, ripable->hitCount);
    grabber->grab(grabable, V2f(0.0f, 0.0f));
    // The grab itself resets the count, before any step has run. The carriage still rests at the
    // stop, and the next step counts that as the first hit of the new grab.
    EXPECT_EQ(0u, ripable->hitCount);
    fixedStep();
    EXPECT_EQ(1u, ripable->hitCount);
}

TEST_F(RipableTest, ACountOfZeroOrOneRipsOnTheFirstHit) {
    // A count of 0 must act like 1: it neither tears without a pull nor disables the tearing.
    for (u32 count : {0u, 1u}) {
        SCOPED_TRACE(count);
        auto* joint = hinge();
        Grabable* grabable = grabableOn(lid->getNode());
        ripableOn(lid->getNode(), grabMode(count));
        Grabber* grabber = bird();
        startScene();
        grabber->grab(grabable, V2f(0.0f, 0.0f));
        // An angle past the lower stop of -0.5 counts as a hit too, not just one exactly on it.
        turnTo(-0.6f);
        fixedStep();
        EXPECT_EQ(nullptr, joint->joint());
        Node::destroyAll();
    }
}

TEST_F(RipableTest, GrabModeSwitchedOnLaterWatchesTheWholeTreeOfTheTopmostNode) {
    Box2dBody* frame = bodyAt("frame", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    lid = bodyAt("lid", V2f(0.0f, 0.0f), frame->getNode(), b2_kinematicBody);
    Box2dRevoluteJoint::Def def;
    def.limitEnabled = true;
    def.lowerLimit = -0.5f;
    def.upperLimit = 0.5f;
    auto* joint = addJoint<Box2dRevoluteJoint>(lid->getNode(), def);
    // The handle hangs beside the lid, not below it.
    Node* handle = Node::create("handle", Symbol());
    // Lid and handle become siblings under the frame, so a search that starts at the lid and goes
    // down cannot find the handle.
    frame->getNode()->addChild(handle->handle());
    Grabable* grabable = grabableOn(handle);
    Ripable* ripable = ripableOn(lid->getNode(), grabMode(1));
    Grabber* grabber = bird();
    startScene();
    grabber->grab(grabable, V2f(0.0f, 0.0f));
    turnTo(0.5f);
    fixedStep();
    // Made with grab mode already in its Def, the component does not notice the grab of the
    // handle, so the pull at the stop does not count.
    EXPECT_FALSE(ripable->grabbed);
    EXPECT_NE(nullptr, joint->joint());
    grabber->letGo(false);

    // The mode is switched off first so that switching it on is a real change, made when the
    // handle is already in the tree. From then on a grab anywhere below the frame counts.
    ripable->setMustBeGrabbed(false);
    ripable->setMustBeGrabbed(true);
    grabber->grab(grabable, V2f(0.0f, 0.0f));
    EXPECT_TRUE(ripable->grabbed);
    turnTo(0.0f);
    // The lid was left at the stop, so it is moved away and stepped once; the pull that follows is
    // then a fresh one, and with a count of 1 it tears the joint.
    fixedStep();
    turnTo(0.5f);
    fixedStep();
    EXPECT_EQ(nullptr, joint->joint());
}

} // namespace
