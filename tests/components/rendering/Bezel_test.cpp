// Bezels: nine slices cut from one texture by a margin, corners that keep
// their size under scaled nodes, growth to the content, and lazy rebuilds.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "components/rendering/Bezel.h"
#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/UpdatePhase.h"
#include "core/properties/Property.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// The extent of one slice's six vertices, and its first vertex (the
// low-x, low-y corner as written).
struct Slice {
    f32 x0, x1, y0, y1, u0, u1, v0, v1;
    f32 firstX, firstY, firstU, firstV;
};

class BezelTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        texture("txPanel", 64, 64, 1);
    }

    static Bezel::Def panel(V2f size, V2f margin = V2f(20.0f, 20.0f)) {
        Bezel::Def def;
        def.texture = Symbol("txPanel");
        def.size = size;
        def.textureMargin = margin;
        return def;
    }
    static Slice slice(const Bezel& bezel, u32 i) {
        const f32* v = bezel.vertices() + i * 30;
        Slice s{v[0], v[0], v[1], v[1], v[3], v[3], v[4], v[4], v[0], v[1], v[3], v[4]};
        for (u32 k = 1; k < 6; ++k) {
            const f32* p = v + k * 5;
            s.x0 = std::min(s.x0, p[0]);
            s.x1 = std::max(s.x1, p[0]);
            s.y0 = std::min(s.y0, p[1]);
            s.y1 = std::max(s.y1, p[1]);
            s.u0 = std::min(s.u0, p[3]);
            s.u1 = std::max(s.u1, p[3]);
            s.v0 = std::min(s.v0, p[4]);
            s.v1 = std::max(s.v1, p[4]);
        }
        return s;
    }
    void frame() {
        Node::processPendingChanges();
        camera->renderer->clear();
        RenderManager::instance().resetBatches();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    }
    std::vector<f32> copy(const Bezel& bezel) {
        return std::vector<f32>(bezel.vertices(), bezel.vertices() + Bezel::vertexCount * 5);
    }
};

} // namespace

// Slice 4 is the stretched centre, slice 8 the upper right corner; the
// texture's first pixel rows land at the panel's low-y edge.
TEST_F(BezelTest, SlicesOfAnUnscaledPanel) {
    Bezel* bezel = load<Bezel>(make("menu"), panel(V2f(100.0f, 60.0f)));
    frame();
    ASSERT_FALSE(bezel->dirty());
    ASSERT_EQ(1u, queued(*camera));
    EXPECT_EQ(4u, Renderer2D::keyField(onlyDraw(*camera)->sortKey, Renderer2D::PrimitiveField));
    EXPECT_EQ(54u * 5u, RenderManager::instance().findBatch(bezel->drawEntry.sortKey)->vertices.size());

    const Slice centre = slice(*bezel, 4);
    EXPECT_FLOAT_EQ(-30.0f, centre.x0);
    EXPECT_FLOAT_EQ(30.0f, centre.x1);
    EXPECT_FLOAT_EQ(-10.0f, centre.y0);
    EXPECT_FLOAT_EQ(10.0f, centre.y1);
    EXPECT_FLOAT_EQ(20.0f / 64.0f, centre.u0);
    EXPECT_FLOAT_EQ(44.0f / 64.0f, centre.u1);
    EXPECT_FLOAT_EQ(20.0f / 64.0f, centre.v0);
    EXPECT_FLOAT_EQ(44.0f / 64.0f, centre.v1);

    const Slice corner = slice(*bezel, 8);
    EXPECT_FLOAT_EQ(30.0f, corner.x0);
    EXPECT_FLOAT_EQ(50.0f, corner.x1);
    EXPECT_FLOAT_EQ(10.0f, corner.y0);
    EXPECT_FLOAT_EQ(30.0f, corner.y1);
    EXPECT_FLOAT_EQ(44.0f / 64.0f, corner.u0);
    EXPECT_FLOAT_EQ(1.0f, corner.u1);

    // Slice 0 starts at the panel's lower-left corner with the texture's
    // first pixel row and column.
    const Slice first = slice(*bezel, 0);
    EXPECT_FLOAT_EQ(-50.0f, first.firstX);
    EXPECT_FLOAT_EQ(-30.0f, first.firstY);
    EXPECT_FLOAT_EQ(0.0f, first.firstU);
    EXPECT_FLOAT_EQ(0.0f, first.firstV);
    EXPECT_FLOAT_EQ(20.0f / 64.0f, first.v1);
    EXPECT_FLOAT_EQ(Layer::depthOf(bezel), bezel->vertices()[2]);
}

// Corners are margin / accumulated scale node units, so they appear margin
// units large; a mirrored ancestor keeps them inside the panel.
TEST_F(BezelTest, CornersKeepTheirSizeUnderScaledAncestors) {
    struct Case {
        V2f parentScale, nodeScale;
        f32 cornerX, cornerY;
    } cases[] = {
        {V2f(2.0f, 2.0f), V2f(1.0f, 1.0f), 10.0f, 10.0f},
        {V2f(2.0f, 1.0f), V2f(1.0f, 0.5f), 10.0f, 40.0f},
        {V2f(-2.0f, 2.0f), V2f(1.0f, 1.0f), 10.0f, 10.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        Node* parent = make(("frame" + std::to_string(n++)).c_str());
        parent->setScale(c.parentScale);
        Node* node = make("panel", parent);
        node->setScale(c.nodeScale);
        Bezel* bezel = load<Bezel>(node, panel(V2f(100.0f, 60.0f)));
        frame();
        const Slice lowerLeft = slice(*bezel, 0);
        EXPECT_FLOAT_EQ(-50.0f, lowerLeft.x0);
        EXPECT_FLOAT_EQ(-50.0f + c.cornerX, lowerLeft.x1);
        EXPECT_FLOAT_EQ(-30.0f, lowerLeft.y0);
        EXPECT_FLOAT_EQ(-30.0f + c.cornerY, lowerLeft.y1);
        const Slice upperRight = slice(*bezel, 8);
        EXPECT_FLOAT_EQ(50.0f - c.cornerX, upperRight.x0);
        EXPECT_FLOAT_EQ(30.0f - c.cornerY, upperRight.y0);
        Node::destroyAll();
    }
}

// The panel grows to its content plus padding, measured in its own node's
// units, and stays that size through later rebuilds; it never shrinks.
TEST_F(BezelTest, AutosizeGrowsToTheContentInNodeUnits) {
    struct Case {
        f32 parentScale;
        V2f content, size, expected;
    } cases[] = {
        {1.0f, V2f(200.0f, 100.0f), V2f(10.0f, 10.0f), V2f(210.0f, 110.0f)},
        {2.0f, V2f(100.0f, 50.0f), V2f(10.0f, 10.0f), V2f(110.0f, 60.0f)},
        {0.5f, V2f(100.0f, 50.0f), V2f(10.0f, 10.0f), V2f(110.0f, 60.0f)},
        {1.0f, V2f(200.0f, 100.0f), V2f(300.0f, 300.0f), V2f(300.0f, 300.0f)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        Node* parent = make(("hud" + std::to_string(n++)).c_str());
        parent->setScale(V2f(c.parentScale, c.parentScale));
        Node* node = make("box", parent);
        Node* child = make("content", node);
        SpriteRenderer::Def content;
        content.size = c.content;
        load<SpriteRenderer>(child, content);
        Bezel::Def def = panel(c.size);
        def.padding = V2f(5.0f, 5.0f);
        def.autosize = true;
        Bezel* bezel = load<Bezel>(node, def);
        frame();
        EXPECT_FLOAT_EQ(c.expected.x, bezel->size().x);
        EXPECT_FLOAT_EQ(c.expected.y, bezel->size().y);
        EXPECT_FLOAT_EQ(c.expected.x / 2.0f, slice(*bezel, 8).x1);

        // Rebuilds by the callback, a depth change and an applied Def.
        bezel->findProperty("setDirty")->invoke(bezel);
        frame();
        bezel->setLayerZ(4.0f);
        frame();
        Bezel::Def again = def;
        again.size = bezel->size();
        bezel->readDef(&again, true);
        frame();
        EXPECT_FLOAT_EQ(c.expected.x, bezel->size().x);
        EXPECT_FLOAT_EQ(c.expected.y, bezel->size().y);
        Node::destroyAll();
    }
}

// Properties write the members; the vertices follow only at a rebuild.
TEST_F(BezelTest, MarginSetThroughItsPropertyShowsAfterTheNextRebuild) {
    Bezel* bezel = load<Bezel>(make("tip"), panel(V2f(100.0f, 60.0f)));
    frame();
    const std::vector<f32> before = copy(*bezel);
    bezel->findProperty("textureMargin")->fromText(bezel, "10 10");
    frame();
    EXPECT_EQ(before, copy(*bezel));
    bezel->findProperty("setDirty")->invoke(bezel);
    frame();
    EXPECT_FLOAT_EQ(-40.0f, slice(*bezel, 4).x0);

    // A depth change marks it too.
    bezel->textureMargin = V2f(30.0f, 30.0f);
    bezel->setLayerZ(3.0f);
    EXPECT_TRUE(bezel->dirty());
    frame();
    EXPECT_FLOAT_EQ(-20.0f, slice(*bezel, 4).x0);
    EXPECT_FLOAT_EQ(Layer::depth(21, 3.0f), bezel->vertices()[2]);

    // So does applying a Def to the connected bezel.
    frame();
    ASSERT_FALSE(bezel->dirty());
    const std::unique_ptr<Component::Def> current(bezel->createDef());
    bezel->readDef(current.get(), false);
    EXPECT_TRUE(bezel->dirty());
}

// A margin past half the texture or the panel: edge and centre slices get
// negative sizes and are drawn so, mirrored; nothing is clamped.
TEST_F(BezelTest, MarginBeyondHalfGivesMirroredSlices) {
    Bezel* bezel = load<Bezel>(make("tight"), panel(V2f(100.0f, 60.0f), V2f(40.0f, 40.0f)));
    frame();
    const f32* v = bezel->vertices() + 4 * 30;
    // Slice 4: from x 40 to 60, y 40 to 20; u from 40/64 back to 24/64.
    EXPECT_FLOAT_EQ(-10.0f, v[0]);
    EXPECT_FLOAT_EQ(10.0f, v[5]);
    EXPECT_FLOAT_EQ(10.0f, v[1]);
    EXPECT_FLOAT_EQ(-10.0f, v[11]);
    EXPECT_FLOAT_EQ(40.0f / 64.0f, v[3]);
    EXPECT_FLOAT_EQ(24.0f / 64.0f, v[8]);
    EXPECT_EQ(1u, queued(*camera));
}

TEST_F(BezelTest, WithoutATextureNothingIsRebuiltOrDrawn) {
    Bezel* bezel = load<Bezel>(make("empty"), panel(V2f(100.0f, 60.0f)));
    bezel->applyTexture(nullptr);
    frame();
    EXPECT_TRUE(bezel->dirty());
    EXPECT_EQ(0u, queued(*camera));
    EXPECT_EQ(0.0f, bezel->vertices()[0]);
}

// A node scaled in from 0: corners of margin size would be infinitely
// large in node units. The bezel waits, dirty and undrawn, until the scale
// is back, and nothing non-finite reaches its vertices. A scale too small
// to divide by counts the same.
TEST_F(BezelTest, ZeroAccumulatedScaleWaitsForTheScale) {
    const V2f scales[][2] = {{V2f(0.0f, 1.0f), V2f(1.0f, 1.0f)}, {V2f(1e-20f, 1.0f), V2f(1e-20f, 1.0f)}};
    int n = 0;
    for (const auto& scale : scales) {
        SCOPED_TRACE(n);
        Node* parent = make(("popup" + std::to_string(n++)).c_str());
        parent->setScale(scale[0]);
        Node* node = make("panel", parent);
        node->setScale(scale[1]);
        Bezel::Def def = panel(V2f(100.0f, 60.0f));
        def.autosize = true;
        def.needsCamera = false;
        Bezel* bezel = load<Bezel>(node, def);
        frame();
        EXPECT_TRUE(bezel->dirty());
        EXPECT_EQ(0u, queued(*camera));
        for (u32 i = 0; i < Bezel::vertexCount * 5; ++i)
            ASSERT_TRUE(std::isfinite(bezel->vertices()[i])) << i;
        EXPECT_EQ(V2f(100.0f, 60.0f), bezel->size());

        parent->setScale(V2f(0.5f, 1.0f));
        node->setScale(V2f(1.0f, 1.0f));
        frame();
        EXPECT_FALSE(bezel->dirty());
        EXPECT_EQ(1u, queued(*camera));
        EXPECT_FLOAT_EQ(-10.0f, slice(*bezel, 4).x0) << "corners of 40 node units";
        Node::destroyAll();
    }
}

// A material set after set-up whose format is not x, y, z, u, v: the 54
// vertices are not handed over, and one line says so.
TEST_F(BezelTest, OtherVertexFormatIsNotSubmitted) {
    Bezel* bezel = load<Bezel>(make("late"), panel(V2f(100.0f, 60.0f)));
    bezel->setMaterial(Symbol("rtColoured"));
    ::testing::internal::CaptureStdout();
    frame();
    frame();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, queued(*camera));
    for (const auto& [key, batch] : RenderManager::instance().batches())
        EXPECT_TRUE(batch->vertices.empty());
    EXPECT_NE(std::string::npos, log.find("material 'rtColoured' takes 9 floats per vertex, the renderer builds 5"))
        << log;
    EXPECT_EQ(log.find("nothing is drawn"), log.rfind("nothing is drawn")) << log;
}

TEST_F(BezelTest, DefinitionRoundTripAndFallbackMaterial) {
    Bezel::Def def = panel(V2f(80.0f, 40.0f), V2f(8.0f, 6.0f));
    def.padding = V2f(2.0f, 3.0f);
    def.autosize = true;
    def.material = Symbol("rtColoured");
    Bezel* bezel = load<Bezel>(make("saved"), def);
    EXPECT_EQ(Symbol("textured"), bezel->material()) << "vertex colours don't fit";
    std::unique_ptr<Component::Def> written(bezel->createDef());
    const auto& d = *static_cast<Bezel::Def*>(written.get());
    EXPECT_EQ(V2f(8.0f, 6.0f), d.textureMargin);
    EXPECT_EQ(V2f(2.0f, 3.0f), d.padding);
    EXPECT_TRUE(d.autosize);
    EXPECT_EQ(Symbol("txPanel"), d.texture);
}
