// The joint limiter on a real world: a hinge or slider whose body B is put
// at the value a case needs, then the limiter's frame update.
#include <vector>
#include "components/box2d/Box2dJointLimiter.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/box2d/JointTestSupport.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

// Counts a node event's sends and keeps the f32 payloads of limit events.
struct LimiterEventLog {
    // The log's own address is the receiver, both for the callback and for the disconnect. It must
    // therefore stay where it was built, and the event must live until the log is destroyed.
    LimiterEventLog(Node* node, const char* name) : event(EventManager::instance().getNodeEvent(node, name)) {
        event->connect(this, [](void* self, void* payload) {
            auto* log = static_cast<LimiterEventLog*>(self);
            log->payloads.push_back(payload);
        });
    }
    ~LimiterEventLog() { event->disconnect(this); }
    std::size_t count() const { return payloads.size(); }
    Event* event;
    // Pointers as they were sent, not copies of the values: reading through one later gives what
    // it points to at that moment.
    std::vector<void*> payloads;
};

class Box2dJointLimiterTest : public JointFixture {
protected:
    // A static "base" at the origin and the node "arm" (also at the origin)
    // on a hinge with limits (-1, 1) to it.
    Box2dRevoluteJoint* hinge(const char* name = "", bool limited = true) {
        // Base and arm are made on the first call and reused after that, so a second call adds
        // another joint to the same arm.
        if (!Node::lookup(Symbol("base"))) bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Node* arm = Node::lookup(Symbol("arm"));
        if (!arm) arm = bodyAt("arm", V2f(0.0f, 0.0f))->getNode();
        Box2dRevoluteJoint::Def def;
        def.name = Symbol(name);
        def.attachToParent = false;
        def.bodyA = Symbol("base");
        // The limit values below are set even when the limits are off, so a test can check that
        // both the values and the switch come back.
        def.limitEnabled = limited;
        def.motorEnabled = false;
        def.lowerLimit = -1.0f;
        def.upperLimit = 1.0f;
        return addJoint<Box2dRevoluteJoint>(arm, def);
    }
    Box2dJointLimiter* limiter(Node* node, const char* target = "") {
        auto* component = add<Box2dJointLimiter>(node);
        Box2dJointLimiter::Def def;
        def.target = Symbol(target);
        // The def is read before the stage is raised, since raising it binds the target. Callers
        // complete the scene first, so that the joint is there to be found.
        component->readDef(&def, true);
        node->raiseComponentStage(component);
        return component;
    }
    static Node* arm() { return Node::lookup(Symbol("arm")); }
    static b2Body* armBody() { return arm()->getComponent<Box2dBody>()->b2body(); }
    // Body B at the angle and turning at the speed (the base does not move).
    static void pose(f32 angle, f32 speed = 0.0f) {
        // The base sits unrotated at the origin, so the body's angle is the joint's angle. No
        // world step follows, so the solver cannot move the arm out of the pose; the speed is set
        // each time, which clears the one from the case before.
        armBody()->SetTransform(b2Vec2(0.0f, 0.0f), angle);
        armBody()->SetAngularVelocity(speed);
    }
};

TEST_F(Box2dJointLimiterTest, TheLowerBandIsInclusiveAndSendsOncePerEntry) {
    hinge();
    completeScene();
    Box2dJointLimiter* watch = limiter(arm());
    LimiterEventLog lower(arm(), "lowerLimitReached");
    struct Case {
        f32 angle;
        bool flag;
        std::size_t sends;
    };
    // -1 + 0.01 is inside: the lower comparison is <=.
    const Case cases[] = {{0.0f, false, 0},   {-0.995f, true, 1}, {-0.999f, true, 1}, {-0.5f, false, 1},
                          {-0.995f, true, 2}, {-0.98f, false, 2}, {-0.99f, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        pose(c.angle);
        watch->update(UpdatePhase::FrameLogic);
        EXPECT_EQ(watch->lowerLimitReached(), c.flag);
        EXPECT_FALSE(watch->upperLimitReached());
        EXPECT_EQ(lower.count(), c.sends);
    }
    ASSERT_FALSE(lower.payloads.empty());
    // The payload points to the joint's value, here the angle of the last case.
    EXPECT_FLOAT_EQ(*static_cast<f32*>(lower.payloads.back()), -0.99f);
}

TEST_F(Box2dJointLimiterTest, TheUpperBandIsStrict) {
    hinge();
    completeScene();
    Box2dJointLimiter* watch = limiter(arm());
    LimiterEventLog upper(arm(), "upperLimitReached");
    const f32 edge = 1.0f - 0.01f;
    pose(edge);
    // Compared exactly, because the strict bound is tested at one single float. If the joint gave
    // a slightly different angle, the checks below would prove nothing.
    ASSERT_EQ(static_cast<Box2dRevoluteJoint*>(watch->joint())->jointAngle(), edge);
    watch->update(UpdatePhase::FrameLogic);
    EXPECT_FALSE(watch->upperLimitReached());
    EXPECT_EQ(upper.count(), 0u);
    // The next float above the edge is the smallest angle that must count as reached.
    pose(std::nextafter(edge, 2.0f));
    watch->update(UpdatePhase::FrameLogic);
    EXPECT_TRUE(watch->upperLimitReached());
    EXPECT_EQ(upper.count(), 1u);
    // Not listened: the flag still follows, nothing is sent.
    watch->upperLimitListen = false;
    // The arm first leaves the band, so that its return is a new entry which would send if the
    // limiter were listening.
    pose(0.0f);
    watch->update(UpdatePhase::FrameLogic);
    pose(1.0f);
    watch->update(UpdatePhase::FrameLogic);
    EXPECT_TRUE(watch->upperLimitReached());
    EXPECT_EQ(upper.count(), 1u);
}

TEST_F(Box2dJointLimiterTest, SpeedsAcrossTheMovingThresholdStartAndStop) {
    hinge();
    completeScene();
    Box2dJointLimiter* watch = limiter(arm());
    LimiterEventLog moving(arm(), "jointMoving");
    LimiterEventLog stopped(arm(), "jointStopped");
    struct Case {
        f32 speed;
        bool moving;
        std::size_t starts, stops;
    };
    // The sign does not matter, and a speed of exactly 0.5 changes nothing: after 0.6 the joint
    // still counts as moving, after 0.3 it still counts as stopped. A start needs more than 0.5
    // and a stop needs less.
    const Case cases[] = {{0.6f, true, 1, 0},   {0.5f, true, 1, 0},  {0.3f, false, 1, 1},
                          {-0.5f, false, 1, 1}, {-0.7f, true, 2, 1}, {0.0f, false, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        pose(0.0f, c.speed);
        watch->update(UpdatePhase::FrameLogic);
        EXPECT_EQ(watch->moving(), c.moving);
        EXPECT_EQ(moving.count(), c.starts);
        EXPECT_EQ(stopped.count(), c.stops);
    }
    // Unlike the limit events, this one sends the limiter itself.
    EXPECT_EQ(moving.payloads.back(), watch);
    // Not listening: nothing sent, the flag keeps its last value.
    watch->movingListen = false;
    pose(0.0f, 3.0f);
    watch->update(UpdatePhase::FrameLogic);
    // The last case left the flag false, and a speed of 3 does not raise it while the limiter is
    // not listening.
    EXPECT_FALSE(watch->moving());
    EXPECT_EQ(moving.count(), 2u);
}

TEST_F(Box2dJointLimiterTest, APrismaticJointReadsItsTranslation) {
    bodyAt("base", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
    Box2dBody* slide = bodyAt("slide", V2f(0.0f, 0.0f));
    Box2dPrismaticJoint::Def def;
    def.attachToParent = false;
    def.bodyA = Symbol("base");
    def.limitEnabled = true;
    def.lowerLimit = -2.0f;
    def.upperLimit = 2.0f;
    auto* joint = addJoint<Box2dPrismaticJoint>(slide->getNode(), def);
    completeScene();
    ASSERT_NE(joint->joint(), nullptr);
    Box2dJointLimiter* watch = limiter(slide->getNode());
    ASSERT_EQ(watch->joint(), joint);
    // The axis is local to body A, and the base is not rotated, so it serves as the world
    // direction too. Moving the slide along it by a distance gives that same translation.
    const b2Vec2 axis = joint->prismaticJoint()->GetLocalAxisA();
    for (const f32 along : {1.995f, -1.995f, 0.0f}) {
        SCOPED_TRACE(along);
        slide->b2body()->SetTransform(b2Vec2(axis.x * along, axis.y * along), 0.0f);
        ASSERT_NEAR(joint->jointTranslation(), along, 1e-5f);
        watch->update(UpdatePhase::FrameLogic);
        // The band starts at 2 - 0.01 = 1.99, so 1.995 is inside. The 1.9 here only tells the
        // three test values apart.
        EXPECT_EQ(watch->upperLimitReached(), along > 1.9f);
        EXPECT_EQ(watch->lowerLimitReached(), along < -1.9f);
    }
}

TEST_F(Box2dJointLimiterTest, UnjamRestoresTheLimitsFromBeforeTheFirstJam) {
    struct Case {
        bool limited;
        int jams;
    };
    // Two jams: the second one must not save the closed limits over the
    // joint's own (the joint would stay locked after the unjam).
    const Case cases[] = {{true, 1}, {false, 1}, {true, 2}, {false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limited " << c.limited << " jams " << c.jams);
        // Each case starts from new nodes, because hinge() would otherwise reuse the arm and add a
        // second joint to it.
        Node::destroyAll();
        auto* joint = hinge("", c.limited);
        completeScene();
        Box2dJointLimiter* watch = limiter(arm());
        pose(0.3f);
        watch->jam();
        EXPECT_TRUE(watch->jammed());
        // Jamming closes both limits on the present angle and switches them on, even on a joint
        // that had none enabled; otherwise the closed limits would hold nothing.
        EXPECT_TRUE(joint->limitEnabled());
        EXPECT_TRUE(joint->revoluteJoint()->IsLimitEnabled());
        EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), 0.3f);
        EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetUpperLimit(), 0.3f);
        if (c.jams == 2) {
            // The arm is moved so that a second jam which did take effect would show as 0.5
            // instead of 0.3.
            pose(0.5f);
            watch->jam();
            EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), 0.3f);
        }
        watch->unjam();
        EXPECT_FALSE(watch->jammed());
        // The switch returns to what it was before the jam, so an unlimited joint is free again.
        EXPECT_EQ(joint->revoluteJoint()->IsLimitEnabled(), c.limited);
        EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), -1.0f);
        EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetUpperLimit(), 1.0f);
        // A second unjam, like one without a jam, changes nothing.
        joint->setLimits(-0.5f, 0.5f);
        watch->unjam();
        EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), -0.5f);
        EXPECT_EQ(joint->revoluteJoint()->IsLimitEnabled(), c.limited);
    }
}

TEST_F(Box2dJointLimiterTest, DeactivatingOrRemovingAJammedLimiterUnjams) {
    auto* joint = hinge();
    completeScene();
    Box2dJointLimiter* watch = limiter(arm());
    pose(0.3f);
    watch->jam();
    // Deactivating has to undo the jam itself, with no call to unjam().
    watch->setActive(false);
    EXPECT_FALSE(watch->jammed());
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetUpperLimit(), 1.0f);
    // Removed while jammed: the joint must not keep the closed limits.
    watch->setActive(true);
    pose(0.4f);
    watch->jam();
    // Makes sure the joint really is jammed before the removal, so the restored limits below come
    // from removing the limiter.
    ASSERT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), 0.4f);
    arm()->removeComponent(watch, true);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(joint->revoluteJoint()->GetUpperLimit(), 1.0f);
    EXPECT_TRUE(joint->revoluteJoint()->IsLimitEnabled());
}

TEST_F(Box2dJointLimiterTest, WithoutALiveJointNothingHappens) {
    auto* joint = hinge();
    completeScene();
    Box2dJointLimiter* watch = limiter(arm());
    LimiterEventLog lower(arm(), "lowerLimitReached");
    // This drops the b2Joint but leaves the joint component on the node, so the limiter has to
    // check for a live joint at each use and not only when it binds.
    joint->destroy();
    ASSERT_EQ(joint->joint(), nullptr);
    watch->update(UpdatePhase::FrameLogic);
    watch->jam();
    // A jam without a live joint is refused, so no flag is left set with nothing to restore.
    EXPECT_FALSE(watch->jammed());
    EXPECT_FALSE(watch->lowerLimitReached());
    EXPECT_EQ(lower.count(), 0u);
    // A node without any joint binds none.
    Node* plain = Node::create("plain", Symbol());
    Box2dJointLimiter* lone = limiter(plain);
    EXPECT_EQ(lone->joint(), nullptr);
    EXPECT_EQ(lone->target(), Symbol());
    lone->update(UpdatePhase::FrameLogic);
    lone->jam();
    EXPECT_FALSE(lone->jammed());
}

TEST_F(Box2dJointLimiterTest, TheTargetNameBindsThatJointTheFirstOrTheLast) {
    auto* first = hinge("first");
    auto* second = hinge("second");
    completeScene();
    struct Case {
        const char* target;
        Box2dJoint* bound;
    };
    // An empty name takes the first joint, a known name takes its own, and an unknown name ends at
    // the last one.
    const Case cases[] = {{"", first}, {"second", second}, {"first", first}, {"nothing", second}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Box2dJointLimiter* watch = limiter(arm(), c.target);
        EXPECT_EQ(watch->joint(), c.bound);
        // The target becomes the name of the joint that was bound, not the one asked for:
        // "nothing" reads back as "second".
        EXPECT_EQ(watch->target(), c.bound->name());
        // The same name given after the binding must lead to the same joint as when it came with
        // the def.
        watch->setTarget(Symbol(c.target));
        EXPECT_EQ(watch->joint(), c.bound);
        // Removed so that the next case again has just one limiter on the arm.
        arm()->removeComponent(watch, true);
    }
}

// Through the engine's frame loop: a motor drives the hinge into its
// upper limit, and phase 32 reports the start, the limit and the stop.
class Box2dJointLimiterLoopTest : public KestraneTest::CollisionWorldFixture {};

TEST_F(Box2dJointLimiterLoopTest, AMotorDrivenHingeReportsItsWayToTheLimit) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    box("base", V2f(0.0f, 0.0f), V2f(0.25f, 0.25f), b2_staticBody);
    Box2dBody* arm = box("arm", V2f(0.0f, 0.0f), V2f(0.25f, 0.25f), b2_dynamicBody);
    Box2dRevoluteJoint::Def def;
    def.attachToParent = false;
    def.bodyA = Symbol("base");
    def.limitEnabled = true;
    def.lowerLimit = -1.0f;
    def.upperLimit = 1.0f;
    def.motorEnabled = true;
    // The speed is well above the 0.5 that counts as moving, and the limit at 1 radian is about
    // half a second away.
    def.motorSpeed = 2.0f;
    def.maxMotorForce = 1000.0f;
    auto* joint = attach<Box2dRevoluteJoint>(arm->getNode(), def);
    ASSERT_NE(joint->joint(), nullptr);
    auto* watch = attach<Box2dJointLimiter>(arm->getNode(), Box2dJointLimiter::Def());
    // The listeners are in place before the frames run, so the first start is not missed.
    std::vector<void*>& moving = listen(arm->getNode(), "jointMoving");
    std::vector<void*>& upper = listen(arm->getNode(), "upperLimitReached");
    std::vector<void*>& stopped = listen(arm->getNode(), "jointStopped");
    // The stop is the last of the three events, since the limit is what halts the arm. Once it is
    // heard, the other two must each have been sent exactly once.
    ASSERT_TRUE(runUntil([&] { return !stopped.empty(); }, 3.0));
    EXPECT_EQ(moving.size(), 1u);
    EXPECT_EQ(upper.size(), 1u);
    EXPECT_TRUE(watch->upperLimitReached());
    // The solver holds a limit only approximately, hence the wide tolerance.
    EXPECT_NEAR(joint->jointAngle(), 1.0f, 0.02f);
}

} // namespace
