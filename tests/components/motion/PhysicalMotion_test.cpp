// Displace, Move and MoveBy on physical nodes drawn through a tick
// interpolator: the engine's frames step the world, and the frames are
// shorter than a fixed step, so some frames run no step at all.
#include <functional>
#include <gtest/gtest.h>
#include "MotionEngineSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/motion/Displace.h"
#include "components/motion/Move.h"
#include "components/motion/MoveBy.h"
#include "components/motion/TickInterpolator.h"

namespace KestraneTest {

namespace {

class WorldSteppingServices : public PhaseOnlyServices {
public:
    void stepPhysics(f32 dt) override { Box2dManager::step(dt); }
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
