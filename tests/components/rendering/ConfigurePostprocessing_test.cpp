// A level choosing the render manager's post-processing path.
#include <gtest/gtest.h>

#include <memory>
#include <tinyxml.h>

#include "components/rendering/ConfigurePostprocessing.h"
#include "components/rendering/RenderTestSupport.h"

using namespace TUL;

namespace {

class ConfigurePostprocessingTest : public KestraneTest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        SceneState::setLoadState(SceneState::Running);
    }
    // A level's node with the components as its file holds them.
    static Node* loadLevel(const char* xml) {
        TiXmlDocument document;
        document.Parse(xml);
        return document.Error() ? nullptr : Node::createFromXml(document.RootElement(), Symbol());
    }
};

// Loading sets the path and marks the frame buffers, also when the
// component is inactive; of two components the one applied last decides.
TEST_F(ConfigurePostprocessingTest, LoadingSetsThePathActiveOrNot) {
    const struct Row {
        const char* xml;
        u32 path;
    } rows[] = {
        {"<node name=\"a\"><ConfigurePostprocessing postProcessingPath=\"1\" /></node>", 1},
        {"<node name=\"b\"><ConfigurePostprocessing active=\"false\" postProcessingPath=\"2\" /></node>", 2},
        {"<node name=\"c\"><ConfigurePostprocessing name=\"x\" postProcessingPath=\"3\" />"
         "<ConfigurePostprocessing name=\"y\" postProcessingPath=\"1\" /></node>",
         1},
    };
    RenderManager& rm = RenderManager::instance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        rm.framebuffersDirty = false;
        ASSERT_NE(nullptr, loadLevel(row.xml));
        EXPECT_EQ(row.path, rm.postProcessingPath());
        EXPECT_TRUE(rm.framebuffersDirty);
    }
    Node* inactive = Node::find(Symbol("b"));
    ASSERT_NE(nullptr, inactive);
    EXPECT_FALSE(inactive->getComponent<ConfigurePostprocessing>()->isActive());
}

// The property and the Def written back are the render manager's path in
// effect, not the level's; the unload leaves the path.
TEST_F(ConfigurePostprocessingTest, PropertyAndDefFollowTheRenderManager) {
    Node* node = loadLevel("<node name=\"a\"><ConfigurePostprocessing postProcessingPath=\"1\" /></node>");
    ASSERT_NE(nullptr, node);
    RenderManager::instance().setPostProcessingPath(4);
    u32 path = 0;
    EXPECT_TRUE(node->getComponentProperty("ConfigurePostprocessing", "postProcessingPath", &path));
    EXPECT_EQ(4u, path);
    auto* component = node->getComponent<ConfigurePostprocessing>();
    std::unique_ptr<Component::Def> def(component->createDef());
    EXPECT_EQ(4u, static_cast<ConfigurePostprocessing::Def*>(def.get())->postProcessingPath);
    const u32 five = 5;
    EXPECT_TRUE(node->setComponentProperty("ConfigurePostprocessing", "postProcessingPath", &five));
    EXPECT_EQ(5u, RenderManager::instance().postProcessingPath());

    Node::destroyAll();
    EXPECT_EQ(5u, RenderManager::instance().postProcessingPath());
}

} // namespace
