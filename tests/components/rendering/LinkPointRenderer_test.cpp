// The editor's link-point marker: set-up, the editor's switch, the node
// kept upright and scaled to its parent, and the animation tool.
#include <gtest/gtest.h>
#include "components/rendering/DrawTestSupport.h"
#include "components/rendering/LinkPointRenderer.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "ui/tulved/GUIManager.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

class LinkPointRendererTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        texture("linkPoint", 8, 8, 1);
        resetEditor();
    }
    void TearDown() override {
        resetEditor();
        DrawFixture::TearDown();
    }
    // Switched off through the manager, so that a test that switched it on
    // leaves no window signal connected to the next test's window; a flag
    // written by hand is put back too.
    static void resetEditor() {
        GUIManager::instance().setEditorEnabled(false);
        GUIManager::instance().editorEnabled = false;
        GUIManager::instance().setTool(1);
    }
    // A marker on a child of a parent carrying a rectangle of the size.
    LinkPointRenderer* marker(Node*& parent, V2f parentSize) {
        parent = make("object");
        RectRenderer::Def rect;
        rect.size = parentSize;
        load<RectRenderer>(parent, rect);
        Node* point = make("point", parent);
        LinkPointRenderer* marker = load<LinkPointRenderer>(point, LinkPointRenderer::Def());
        start(marker);
        return marker;
    }
};

} // namespace

TEST_F(LinkPointRendererTest, StartsAsASmallInactiveTexturedMarkerAtTheFront) {
    LinkPointRenderer* marker = load<LinkPointRenderer>(make("marker"), LinkPointRenderer::Def());
    EXPECT_EQ(Symbol("linkPoint"), marker->texture());
    EXPECT_EQ(V2f(2.0f, 2.0f), marker->size());
    EXPECT_EQ(15.0f, marker->layerZ());
    EXPECT_EQ(Symbol("textured"), marker->material());
    EXPECT_FALSE(marker->isActive());
    EXPECT_FLOAT_EQ(Layer::depth(21, 15.0f), marker->vertices()[2]) << "the quad at the front of its layer";
}

TEST_F(LinkPointRendererTest, FollowsTheEditorSwitchOnly) {
    LinkPointRenderer* marker = load<LinkPointRenderer>(make("marker"), LinkPointRenderer::Def());
    start(marker);
    marker->setActive(true);
    EXPECT_FALSE(marker->isActive()) << "the editor is off";
    GUIManager::instance().setEditorEnabled(true);
    EXPECT_TRUE(marker->isActive());
    frame();
    EXPECT_EQ(1u, queued(*camera));
    GUIManager::instance().setEditorEnabled(false);
    EXPECT_FALSE(marker->isActive());
    frame();
    EXPECT_EQ(0u, queued(*camera));
    // Activation with the editor on goes through.
    GUIManager::instance().editorEnabled = true;
    marker->setActive(true);
    EXPECT_TRUE(marker->isActive());
}

TEST_F(LinkPointRendererTest, KeepsItsNodeUprightAndScaledToTheParent) {
    Node* parent = nullptr;
    LinkPointRenderer* point = marker(parent, V2f(10.0f, 4.0f));
    parent->setRotation(0.5f);
    GUIManager::instance().setEditorEnabled(true);
    frame();
    Node* node = point->getNode();
    EXPECT_FLOAT_EQ(0.8f, node->scale().x);
    EXPECT_FLOAT_EQ(0.8f, node->scale().y);
    EXPECT_FLOAT_EQ(-0.5f, node->rotation());
    EXPECT_NEAR(0.0f, node->worldRotation(), 1e-6f);

    // Only a flagged node is set again: a resting marker costs a flag test.
    node->setScale(V2f(3.0f, 3.0f));
    Node::processPendingChanges();
    frame();
    EXPECT_FLOAT_EQ(3.0f, node->scale().x) << "the flag was cleared before the marker's phase";
    node->setScale(V2f(3.0f, 3.0f));
    frame();
    EXPECT_FLOAT_EQ(0.8f, node->scale().x);
}

TEST_F(LinkPointRendererTest, RootsAndParentsWithoutSizeKeepTheirScale) {
    GUIManager::instance().setEditorEnabled(true);
    Node* root = make("root");
    root->setScale(V2f(2.0f, 2.0f));
    root->setRotation(0.3f);
    load<LinkPointRenderer>(root, LinkPointRenderer::Def());
    Node* bare = make("bare");
    bare->setRotation(0.25f);
    Node* child = make("child", bare);
    child->setScale(V2f(1.5f, 1.5f));
    LinkPointRenderer* inner = load<LinkPointRenderer>(child, LinkPointRenderer::Def());
    inner->setActive(true);
    root->getComponent<LinkPointRenderer>()->setActive(true);
    frame();
    EXPECT_EQ(V2f(2.0f, 2.0f), root->scale());
    EXPECT_FLOAT_EQ(0.3f, root->rotation());
    EXPECT_EQ(V2f(1.5f, 1.5f), child->scale());
    EXPECT_FLOAT_EQ(-0.25f, child->rotation());
    EXPECT_EQ(2u, queued(*camera));
}

TEST_F(LinkPointRendererTest, AnimationToolStopsTheDrawingOnly) {
    Node* parent = nullptr;
    LinkPointRenderer* point = marker(parent, V2f(5.0f, 10.0f));
    GUIManager::instance().setEditorEnabled(true);
    GUIManager::instance().setTool(TUL::GUIManager::animationToolCode);
    frame();
    EXPECT_EQ(1u, queued(*camera)) << "the parent's rectangle only";
    EXPECT_FLOAT_EQ(1.0f, point->getNode()->scale().x) << "the node is still kept in step";
}
