#pragma once
// What the drawing tests share: a window with a GL context (run under Xvfb),
// the engine's render manager and resource managers set up as at a level
// start and taken down again, and the window's pixels read back.
//
// Under AddressSanitizer each test draws in a child process that reports
// what it found and ends with _Exit, skipping the leak check at exit (after
// the software driver's threads have run, its scan of their thread-local
// blocks can crash: "Tracer caught signal 11", in some runs). The child
// runs the leak check itself once the window is closed and the engine is
// down, so a leak of the test or the engine fails the test. Without the
// sanitizer the test draws in its own process.
//
//   class SpritesGL : public KestraneTest::DrawnTest {
//   protected:
//       bool openScene(KestraneTest::Problems& problems) override {
//           shader("spShader", vertexSource, fragmentSource);
//           problems.check(material("textured", "spShader") != nullptr, "no material");
//           addCamera();
//           return true;
//       }
//   };
//   TEST_F(SpritesGL, RedSpriteIsRed) {
//       run([this](KestraneTest::Problems& problems) {
//           ...
//           const KestraneTest::Pixels pixels = frame();
//           problems.check(pixels.atWorld(0.0f, 0.0f)[0] > 250, "not red");
//       });
//   }
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "graphics/Renderer2D.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/SFML/RenderContext.h"
#include "resources/FontManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/GlWindow.h"
#include "support/TempDir.h"
#if defined(KESTRANE_TEST_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace KestraneTest {

// GLSL 1.20 shaders the drawing tests share: textured (the texture times
// the draw colour) and flat (the draw colour alone).
inline constexpr const char* texturedVertex = "#version 120\n"
                                              "attribute vec3 a_position;\n"
                                              "attribute vec2 a_texcoord;\n"
                                              "uniform mat4 u_mvpMtx;\n"
                                              "varying vec2 v_texcoord;\n"
                                              "void main() {\n"
                                              "    v_texcoord = a_texcoord;\n"
                                              "    gl_Position = u_mvpMtx * vec4(a_position, 1.0);\n"
                                              "}\n";
inline constexpr const char* texturedFragment =
    "uniform sampler2D u_texture;\n"
    "uniform vec4 u_blendcolor;\n"
    "varying vec2 v_texcoord;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_texcoord) * u_blendcolor; }\n";
inline constexpr const char* flatVertex = "#version 120\n"
                                          "attribute vec3 a_position;\n"
                                          "uniform mat4 u_mvpMtx;\n"
                                          "void main() { gl_Position = u_mvpMtx * vec4(a_position, 1.0); }\n";
inline constexpr const char* flatFragment = "uniform vec4 u_blendcolor;\n"
                                            "void main() { gl_FragColor = u_blendcolor; }\n";

// What a drawing test found wrong, one line each. The test fails when any
// line was written.
struct Problems {
    std::string text;
    void check(bool ok, const std::string& what) {
        if (!ok)
            text += what + "\n";
    }
};

// The window's pixels, RGBA by rows from the bottom.
struct Pixels {
    TUL::i32 width = 0;
    TUL::i32 height = 0;
    std::vector<TUL::u8> rgba;

    const TUL::u8* at(TUL::i32 x, TUL::i32 y) const {
        return rgba.data() + 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x);
    }
    // The pixel under a world point as the camera of DrawnTest::addCamera
    // shows it (ten pixels to a unit, the origin in the middle); null
    // outside the window.
    const TUL::u8* atWorld(TUL::f32 x, TUL::f32 y) const {
        const TUL::i32 px = static_cast<TUL::i32>(std::floor((x + 12.8f) * 10.0f));
        const TUL::i32 py = static_cast<TUL::i32>(std::floor((y + 7.2f) * 10.0f));
        if (px < 0 || py < 0 || px >= width || py >= height)
            return nullptr;
        return at(px, py);
    }
};

// A colour as whole channel values, for probes with a tolerance.
struct Rgb {
    TUL::i32 r, g, b;
};

inline std::string rgbText(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}
inline bool near(const Rgb& a, const Rgb& b, TUL::i32 tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
// The colour under a world point; (-1, -1, -1) outside the window.
inline Rgb colourAt(const Pixels& pixels, TUL::f32 x, TUL::f32 y) {
    const TUL::u8* p = pixels.atWorld(x, y);
    if (!p)
        return {-1, -1, -1};
    return {p[0], p[1], p[2]};
}
// The colour at the world point is within the tolerance of the one
// expected.
inline void probe(Problems& problems, const Pixels& pixels, TUL::f32 x, TUL::f32 y, const Rgb& expected,
                  const std::string& what, TUL::i32 tolerance = 24) {
    const Rgb seen = colourAt(pixels, x, y);
    problems.check(near(seen, expected, tolerance), what + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                                                        "): " + rgbText(seen) + ", expected " + rgbText(expected));
}
// An image of w x h RGBA pixels whose colour comes from the function of
// (x, y), y counting the image's rows from the first.
inline std::vector<TUL::u8> image(TUL::i32 w, TUL::i32 h, const std::function<Rgb(TUL::i32, TUL::i32)>& colour) {
    std::vector<TUL::u8> rgba;
    for (TUL::i32 y = 0; y < h; ++y)
        for (TUL::i32 x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            rgba.insert(rgba.end(), {static_cast<TUL::u8>(c.r), static_cast<TUL::u8>(c.g), static_cast<TUL::u8>(c.b), 255});
        }
    return rgba;
}

// The screen bound and cleared to black, then the render manager's drawing.
inline void drawScreen(TUL::i32 width, TUL::i32 height) {
    TUL::RenderTarget::bindScreen(TUL::RenderTarget::Rect{0, 0, width, height});
    TUL::RenderTarget::clear(TUL::color4f(0.0f, 0.0f, 0.0f, 1.0f));
    TUL::RenderManager::instance().render();
}

// The screen's pixels as they are now.
inline Pixels readScreen(TUL::i32 width, TUL::i32 height) {
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    TUL::RenderTarget::bindScreen(TUL::RenderTarget::Rect{0, 0, width, height});
    TUL::GL::readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    return pixels;
}

// The colour of one pixel of what is bound now.
inline TUL::color4f pixelAt(TUL::i32 x, TUL::i32 y) {
    TUL::u8 rgba[4] = {0, 0, 0, 0};
    TUL::GL::readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return TUL::color4f(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
}

// A quad (left, bottom, right, top) of one colour on the layer, queued for
// every camera with the material.
inline void queueQuad(const TUL::Material* material, TUL::u32 layer, const TUL::V4f& rect,
                      const TUL::color4f& colour) {
    using TUL::Renderer2D;
    TUL::RenderQueueEntry entry;
    entry.colour = colour;
    Renderer2D::setKeyMaterial(entry.sortKey, material);
    Renderer2D::setKeyField(entry.sortKey, Renderer2D::LayerField, layer);
    Renderer2D::setKeyField(entry.sortKey, Renderer2D::PrimitiveField, GL_TRIANGLE_STRIP);
    const TUL::f32 z = TUL::Layer::depth(layer, 0.0f);
    const TUL::f32 vertices[] = {rect.x, rect.y, z, rect.x, rect.w, z, rect.z, rect.y, z, rect.z, rect.w, z};
    TUL::RenderManager::instance().addVertices(TUL::RenderManager::allCameras, entry, vertices, 4);
}

// For a drawn test's child process, which ends with _Exit (no exit
// handlers, so no leak check at exit): the leak check, run at once, with
// the window closed and the engine taken down. True when it found leaks
// (reported on standard error); false without the leak checker.
inline bool childLeaked() {
#if defined(KESTRANE_TEST_ASAN)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// Runs the child (which ends the process with _Exit, code 0 for a pass) as
// a death test under AddressSanitizer and reports its failures.
//
// The leak checker itself can crash while it stops the software driver's
// threads ("LeakSanitizer has encountered a fatal error", after "Tracer
// caught signal 11"), rarely and only on a busy machine. That says nothing
// of our code, so such a run is made again, at most twice; any other
// failure, a leak report among them, fails the test at once.
//
// A child that crashes (the leak checker's crash among them) removes
// nothing it made: the folders it makes go under one of this process, which
// goes with everything in it once the test is over.
template <class Child> void inLeakCheckedChild(const Child& child) {
    const TempDirAs childTemp("TMPDIR");
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
        }
        bool checkerCrashed = false;
        for (int i = 0; i < results.size(); ++i)
            if (std::strstr(results.GetTestPartResult(i).message(), "LeakSanitizer has encountered a fatal error") !=
                nullptr)
                checkerCrashed = true;
        if (checkerCrashed && attempt < attempts) {
            std::fprintf(stderr, "the leak checker crashed in the drawing child (attempt %d of %d); drawing again\n",
                         attempt, attempts);
            continue;
        }
        for (int i = 0; i < results.size(); ++i)
            ADD_FAILURE() << results.GetTestPartResult(i).message();
        return;
    }
}

// A fixture whose tests draw into a window of 256 x 144 pixels (a fixture
// that needs another size sets windowWidth and windowHeight in its
// constructor). A test
// hands its body to run; the window and the engine are opened before it
// (openScene adds what the fixture's tests draw with) and closed after it.
class DrawnTest : public ::testing::Test {
public:
    static constexpr TUL::i32 width = 256;
    static constexpr TUL::i32 height = 144;

protected:
    TUL::i32 windowWidth = width;
    TUL::i32 windowHeight = height;

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
        // The child starts the program afresh: a forked copy of a process
        // whose earlier tests left the driver's threads running could wait
        // for ever on a lock one of them held.
        savedStyle = ::testing::GTEST_FLAG(death_test_style);
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    }
    void TearDown() override { ::testing::GTEST_FLAG(death_test_style) = savedStyle; }

    // Runs the body with the window and the engine open, in a child process
    // under AddressSanitizer, else here. Any problem fails the test.
    void run(const std::function<void(Problems&)>& body) {
#if defined(KESTRANE_TEST_ASAN)
        inLeakCheckedChild([&] { inChild(body); });
#else
        Problems problems;
        if (open(problems))
            body(problems);
        close();
        EXPECT_EQ("", problems.text);
#endif
    }

    // What the fixture's tests draw with, made once the window and the
    // engine are there: shaders, materials, textures, the camera. False
    // (with a problem written) when the body can't run.
    virtual bool openScene(Problems& problems) = 0;
    // Takes down what openScene made beyond the resource managers, before
    // the nodes and the managers go.
    virtual void closeScene() {}

    // A shader of the two sources, written as files "<name>.vsh" and
    // "<name>.fsh" in the test's folder, with the parameters declared (name,
    // type).
    void shader(const char* name, const char* vertex, const char* fragment,
                const std::vector<std::pair<const char*, const char*>>& declarations = {}) {
        const std::string stem = dir.file(name);
        writeAll(stem + ".vsh", vertex);
        writeAll(stem + ".fsh", fragment);
        TUL::Shader::Definition definition;
        definition.vertexProgram = TUL::FixedSymbol(stem + ".vsh");
        definition.fragmentProgram = TUL::FixedSymbol(stem + ".fsh");
        for (const auto& [parameter, type] : declarations)
            definition.declarations[TUL::FixedSymbol(parameter)] = TUL::FixedSymbol(type);
        quietly([&] { TUL::ShaderManager::instance().create(TUL::FixedSymbol(name), definition); });
    }
    // A material over the shader with the given texture wrap mode; null when
    // none could be made.
    static TUL::Material* material(const char* name, const char* shaderName,
                                   TUL::u32 wrapMode = TUL::Material::Def().wrapMode) {
        TUL::Material::Def definition;
        definition.shader = TUL::FixedSymbol(shaderName);
        definition.wrapMode = wrapMode;
        return TUL::MaterialManager::instance().create(TUL::FixedSymbol(name), definition);
    }
    // A texture of the given RGBA pixels, a row of `frames` frames, made
    // without a file.
    static TUL::Texture* texture(const char* name, TUL::u16 w, TUL::u16 h, TUL::u16 frames,
                                 const std::vector<TUL::u8>& rgba) {
        TUL::Texture::Definition definition;
        definition.width = w;
        definition.height = h;
        definition.cols = frames;
        TUL::Texture* made = TUL::TextureManager::instance().create(TUL::FixedSymbol(name), definition);
        if (made)
            made->updateRegion(0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return made;
    }
    static TUL::Texture* texture(const char* name, TUL::u16 w, TUL::u16 h, const std::vector<TUL::u8>& rgba) {
        return texture(name, w, h, 1, rgba);
    }

    // A component of the class on the node, as a level load makes it: the
    // Def applied, then init stages 2 to 4.
    template <class C> static C* load(TUL::Node* node, const typename C::Def& def) {
        auto* component = static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
        component->readDef(&def, true);
        for (TUL::u32 stage = 2; stage <= 4; ++stage)
            component->setInitStage(stage);
        return component;
    }

    // The camera "camera1" at index 0: 25.6 x 14.4 world units around the
    // origin over the whole window, ten pixels to a unit.
    void addCamera() {
        using namespace TUL;
        quietly([this] {
            camera = new Camera2D("camera1");
            camera->setResolution(V2u(windowWidth, windowHeight));
            camera->setSize(V2f(25.6f, 14.4f));
            camera->setPosition(V2f(0.0f, 0.0f));
            RenderManager::instance().registerCamera(camera);
        });
        camera->index = 0;
        RenderManager::instance().cameraList().push_back(camera);
    }

    // One frame as the engine runs it: the node pass, phase 2048, drawing;
    // then the window's pixels.
    Pixels frame() {
        TUL::Node::processPendingChanges();
        TUL::ComponentManager::update(static_cast<TUL::i32>(TUL::UpdatePhase::FrameRender));
        drawScreen(windowWidth, windowHeight);
        return readScreen(windowWidth, windowHeight);
    }

    template <class F> static void quietly(F&& f) {
        ::testing::internal::CaptureStdout();
        f();
        ::testing::internal::GetCapturedStdout();
    }

    TUL::RenderContext context;
    TempDir dir;
    // Owned by the render manager.
    TUL::Camera2D* camera = nullptr;

private:
    // Runs the body in this (child) process and ends it: exit code 0 when
    // nothing was found wrong, else 1 with the problems on standard error.
    [[noreturn]] void inChild(const std::function<void(Problems&)>& body) {
        Problems problems;
        if (open(problems))
            body(problems);
        close();
        problems.check(!childLeaked(), "memory leaked (the leak report is above)");
        std::fputs(problems.text.c_str(), stderr);
        std::fflush(stderr);
        removeOwnTempDirs();
        std::_Exit(problems.text.empty() ? 0 : 1);
    }

    bool open(Problems& problems) {
        if (!openTestWindow(context, TUL::V2u(windowWidth, windowHeight))) {
            problems.check(false, "no window");
            return false;
        }
        startRenderEngine();
        TUL::Camera2D::setWindowSizeSource([w = windowWidth, h = windowHeight] { return TUL::V2u(w, h); });
        return openScene(problems);
    }

    void close() {
        using namespace TUL;
        closeScene();
        Node::destroyAll();
        EventManager::instance().clear();
        quietly([] { RenderManager::instance().reset(); });
        FontManager::instance().clear();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        Renderer2D::resetSlots();
        Camera2D::setWindowSizeSource(nullptr);
        SceneState::setLoadState(SceneState::Loading);
        context.closeWindow();
    }

    std::string savedStyle;
};

} // namespace KestraneTest
