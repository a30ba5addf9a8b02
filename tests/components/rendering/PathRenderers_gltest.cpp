// Filled paths drawn for real: a small level of fills in the main layer,
// one of them on a moving node, looks the same whether its fills draw
// themselves or are baked into triangle soups.
//
// The drawing runs in a child process under the sanitizers, as the other
// drawing tests do: Mesa's software driver keeps blocks past the leak
// report from code no suppression can name.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/RenderTestSupport.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "componentsystem/UpdatePhase.h"
#include "core/SceneState.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/SFML/RenderContext.h"
#include "support/GlWindow.h"
#include "support/TempDir.h"

namespace {

using namespace TUL;
using KestraneTest::TempDir;
using KestraneTest::writeAll;

// 256 x 144 pixels showing 25.6 x 14.4 world units around the origin.
constexpr i32 width = 256;
constexpr i32 height = 144;

const char* flatVertex = "#version 120\n"
                         "attribute vec3 a_position;\n"
                         "uniform mat4 u_mvpMtx;\n"
                         "void main() { gl_Position = u_mvpMtx * vec4(a_position, 1.0); }\n";
const char* flatFragment = "uniform vec4 u_blendcolor;\n"
                           "void main() { gl_FragColor = u_blendcolor; }\n";
const char* colourVertex = "#version 120\n"
                           "attribute vec3 a_position;\n"
                           "attribute vec4 a_color;\n"
                           "uniform mat4 u_mvpMtx;\n"
                           "varying vec4 v_color;\n"
                           "void main() {\n"
                           "    v_color = a_color;\n"
                           "    gl_Position = u_mvpMtx * vec4(a_position, 1.0);\n"
                           "}\n";
const char* colourFragment = "uniform vec4 u_blendcolor;\n"
                             "varying vec4 v_color;\n"
                             "void main() { gl_FragColor = v_color * u_blendcolor; }\n";

// Ground pieces in red, green and blue, a yellow plank on a lift (a
// dynamic node that moves) and a grey rock overlapping the ground in
// front of it.
const char* level = R"(<root>
  <node name="ground" layer="main">
    <node name="slab"><Path points="-12 -7,-2 -7,-2 -2,-12 -2"/><FilledPathRenderer blendColor="1 0 0 1"/></node>
    <node name="ell" position="2 -6"><Path points="0 0,8 0,8 2,3 2,3 6,0 6"/><FilledPathRenderer blendColor="0 1 0 1"/></node>
    <node name="peak"><Path points="-10 0,-4 0,-7 5"/><FilledPathRenderer blendColor="0 0 1 1"/></node>
    <node name="rock" position="-3 -3"><Path points="0 0,3 0,3 3,0 3"/><FilledPathRenderer blendColor="0.5 0.5 0.5 1" layerZ="12"/></node>
  </node>
  <node name="lift" layer="main" dynamic="true" position="4 3">
    <node name="plank"><Path points="-2 0,2 0,2 1.5,-2 1.5"/><FilledPathRenderer blendColor="1 1 0 1"/></node>
  </node>
</root>)";

struct Pixels {
    std::vector<u8> rgba;
    const u8* at(i32 x, i32 y) const { return rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x); }
};

// The window pixel of a world point.
i32 px(f32 world) { return static_cast<i32>((world + 12.8f) * 10.0f); }
i32 py(f32 world) { return static_cast<i32>((world + 7.2f) * 10.0f); }

class PathRenderersGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        savedStyle = ::testing::GTEST_FLAG(death_test_style);
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    }
    void TearDown() override { ::testing::GTEST_FLAG(death_test_style) = savedStyle; }

    void run(const std::function<void(std::string&)>& body) {
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EXIT(inChild(body), ::testing::ExitedWithCode(0), "");
#else
        std::string problems;
        if (open(problems))
            body(problems);
        close();
        EXPECT_EQ("", problems);
#endif
    }

    [[noreturn]] void inChild(const std::function<void(std::string&)>& body) {
        std::string problems;
        if (open(problems))
            body(problems);
        close();
        std::fputs(problems.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(problems.empty() ? 0 : 1);
    }

    bool open(std::string& problems) {
        if (!KestraneTest::openTestWindow(context, V2u(width, height))) {
            problems += "no window\n";
            return false;
        }
        KestraneTest::startRenderEngine();
        Camera2D::setWindowSizeSource([] { return V2u(width, height); });
        shader("prFlatShader", flatVertex, flatFragment);
        shader("prColourShader", colourVertex, colourFragment);
        for (const char* name : {"defaultMaterial", "flat"})
            material(name, "prFlatShader");
        material("flatVColored", "prColourShader");
        const Material* soupMaterial = MaterialManager::instance().find(FixedSymbol("flatVColored"));
        if (!soupMaterial || !soupMaterial->shader()) {
            problems += "no shaders\n";
            return false;
        }
        quietly([this] {
            camera = new Camera2D("camera1");
            camera->setResolution(V2u(width, height));
            camera->setSize(V2f(25.6f, 14.4f));
            camera->setPosition(V2f(0.0f, 0.0f));
            RenderManager::instance().registerCamera(camera);
        });
        camera->index = 0;
        RenderManager::instance().cameraList().push_back(camera);
        return true;
    }

    void close() {
        Node::destroyAll();
        EventManager::instance().clear();
        quietly([] { RenderManager::instance().reset(); });
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        Renderer2D::resetSlots();
        Camera2D::setWindowSizeSource(nullptr);
        SceneState::setLoadState(SceneState::Loading);
        context.closeWindow();
    }

    void shader(const char* name, const char* vertex, const char* fragment) {
        const std::string stem = dir.file(name);
        writeAll(stem + ".vsh", vertex);
        writeAll(stem + ".fsh", fragment);
        Shader::Definition definition;
        definition.vertexProgram = FixedSymbol(stem + ".vsh");
        definition.fragmentProgram = FixedSymbol(stem + ".fsh");
        quietly([&] { ShaderManager::instance().create(FixedSymbol(name), definition); });
    }
    static void material(const char* name, const char* shaderName) {
        Material::Def definition;
        definition.shader = FixedSymbol(shaderName);
        MaterialManager::instance().create(FixedSymbol(name), definition);
    }
    template <class F> static void quietly(F&& f) {
        ::testing::internal::CaptureStdout();
        f();
        ::testing::internal::GetCapturedStdout();
    }

    // The level loaded as the scene and game state managers load one.
    static void loadLevel(bool soups) {
        RenderManager::instance().setRenderToSoup(soups);
        SceneState::setLoadState(SceneState::Loading);
        TiXmlDocument document;
        document.Parse(level);
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            Node::createFromXml(e, Symbol("level"));
        Node::rebuildRootList();
        SceneState::setLoadState(SceneState::Loaded);
        Node::setStageForAllNodes(3);
        SceneState::setLoadState(SceneState::Starting);
        Node::setStageForAllNodes(4);
        RenderManager::instance().configureSoups();
        SceneState::setLoadState(SceneState::Running);
    }
    static void unloadLevel() {
        Node::destroyAll();
        EventManager::instance().clear();
        RenderManager::instance().resetBatches();
    }

    Pixels frame() {
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
        RenderTarget::clear(color4f(0.0f, 0.0f, 0.0f, 1.0f));
        RenderManager::instance().render();
        Pixels pixels;
        pixels.rgba.assign(static_cast<std::size_t>(width * height * 4), 0);
        RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
        GL::readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
        return pixels;
    }

    RenderContext context;
    TempDir dir;
    Camera2D* camera = nullptr;
    std::string savedStyle;
};

} // namespace

TEST_F(PathRenderersGL, BakedFillsLookLikeFillsThatDrawThemselves) {
    run([this](std::string& problems) {
        loadLevel(false);
        if (Node::find(Symbol("soupNode_21")))
            problems += "a soup was made with render-to-soup off\n";
        const Pixels plain = frame();
        // The lift moves after the load: its soup moves with it.
        Node::find(Symbol("lift"))->setPosition(V2f(5.0f, 3.5f));
        const Pixels plainMoved = frame();
        unloadLevel();

        loadLevel(true);
        Node* soupNode = Node::find(Symbol("soupNode_21"));
        Node* lift = Node::find(Symbol("lift"));
        if (!soupNode || !soupNode->getComponent<TriangleSoupRenderer>())
            return void(problems += "no soup for the main layer\n");
        if (!lift || !lift->getComponent<TriangleSoupRenderer>())
            return void(problems += "no soup on the lift\n");
        if (Node::find(Symbol("ground.slab"))->active())
            problems += "the baked slab's node is still on\n";
        const Pixels baked = frame();
        lift->setPosition(V2f(5.0f, 3.5f));
        const Pixels bakedMoved = frame();

        // The probes: inside each piece, in the rock's overlap, and empty
        // sky.
        struct Probe {
            const char* what;
            f32 x, y;
            u8 r, g, b;
        } probes[] = {{"slab", -7.0f, -5.0f, 255, 0, 0},     {"ell foot", 8.0f, -5.0f, 0, 255, 0},
                      {"ell stem", 3.0f, -1.0f, 0, 255, 0},  {"peak", -7.0f, 2.0f, 0, 0, 255},
                      {"rock", -1.0f, -1.0f, 128, 128, 128}, {"plank", 4.0f, 3.7f, 255, 255, 0},
                      {"sky", 10.0f, 5.0f, 0, 0, 0}};
        for (const Probe& probe : probes) {
            const u8* p = plain.at(px(probe.x), py(probe.y));
            const int off = std::abs(p[0] - probe.r) + std::abs(p[1] - probe.g) + std::abs(p[2] - probe.b);
            if (off > 6)
                problems += std::string("the ") + probe.what + " is not its colour without soups\n";
        }
        int differing = 0, differingMoved = 0;
        for (std::size_t i = 0; i < plain.rgba.size(); ++i) {
            differing += std::abs(plain.rgba[i] - baked.rgba[i]) > 2;
            differingMoved += std::abs(plainMoved.rgba[i] - bakedMoved.rgba[i]) > 2;
        }
        if (differing != 0)
            problems += std::to_string(differing) + " colour values differ between plain and baked fills\n";
        if (differingMoved != 0)
            problems += std::to_string(differingMoved) + " colour values differ once the lift moved\n";
        const u8* moved = bakedMoved.at(px(6.5f), py(4.7f));
        if (!(moved[0] > 250 && moved[1] > 250 && moved[2] < 4))
            problems += "the baked plank did not move with its lift\n";
    });
}
