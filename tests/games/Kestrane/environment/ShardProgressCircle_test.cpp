// The progress circle of a shard pedestal: its elements from a real node
// template around the circle, and the shards of the save game lit once.
#include "games/Kestrane/environment/ShardPedestalTestSupport.h"

#include <cmath>
#include "components/logic/SpawnNesting.h"
#include "support/UnusableValues.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::V2f;
using TulvarGames::ShardProgressCircle;

// Builds rings of elements below a fresh node and checks where the elements sit, which ones light
// up and how a self-spawning template ends. Attaching the ring already creates the elements, so
// layout can be read at once, while lighting saved shards waits for the first step. Saved shards
// and any shard setting therefore have to be in place before the attach. Lighting is read back as
// the state requested of each element, where an empty name means never lit.
constexpr float circlePi = 3.14159265358979f;

class ShardProgressCircleTest : public ShardPedestalFixture {};

TEST_F(ShardProgressCircleTest, ElementsSitAroundTheCircleClockwiseFromTheTop) {
    struct Row {
        const char* setting;
        float radius;
        std::vector<V2f> positions;
        std::vector<float> rotations;
    };
    // Element i of n sits at angle pi/2 - i * 2 * pi / n. With n = 4 and i = 1 that is angle 0, so
    // (5, 0), and the element is turned by -pi/2. The row without a setting comes first because
    // needShards has not been called yet at that point.
    const float r = 5.0f;
    const Row rows[] = {
        // Without the setting: three elements keeping the template's turn.
        {nullptr,
         r,
         {V2f(r * std::cos(circlePi / 2), r * std::sin(circlePi / 2)),
          V2f(r * std::cos(circlePi / 2 - 2 * circlePi / 3), r * std::sin(circlePi / 2 - 2 * circlePi / 3)),
          V2f(r * std::cos(circlePi / 2 - 4 * circlePi / 3), r * std::sin(circlePi / 2 - 4 * circlePi / 3))},
         {0.25f, 0.25f, 0.25f}},
        {"4", 5.0f, {V2f(0, 5), V2f(5, 0), V2f(0, -5), V2f(-5, 0)}, {0.0f, -circlePi / 2, -circlePi, -3 * circlePi / 2}},
        {"0", 5.0f, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting ? row.setting : "no setting");
        if (row.setting) needShards(row.setting);
        Node* node = child("ring", nullptr);
        attach<TUL::UniqueObject>(node, TUL::UniqueObject::Def());
        ringAt(node, row.radius);
        // Stops the test on a wrong count, since the loop below indexes the children by the
        // expected row's size.
        ASSERT_EQ(row.positions.size(), node->children().size());
        for (std::size_t i = 0; i < row.positions.size(); ++i) {
            Node* element = node->children()[i];
            EXPECT_NEAR(row.positions[i].x, element->position().x, 1e-4f) << i;
            EXPECT_NEAR(row.positions[i].y, element->position().y, 1e-4f) << i;
            EXPECT_NEAR(row.rotations[i], element->rotation(), 1e-5f) << i;
            EXPECT_FALSE(element->isActive());
        }
        Node::destroy(node, true);
    }
}

TEST_F(ShardProgressCircleTest, TheSavedShardsLightOnceAtTheFirstStepAndNotAgainAfterReactivation) {
    Node* node = child("ring", nullptr);
    attach<TUL::UniqueObject>(node, TUL::UniqueObject::Def());
    fileFormerShard(node, "one");
    fileFormerShard(node, "two");
    ShardProgressCircle* ring = ringAt(node);
    ASSERT_EQ(3u, node->children().size());
    // Both shards were filed before the attach, yet nothing is requested until a step has run.
    EXPECT_EQ("", requestedStateOf(node, 0));
    step();
    EXPECT_EQ("full", requestedStateOf(node, 0));
    EXPECT_EQ("full", requestedStateOf(node, 1));
    EXPECT_EQ("", requestedStateOf(node, 2));
    EXPECT_TRUE(ring->shown());
    // The ring switches itself off once it has lit its elements, so the second half has to
    // activate it again by hand.
    EXPECT_FALSE(ring->isActive());

    // Two shards lit elements 0 and 1. A third would belong to element 2, which has to stay unlit
    // because the ring has already been shown.
    fileFormerShard(node, "three");
    ring->applyActive(true);
    step();
    EXPECT_EQ("", requestedStateOf(node, 2));
}

TEST_F(ShardProgressCircleTest, ALitElementTakesTheStartOfElementZeroAndElementZeroThatOfElementOne) {
    Node* node = child("ring", nullptr);
    ShardProgressCircle* ring = ringAt(node);
    ASSERT_EQ(3u, node->children().size());
    // Three different start times make it visible which element a value was copied from.
    animatorOf(node, 0)->startTime = 11.0f;
    animatorOf(node, 1)->startTime = 22.0f;
    animatorOf(node, 2)->startTime = 33.0f;
    ring->showElement(2);
    EXPECT_EQ(11.0f, animatorOf(node, 2)->startTime);
    ring->showElement(0);
    EXPECT_EQ(22.0f, animatorOf(node, 0)->startTime);
    // An index without an element lights nothing.
    ring->showElement(7);
    // With three elements, 7 modulo 3 is 1, so an index that wrapped round would have lit this
    // one.
    EXPECT_EQ("", requestedStateOf(node, 1));
}

// An element template that is a circle of itself is a spawn loop: cut at
// the spawners' nesting bound with one line, far before the node pool.
TEST_F(ShardProgressCircleTest, AnElementTemplateThatBuildsItselfIsCutAtTheSpawnBound) {
    TiXmlDocument loop;
    loop.Parse("<root><node templateName=\"scirc\"><ShardProgressCircle elementTemplate=\"scirc\" radius=\"1\" />"
               "</node></root>");
    ASSERT_FALSE(loop.Error());
    TUL::TemplateManager::instance().load(loop.RootElement()->FirstChildElement(), TUL::Symbol("level"));
    // Without a registered template no element would be built, and the loop under test would never
    // begin.
    ASSERT_NE(nullptr, TUL::TemplateManager::instance().getNodeTemplate(TUL::Symbol("scirc")));
    Node* node = child("s", nullptr);
    const std::vector<std::string> lines = errorLinesOf([&] {
        ShardProgressCircle::Def def;
        def.elementTemplate = TUL::FixedSymbol("scirc");
        attach<ShardProgressCircle>(node, def);
    });
    std::size_t cuts = 0, full = 0;
    for (const std::string& line : lines) {
        if (line.find("Spawn loop cut: ShardProgressCircle") != std::string::npos &&
            line.find("'scirc'") != std::string::npos)
            ++cuts;
        if (line.find("Pool is full") != std::string::npos) ++full;
    }
    EXPECT_EQ(cuts, 1u);
    EXPECT_EQ(full, 0u);
    // One element on each of the bound's levels: the cut loop stops as a
    // whole.
    EXPECT_EQ(node->countDescendants(), TUL::SpawnNesting::maxNestedSpawns);
    // The cutting state belongs to no single ring, so it must have ended by the time the outermost
    // attach returns.
    EXPECT_FALSE(TUL::SpawnNesting::cutting());
    Node::destroy(node, true);
}

} // namespace
} // namespace KestraneTest
