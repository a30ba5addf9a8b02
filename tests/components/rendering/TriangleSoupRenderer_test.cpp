// Triangle soups: collecting, uploading once into the static batch,
// drawing every frame by the stored index, saving, and a level loaded
// after another.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <algorithm>
#include <memory>
#include <string>
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/PathRenderTestSupport.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/NodeUtils.h"
#include "core/SceneState.h"
#include "utils/MathUtils.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Checks a renderer that gathers coloured triangles, puts them once into a static vertex batch and
// then draws them by a stored index. Tests either fill a soup by hand with addTriangle and call
// configure, or load a small XML level whose filled paths feed a shared soup while render-to-soup
// is on. Queued draws are read between frame and endFrame, while the recorded gl calls show what
// render sends on. Batches, events and load state live in singletons, so a test that loads a
// second level has to unload the first.
class TriangleSoupRendererTest : public PathRenderFixture {
protected:
    // A soup on a node of its own, as soupFor makes one.
    TriangleSoupRenderer* soupOn(const char* name) {
        Node* node = make(name);
        return TriangleSoupRenderer::soupFor(node) ? node->getComponent<TriangleSoupRenderer>() : nullptr;
    }
    // The node is marked dynamic before soupFor is asked, so the flag is already there when the
    // soup is chosen.
    static TriangleSoupRenderer* dynamicSoup(const char* name) {
        Node* node = make(name);
        node->setDynamic(true);
        return TriangleSoupRenderer::soupFor(node);
    }

    // Counts the node's "soupConfigured" events.
    struct Counter {
        int sent = 0;
        void onEvent(void*) { ++sent; }
    };
    // Has to run before configure, because events sent before the counter is connected are not
    // counted.
    static void listen(Node* node, Counter& counter) {
        Event* event = EventManager::instance().getNodeEvent(node, "soupConfigured");
        event->connect<Counter, &Counter::onEvent>(&counter);
        EventManager::instance().addListener(&counter, event);
    }

    // A level built as the scene manager loads one: nodes from XML while
    // loading, stage 3 once loaded, stage 4 while starting, then the soups
    // configured and the level running.
    static void loadLevel(const char* xml) {
        SceneState::setLoadState(SceneState::Loading);
        TiXmlDocument document;
        document.Parse(xml);
        // The root element is only a wrapper: its children become the root nodes, and
        // createFromXml gets each nested tree whole. The XML must parse to a root element, since
        // RootElement() is null without one.
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            Node::createFromXml(e, Symbol("level"));
        Node::rebuildRootList();
        SceneState::setLoadState(SceneState::Loaded);
        Node::setStageForAllNodes(3);
        SceneState::setLoadState(SceneState::Starting);
        Node::setStageForAllNodes(4);
        // The soups must have their triangles by now, because configuring uploads what has been
        // collected and leaves an empty soup without an index.
        RenderManager::instance().configureSoups();
        SceneState::setLoadState(SceneState::Running);
    }
    // What the scene manager's unload and the next load's reset do to the
    // scene and the render manager.
    static void unloadLevel() {
        SceneState::setLoadState(SceneState::Unloading);
        // The nodes go before the events and batches are reset, so no live soup is left with an
        // index into a batch that was reset under it.
        Node::destroyAll();
        EventManager::instance().clear();
        RenderManager::instance().resetBatches();
    }
};

// The square gives two triangles and the second outline one, so a soup shared by both holds (2 +
// 1) * 3 = 9 vertices.
const char* rocksLevel = R"(<root>
  <node name="rocks" layer="main">
    <node name="a"><Path points="0 0,4 0,4 4,0 4"/><FilledPathRenderer/></node>
    <node name="b" position="10 0"><Path points="0 0,2 0,1 2"/><FilledPathRenderer/></node>
  </node>
</root>)";

// The corner 0 0 lands on the node's position, so the lowest x and y in world space are -20 and
// -10. The green tells this triangle from the rocks, which set no colour.
const char* hillLevel = R"(<root>
  <node name="hill" layer="main" position="-20 -10">
    <Path points="0 0,8 0,4 6"/><FilledPathRenderer blendColor="0 1 0 1"/>
  </node>
</root>)";

} // namespace

TEST_F(TriangleSoupRendererTest, OnlySeeThroughTrianglesMakeTheSoupTransparent) {
    TriangleSoupRenderer* soup = dynamicSoup("glass");
    ASSERT_NE(nullptr, soup);
    EXPECT_EQ(Symbol("flatVColored"), soup->material());
    EXPECT_EQ(1u, Renderer2D::keyField(soup->drawEntry.sortKey, Renderer2D::StaticField));
    EXPECT_EQ(4u, Renderer2D::keyField(soup->drawEntry.sortKey, Renderer2D::PrimitiveField));
    soup->addTriangle(V2f(0, 0), V2f(1, 0), V2f(0, 1), color4f(1, 1, 1, 1), 0.5f);
    EXPECT_FALSE(soup->transparent());
    soup->addTriangle(V2f(0, 0), V2f(1, 0), V2f(0, 1), color4f(1, 0, 0, 0.5f), 0.5f);
    EXPECT_TRUE(soup->transparent());
    soup->addTriangle(V2f(0, 0), V2f(1, 0), V2f(0, 1), color4f(1, 1, 1, 1), 0.5f);
    EXPECT_TRUE(soup->transparent()) << "an opaque triangle leaves the flag";
    ASSERT_EQ(9u, soup->vertexCount());
    // A vertex is x, y, depth, r, g, b, a. Vertex 4 is the second corner of the second triangle (3
    // + 1) and starts at float 4 * 7 = 28: point (1, 0), depth 0.5, red with alpha 0.5.
    const f32 second[7] = {1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.5f};
    for (u32 i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(second[i], soup->vertices()[4 * 7 + i]);
}

TEST_F(TriangleSoupRendererTest, ConfigureUploadsOnceMeasuresAndAnnounces) {
    TriangleSoupRenderer* soup = dynamicSoup("slab");
    Node* node = soup->getNode();
    Counter counter;
    listen(node, counter);
    soup->addTriangle(V2f(-10, 0), V2f(30, 0), V2f(0, 20), color4f(0.2f, 0.4f, 0.6f, 1.0f), 0.4f);
    soup->addTriangle(V2f(-10, 0), V2f(0, 20), V2f(-5, 10), color4f(0.2f, 0.4f, 0.6f, 1.0f), 0.4f);
    soup->configure();
    EXPECT_NE(TriangleSoupRenderer::notUploaded, soup->faceId);
    EXPECT_EQ(1, counter.sent);
    // Together the triangles span x from -10 to 30 and y from 0 to 20, hence 40 by 20. The centre
    // is the middle of that box, (10, 10), not the average of the corners.
    EXPECT_EQ(V2f(40.0f, 20.0f), soup->size());
    EXPECT_EQ(V2f(10.0f, 10.0f), soup->center());
    EXPECT_EQ(0u, queued(*camera)) << "stored, queued for no camera";

    // Every frame one draw of the stored vertices, with this frame's
    // transform and colour.
    node->setPosition(V2f(3.0f, 4.0f));
    // Set after the upload on purpose: the fade travels in the draw's colour, so the stored
    // vertices stay as they are.
    soup->setBlendColor(color4f(1.0f, 1.0f, 1.0f, 0.25f));
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        frame();
        const auto draws = drawn();
        ASSERT_EQ(1u, draws.size());
        EXPECT_EQ(soup->faceId, draws[0].draw.drawIndex);
        ASSERT_EQ(6u, draws[0].count);
        EXPECT_EQ(7u, draws[0].stride);
        // The stored x is still -10 although the node now stands at 3: vertices stay in the node's
        // space and the transform moves them.
        EXPECT_FLOAT_EQ(-10.0f, draws[0].at(0, 0));
        EXPECT_FLOAT_EQ(0.6f, draws[0].at(0, 5));
        EXPECT_FLOAT_EQ(3.0f, MathUtils::m23Data(draws[0].draw.transform)[4]) << "the node's translation";
        EXPECT_FLOAT_EQ(4.0f, MathUtils::m23Data(draws[0].draw.transform)[5]);
        EXPECT_FLOAT_EQ(0.25f, draws[0].draw.colour.a) << "a fade reaches every triangle";
        endFrame();
    }
    const VertexBatch* batch = RenderManager::instance().findBatch(soup->drawEntry.sortKey);
    // 42 floats for six vertices. A soup that added itself again in each frame would leave a
    // multiple of that.
    EXPECT_EQ(6u * 7u, batch->vertices.size()) << "uploaded once, kept across frames";
    EXPECT_EQ(1, counter.sent);
}

TEST_F(TriangleSoupRendererTest, AnEmptySoupStaysUnuploadedAndSilent) {
    TriangleSoupRenderer* soup = dynamicSoup("empty");
    Counter counter;
    listen(soup->getNode(), counter);
    RenderManager::instance().configureSoups();
    // The index keeps its notUploaded mark, and a frame then queues nothing for the soup.
    EXPECT_EQ(TriangleSoupRenderer::notUploaded, soup->faceId);
    EXPECT_EQ(0, counter.sent);
    frame();
    EXPECT_EQ(0u, queued(*camera));
}

// Without the seven-float material the render manager would read the
// soup's list with another stride.
TEST_F(TriangleSoupRendererTest, ASoupWhoseMaterialIsNotSevenFloatsIsNotUploaded) {
    // The material must be gone before the soup is made, because the soup takes its sort key, and
    // with it the stride, from the material found at set-up.
    MaterialManager::instance().unload(FixedSymbol("flatVColored"));
    TriangleSoupRenderer* soup = dynamicSoup("unmatched");
    ASSERT_EQ(3u, Renderer2D::vertexStride(soup->drawEntry.sortKey)) << "the default material took its place";
    Counter counter;
    listen(soup->getNode(), counter);
    soup->addTriangle(V2f(0, 0), V2f(1, 0), V2f(0, 1), color4f(1, 1, 1, 1), 0.5f);
    ::testing::internal::CaptureStdout();
    soup->configure();
    // The second call is refused as well but must not log again.
    soup->configure();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(TriangleSoupRenderer::notUploaded, soup->faceId);
    EXPECT_EQ(0, counter.sent);
    // One triangle is 21 floats, which a stride of 3 would read as seven vertices, so nothing at
    // all may reach the batch.
    EXPECT_EQ(0u, RenderManager::instance().findBatch(soup->drawEntry.sortKey)->vertices.size());
    const std::size_t first = log.find("TriangleSoupRenderer");
    ASSERT_NE(std::string::npos, first) << log;
    EXPECT_EQ(std::string::npos, log.find("TriangleSoupRenderer", first + 1)) << "one line: " << log;
}

TEST_F(TriangleSoupRendererTest, SoupsConfiguredAfterAnUploadAreSent) {
    TriangleSoupRenderer* first = dynamicSoup("first");
    first->addTriangle(V2f(0, 0), V2f(1, 0), V2f(0, 1), color4f(1, 1, 1, 1), 0.5f);
    first->configure();
    // This render sends the static buffer with the first soup alone. The second soup joins the
    // batch afterwards, so the buffer has to be sent again.
    quietly([] { RenderManager::instance().render(); });
    TriangleSoupRenderer* second = dynamicSoup("second");
    second->addTriangle(V2f(0, 0), V2f(2, 0), V2f(0, 2), color4f(1, 1, 1, 1), 0.5f);
    second->configure();
    // Drops the calls of the first render, so the search below sees only the second.
    gl.clear();
    quietly([] { RenderManager::instance().render(); });
    bool sentBoth = false;
    // The second argument of glBufferData is the size in bytes: two soups of 3 vertices with 7
    // floats make 168. Results are or-ed together because other buffers may be sent in the same
    // render.
    for (const auto& call : gl.callsOf("glBufferData"))
        sentBoth |= call.args.size() > 1 && call.args[1] == static_cast<f64>(2 * 3 * 7 * sizeof(f32));
    EXPECT_TRUE(sentBoth) << "the static buffer holds both soups";
}

TEST_F(TriangleSoupRendererTest, SavedLevelsHoldNeitherFaceIdsNorGlobalSoupNodes) {
    RenderManager::instance().setRenderToSoup(true);
    loadLevel(rocksLevel);
    Node* global = Node::find(Symbol("soupNode_21"));
    ASSERT_NE(nullptr, global);
    TriangleSoupRenderer* soup = global->getComponent<TriangleSoupRenderer>();
    ASSERT_NE(nullptr, soup);
    EXPECT_NE(TriangleSoupRenderer::notUploaded, soup->faceId);
    EXPECT_EQ(9u, soup->vertexCount()) << "the square's two triangles and the triangle";

    // A soup placed in the level by hand is saved, but never its index.
    Node* placed = Node::find(Symbol("rocks"));
    ASSERT_NE(nullptr, placed);
    auto* own = static_cast<TriangleSoupRenderer*>(
        NodeUtils::addComponent(placed, TriangleSoupRenderer::s_componentType.id));
    ASSERT_NE(nullptr, own);
    // Gives the definition a real index, so the search for faceId below has something to catch.
    static_cast<TriangleSoupRenderer::Def*>(own->ownDef())->faceId = 7;

    TiXmlDocument document;
    auto* root = new TiXmlElement("root");
    // The document owns the linked element and deletes it, so root is not freed here.
    document.LinkEndChild(root);
    Node::saveRoots(root, Symbol("level"), false);
    TiXmlPrinter printer;
    document.Accept(&printer);
    const std::string saved = printer.CStr();
    // These two finds show that the level was really written; without them an empty save would
    // pass the two absence checks that follow.
    EXPECT_NE(std::string::npos, saved.find("rocks")) << saved;
    EXPECT_NE(std::string::npos, saved.find("TriangleSoupRenderer")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("faceId")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("soupNode")) << saved;
}

TEST_F(TriangleSoupRendererTest, TheNextLevelsSoupsDraw) {
    RenderManager::instance().setRenderToSoup(true);
    loadLevel(rocksLevel);
    frame();
    ASSERT_EQ(1u, drawn().size());
    EXPECT_EQ(9u, drawn()[0].count);
    endFrame();
    // Sends the first level's vertices too, so the second level starts after a buffer has already
    // been in use.
    quietly([] { RenderManager::instance().render(); });

    unloadLevel();
    loadLevel(hillLevel);
    Node* hill = Node::find(Symbol("hill"));
    ASSERT_NE(nullptr, hill);
    // The node itself is inactive once its path is in the shared soup, so the single draw below is
    // the soup's.
    EXPECT_FALSE(hill->active());
    frame();
    const auto draws = drawn();
    ASSERT_EQ(1u, draws.size());
    // Three vertices, not 12: none of the nine from the rocks may be left in the draw.
    ASSERT_EQ(3u, draws[0].count);
    // Starting the search at 0 works only because both expected minima are below zero.
    f32 left = 0.0f, bottom = 0.0f;
    for (u32 i = 0; i < 3; ++i) {
        left = std::min(left, draws[0].at(i, 0));
        bottom = std::min(bottom, draws[0].at(i, 1));
    }
    EXPECT_FLOAT_EQ(-20.0f, left) << "the hill in world space";
    EXPECT_FLOAT_EQ(-10.0f, bottom);
    EXPECT_FLOAT_EQ(1.0f, draws[0].at(0, 4)) << "green";
    EXPECT_FLOAT_EQ(0.0f, draws[0].at(0, 3));
    gl.clear();
    quietly([] { RenderManager::instance().render(); });
    EXPECT_EQ(1u, gl.count("glDrawArrays"));
}
