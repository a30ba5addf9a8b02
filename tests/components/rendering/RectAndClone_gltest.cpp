// Rectangles and render clones drawn for real: a window with a GL context
// (run under Xvfb), the engine's render manager, and pixels read back.
//
// As in the other drawing tests, each test draws in a child process that
// ends without the leak report (the software driver keeps blocks from
// nameless generated code past it); the headless tests check the
// bookkeeping for leaks.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "components/rendering/RenderClone.h"
#include "components/rendering/RenderTestSupport.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/SFML/RenderContext.h"
#include "resources/FontManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/GlWindow.h"
#include "support/TempDir.h"

namespace {

using namespace TUL;
using KestraneTest::TempDir;
using KestraneTest::writeAll;

// 256 x 144 pixels showing 25.6 x 14.4 world units around the origin.
constexpr i32 width = 256;
constexpr i32 height = 144;

const char* texturedVertex = "#version 120\n"
                             "attribute vec3 a_position;\n"
                             "attribute vec2 a_texcoord;\n"
                             "uniform mat4 u_mvpMtx;\n"
                             "varying vec2 v_texcoord;\n"
                             "void main() {\n"
                             "    v_texcoord = a_texcoord;\n"
                             "    gl_Position = u_mvpMtx * vec4(a_position, 1.0);\n"
                             "}\n";
const char* texturedFragment = "uniform sampler2D u_texture;\n"
                               "uniform vec4 u_blendcolor;\n"
                               "varying vec2 v_texcoord;\n"
                               "void main() { gl_FragColor = texture2D(u_texture, v_texcoord) * u_blendcolor; }\n";
const char* flatVertex = "#version 120\n"
                         "attribute vec3 a_position;\n"
                         "uniform mat4 u_mvpMtx;\n"
                         "void main() { gl_Position = u_mvpMtx * vec4(a_position, 1.0); }\n";
const char* flatFragment = "uniform vec4 u_blendcolor;\n"
                           "void main() { gl_FragColor = u_blendcolor; }\n";

struct Pixels {
    std::vector<u8> rgba;
    const u8* at(i32 x, i32 y) const { return rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x); }
    // The pixel at a world point.
    const u8* atWorld(f32 x, f32 y) const {
        return at(static_cast<i32>((x + 12.8f) * 10.0f), static_cast<i32>((y + 7.2f) * 10.0f));
    }
};

struct Problems {
    std::string text;
    void check(bool ok, const std::string& what) {
        if (!ok)
            text += what + "\n";
    }
};

std::string rgb(const u8* p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class RectAndCloneGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        savedStyle = ::testing::GTEST_FLAG(death_test_style);
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    }
    void TearDown() override { ::testing::GTEST_FLAG(death_test_style) = savedStyle; }

    void run(const std::function<void(Problems&)>& body) {
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EXIT(inChild(body), ::testing::ExitedWithCode(0), "");
#else
        Problems problems;
        if (open(problems))
            body(problems);
        close();
        EXPECT_EQ("", problems.text);
#endif
    }

    [[noreturn]] void inChild(const std::function<void(Problems&)>& body) {
        Problems problems;
        if (open(problems))
            body(problems);
        close();
        std::fputs(problems.text.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(problems.text.empty() ? 0 : 1);
    }

    void shader(const char* name, const char* vertex, const char* fragment) {
        const std::string v = dir.file(std::string(name) + ".vsh"), f = dir.file(std::string(name) + ".fsh");
        writeAll(v, vertex);
        writeAll(f, fragment);
        Shader::Definition definition;
        definition.vertexProgram = FixedSymbol(v);
        definition.fragmentProgram = FixedSymbol(f);
        quietly([&] { ShaderManager::instance().create(FixedSymbol(name), definition); });
    }

    bool open(Problems& problems) {
        if (!KestraneTest::openTestWindow(context, V2u(width, height))) {
            problems.check(false, "no window");
            return false;
        }
        KestraneTest::startRenderEngine();
        Camera2D::setWindowSizeSource([] { return V2u(width, height); });
        shader("rcTexShader", texturedVertex, texturedFragment);
        shader("rcFlatShader", flatVertex, flatFragment);
        for (const auto& [name, shaderName] : {std::pair{"defaultMaterial", "rcFlatShader"},
                                               std::pair{"flat", "rcFlatShader"},
                                               std::pair{"textured", "rcTexShader"}}) {
            Material::Def material;
            material.shader = FixedSymbol(shaderName);
            problems.check(MaterialManager::instance().create(FixedSymbol(name), material) != nullptr, name);
        }
        const Material* flat = MaterialManager::instance().find(FixedSymbol("flat"));
        const Material* textured = MaterialManager::instance().find(FixedSymbol("textured"));
        if (!flat || !flat->shader() || !textured || !textured->shader()) {
            problems.check(false, "no shader");
            return false;
        }
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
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
        FontManager::instance().clear();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        Renderer2D::resetSlots();
        Camera2D::setWindowSizeSource(nullptr);
        context.closeWindow();
    }

    template <class F> static void quietly(F&& f) {
        ::testing::internal::CaptureStdout();
        f();
        ::testing::internal::GetCapturedStdout();
    }

    static Texture* texture(const char* name, u16 w, u16 h, u16 frames, const std::vector<u8>& rgba) {
        Texture::Definition definition;
        definition.width = w;
        definition.height = h;
        definition.cols = frames;
        Texture* made = TextureManager::instance().create(FixedSymbol(name), definition);
        if (made)
            made->updateRegion(0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return made;
    }

    // As a level load: the Def applied on a node without a layer of its
    // own, the stages, then the layer, then the scene's depth.
    template <class C> static C* load(Node* node, const typename C::Def& def) {
        auto* component = static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
        component->readDef(&def, true);
        for (u32 stage = 2; stage <= 4; ++stage)
            component->setInitStage(stage);
        return component;
    }

    // One normal frame's render work: phases 512 to 4096 with the node pass,
    // then the drawing; the window's pixels.
    Pixels frame() {
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameAnimation));
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameLate));
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRenderLate));
        RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
        RenderTarget::clear(color4f(0.0f, 0.0f, 0.0f, 1.0f));
        RenderManager::instance().render();
        ComponentManager::update(static_cast<i32>(UpdatePhase::PostRender));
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

// Two opaque rectangles overlapping at the origin, red on layer 20 and green
// on layer 21, each built as a level builds it: the Def, then the node's
// layer (the green one's node first sat under a parent of layer 5, as a
// node moved to another layer does), then the depth the scene spreads. The
// depth test must show green, whichever is submitted first.
TEST_F(RectAndCloneGL, HigherLayerRectangleCoversTheLowerInEitherOrder) {
    run([this](Problems& problems) {
        for (bool redFirst : {true, false}) {
            const std::string order = redFirst ? "red first: " : "green first: ";
            Node* holder = Node::create("holder", Symbol());
            holder->setLayer(5);
            auto build = [&](const char* name, Layer::Value layer, f32 z, color4f colour, f32 x) {
                Node* node = Node::create(name, Symbol());
                if (layer == 21) {
                    holder->addChild(node->handle());
                    node->updateLayer(holder->layer());
                }
                node->setPosition(V2f(x, 0.0f));
                RectRenderer::Def def;
                def.size = V2f(6.0f, 6.0f);
                def.blendColor = colour;
                RectRenderer* rect = load<RectRenderer>(node, def);
                node->setLayer(layer);
                rect->setLayerZ(z);
            };
            auto red = [&] { build("red", 20, 14.0f, color4f(1.0f, 0.0f, 0.0f, 1.0f), -1.0f); };
            auto green = [&] { build("green", 21, 1.0f, color4f(0.0f, 1.0f, 0.0f, 1.0f), 1.0f); };
            if (redFirst) {
                red();
                green();
            } else {
                green();
                red();
            }
            const Pixels pixels = frame();
            const u8* overlap = pixels.atWorld(0.0f, 0.0f);
            problems.check(overlap[1] > 250 && overlap[0] < 4, order + "the overlap is " + rgb(overlap));
            const u8* redOnly = pixels.atWorld(-3.0f, 0.0f);
            problems.check(redOnly[0] > 250 && redOnly[1] < 4, order + "red's own part is " + rgb(redOnly));
            const u8* greenOnly = pixels.atWorld(3.0f, 0.0f);
            problems.check(greenOnly[1] > 250 && greenOnly[0] < 4, order + "green's own part is " + rgb(greenOnly));
            Node::destroyAll();
        }
    });
}

// A blue sprite drawn after a red one in the same batch, cloned at (8, 0):
// the clone shows blue there in the same frame, never the red sprite.
TEST_F(RectAndCloneGL, CloneShowsItsSourcesFrameAtItsNodeInTheSameFrame) {
    run([this](Problems& problems) {
        const u8 colours[2][3] = {{255, 0, 0}, {0, 0, 255}};
        std::vector<u8> strip;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const u8* c = colours[x / 16];
                strip.insert(strip.end(), {c[0], c[1], c[2], 255});
            }
        if (!texture("rcStrip", 32, 16, 2, strip))
            return problems.check(false, "no texture");
        auto sprite = [&](const char* name, u32 frameIndex, f32 x) {
            Node* node = Node::create(name, Symbol());
            node->refreshFullName(false);
            node->setLayer(Layer::main);
            node->setPosition(V2f(x, 0.0f));
            node->setScale(V2f(3.0f, 3.0f));
            SpriteRenderer::Def def;
            def.texture = Symbol("rcStrip");
            def.frame = frameIndex;
            load<SpriteRenderer>(node, def);
        };
        sprite("redSprite", 0, -8.0f);
        sprite("blueSprite", 1, 0.0f);
        Node* copy = Node::create("copy", Symbol());
        copy->setLayer(Layer::main);
        copy->setPosition(V2f(8.0f, 2.0f));
        RenderClone::Def def;
        def.original = Symbol("blueSprite");
        load<RenderClone>(copy, def);

        for (int n = 0; n < 3; ++n) {
            const std::string which = "frame " + std::to_string(n) + ": ";
            const Pixels pixels = frame();
            const u8* clone = pixels.atWorld(8.0f, 2.0f);
            problems.check(clone[2] > 250 && clone[0] < 4, which + "the clone shows " + rgb(clone));
            const u8* source = pixels.atWorld(0.0f, 0.0f);
            problems.check(source[2] > 250 && source[0] < 4, which + "the source shows " + rgb(source));
            int red = 0;
            for (f32 y = -1.0f; y <= 5.0f; y += 0.25f)
                for (f32 x = 5.0f; x <= 11.0f; x += 0.25f)
                    red += pixels.atWorld(x, y)[0] > 8;
            problems.check(red == 0, which + std::to_string(red) + " red samples around the clone");
        }
    });
}

} // namespace
