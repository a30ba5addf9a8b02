// The canopy on a real world stepped by the engine's fixed step: which
// bodies pass into it and which land on it, the push they get inside, the
// raised spin damping, and the records of bodies that leave or are deleted.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/environment/CanopyPusher.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Trigger.h"
#include "support/UnusableValues.h"

using namespace TUL;
using TulvarGames::CanopyPusher;

namespace {

constexpr f32 canopyStepSeconds = 1.0f / 180.0f;
// Resting on the canopy's top edge (y = 1), 0.1 deep in it.
const V2f onTop(0.0f, 1.4f);
const V2f farAway(0.0f, 100.0f);

class CanopyPusherTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    // A static canopy 10 wide and 2 high around the origin, with a trigger
    // on its own solid fixtures: one box, or the leaves on the left half and
    // the trunk on the right. A filter given by name is there before the
    // fixtures bind theirs.
    CanopyPusher* canopy(CanopyPusher::Def def = CanopyPusher::Def(), bool twoFixtures = false,
                         const NodeFilter::Def* filter = nullptr, const char* fixtureName = "") {
        Box2dBody* body = makeBody("canopy", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f));
        body->setBodyType(b2_staticBody);
        Node* node = body->getNode();
        if (filter) attach<NodeFilter>(node, *filter);
        if (twoFixtures) {
            namedBox(node, "leaves", V2f(-5.0f, -1.0f), V2f(0.0f, 1.0f));
            namedBox(node, "trunk", V2f(0.0f, -1.0f), V2f(5.0f, 1.0f));
        } else {
            namedBox(node, fixtureName, V2f(-5.0f, -1.0f), V2f(5.0f, 1.0f));
        }
        Trigger::Def trigger;
        trigger.sensorizeFixture = false;
        attach<Trigger>(node, trigger);
        return attach<CanopyPusher>(node, def);
    }
    // A named box fixture from min to max in the node's frame, made at once.
    static Box2dFixture* namedBox(Node* node, const char* name, V2f min, V2f max) {
        const std::string holderName = "shape" + std::to_string(node->children().size());
        Node* holder = Node::create(holderName.c_str(), Symbol());
        node->addChild(holder->handle());
        addPath(holder, {min, V2f(max.x, min.y), max, V2f(min.x, max.y)});
        auto* fixture = add<Box2dFixture>(node);
        Box2dFixture::Def def;
        def.name = Symbol(name);
        def.density = 1.0f;
        def.pathNode = Symbol(holderName.c_str());
        fixture->readDef(&def, false);
        fixture->setCollisionCategoryBits(1);
        fixture->setCollisionMaskBits(0xFFFF);
        refreshPaths(node);
        fixture->setInitStage(2);
        return fixture;
    }
    // A dynamic unit box of mass 1 that never sleeps, with its own spin damping.
    static Box2dBody* crate(const char* name, V2f at) {
        Box2dBody* body = makeBody(name, at);
        body->setBodyType(b2_dynamicBody);
        body->setAllowSleep(false);
        refreshPaths(body->getNode());
        body->setSavedAngularDamping(0.4f);
        body->resetAngularDamping();
        return body;
    }
    // Exactly one fixed step as the engine runs it: phases 1 to 8, the
    // world's step, phase 16.
    static void oneStep() {
        for (u32 phase = UpdatePhase::FixedStart; phase <= UpdatePhase::FixedLogic; phase <<= 1)
            ComponentManager::update(static_cast<i32>(phase));
        Box2dManager::step(canopyStepSeconds);
        ComponentManager::update(static_cast<i32>(UpdatePhase::FixedPostPhysics));
    }
    static void hold(Box2dBody* body, V2f at, V2f velocity) {
        body->b2body()->SetTransform(Box2dManager::toPhysics(at), 0.0f);
        body->b2body()->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
        body->b2body()->SetAngularVelocity(0.0f);
    }
    // The velocity after one fixed step from there at that velocity.
    V2f stepFrom(Box2dBody* body, V2f at, V2f velocity) {
        hold(body, at, velocity);
        oneStep();
        const b2Vec2 v = body->b2body()->GetLinearVelocity();
        return V2f(v.x, v.y);
    }
    // The force per unit of mass of one step (the push is mass independent).
    V2f pushAt(Box2dBody* body, V2f at, V2f velocity) {
        const V2f after = stepFrom(body, at, velocity);
        return V2f((after.x - velocity.x) / canopyStepSeconds, (after.y - velocity.y) / canopyStepSeconds);
    }
    // Whether a body moving down at 8 was stopped by the canopy in one step.
    bool collides(Box2dBody* body, V2f at = onTop) { return stepFrom(body, at, V2f(0.0f, -8.0f)).y > -1.0f; }
    // Moves the body away and waits for the trigger to report it gone.
    bool leave(CanopyPusher* pusher, Box2dBody* body) {
        hold(body, farAway, V2f(0.0f, 0.0f));
        return runUntil([&] { return pusher->pushedBodies().empty(); }, 1.0);
    }
    static f32 spinDamping(Box2dBody* body) { return body->b2body()->GetAngularDamping(); }
};

TEST_F(CanopyPusherTest, TheSpeedAtTheFirstContactDecidesForAsLongAsTheBodyStays) {
    struct Case {
        f32 arrival;
        bool slow;
    } cases[] = {{4.9f, true}, {5.0f, false}, {7.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrival);
        Node::destroyAll();
        CanopyPusher* pusher = canopy();
        Box2dBody* body = crate("crate", farAway);
        stepFrom(body, onTop, V2f(0.0f, -c.arrival));
        ASSERT_EQ(pusher->pushedBodies().size(), 1u);
        EXPECT_EQ(pusher->pushedBodies().begin()->second.slow, c.slow);
        EXPECT_NEAR(pusher->pushedBodies().begin()->second.normal.y, 1.0f, 1e-5f);
        // Speeding up inside does not change the judgement.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(collides(body), c.slow) << "step " << i;
    }
}

TEST_F(CanopyPusherTest, APushedBodyGetsTheMissingExitSpeedAlongTheNormalAndLosesItsSlide) {
    // The entry normal is (0, 1) and t = (-1, 0).
    struct Case {
        const char* what;
        V2f velocity;
        V2f force;
    } cases[] = {
        {"moving in at 1", V2f(0.0f, -1.0f), V2f(0.0f, 30.0f)},
        {"moving out at 3", V2f(0.0f, 3.0f), V2f(0.0f, 0.0f)},
        {"moving out at exactly the exit speed", V2f(0.0f, 2.0f), V2f(0.0f, 0.0f)},
        {"sliding at 4 along t", V2f(-4.0f, 0.0f), V2f(20.0f, 20.0f)},
        {"at rest", V2f(0.0f, 0.0f), V2f(0.0f, 20.0f)},
    };
    CanopyPusher* pusher = canopy();
    Box2dBody* body = crate("crate", farAway);
    stepFrom(body, onTop, V2f(0.0f, -6.0f));
    ASSERT_EQ(pusher->pushedBodies().size(), 1u);
    ASSERT_FALSE(pusher->pushedBodies().begin()->second.slow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const V2f force = pushAt(body, onTop, c.velocity);
        EXPECT_NEAR(force.x, c.force.x, 0.05f);
        EXPECT_NEAR(force.y, c.force.y, 0.05f);
    }
}

TEST_F(CanopyPusherTest, ThePushFollowsTheEntryNormalAndTheGains) {
    CanopyPusher::Def def;
    def.normalForce = 4.0f;
    def.tangentForce = 1.0f;
    def.minExitVelocity = 3.0f;
    CanopyPusher* pusher = canopy(def);
    // In through the right side: n = (1, 0), t = (0, 1).
    const V2f side(5.4f, 0.0f);
    Box2dBody* body = crate("crate", farAway);
    stepFrom(body, side, V2f(-6.0f, 0.0f));
    ASSERT_EQ(pusher->pushedBodies().size(), 1u);
    EXPECT_NEAR(pusher->pushedBodies().begin()->second.normal.x, 1.0f, 1e-5f);
    // v.n = -1, v.t = 2: a = 4 * (3 + 1), b = -1 * 2.
    const V2f force = pushAt(body, side, V2f(-1.0f, 2.0f));
    EXPECT_NEAR(force.x, 16.0f, 0.05f);
    EXPECT_NEAR(force.y, -2.0f, 0.05f);
}

// Gains that give no finite push push nothing: the canopy says so once,
// naming the gain that is not finite, however many steps the body stays.
TEST_F(CanopyPusherTest, APushThatIsNoFiniteForceIsSaidOnceAndNotApplied) {
    struct Row {
        f32 normalForce;
        f32 tangentForce;
        f32 minExitVelocity;
        // The property the line names; "" for none.
        const char* reported;
    } rows[] = {
        {std::nanf(""), 1.0f, 3.0f, "normalForce"},
        {4.0f, INFINITY, 3.0f, "tangentForce"},
        {4.0f, 1.0f, std::nanf(""), "minExitVelocity"},
        {4.0f, 1.0f, 3.0f, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(*row.reported ? row.reported : "usable");
        Node::destroyAll();
        CanopyPusher::Def def;
        def.normalForce = row.normalForce;
        def.tangentForce = row.tangentForce;
        def.minExitVelocity = row.minExitVelocity;
        CanopyPusher* pusher = canopy(def);
        const V2f side(5.4f, 0.0f);
        Box2dBody* body = crate("crate", farAway);
        V2f force;
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
            stepFrom(body, side, V2f(-6.0f, 0.0f));
            pushAt(body, side, V2f(-1.0f, 2.0f));
            force = pushAt(body, side, V2f(-1.0f, 2.0f));
        });
        ASSERT_EQ(pusher->pushedBodies().size(), 1u);
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, *row.reported ? "CanopyPusher" : "",
                                               pusher->getNode()->fullName().c_str(), row.reported));
        EXPECT_TRUE(std::isfinite(force.x) && std::isfinite(force.y));
        if (*row.reported) {
            EXPECT_EQ(force, V2f(0.0f, 0.0f));
        }
    }
}

TEST_F(CanopyPusherTest, OnlyTheNamedFixturePasses) {
    CanopyPusher::Def def;
    def.fixture = Symbol("leaves");
    CanopyPusher* pusher = canopy(def, true);
    Box2dBody* onLeaves = crate("onLeaves", farAway);
    Box2dBody* onTrunk = crate("onTrunk", V2f(30.0f, 100.0f));
    EXPECT_FALSE(collides(onLeaves, V2f(-2.5f, 1.4f)));
    EXPECT_TRUE(collides(onTrunk, V2f(2.5f, 1.4f)));
    ASSERT_EQ(pusher->pushedBodies().size(), 1u);
    EXPECT_EQ(pusher->pushedBodies().begin()->first, onLeaves->handle());
    EXPECT_FLOAT_EQ(spinDamping(onTrunk), 0.4f) << "the trunk's contacts are not the canopy's";
}

TEST_F(CanopyPusherTest, TheSpinDampingRisesOncePerEntryAndComesBackOnLeaving) {
    CanopyPusher* pusher = canopy();
    struct Case {
        f32 arrival;
    } cases[] = {{6.0f}, {3.0f}};
    Box2dBody* body = crate("crate", farAway);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrival);
        stepFrom(body, onTop, V2f(0.0f, -c.arrival));
        for (int i = 0; i < 5; ++i) stepFrom(body, onTop, V2f(0.0f, -1.0f));
        EXPECT_FLOAT_EQ(spinDamping(body), 10.4f);
        ASSERT_TRUE(leave(pusher, body));
        EXPECT_FLOAT_EQ(spinDamping(body), 0.4f);
    }
}

TEST_F(CanopyPusherTest, FiltersDecideWhichBodiesItHandles) {
    struct Case {
        const char* what;
        bool ownFilter;
        bool fixtureFilter;
        bool collides;
    } cases[] = {
        {"refused by the canopy's own filter: the contact is untouched", true, false, true},
        {"refused by the fixture's filter: it passes unpushed", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        CanopyPusher::Def def;
        if (c.ownFilter) def.name = Symbol("canopyFilter");
        NodeFilter::Def rules;
        rules.name = Symbol(c.ownFilter ? "canopyFilter" : "solid");
        rules.nodes = {Symbol("crate")};  // with exclude: keeps the crate out
        CanopyPusher* pusher = canopy(def, false, &rules, c.fixtureFilter ? "solid" : "");
        Box2dFixture* fixture = pusher->getNode()->getComponent<Box2dFixture>();
        ASSERT_EQ(fixture->nodeFilter() != nullptr, c.fixtureFilter);
        ASSERT_EQ(pusher->nodeFilter() != nullptr, c.ownFilter);

        Box2dBody* body = crate("crate", farAway);
        const V2f after = stepFrom(body, onTop, V2f(0.0f, -8.0f));
        EXPECT_EQ(after.y > -1.0f, c.collides);
        if (!c.collides) {
            EXPECT_NEAR(after.y, -8.0f, 1e-4f) << "no push";
        }
        EXPECT_TRUE(pusher->pushedBodies().empty());
        EXPECT_FLOAT_EQ(spinDamping(body), 0.4f);
        // Another body is still judged.
        Box2dBody* other = crate("other", V2f(50.0f, 100.0f));
        EXPECT_FALSE(collides(other, V2f(-3.0f, 1.4f)));
        EXPECT_EQ(pusher->pushedBodies().size(), 1u);
    }
}

TEST_F(CanopyPusherTest, ABodyDeletedInsideLeavesNoRecordForTheNextBodyOfItsSlot) {
    CanopyPusher* pusher = canopy();
    Box2dBody* slow = crate("slow", farAway);
    stepFrom(slow, onTop, V2f(0.0f, -1.0f));
    ASSERT_EQ(pusher->pushedBodies().size(), 1u);
    ASSERT_TRUE(pusher->pushedBodies().begin()->second.slow);
    Box2dBody* const slot = slow;
    Node::destroy(slow->getNode(), true);
    run(0.1);
    EXPECT_TRUE(pusher->pushedBodies().empty()) << "the gone body's record is dropped";

    Box2dBody* fast = crate("fast", farAway);
    ASSERT_EQ(fast, slot) << "the test needs the freed slot taken again";
    EXPECT_FALSE(collides(fast)) << "judged afresh: fast";
    EXPECT_FLOAT_EQ(spinDamping(fast), 10.4f);
}

TEST_F(CanopyPusherTest, ItsValuesAreSavedAndLoaded) {
    CanopyPusher::Def def;
    def.normalForce = 1.0f;
    def.tangentForce = 2.0f;
    def.velocityThreshold = 3.0f;
    def.minExitVelocity = 4.0f;
    def.normalOffset = 5.0f;
    def.massIndependent = false;
    def.angularDamping = 6.0f;
    def.fixture = Symbol("leaves");
    CanopyPusher* pusher = canopy(def);
    std::unique_ptr<Component::Def> saved(pusher->createDef());
    const auto* back = static_cast<const CanopyPusher::Def*>(saved.get());
    EXPECT_EQ(back->normalForce, 1.0f);
    EXPECT_EQ(back->tangentForce, 2.0f);
    EXPECT_EQ(back->velocityThreshold, 3.0f);
    EXPECT_EQ(back->minExitVelocity, 4.0f);
    EXPECT_EQ(back->normalOffset, 5.0f);
    EXPECT_FALSE(back->massIndependent);
    EXPECT_EQ(back->angularDamping, 6.0f);
    EXPECT_EQ(back->fixture, Symbol("leaves"));
}

} // namespace
