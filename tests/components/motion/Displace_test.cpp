// Displace and GetPosition: one-shot jumps and the published position.
#include <gtest/gtest.h>
#include "MotionTestSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/motion/Displace.h"
#include "components/motion/GetPosition.h"
#include "utils/Random.h"

namespace KestraneTest {

// Each test creates nodes, loads or adds the component, calls startScene and then compares
// positions, mostly for exact equality. Displacement is driven in three ways: by the "kick" event
// that build puts into the Def, by the "displace" property and by direct calls. The last test only
// reads positions, through accessors and properties, before and after the body is removed.
class DisplaceTest : public MotionFixture {
protected:
    Displace* build(Node* node, V2f offset, bool random) {
        Displace::Def def;
        def.event = Symbol("kick");
        def.offset = offset;
        def.random = random;
        return load<Displace>(node, def);
    }
};

// Each send adds 2 to x, so two sends give 1 + 2 + 2 = 5. Switching the component off silences
// only the event: invoking the property still moves the node, to 7.
TEST_F(DisplaceTest, FixedOffsetAddsUpPerEvent) {
    Node* node = make("node");
    node->setPosition(V2f(1.0f, 1.0f));
    Displace* displace = build(node, V2f(2.0f, 0.0f), false);
    startScene(node);
    EventManager::instance().send(node, "kick", nullptr);
    EventManager::instance().send(node, "kick", nullptr);
    EXPECT_EQ(node->position(), V2f(5.0f, 1.0f));

    displace->setActive(false);
    EventManager::instance().send(node, "kick", nullptr);
    EXPECT_EQ(node->position(), V2f(5.0f, 1.0f)) << "an inactive Displace moved on its event";
    displace->findProperty("displace")->invoke(displace);
    EXPECT_EQ(node->position(), V2f(7.0f, 1.0f));
}

TEST_F(DisplaceTest, RandomDrawsXFirstWithinHalfTheOffset) {
    Node* node = make("node");
    Displace* displace = build(node, V2f(2.0f, 4.0f), true);
    startScene(node);
    for (u32 seed : {1u, 7u, 12345u}) {
        setRandomSeed(seed);
        const f32 x = (randomFloat(1.0f) - 0.5f) * 2.0f;
        const f32 y = (randomFloat(1.0f) - 0.5f) * 4.0f;
        // Seeding again replays the same two draws, so the exact comparison also fixes their
        // order: y drawn first would give both axes other values.
        setRandomSeed(seed);
        node->setPosition(V2f(0.0f, 0.0f));
        displace->trigger();
        EXPECT_EQ(node->position(), V2f(x, y)) << "seed " << seed;
        EXPECT_LE(std::fabs(node->position().x), 1.0f);
        EXPECT_LE(std::fabs(node->position().y), 2.0f);
    }
}

TEST_F(DisplaceTest, PhysicalNodeIsMovedWithItsBody) {
    Node* node = make("node");
    Box2dBody* body = addTo<Box2dBody>(node);
    Displace* displace = build(node, V2f(0.0f, 0.0f), false);
    startScene(node);
    node->setPosition(V2f(3.0f, 4.0f));
    // With a zero offset the expected body position is exactly the node's, so this checks the
    // hand-over to the body alone.
    displace->displace();
    EXPECT_EQ(body->position(), V2f(3.0f, 4.0f));
}

TEST_F(DisplaceTest, GetPositionReadsLocalOrBodyPosition) {
    Node* parent = make("parent");
    parent->setPosition(V2f(10.0f, 0.0f));
    Node* plain = make("plain", parent);
    plain->setPosition(V2f(3.0f, 4.0f));
    Node* physical = make("physical", parent);
    Box2dBody* body = addTo<Box2dBody>(physical);
    auto* plainReader = addTo<GetPosition>(plain);
    auto* bodyReader = addTo<GetPosition>(physical);
    startScene(parent);
    body->setPosition(V2f(-5.0f, 6.0f)); // the simulation moved the body

    V2f read;
    // The parent stands at x = 10, so a world position would read (13, 4); the local one is
    // expected.
    ASSERT_TRUE(plainReader->findProperty("position")->get(plainReader, &read));
    EXPECT_EQ(read, V2f(3.0f, 4.0f));
    EXPECT_EQ(bodyReader->position(), V2f(-5.0f, 6.0f));
    f32 y = 0.0f;
    bodyReader->findProperty("positionY")->get(bodyReader, &y);
    EXPECT_EQ(y, 6.0f);
    for (const char* name : {"position", "positionX", "positionY"})
        EXPECT_FALSE(plainReader->findProperty(name)->serialisable) << name;

    // A body removed first is not read through a stale pointer.
    physical->removeComponent(body, true);
    // With its body gone, the reader falls back to the node's own position.
    EXPECT_EQ(bodyReader->position(), physical->position());
}

} // namespace KestraneTest
