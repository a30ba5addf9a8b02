// Render clones: the source's own draw of the frame shown again under the
// clone's mask, transform and colour.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/motion/Mesh.h"
#include "components/rendering/DrawTestSupport.h"
#include "components/motion/Path.h"
#include "components/rendering/MeshRenderer.h"
#include "components/rendering/PathRenderer.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "components/rendering/RenderClone.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Builds sources and clones on nodes of their own and tells their queued draws apart by x. A test
// therefore gives each node it wants to find a distinct x, runs frame(), and asks drawsAt for the
// draws at that place.
class RenderCloneTest : public DrawFixture {
protected:
    // Roots filed under their names, as a scene files its nodes.
    static Node* named(const char* name) {
        Node* node = make(name);
        // Clones name their original by Symbol and tests call Node::find, so the node has to be
        // filed under its name before either looks for it.
        node->refreshFullName(false);
        return node;
    }
    RectRenderer* rect(const char* name, V2f position, V2f size = V2f(2.0f, 2.0f)) {
        Node* node = named(name);
        node->setPosition(position);
        RectRenderer::Def def;
        def.size = size;
        RectRenderer* r = load<RectRenderer>(node, def);
        start(r);
        return r;
    }
    RenderClone* clone(const char* name, const char* original, V2f position) {
        Node* node = named(name);
        node->setPosition(position);
        RenderClone::Def def;
        // A null original leaves the name empty, which is the case of a clone that names no
        // source.
        def.original = original ? Symbol(original) : Symbol();
        RenderClone* c = load<RenderClone>(node, def);
        start(c);
        return c;
    }
    // The queued draws whose transform puts the origin at x.
    std::vector<QueuedDraw> drawsAt(f32 x) const {
        // The draws are copied out, so a result can still be compared after further calls. The
        // match on x is exact, which works because the tests use whole numbers that a float holds
        // without rounding.
        std::vector<QueuedDraw> out;
        for (const QueuedDraw& d : draws())
            if (MathUtils::m23Translation(d.transform).x == x)
                out.push_back(d);
        return out;
    }
};

} // namespace

TEST_F(RenderCloneTest, TwoClonesDrawTheSourcesVerticesUnderTheirOwnTransforms) {
    // Another rectangle of a different size is drawn as well, so a clone that picked up the wrong
    // draw would show different vertices.
    rect("other", V2f(-20.0f, 0.0f), V2f(6.0f, 6.0f));
    RectRenderer* source = rect("source", V2f(0.0f, 0.0f));
    clone("left", "source", V2f(-10.0f, 5.0f));
    RenderClone* right = clone("right", "source", V2f(10.0f, 0.0f));
    // The colour is set on one clone only: the left one has to stay white, which shows that clones
    // of one source do not share their colour.
    right->setSavedBlendColor(color4f(1.0f, 0.0f, 0.0f, 1.0f));
    frame();
    // Four draws: the other rectangle, the source and the two clones.
    ASSERT_EQ(4u, queued(*camera));
    const std::vector<QueuedDraw> own = drawsAt(0.0f);
    ASSERT_EQ(1u, own.size());
    for (f32 x : {-10.0f, 10.0f}) {
        SCOPED_TRACE(x);
        const std::vector<QueuedDraw> copy = drawsAt(x);
        ASSERT_EQ(1u, copy.size());
        EXPECT_EQ(own[0].drawIndex, copy[0].drawIndex) << "the source's own vertices";
        // The vertices are equal although the draws appear 10 units apart, because the placement
        // lies in the transform alone.
        EXPECT_EQ(vertices(own[0]), vertices(copy[0]));
        EXPECT_EQ(x == 10.0f ? color4f(1.0f, 0.0f, 0.0f, 1.0f) : color4f(1.0f, 1.0f, 1.0f, 1.0f), copy[0].colour);
    }
    EXPECT_EQ(5.0f, MathUtils::m23Translation(drawsAt(-10.0f)[0].transform).y);
    EXPECT_EQ(source->lastDrawIndex(), own[0].drawIndex);
}

// Queued after the frame was drawn, a clone used to show the first draw made
// into its batch next frame (another renderer's), or a range the batch
// lacked. Now a source that drew nothing this frame gives no clone draw.
TEST_F(RenderCloneTest, SourceThatDrewNothingThisFrameGivesNoCloneDraw) {
    // This rectangle keeps drawing after the source stops, so there is a foreign draw that a stale
    // index could pick up.
    rect("first", V2f(-20.0f, 0.0f));
    RectRenderer* source = rect("source", V2f(0.0f, 0.0f));
    clone("copy", "source", V2f(10.0f, 0.0f));
    frame();
    ASSERT_EQ(1u, drawsAt(10.0f).size());
    source->setVisible(false);
    frame();
    EXPECT_EQ(0u, drawsAt(10.0f).size()) << "nothing left from the last frame";
    // Only the first rectangle is left; neither the source nor its clone is queued.
    EXPECT_EQ(1u, queued(*camera));
    // Visibility is restored first, so that the inactive state alone has to stop the clone's draw.
    source->setVisible(true);
    source->setActive(false);
    frame();
    EXPECT_EQ(0u, drawsAt(10.0f).size());
}

TEST_F(RenderCloneTest, GoneSourceGivesNoDrawAndNoHook) {
    RectRenderer* source = rect("source", V2f(0.0f, 0.0f));
    // The owner is set on the source's record, not on the clone's, so finding it in the clone's
    // draw shows that it was carried over from the source.
    source->drawEntry.owner = source;
    RenderClone* copy = clone("copy", "source", V2f(10.0f, 0.0f));
    frame();
    ASSERT_EQ(1u, drawsAt(10.0f).size());
    EXPECT_EQ(source, drawsAt(10.0f)[0].owner) << "the live source's hooks";
    Node::destroy(source->getNode(), false);
    // A new rectangle appears where the source was. The clone must not adopt it, so the one draw
    // left in the queue is the newcomer's own.
    rect("newcomer", V2f(0.0f, 0.0f));
    frame();
    EXPECT_EQ(nullptr, copy->source());
    EXPECT_EQ(0u, drawsAt(10.0f).size());
    EXPECT_EQ(1u, queued(*camera));
}

TEST_F(RenderCloneTest, IndexedSourceIsShownFromThisFramesRange) {
    // Two strips: the source is the batch's second indexed draw.
    for (const char* name : {"first", "source"}) {
        Node* node = named(name);
        Mesh::Def mesh;
        // Each mesh has 3 x 3 = 9 vertices and is drawn with 12 indices. With the first strip in
        // front, the source's range starts at index 12 and its first index value is 9.
        mesh.dimensions = V2u(3, 3);
        mesh.autoCenter = false;
        load<Mesh>(node, mesh);
        TriangleStripMeshRenderer::Def def;
        def.size = V2f(2.0f, 2.0f);
        start(load<TriangleStripMeshRenderer>(node, def));
    }
    clone("copy", "source", V2f(10.0f, 0.0f));
    // The first frame runs without the first strip, so the source's indices start at 0; the second
    // frame moves them to 12. A clone that kept last frame's range would still point at 0.
    Node::find(Symbol("first"))->getComponent<TriangleStripMeshRenderer>()->setVisible(false);
    frame();
    Node::find(Symbol("first"))->getComponent<TriangleStripMeshRenderer>()->setVisible(true);
    frame();
    const std::vector<QueuedDraw> copy = drawsAt(10.0f);
    ASSERT_EQ(1u, copy.size());
    const TriangleStripMeshRenderer* source = Node::find(Symbol("source"))->getComponent<TriangleStripMeshRenderer>();
    EXPECT_EQ(source->drawEntry.firstIndex, copy[0].firstIndex);
    EXPECT_EQ(12, copy[0].indexCount);
    EXPECT_EQ(12, copy[0].firstIndex) << "after the first strip's indices, this frame";
    EXPECT_EQ(9, indices(copy[0]).front());
}

TEST_F(RenderCloneTest, CameraMaskAndActivationAreTheClones) {
    rect("source", V2f(0.0f, 0.0f));
    // Visible and active, but at x = 500 it is outside the camera, so its own position decides and
    // not that of the source, which is in view.
    RenderClone* far = clone("far", "source", V2f(500.0f, 0.0f));
    RenderClone* hidden = clone("hidden", "source", V2f(10.0f, 0.0f));
    hidden->setVisible(false);
    // No clone looks this node up by name, so it is made without being filed. It is switched off
    // before the clone is loaded, so the clone is never active.
    Node* sleeping = make("sleeping");
    sleeping->setPosition(V2f(20.0f, 0.0f));
    sleeping->setActive(false);
    RenderClone::Def def;
    def.original = Symbol("source");
    RenderClone* inactive = load<RenderClone>(sleeping, def);
    start(inactive);
    frame();
    EXPECT_EQ(1u, queued(*camera)) << "the source only";
    EXPECT_FALSE(inactive->isActive());
    // The layer is left out of the comparison because it belongs to the clone's own node; the
    // other key fields have to match the source's even though this clone draws nothing.
    const u64 fields = ~Renderer2D::fieldMask(Renderer2D::LayerField);
    EXPECT_EQ(Node::find(Symbol("source"))->getComponent<RectRenderer>()->drawEntry.sortKey & fields,
              inactive->drawEntry.sortKey & fields)
        << "the copy is made";
    EXPECT_NE(nullptr, far);
}

TEST_F(RenderCloneTest, OriginalWithoutARendererLogsOnceAndDrawsNothing) {
    named("plain");
    // A usable source is present, so each clone fails because of the name it was given and not
    // because the scene has nothing to show.
    rect("source", V2f(0.0f, 0.0f));
    struct Case {
        const char* original;
        const char* log;
    } cases[] = {{"nowhere", "no node is named"}, {nullptr, "no original is named"},
                 {"plain", "no render component"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        ::testing::internal::CaptureStdout();
        RenderClone* copy = clone("copy", c.original, V2f(10.0f, 0.0f));
        // Running stage 3 by hand and then drawing a frame gives the clone further chances to log,
        // and the count below must still be 1.
        copy->setInitStage(3);
        frame();
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, drawsAt(10.0f).size());
        std::size_t lines = 0;
        // Counts the occurrences by restarting the search one character after each hit, until find
        // returns npos.
        for (std::size_t at = log.find(c.log); at != std::string::npos; at = log.find(c.log, at + 1))
            ++lines;
        EXPECT_EQ(1u, lines) << log;
        Node::destroy(copy->getNode(), false);
    }
}

TEST_F(RenderCloneTest, LaterMaterialChangeRewritesOnlyTheMaterialFields) {
    RectRenderer* source = rect("source", V2f(0.0f, 0.0f));
    RenderClone* copy = clone("copy", "source", V2f(10.0f, 0.0f));
    copy->setMaterial(Symbol("dtFlat2"));
    // These are the fields in which the two keys may differ: material and program follow the new
    // material, and the layer comes from the clone's own node. The bits outside this mask must
    // stay those copied from the source.
    const u64 material = Renderer2D::fieldsMask({Renderer2D::MaterialField, Renderer2D::ProgramField,
                                                 Renderer2D::LayerField});
    EXPECT_EQ(source->drawEntry.sortKey & ~material, copy->drawEntry.sortKey & ~material);
    EXPECT_NE(source->drawEntry.sortKey & material, copy->drawEntry.sortKey & material);
    frame();
    ASSERT_EQ(1u, drawsAt(10.0f).size());
    // A change of material does not give the clone vertices of its own; it still points at the
    // source's draw.
    EXPECT_EQ(source->lastDrawIndex(), drawsAt(10.0f)[0].drawIndex);

    // A material of another format would read the source's vertices wrongly.
    copy->setMaterial(Symbol("textured"));
    ::testing::internal::CaptureStdout();
    // Here the clone must leave its draw out and report it, so the log has to name RenderClone.
    frame();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, drawsAt(10.0f).size());
    EXPECT_NE(std::string::npos, log.find("RenderClone")) << log;
}

// Path outlines record their draws too, so a clone shows them.
TEST_F(RenderCloneTest, ClonesShowPathOutlines) {
    Node* cable = named("cable");
    Path::Def pathDef;
    // Three points with closed = false give an open, L-shaped line. Its node stays at the origin,
    // so drawsAt(0) finds the outline itself and drawsAt(30) the clone's draw.
    pathDef.points = {V2f(0.0f, 0.0f), V2f(4.0f, 0.0f), V2f(4.0f, 4.0f)};
    pathDef.closed = false;
    ASSERT_NE(nullptr, load<Path>(cable, pathDef));
    start(load<OutlinePathRenderer>(cable, OutlinePathRenderer::Def()));
    clone("cableCopy", "cable", V2f(30.0f, 0.0f));
    frame();
    const std::vector<QueuedDraw> own = drawsAt(0.0f);
    const std::vector<QueuedDraw> copy = drawsAt(30.0f);
    ASSERT_EQ(1u, own.size());
    ASSERT_EQ(1u, copy.size());
    EXPECT_EQ(own[0].drawIndex, copy[0].drawIndex);
    EXPECT_EQ(vertices(own[0]), vertices(copy[0]));
}
