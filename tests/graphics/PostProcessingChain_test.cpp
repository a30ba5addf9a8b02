// The post-processing chain on the recording GL layer: which cameras get a
// picture, where their sprite nodes lie, when the chain is rebuilt, and
// that a camera without a picture is still drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/rendering/RenderTestSupport.h"
#include "core/ConfigurationManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/PostProcessingChain.h"
#include "graphics/PostProcessingTestSupport.h"
#include "graphics/UserBrightnessConfig.h"
#include "platform/FMod/SoundManager.h"
#include "platform/OpenGL/RenderTarget.h"
#include "resources/Shader.h"

using namespace TUL;

namespace {

class PostProcessingChainTest : public KestraneTest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The cameras here come from configuration sections.
        RenderManager::instance().cameraList().clear();
        ConfigurationManager::instance().shutdown();
        SoundManager::instance().clear();
        TaskManager::instance().clear();
        Camera2D::setWindowSizeSource([] { return V2u(1280, 720); });
        gl.activeAttributes = {"a_position", "a_texcoord"};
        ASSERT_TRUE(KestraneTest::loadPostProcessingMaterials());
        gl.activeAttributes.clear();
        ASSERT_TRUE(KestraneTest::loadSpriteTemplate());
        SceneState::setLoadState(SceneState::Running);
    }
    void TearDown() override {
        UserBrightnessConfig::instance().clearMaterial();
        quietly([] { RenderManager::instance().reset(); });
        TemplateManager::instance().clear();
        RenderFixture::TearDown();
        Camera2D::setWindowSizeSource(nullptr);
        TaskManager::instance().clear();
        SoundManager::instance().clear();
        SoundManager::instance().init();
        ConfigurationManager::instance().shutdown();
    }

    static void cameras(std::initializer_list<const char*> used, std::initializer_list<const char*> unused = {}) {
        ConfigurationManager& config = ConfigurationManager::instance();
        for (const char* name : used)
            config.setValueText(config.addValue("used", name, Symbol(), true, false), "true");
        for (const char* name : unused)
            config.setValueText(config.addValue("used", name, Symbol(), true, false), "false");
    }
    static void setupCameras() {
        quietly([] { RenderManager::instance().setupCameras(); });
    }
    // What the update logs, on either stream.
    static std::string update() {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        RenderManager::instance().update();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        return ::testing::internal::GetCapturedStdout() + errors;
    }
    static void postProcess(std::initializer_list<const char*> materials, u32 path) {
        std::vector<FixedSymbol> names;
        for (const char* name : materials)
            names.emplace_back(name);
        RenderManager& rm = RenderManager::instance();
        rm.setPostProcessingMaterials(names);
        rm.setPostProcessingPath(path);
        rm.setPostProcessing(true);
    }
    static Camera2D* cam(const char* name) { return RenderManager::instance().camera(Symbol(name)); }
    static PostProcessingChain& chain() { return RenderManager::instance().postProcessingChain(); }
    static Node* node(const std::string& name) { return Node::find(Symbol::find(name.c_str())); }
    static Symbol spriteSymbol(Node* n, const char* property) {
        Symbol value;
        n->getComponentProperty("SpriteRenderer", property, &value);
        return value;
    }

    // A quad on a world layer for every camera.
    void worldQuad() {
        RenderQueueEntry entry;
        Renderer2D::setKeyMaterial(entry.sortKey, MaterialManager::instance().find(FixedSymbol("defaultMaterial")));
        Renderer2D::setKeyField(entry.sortKey, Renderer2D::LayerField, Layer::main);
        Renderer2D::setKeyField(entry.sortKey, Renderer2D::PrimitiveField, GL_TRIANGLE_STRIP);
        const f32 vertices[12] = {0, 0, 0.4f, 0, 1, 0.4f, 1, 0, 0.4f, 1, 1, 0.4f};
        RenderManager::instance().addVertices(RenderManager::allCameras, entry, vertices, 4);
    }
    // The frame buffer bound at each draw call of the recorded calls.
    std::vector<u32> framebuffersOfDraws() const {
        std::vector<u32> out;
        u32 bound = 0;
        for (const GL::Call& call : gl.calls) {
            if (call.function == "glBindFramebuffer")
                bound = static_cast<u32>(call.args[1]);
            else if (call.function == "glDrawArrays" || call.function == "glDrawElements")
                out.push_back(bound);
        }
        return out;
    }
    void renderFrame() {
        gl.clear();
        quietly([] { RenderManager::instance().render(); });
    }
};

// Every camera of the by-name map gets its sprite node on the frame-buffer
// layer of its place in that order, named after the camera and the path,
// with the path's material, the target's texture and the window's size.
TEST_F(PostProcessingChainTest, SpriteNodesLieOnFrameBufferLayersInNameOrder) {
    cameras({"camera2", "camera1"});
    setupCameras();
    postProcess({"pp_pass"}, 0);
    const std::string log = update();
    EXPECT_NE(std::string::npos, log.find("Creating Framebuffers")) << log;
    EXPECT_NE(std::string::npos, log.find("success")) << log;

    const struct Row {
        const char* camera;
        Layer::Value layer;
    } rows[] = {{"TulvarDirectorsCam", 39}, {"camera1", 40}, {"camera2", 41}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.camera);
        const std::string name = std::string("pp_") + row.camera + "_0";
        Node* sprite = node(name);
        ASSERT_NE(nullptr, sprite);
        EXPECT_EQ(nullptr, sprite->parent());
        EXPECT_EQ(row.layer, sprite->layer());
        EXPECT_EQ(row.layer, sprite->ownLayer());
        EXPECT_EQ(V2f(1.0f, -1.0f), sprite->scale());
        EXPECT_STREQ("pp_pass", spriteSymbol(sprite, "material").c_str());
        EXPECT_STREQ(name.c_str(), spriteSymbol(sprite, "texture").c_str());
        V2f size;
        sprite->getComponentProperty("SpriteRenderer", "size", &size);
        EXPECT_EQ(V2f(1280.0f, 720.0f), size);
        RenderTarget* target = chain().target(cam(row.camera));
        ASSERT_NE(nullptr, target);
        EXPECT_EQ(V2i(1280, 720), target->size());
        EXPECT_TRUE(target->hasDepth());
        EXPECT_NE(nullptr, TextureManager::instance().find(FixedSymbol(name.c_str())));
    }
    auto* textureSize = dynamic_cast<Shader::Parameter<V2f>*>(
        MaterialManager::instance().find(FixedSymbol("pp_pass"))->parameter(FixedSymbol("u_textureSize")));
    ASSERT_NE(nullptr, textureSize);
    EXPECT_EQ(V2f(1280.0f, 720.0f), textureSize->value);
}

// Only three frame-buffer layers exist: a third game camera would put its
// picture on "lighting", which every pass draws. It gets no picture, is
// drawn into the window directly, and one line says so.
TEST_F(PostProcessingChainTest, CameraPastTheFrameBufferLayersIsDrawnDirectly) {
    cameras({"camera3"}, {"camera1", "camera2"});
    setupCameras();
    postProcess({"pp_pass"}, 0);
    const std::string log = update();

    EXPECT_EQ(nullptr, chain().target(cam("camera3")));
    EXPECT_EQ(nullptr, node("pp_camera3_0"));
    EXPECT_EQ(3u, chain().targetCount());
    for (Node* n : Node::rootNodes())
        EXPECT_NE(Layer::lighting, n->layer()) << n->name().c_str();
    const std::size_t first = log.find("camera3");
    ASSERT_NE(std::string::npos, first) << log;
    EXPECT_EQ(std::string::npos, log.find("camera3", first + 1)) << log;

    // camera3 is the only listed camera: the world quad reaches the window.
    worldQuad();
    renderFrame();
    EXPECT_EQ(std::vector<u32>{0}, framebuffersOfDraws());
}

// Post-processing on without a material list builds no picture; the
// cameras are drawn directly rather than not at all.
TEST_F(PostProcessingChainTest, NoMaterialListStillDrawsTheWorld) {
    cameras({"camera1"});
    setupCameras();
    postProcess({}, 0);
    update();
    EXPECT_EQ(nullptr, chain().target(cam("camera1")));
    worldQuad();
    renderFrame();
    EXPECT_EQ(std::vector<u32>{0}, framebuffersOfDraws());
    EXPECT_EQ(0u, queued(*cam("camera1")));
}

// A level load makes the cameras anew; even when it applies no
// post-processing setting, the next frame gives the new cameras their
// pictures, and nothing stays filed under the cameras that went.
TEST_F(PostProcessingChainTest, NextLevelGetsPicturesWithoutSettingsAppliedAgain) {
    cameras({"camera1"});
    setupCameras();
    postProcess({"pp_pass"}, 0);
    update();
    ASSERT_NE(nullptr, chain().target(cam("camera1")));

    // The next level: the scene goes, the cameras are made anew.
    SceneState::setLoadState(SceneState::Unloading);
    Node::destroyAll();
    SceneState::setLoadState(SceneState::Loading);
    setupCameras();
    EXPECT_EQ(0u, chain().targetCount());
    SceneState::setLoadState(SceneState::Running);
    EXPECT_TRUE(RenderManager::instance().framebuffersDirty);
    update();

    EXPECT_EQ(2u, chain().targetCount());
    EXPECT_NE(nullptr, chain().target(cam("camera1")));
    EXPECT_NE(nullptr, node("pp_camera1_0"));
    worldQuad();
    renderFrame();
    const std::vector<u32> draws = framebuffersOfDraws();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(chain().target(cam("camera1"))->frameBuffer(), draws.front());
}

// A rebuild while the scene runs takes the old sprite nodes of every path
// down before making new ones; a path past the material list rebuilds
// nothing and the chain keeps its pictures.
TEST_F(PostProcessingChainTest, RebuildReplacesNodesAndSkipsPathsWithoutMaterial) {
    cameras({"camera1"});
    setupCameras();
    postProcess({"pp_pass"}, 0);
    update();
    Node* before = node("pp_camera1_0");
    ASSERT_NE(nullptr, before);
    const PoolHandle beforeHandle = before->handle();
    Node* stray = Node::createFromTemplate("sprite", "pp_camera1_15", Symbol());
    ASSERT_NE(nullptr, stray);

    RenderManager::instance().setPostProcessingPath(0);
    update();
    EXPECT_EQ(nullptr, node("pp_camera1_15"));
    Node* after = node("pp_camera1_0");
    ASSERT_NE(nullptr, after);
    EXPECT_NE(beforeHandle, after->handle());
    EXPECT_FALSE(Node::isValid(beforeHandle));

    RenderTarget* kept = chain().target(cam("camera1"));
    RenderManager::instance().setPostProcessingPath(1);
    update();
    EXPECT_EQ(kept, chain().target(cam("camera1")));
    EXPECT_EQ(nullptr, node("pp_camera1_1"));
    EXPECT_EQ(after->handle(), node("pp_camera1_0")->handle());
}

// Switched on while running: the pictures exist at the next update, so
// that frame is already drawn through them.
TEST_F(PostProcessingChainTest, SwitchedOnAtRunTimeDrawsThroughThePictureThatFrame) {
    cameras({"camera1"});
    setupCameras();
    postProcess({"pp_pass"}, 0);
    RenderManager::instance().setPostProcessing(false);
    update();
    worldQuad();
    renderFrame();
    EXPECT_EQ(std::vector<u32>{0}, framebuffersOfDraws());

    RenderManager::instance().setPostProcessing(true);
    update();
    ASSERT_NE(nullptr, chain().target(cam("camera1")));
    worldQuad();
    renderFrame();
    const std::vector<u32> draws = framebuffersOfDraws();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(chain().target(cam("camera1"))->frameBuffer(), draws.front());
}

// Without the template "sprite" no camera gets a picture; each is drawn
// directly.
TEST_F(PostProcessingChainTest, MissingSpriteTemplateDrawsDirectly) {
    TemplateManager::instance().clear();
    cameras({"camera1"});
    setupCameras();
    postProcess({"pp_pass"}, 0);
    const std::string log = update();
    EXPECT_NE(std::string::npos, log.find("sprite")) << log;
    EXPECT_EQ(0u, chain().targetCount());
    EXPECT_EQ(nullptr, node("pp_camera1_0"));
    worldQuad();
    renderFrame();
    EXPECT_EQ(std::vector<u32>{0}, framebuffersOfDraws());
}

// The material of the path, the default one for a name the manager lacks;
// only a material with "u_textureSize" gets the size.
TEST_F(PostProcessingChainTest, SpriteMaterialFollowsThePath) {
    const struct Row {
        std::initializer_list<const char*> materials;
        u32 path;
        const char* expected;
    } rows[] = {{{"pp_pass", "invert"}, 1, "invert"}, {{"nosuch"}, 0, "defaultMaterial"}};
    cameras({"camera1"});
    setupCameras();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        Material* invert = MaterialManager::instance().find(FixedSymbol("invert"));
        ASSERT_EQ(nullptr, invert->parameter(FixedSymbol("u_textureSize")));
        postProcess(row.materials, row.path);
        update();
        Node* sprite = node("pp_camera1_" + std::to_string(row.path));
        ASSERT_NE(nullptr, sprite);
        EXPECT_STREQ(row.expected, spriteSymbol(sprite, "material").c_str());
        EXPECT_EQ(nullptr, invert->parameter(FixedSymbol("u_textureSize")));
    }
}

// Path 1 with a material for it puts the UI into the picture: the UI quad
// is drawn while the target is bound. Any other path draws it afterwards
// into the window.
TEST_F(PostProcessingChainTest, PathOneDrawsTheUiIntoThePicture) {
    const struct Row {
        std::initializer_list<const char*> materials;
        u32 path;
        bool uiInPicture;
    } rows[] = {{{"pp_pass", "invert"}, 1, true}, {{"invert"}, 0, false}, {{"pp_pass", "invert"}, 0, false}};
    cameras({"camera1"});
    setupCameras();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        postProcess(row.materials, row.path);
        update();
        const u32 picture = chain().target(cam("camera1"))->frameBuffer();
        RenderQueueEntry entry;
        Renderer2D::setKeyMaterial(entry.sortKey, MaterialManager::instance().find(FixedSymbol("defaultMaterial")));
        Renderer2D::setKeyField(entry.sortKey, Renderer2D::LayerField, 50);
        Renderer2D::setKeyField(entry.sortKey, Renderer2D::PrimitiveField, GL_TRIANGLE_STRIP);
        const f32 vertices[12] = {0, 0, 0.9f, 0, 1, 0.9f, 1, 0, 0.9f, 1, 1, 0.9f};
        RenderManager::instance().addVertices(RenderManager::allCameras, entry, vertices, 4);
        renderFrame();
        // The sprites join the queues in the render phase, which does not
        // run here: the UI quad is the only draw.
        EXPECT_EQ(std::vector<u32>{row.uiInPicture ? picture : 0u}, framebuffersOfDraws());
    }
}

} // namespace
