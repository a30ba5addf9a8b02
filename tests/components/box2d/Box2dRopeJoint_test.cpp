/*
 * Checks the rope joint in its two set-ups: measured along a chain of hinged links, or given a
 * fixed length between a static body and a weight. A scene is built first, then completed, and
 * only then are the Box2D joint, its length and its anchors read. The length the component reports
 * stays free of stretch and physics scale, while the length in the Box2D joint contains both.
 * Further tests count rip events at both ends, save and reload the rope, let a weight hang from it
 * and mirror its anchors.
 */
#include <memory>
#include <string>
#include "components/box2d/JointTestSupport.h"
#include "componentsystem/UpdatePhase.h"

using namespace TUL;
using KestraneTest::JointFixture;

namespace {

class Box2dRopeJointTest : public JointFixture {
public:
    // Links "link1".. at x = 0, 1, 2, ... each hinged to the next one; with
    // `loop` the last is hinged back to the first.
    static void chain(int count, bool loop) {
        // All links exist before the first hinge is added, because link1 already names link2 as
        // its other body.
        for (int i = 1; i <= count; ++i) bodyAt(("link" + std::to_string(i)).c_str(), V2f(f32(i - 1), 0.0f));
        for (int i = 1; i <= count; ++i) {
            // An open chain of 4 links has only 3 hinges; the last link carries none.
            if (i == count && !loop) break;
            Box2dRevoluteJoint::Def def;
            def.attachToParent = false;
            // The last link wraps round to the first: with 3 links, link3 is hinged to link1.
            def.bodyA = Symbol(("link" + std::to_string(i == count ? 1 : i + 1)).c_str());
            addJoint<Box2dRevoluteJoint>(Node::find(Symbol(("link" + std::to_string(i)).c_str())), def);
        }
    }
    // A rope of fixed length between a static body at the origin and a
    // dynamic one at the position.
    static Box2dRopeJoint* fixedRope(const Box2dRopeJoint::Def& given, V2f end) {
        bodyAt("top", V2f(0.0f, 0.0f), nullptr, b2_staticBody);
        Box2dBody* weight = bodyAt("weight", end);
        Box2dRopeJoint::Def def = given;
        // The caller's lengths and rip limits are kept, but the ends are fixed here. With
        // autoConfigure off, the rope takes its body, anchors and length from the Def and does not
        // look for a hinge chain.
        def.autoConfigure = false;
        def.attachToParent = false;
        def.bodyA = Symbol("top");
        def.anchorA = V2f(0.0f, 0.0f);
        def.anchorB = V2f(0.0f, 0.0f);
        return addJoint<Box2dRopeJoint>(weight->getNode(), def);
    }
    struct RipCounter {
        RipCounter(Node* node) : event(EventManager::instance().getNodeEvent(node, "ropeRip")) {
            // The counter's own address is the listener key, and it comes back as the first
            // argument because a lambda without captures cannot hold it. The payload is cast
            // unchecked, so ropeRip has to send a Box2dBody.
            event->connect(this, [](void* l, void* payload) {
                auto* self = static_cast<RipCounter*>(l);
                ++self->count;
                self->last = static_cast<Box2dBody*>(payload);
            });
        }
        ~RipCounter() { event->disconnect(this); }
        Event* event;
        int count = 0;
        Box2dBody* last = nullptr;
    };
};

TEST_F(Box2dRopeJointTest, ARopeOnTheFirstLinkSpansTheChain) {
    chain(4, false);
    Node* first = Node::find(Symbol("link1"));
    Box2dRopeJoint::Def def;
    def.stretchFactor = 1.2f;
    auto* rope = addJoint<Box2dRopeJoint>(first, def);
    completeScene();
    // The rope has no joint yet at this point; it is made when the nodes reach stage 4.
    EXPECT_EQ(rope->joint(), nullptr);
    Node::setStageForAllNodes(4);
    ASSERT_NE(rope->ropeJoint(), nullptr);
    // The links stand at x = 0, 1, 2 and 3, and the last hinge is the one on link3 at x = 2, so
    // the chain measures 2. The stretch of 1.2 makes that 2.4 for Box2D.
    EXPECT_FLOAT_EQ(rope->maxLength(), 2.0f);
    EXPECT_FLOAT_EQ(rope->physicsMaxLength(), 2.4f);
    EXPECT_FLOAT_EQ(rope->ropeJoint()->GetMaxLength(), 2.4f);
    ASSERT_NE(rope->bodyAComponent(), nullptr);
    EXPECT_EQ(rope->bodyAComponent()->getNode()->name(), Symbol("link4"));
    // The far end of the rope sits at the last hinge, which link3 carries, but it is fastened to
    // link4, the body that hinge leads to.
    auto* third = Node::find(Symbol("link3"))->getComponent<Box2dRevoluteJoint>();
    expectNear(rope->anchorAWorld(), third->anchorAWorld());
    expectNear(rope->anchorB(), first->pivot());
    EXPECT_EQ(rope->ropeJoint()->GetBodyB(), first->getComponent<Box2dBody>()->b2body());
}

TEST_F(Box2dRopeJointTest, AChainThatLeadsBackEndsAtTheFirstLinkPassedAgain) {
    chain(3, true);
    Node* first = Node::find(Symbol("link1"));
    // The length is still measured, 2 from link1 to the hinge on link3. That hinge leads back to
    // link1, though, so both ends of the rope would be the same body.
    auto* rope = addJoint<Box2dRopeJoint>(first);
    startScene();
    // Around the loop back to the rope's own link: no rope to itself.
    EXPECT_FLOAT_EQ(rope->maxLength(), 2.0f);
    EXPECT_EQ(rope->joint(), nullptr);
}

TEST_F(Box2dRopeJointTest, NoHingeOnTheNodeMeansNoRope) {
    bodyAt("lonely", V2f(0.0f, 0.0f));
    auto* rope = addJoint<Box2dRopeJoint>(Node::find(Symbol("lonely")));
    startScene();
    EXPECT_EQ(rope->joint(), nullptr);
    EXPECT_EQ(world().GetJointCount(), 0);
}

TEST_F(Box2dRopeJointTest, RipsAreReportedToBothEndsBeyondTheStretchAndTheForce) {
    struct Case {
        const char* what;
        f32 ripStretchFactor;
        f32 ripReactionForce;
        V2f end;
        bool active;
        int steps;
        int rips;  // per end
    };
    // With a length of 2, a rip factor of 1.5 sets the limit at 3: a distance of 3 holds and 3.01
    // rips. A factor or force of 0 turns that check off. In the last row 2.5 exceeds 2 * 1.1 = 2.2
    // and the force limit is passed too, and each reason sends its own event, hence 2.
    const Case cases[] = {
        {"exactly at the stretch", 1.5f, 0.0f, V2f(3.0f, 0.0f), true, 0, 0},
        {"beyond the stretch", 1.5f, 0.0f, V2f(3.01f, 0.0f), true, 0, 1},
        {"no stretch check", 0.0f, 0.0f, V2f(9.0f, 0.0f), true, 0, 0},
        {"inactive", 1.5f, 0.0f, V2f(9.0f, 0.0f), false, 0, 0},
        {"pulled hard", 0.0f, 0.001f, V2f(2.5f, 0.0f), true, 1, 1},
        {"no force check", 0.0f, 0.0f, V2f(2.5f, 0.0f), true, 1, 0},
        {"both at once", 1.1f, 0.001f, V2f(2.5f, 0.0f), true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box2dRopeJoint::Def def;
        def.maxLength = 2.0f;
        def.ripStretchFactor = c.ripStretchFactor;
        def.ripReactionForce = c.ripReactionForce;
        auto* rope = fixedRope(def, c.end);
        completeScene();
        ASSERT_NE(rope->joint(), nullptr);
        // The joint is already there when the rope is switched off, so the inactive row shows that
        // the check is skipped and not that a joint is lacking.
        rope->setActive(c.active);
        // Moving away, the weight pulls at the rope.
        if (c.steps) rope->getNode()->getComponent<Box2dBody>()->setVelocity(V2f(5.0f, 0.0f));
        step(c.steps);
        // The step has moved the weight, so it is put back to make the distance the row's own
        // again. The pull from the step is still what the joint reports.
        if (c.steps) rope->getNode()->getComponent<Box2dBody>()->setPosition(c.end);
        // The counters connect only now, after the steps, so they count just the one update that
        // follows.
        RipCounter own(rope->getNode());
        RipCounter top(Node::find(Symbol("top")));
        ComponentManager::update(UpdatePhase::FixedLogic);
        EXPECT_EQ(own.count, c.rips);
        EXPECT_EQ(top.count, c.rips);
        if (c.rips) {
            // Each end is told about its own body, not the one at the other end.
            EXPECT_EQ(own.last, rope->getNode()->getComponent<Box2dBody>());
            EXPECT_EQ(top.last, Node::find(Symbol("top"))->getComponent<Box2dBody>());
        }
        Node::destroyAll();
    }
}

TEST_F(Box2dRopeJointTest, TheMaximumLengthIsGivenAndSavedWithoutTheStretch) {
    Box2dRopeJoint::Def def;
    def.stretchFactor = 1.5f;
    def.maxLength = 4.0f;
    auto* rope = fixedRope(def, V2f(1.0f, 0.0f));
    completeScene();
    ASSERT_NE(rope->ropeJoint(), nullptr);
    EXPECT_FLOAT_EQ(rope->ropeJoint()->GetMaxLength(), 6.0f);
    rope->setMaxLength(2.0f);
    EXPECT_FLOAT_EQ(rope->maxLength(), 2.0f);
    EXPECT_FLOAT_EQ(rope->ropeJoint()->GetMaxLength(), 3.0f);
    // Saved and loaded again, twice: the length does not grow.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<Component::Def> saved(rope->createDef());
        // If the stretched length were saved, the first round would turn 2 into 3 and hand Box2D
        // 4.5, and the second would give 6.75.
        EXPECT_FLOAT_EQ(static_cast<Box2dRopeJoint::Def*>(saved.get())->maxLength, 2.0f);
        rope->readDef(saved.get(), false);
        EXPECT_FLOAT_EQ(rope->maxLength(), 2.0f);
        EXPECT_FLOAT_EQ(rope->ropeJoint()->GetMaxLength(), 3.0f);
    }
    // The physics scale reaches Box2D too.
    Box2dManager::setPhysicsScale(0.5f);
    // The same value is set again on purpose: it has to be passed on even though it is unchanged,
    // now as 2 * 1.5 * 0.5 = 1.5.
    rope->setMaxLength(2.0f);
    EXPECT_FLOAT_EQ(rope->ropeJoint()->GetMaxLength(), 1.5f);
    EXPECT_FLOAT_EQ(rope->maxLength(), 2.0f);
}

TEST_F(Box2dRopeJointTest, ARopeHoldsItsEndWithinTheMaximumLength) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Box2dRopeJoint::Def def;
    def.maxLength = 2.0f;
    auto* rope = fixedRope(def, V2f(0.0f, -1.0f));
    completeScene();
    ASSERT_NE(rope->joint(), nullptr);
    Box2dBody* weight = rope->getNode()->getComponent<Box2dBody>();
    step(180);
    // The weight starts 1 below the anchor, falls until the rope is taut at 2 and has come to rest
    // there.
    EXPECT_NEAR(weight->position().y, -2.0f, 0.01f);
    // Slack: the weight moves up freely.
    weight->setVelocity(V2f(0.0f, 20.0f));
    step(9);
    EXPECT_GT(weight->position().y, -1.5f);
}

TEST_F(Box2dRopeJointTest, MirroringFlipsAnchorBAlwaysAndAnchorAWhenAsked) {
    Box2dRopeJoint::Def def;
    auto* rope = fixedRope(def, V2f(1.0f, 0.0f));
    completeScene();
    rope->setAnchorA(V2f(1.0f, 2.0f));
    rope->setAnchorB(V2f(3.0f, 4.0f));
    rope->mirror(true, false, false, false);
    expectNear(rope->anchorA(), V2f(1.0f, 2.0f));
    expectNear(rope->anchorB(), V2f(-3.0f, 4.0f));
    // The second call works on the result of the first: B goes from (3, 4) over (-3, 4) to (-3,
    // -4). A is left alone the first time and follows only now that the second flag is set.
    rope->mirror(false, true, false, false);
    expectNear(rope->anchorA(), V2f(1.0f, -2.0f));
    expectNear(rope->anchorB(), V2f(-3.0f, -4.0f));
    ASSERT_NE(rope->ropeJoint(), nullptr);
    // The live Box2D joint has to follow the mirroring at once, without being made again by the
    // test.
    EXPECT_EQ(rope->ropeJoint()->GetLocalAnchorB(), b2Vec2(-3.0f, -4.0f));
}

} // namespace
