// Destruction by collision on real contacts: the first contact whose first
// normal impulse, divided by the other body's mass, reaches the strength
// queues the node for the frame's node pass.
#include <map>
#include "HazardTestSupport.h"
#include "Kestrane/environment/DestroyedByCollision.h"

using namespace TUL;
using KestraneTest::HazardWorldFixture;
using TulvarGames::DestroyedByCollision;

namespace {

class DestroyedByCollisionTest : public HazardWorldFixture {
protected:
    // A static wall at the origin, listening to its post-solve contacts.
    Box2dBody* wall(const char* name = "wall") {
        Box2dBody* body = box(name, V2f(0.0f, 0.0f), V2f(1.0f, 3.0f), b2_staticBody);
        body->setUsePostSolveEvent(true);
        return body;
    }
    static DestroyedByCollision* breakable(Node* node, f32 strength, bool stun = false) {
        DestroyedByCollision::Def def;
        def.collisionStrength = strength;
        def.stunOnDestruction = stun;
        return attach<DestroyedByCollision>(node, def);
    }
    // A box flying flat against the wall's right face: two contact points.
    Box2dBody* projectile(f32 speed = 30.0f) {
        Box2dBody* body = ball("projectile", V2f(3.0f, 0.0f));
        body->setVelocity(V2f(-speed, 0.0f));
        return body;
    }
    // Per step of the first contact, the normal impulses of its points over
    // the other body's mass (what the component compares).
    void measure(Node* node) {
        onEvent(node, "onPostSolveCollision", [this](void* payload) {
            const auto& info = *static_cast<const ContactInfo*>(payload);
            if (!info.impulse || info.impulse->count == 0 || !firstPoint.empty()) return;
            const f32 mass = info.otherB2Fixture->GetBody()->GetMass();
            firstPoint.push_back(info.impulse->normalImpulses[0] / mass);
            allPoints = 0.0f;
            for (int i = 0; i < info.impulse->count; ++i) allPoints += info.impulse->normalImpulses[i] / mass;
            pointCount = info.impulse->count;
        });
    }
    // The strength of the first contact of the scene, from a first run.
    void measureScene() {
        Box2dBody* target = wall();
        measure(target->getNode());
        projectile();
        for (int i = 0; i < 100 && firstPoint.empty(); ++i) stepAndEndFrame();
        ASSERT_FALSE(firstPoint.empty());
        taps.clear();
        Node::destroyAll();
    }
    // Whether the wall survives the same scene at that strength.
    bool wallSurvives(f32 strength) {
        Box2dBody* target = wall();
        const PoolHandle handle = target->getNode()->handle();
        breakable(target->getNode(), strength);
        projectile();
        // Fixed steps alone: the same scene meets the wall the same way.
        for (int i = 0; i < 100; ++i) stepAndEndFrame();
        const bool alive = Node::get(handle) != nullptr;

        Node::destroyAll();
        return alive;
    }

    std::vector<f32> firstPoint;
    f32 allPoints = 0.0f;
    int pointCount = 0;
};

TEST_F(DestroyedByCollisionTest, TheFirstPointsImpulseOverTheOtherMassIsMeasuredAgainstTheStrength) {
    measureScene();
    ASSERT_EQ(2, pointCount) << "a flat face meets the wall at two points";
    const f32 strength = firstPoint[0];
    ASSERT_GT(strength, 1.0f);
    // The solver's impulse differs between two runs by a rounding step.
    EXPECT_FALSE(wallSurvives(strength * 0.999f)) << "reaching the strength destroys";
    EXPECT_TRUE(wallSurvives(strength * 1.005f)) << "the same impulse against a heavier body would not";
    // Between the first point alone and the sum over the points.
    EXPECT_TRUE(wallSurvives((strength + allPoints) * 0.5f)) << "only the first point counts";
}

// Exactly the strength destroys: impulse 3000 on a body of mass 2 against
// the default 1500, in a contact built here (a solver never gives the
// exact value); a hair less leaves the wall.
TEST_F(DestroyedByCollisionTest, AnImpulseOfExactlyTheStrengthDestroys) {
    for (const f32 impulse : {3000.0f, 2999.99f}) {
        SCOPED_TRACE(impulse);
        Box2dBody* target = wall();
        const PoolHandle handle = target->getNode()->handle();
        DestroyedByCollision* component = attach<DestroyedByCollision>(target->getNode(), DestroyedByCollision::Def());
        ASSERT_EQ(1500.0f, component->collisionStrength);
        Box2dBody* other = ball("other", V2f(5.0f, 0.0f));
        // The centre too: b2Vec2's constructor leaves it unset, also in braces.
        b2MassData mass{2.0f, b2Vec2(0.0f, 0.0f), 1.0f};
        other->b2body()->SetMassData(&mass);
        ContactInfo contact(target->b2body()->GetFixtureList(), other->b2body()->GetFixtureList());
        b2ContactImpulse pushed{};
        pushed.count = 1;
        pushed.normalImpulses[0] = impulse;
        contact.impulse = &pushed;
        component->onPostSolve(contact);
        endFrame();
        EXPECT_EQ(impulse == 3000.0f, Node::get(handle) == nullptr);
        Node::destroyAll();
    }
}

TEST_F(DestroyedByCollisionTest, StaticGroundDestroysADynamicCarrierAndAZeroPushDoesNot) {
    Box2dBody* ground = box("ground", V2f(0.0f, -2.0f), V2f(5.0f, 0.5f), b2_staticBody);
    (void)ground;
    Box2dBody* carrier = ball("carrier", V2f(0.0f, 0.0f));
    carrier->setUsePostSolveEvent(true);
    const PoolHandle handle = carrier->getNode()->handle();
    breakable(carrier->getNode(), 1e9f);
    // Resting beside the ground without pressing: no destruction.
    tickFor(0.3);
    ASSERT_TRUE(Node::get(handle));
    carrier->setVelocity(V2f(0.0f, -1.0f));
    EXPECT_TRUE(tickUntil([&] { return !Node::get(handle); }, 2.0)) << "any push of a massless body is strong";
}

TEST_F(DestroyedByCollisionTest, OneStunPerDestructionWithTheWorldNormalAndOnlyForAHealth) {
    struct Row {
        const char* what;
        bool stun;
        bool health;
        size_t stuns;
    };
    const Row rows[] = {
        {"stun on, the hitter has a Health", true, true, 1},
        {"stun on, no Health", true, false, 0},
        {"stun off", false, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Two projectiles reach the wall in the same step, one from each side.
        Box2dBody* target = wall();
        breakable(target->getNode(), 1.0f, row.stun);
        Box2dBody* right = projectile();
        Box2dBody* left = ball("left", V2f(-3.0f, 0.0f));
        left->setVelocity(V2f(30.0f, 0.0f));
        if (row.health) {
            giveHealth(right->getNode());
            giveHealth(left->getNode());
        }
        std::vector<V2f> normals;
        for (Node* hitter : {right->getNode(), left->getNode()})
            onEvent(hitter, "stunByEnvironment", [&normals](void* payload) { normals.push_back(*static_cast<V2f*>(payload)); });
        const PoolHandle handle = target->getNode()->handle();
        ASSERT_TRUE(tickUntil([&] { return !Node::get(handle); }, 1.0));
        ASSERT_EQ(row.stuns, normals.size());
        if (!normals.empty()) {
            EXPECT_NEAR(1.0f, std::fabs(normals[0].x), 1e-4f);
            EXPECT_NEAR(0.0f, normals[0].y, 1e-4f);
        }
        taps.clear();
        Node::destroyAll();
    }
}

TEST_F(DestroyedByCollisionTest, OnAChildNodeItStopsListeningButLeavesTheNode) {
    Node* parent = Node::create("parent", Symbol());
    Box2dBody* target = wall("part");
    parent->addChild(target->getNode()->handle());
    refreshPaths(parent);
    Node* node = target->getNode();
    const PoolHandle handle = node->handle();
    breakable(node, 1.0f);
    projectile();
    tickFor(0.5);
    EXPECT_TRUE(Node::get(handle)) << "a node with a parent is left alone";
    EXPECT_FALSE(EventManager::instance().getNodeEvent(node, "onPostSolveCollision")->isConnected(
        node->getComponent<DestroyedByCollision>()));
}

TEST_F(DestroyedByCollisionTest, WithoutPostSolveEventsItNeverReacts) {
    Box2dBody* target = box("plain", V2f(0.0f, 0.0f), V2f(1.0f, 3.0f), b2_staticBody);
    const PoolHandle handle = target->getNode()->handle();
    breakable(target->getNode(), 1.0f);
    target->setUsePostSolveEvent(true);
    projectile();
    tickFor(0.5);
    EXPECT_TRUE(Node::get(handle));
}

} // namespace
