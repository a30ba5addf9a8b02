// GPU lightning: the strip built once at stage 3, the three uniforms of a
// draw, and no draw without a living target.
#include <gtest/gtest.h>
#include <string>
#include "components/particlesystems/GpuEffectTestSupport.h"
#include "components/particlesystems/GpuLightningPath.h"
#include "core/Layer.h"
#include "core/properties/Property.h"
#include "support/UnusableValues.h"

using namespace KestraneTest;
using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

class GpuLightningPathTest : public GpuEffectFixture {
protected:
    // Loads and starts a bolt on a new node of the given name. The def asks for the material
    // "gpuOther" on purpose: the strip test checks that the bolt uses lightningLinesMaterial all
    // the same. An empty target stands for none.
    GpuLightningPath* bolt(const char* name, const char* target, i32 subdivisions = 120) {
        GpuLightningPath::Def def;
        def.target = Symbol(target);
        def.subdivisions = subdivisions;
        def.instanceCount = 300;
        def.material = Symbol("gpuOther");
        GpuLightningPath* lightning = load<GpuLightningPath>(make(name), def);
        if (lightning)
            start(lightning);
        return lightning;
    }
};

// The counts from a level size the strip and the instanced draw: one past
// its bound is reported once and the default taken (2147483647
// subdivisions asked for 51 GB and a loop that never ended; "-1" as the
// instance count is 4294967295 draws of the strip).
TEST_F(GpuLightningPathTest, CountsItCantUseAreReportedAndTheDefaultsTaken) {
    make("rod");
    struct Row {
        // One def to load and what should come of it. An empty reported text means that no error
        // line is expected; the two kept values are those the component must hold afterwards.
        i32 subdivisions;
        u32 instances;
        const char* reported;
        i32 subdivisionsKept;
        u32 instancesKept;
    };
    // The first two rows are the ends of the accepted range, 0 and the maximum, which must pass
    // unchanged. In the others only the bad count is replaced: 3 subdivisions stay 3 when the
    // instance count falls back to 50000.
    const Row rows[] = {
        {0, 0, "", 0, 0},
        {GpuLightningPath::maxSubdivisions, GpuLightningPath::maxInstances, "", GpuLightningPath::maxSubdivisions,
         GpuLightningPath::maxInstances},
        {-1, 300, "subdivisions", 120, 300},
        {2147483647, 300, "subdivisions", 120, 300},
        {GpuLightningPath::maxSubdivisions + 1, 300, "subdivisions", 120, 300},
        {3, 4294967295u, "instanceCount", 3, 50000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.subdivisions) + " " + std::to_string(row.instances));
        GpuLightningPath::Def def;
        def.target = Symbol("rod");
        def.subdivisions = row.subdivisions;
        def.instanceCount = row.instances;
        def.material = Symbol("gpuOther");
        GpuLightningPath* lightning = nullptr;
        // Load and start both run inside the capture, so a count reported once in each of them
        // would show up as two lines.
        const std::vector<std::string> lines = errorLinesOf([&] {
            lightning = load<GpuLightningPath>(make("bolt"), def);
            start(lightning);
        });
        ASSERT_NE(nullptr, lightning);
        EXPECT_TRUE(reportedOnce(lines, *row.reported ? "GpuLightningPath" : "", lightning->getNode()->fullName().c_str(),
                                 row.reported));
        EXPECT_EQ(row.subdivisionsKept, lightning->subdivisions());
        EXPECT_EQ(row.instancesKept, lightning->instanceCount());
        // Two vertices for each of the subdivisions + 1 steps, three floats each: 120 gives 242
        // vertices and 726 floats, and 0 still gives one pair, 6 floats.
        EXPECT_EQ((2 * static_cast<std::size_t>(row.subdivisionsKept) + 2) * 3, lightning->vertices().size());
        // The next row makes a node named "bolt" again, so this one has to go first.
        Node::destroy(lightning->getNode(), false);
    }
}

TEST_F(GpuLightningPathTest, StripOfAccumulatedXAndSubdivisionChangesReachOnlyTheUniform) {
    make("rod");
    struct Case {
        i32 subdivisions;
        std::size_t vertices;
        u32 draws;
    };
    // With 0 subdivisions there is a single pair of vertices, which makes no triangle, and no draw
    // is expected.
    for (const Case& c : {Case{120, 242, 1}, Case{3, 8, 1}, Case{0, 2, 0}}) {
        GpuLightningPath* lightning = bolt(("bolt" + std::to_string(c.subdivisions)).c_str(), "rod", c.subdivisions);
        ASSERT_NE(nullptr, lightning);
        EXPECT_EQ(Symbol("lightningLinesMaterial"), lightning->material());
        EXPECT_EQ(V2f(64.0f, 32.0f), lightning->noiseTextureDim);
        EXPECT_EQ(c.vertices * 3, lightning->vertices().size()) << c.subdivisions;
        drawFrame();
        EXPECT_EQ(c.draws, gl.count("glDrawArraysInstancedARB")) << c.subdivisions;
        // Switched off so that the next round's frame counts only its own bolt.
        lightning->setActive(false);
    }
    GpuLightningPath* lightning = bolt("bolt", "rod", 3);
    const f32 z = Layer::depthOf(lightning);
    // The expected x is summed step by step, as the strip's is. Computing i / 3 instead could
    // differ in the last bit and fail the exact comparison.
    f32 x = 0.0f;
    for (int i = 0; i <= 3; ++i) {
        const f32* pair = &lightning->vertices()[static_cast<std::size_t>(i) * 6];
        EXPECT_EQ(x, pair[0]);
        EXPECT_EQ(-0.5f, pair[1]);
        EXPECT_EQ(z, pair[2]);
        EXPECT_EQ(x, pair[3]);
        EXPECT_EQ(0.5f, pair[4]);
        x += 1.0f / 3.0f;
    }
    // Before its first draw the key still holds 4, the value of GL_TRIANGLES; the frame below
    // turns it into 5, GL_TRIANGLE_STRIP.
    EXPECT_EQ(4u, Renderer2D::keyField(lightning->drawEntry.sortKey, Renderer2D::PrimitiveField));
    lightning->findProperty("subdivisions")->fromText(lightning, "7");
    lightning->findProperty("reset")->invoke(lightning);
    drawFrame();
    // Still the 8 vertices made for 3 subdivisions, 24 floats; 7 would need 16 vertices. The draw
    // below also takes 8, while u_subdivisions already carries the 7.
    EXPECT_EQ(24u, lightning->vertices().size());
    // Queued as a strip.
    EXPECT_EQ(5u, Renderer2D::keyField(lightning->drawEntry.sortKey, Renderer2D::PrimitiveField));
    EXPECT_EQ((Calls{Call("glDrawArraysInstancedARB", {GL_TRIANGLE_STRIP, 0, 8, 300})}),
              gl.callsOf("glDrawArraysInstancedARB"));
    EXPECT_EQ((Calls{Call("glUniform1i", {double(location("u_subdivisions")), 7})}),
              inForceAtDraws("glUniform1i", location("u_subdivisions")));
    EXPECT_EQ((Calls{Call("glUniform1f", {double(location("u_instanceCount")), 300.0f})}),
              inForceAtDraws("glUniform1f", location("u_instanceCount")));
}

TEST_F(GpuLightningPathTest, MainDirectionIsTheVectorToTheTargetWithItsNormal) {
    struct Case {
        V2f target;
        V4f mainDir;
    };
    // The bolt stands at (1, 1). The first two numbers are the full vector to the target, the last
    // two its left normal at length 1: (0, 2) gives (-2, 0) / 2 = (-1, 0). Coinciding nodes must
    // give zeros, not the NaN of a division by zero.
    const Case cases[] = {
        {V2f(1.0f, 3.0f), V4f(0.0f, 2.0f, -1.0f, 0.0f)},
        {V2f(4.0f, 1.0f), V4f(3.0f, 0.0f, 0.0f, 1.0f)},
        {V2f(1.0f, 1.0f), V4f(0.0f, 0.0f, 0.0f, 0.0f)},  // coinciding nodes
    };
    Node* rod = make("rod");
    GpuLightningPath* lightning = bolt("bolt", "rod");
    lightning->getNode()->setPosition(V2f(1.0f, 1.0f));
    // Only the target moves between frames, so this also shows that the direction is worked out
    // anew for each draw.
    for (const Case& c : cases) {
        rod->setPosition(c.target);
        drawFrame();
        const double at = location("u_mainDir");
        const Calls sent = inForceAtDraws("glUniform4f", at);
        ASSERT_EQ(1u, sent.size());
        ASSERT_EQ(5u, sent[0].args.size());
        EXPECT_EQ(c.mainDir, V4f(f32(sent[0].args[1]), f32(sent[0].args[2]), f32(sent[0].args[3]), f32(sent[0].args[4])));
    }
}

TEST_F(GpuLightningPathTest, NoTargetOrADeletedOneQueuesNothing) {
    GpuLightningPath* none = bolt("none", "");
    GpuLightningPath* unknown = bolt("unknown", "nowhere");
    EXPECT_EQ(nullptr, none->targetNode());
    EXPECT_EQ(nullptr, unknown->targetNode());
    drawFrame();
    EXPECT_EQ(0u, gl.count("glDrawArraysInstancedARB"));
    none->setActive(false);
    unknown->setActive(false);

    Node* rod = make("rod");
    GpuLightningPath* lightning = bolt("bolt", "rod");
    drawFrame();
    EXPECT_EQ(1u, gl.count("glDrawArraysInstancedARB"));
    // Deleted in the editor; a new node in its slot is not the target.
    Node::destroy(rod, false);
    // Carries out the deletion before the next node is made. drawFrame does this too, but by then
    // "other" would already exist and could not have taken the freed slot.
    Node::processPendingChanges();
    make("other");
    EXPECT_EQ(nullptr, lightning->targetNode());
    drawFrame();
    EXPECT_EQ(0u, gl.count("glDrawArraysInstancedARB"));
}

} // namespace
