// Displace, Move and MoveBy on physical nodes drawn through a tick
// interpolator: the engine's frames step the world, and the frames are
// shorter than a fixed step, so some frames run no step at all.
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include "MotionEngineSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/motion/Displace.h"
#include "components/motion/Move.h"
#include "components/motion/MoveBy.h"
#include "components/motion/TickInterpolator.h"
#include "utils/AngleUtils.h"

namespace KestraneTest {

namespace {

class WorldSteppingServices : public PhaseOnlyServices {
public:
    void stepPhysics(f32 dt) override {
        Box2dManager::step(dt);
        ++steps;
    }
    void updatePhase(u32 phase) override {
        PhaseOnlyServices::updatePhase(phase);
        // The body's pose after each step's phase 16, as the interpolator
        // should have been fed it.
        if (phase == UpdatePhase::FixedPostPhysics && watched && watched->body()) {
            poses.push_back(Box2dManager::fromPhysics(watched->body()->GetPosition()));
            angles.push_back(wrapAngle(watched->body()->GetAngle()));
        }
    }
    u32 steps = 0;
    Box2dBody* watched = nullptr;
    std::vector<V2f> poses;
    std::vector<f32> angles;
};

// A frame of 1/250 s: shorter than the fixed step of 1/180 s.
constexpr f64 shortFrame = 0.004;

const char* kindName(b2BodyType type) {
    return type == b2_staticBody ? "static" : type == b2_kinematicBody ? "kinematic" : "dynamic";
}

} // namespace

class PhysicalMotionTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        engine.setClock([this] { return now; });
        engine.init();
        MotionClock::setEngine(&engine);
    }
    void TearDown() override {
        MotionClock::setEngine(nullptr);
        MotionFixture::TearDown();
    }
    void frame(f64 seconds = shortFrame) {
        now += seconds;
        engine.update();
    }
    void frames(u32 count) {
        for (u32 i = 0; i < count; ++i) frame();
    }

    // A node at (1, 2) (also its defined position) with a body of the kind
    // and a tick interpolator; `addMover` puts the motion component on it
    // before the scene starts.
    Node* physicalNode(b2BodyType type, const std::function<void(Node*)>& addMover) {
        Node* node = defNode("box");
        node->def()->position = V2f(1.0f, 2.0f);
        node->setPosition(V2f(1.0f, 2.0f));
        Box2dBody::Def bodyDef;
        bodyDef.bodyType = type;
        body = load<Box2dBody>(node, bodyDef);
        addTo<TickInterpolator>(node);
        addMover(node);
        startScene(node);
        // The world has stepped a while before anything moves the node.
        frames(10);
        return node;
    }

    f64 now = 50.0;
    WorldSteppingServices services;
    Tulvar engine{&services};
    Box2dBody* body = nullptr;
};

TEST_F(PhysicalMotionTest, AFallingBodyIsDrawnBetweenItsLastTwoPosesByTheStepAlpha) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Node* node = physicalNode(b2_dynamicBody, [](Node*) {});
    services.watched = body;
    body->body()->SetAngularVelocity(2.0f);
    frame(2.0 / 180.0);
    // Frames of no, one and two fixed steps (a step is 1/180 s).
    const f64 lengths[] = {0.002, 0.004, 0.0125, 0.001, 0.006, 0.011, 0.0005};
    u32 held[3] = {0, 0, 0};
    for (u32 round = 0; round < 4; ++round) {
        for (f64 length : lengths) {
            const u32 before = services.steps;
            frame(length);
            const u32 count = services.steps - before;
            ASSERT_GE(services.poses.size(), 2u);
            if (count < 3) ++held[count];
            const f32 alpha = static_cast<f32>(engine.stepAlpha());
            const size_t n = services.poses.size();
            const V2f previous = services.poses[n - 2], current = services.poses[n - 1];
            const V2f expected = previous + (current - previous) * alpha;
            EXPECT_TRUE(near2(node->position(), expected, 1e-4f)) << count << " steps, alpha " << alpha;
            EXPECT_NEAR(node->rotation(), services.angles[n - 2] + alpha * (services.angles[n - 1] - services.angles[n - 2]),
                        1e-4f);
            // Code that writes the node without a reset is overwritten by the
            // next frame's placement.
            node->setPosition(V2f(100.0f, 100.0f));
        }
    }
    EXPECT_GT(held[0], 0u);
    EXPECT_GT(held[1], 0u);
    EXPECT_GT(held[2], 0u);
    EXPECT_LT(body->position().y, 1.9f) << "the body fell";
    services.watched = nullptr;
}

TEST_F(PhysicalMotionTest, ADisplacedNodeIsDrawnAtItsNewPlaceInTheNextFrame) {
    for (b2BodyType type : {b2_staticBody, b2_kinematicBody, b2_dynamicBody}) {
        SCOPED_TRACE(kindName(type));
        Node* node = physicalNode(type, [](Node* owner) {
            Displace::Def def;
            def.event = Symbol("kick");
            def.offset = V2f(5.0f, 0.0f);
            load<Displace>(owner, def);
        });
        ASSERT_TRUE(near2(node->position(), V2f(1.0f, 2.0f)));
        EventManager::instance().send(node, "kick", nullptr);
        for (u32 i = 0; i < 4; ++i) {
            frame();
            EXPECT_TRUE(near2(node->position(), V2f(6.0f, 2.0f))) << "frame " << i;
            EXPECT_TRUE(near2(body->position(), V2f(6.0f, 2.0f))) << "frame " << i;
        }
        Node::destroyAll();
    }
}

TEST_F(PhysicalMotionTest, MoveAndMoveByAreDrawnWhereTheyHaveMovedTheNode) {
    struct Case {
        const char* what;
        std::function<void(Node*)> addMover;
    };
    const Case cases[] = {
        {"Move",
         [](Node* owner) {
             Move::Def def;
             def.event = Symbol("go");
             def.moveBy = V2f(10.0f, 0.0f);
             def.speed = 10.0f;
             load<Move>(owner, def);
         }},
        {"MoveBy",
         [](Node* owner) {
             MoveBy::Def def;
             def.event = Symbol("go");
             def.moveBy = V2f(10.0f, 0.0f);
             def.duration = 1.0f;
             load<MoveBy>(owner, def);
         }},
    };
    for (const Case& c : cases) {
        for (b2BodyType type : {b2_staticBody, b2_kinematicBody, b2_dynamicBody}) {
            SCOPED_TRACE(std::string(c.what) + " on a " + kindName(type) + " body");
            Node* node = physicalNode(type, c.addMover);
            EventManager::instance().send(node, "go", nullptr);
            // 40 frames of 1/250 s: 0.16 s at 10 units per second.
            frames(40);
            EXPECT_NEAR(node->position().x, 2.6f, 0.03f);
            EXPECT_NEAR(node->position().y, 2.0f, 1e-4f);
            EXPECT_TRUE(near2(body->position(), node->position()));
            Node::destroyAll();
        }
    }
}

TEST_F(PhysicalMotionTest, AMoveArrivesExactlyWithItsBody) {
    for (b2BodyType type : {b2_kinematicBody, b2_dynamicBody}) {
        SCOPED_TRACE(kindName(type));
        Node* node = physicalNode(type, [](Node* owner) {
            Move::Def def;
            def.event = Symbol("go");
            def.moveBy = V2f(3.0f, 0.0f);
            def.speed = 7.0f;
            load<Move>(owner, def);
        });
        EventLog done;
        listen(node, "moveDone", done, Payload::None);
        EventManager::instance().send(node, "go", nullptr);
        for (u32 i = 0; i < 400 && done.count == 0; ++i) frame();
        ASSERT_EQ(done.count, 1u);
        // Frames and steps later, node and body are still on the target.
        frames(20);
        EXPECT_EQ(node->position(), V2f(4.0f, 2.0f));
        EXPECT_EQ(body->position(), V2f(4.0f, 2.0f));
        Node::destroyAll();
    }
}

} // namespace KestraneTest
