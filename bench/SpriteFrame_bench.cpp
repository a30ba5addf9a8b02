// 20 000 sprites submitted and drawn every frame, in a real window (run
// under xvfb-run when there is no display): once through the engine (the
// node pass, the sprites' update phase with its camera test, the render
// manager's batches and the sorted camera queue) and once as a bare
// reference that writes the same quads into one vertex buffer and draws
// them with the same GL calls per sprite (matrix, colour, four vertices).
//
// SpriteFrame/engine and SpriteFrame/raw time single frames; SpriteFrameRatio
// reports the processor time per frame of each, their ratio (engine / raw)
// and the heap allocations of a steady engine frame (after the first
// frames have grown the batches and queues).
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include "BenchSupport.h"
#include <glm/gtc/matrix_transform.hpp>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "componentsystem/UpdatePhase.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/SFML/RenderContext.h"
#include "platform/System.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "utils/MathUtils.h"

namespace {

using namespace TUL;

constexpr u32 spriteCount = 20000;
constexpr i32 width = 640;
constexpr i32 height = 360;
constexpr int measuredFrames = 30;

const char* vertexSource = "#version 120\nattribute vec3 a_position;\nattribute vec2 a_texcoord;\n"
                           "uniform mat4 u_mvpMtx;\nvarying vec2 v_texcoord;\n"
                           "void main() { v_texcoord = a_texcoord; gl_Position = u_mvpMtx * vec4(a_position, 1.0); }\n";
const char* fragmentSource = "uniform sampler2D u_texture;\nuniform vec4 u_blendcolor;\nvarying vec2 v_texcoord;\n"
                             "void main() { gl_FragColor = texture2D(u_texture, v_texcoord) * u_blendcolor; }\n";

std::string writeTemp(const char* name, const char* text) {
    const std::string path = std::string("/tmp/kestrane_bench_") + std::to_string(getpid()) + "_" + name;
    System::writeFile(path.c_str(), text, static_cast<i32>(std::string(text).size()));
    return path;
}

// Reading a pixel back waits until the frame's drawing is done, so the
// driver's work counts in the frame it belongs to.
void waitForGpu() {
    u8 pixel[4];
    GL::readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

// Where sprite i stands: a grid over the camera's view.
V2f placeOf(u32 i) {
    return V2f(-12.0f + static_cast<f32>(i % 200) * 0.12f, -6.5f + static_cast<f32>(i / 200) * 0.13f);
}

// The window, shader, material and texture both runs draw with.
struct Stage {
    RenderContext context;
    bool ok = false;

    Stage() {
        if (!std::getenv("DISPLAY"))
            return;
        context.setWindowSizeFromFileQuery([] { return true; });
        context.setFullscreen(false);
        context.setWindowSize(V2u(width, height));
        if (!context.createWindow())
            return;
        registerPredefinedSymbols();
        SceneState::setLoadState(SceneState::Loading);
        runInitCallbacks();
        ComponentManager::init();
        ComponentManager::setExpectedCount(SpriteRenderer::s_componentType.id, spriteCount);
        ComponentManager::initPools();
        Node::initPool(spriteCount + 16);
        Layer::registerModule();
        Camera2D::setWindowSizeSource([] { return V2u(width, height); });
        Shader::Definition shader;
        shader.vertexProgram = FixedSymbol(writeTemp("sprite.vsh", vertexSource));
        shader.fragmentProgram = FixedSymbol(writeTemp("sprite.fsh", fragmentSource));
        ShaderManager::instance().create(FixedSymbol("benchShader"), shader);
        std::remove(shader.vertexProgram.c_str());
        std::remove(shader.fragmentProgram.c_str());
        for (const char* name : {"defaultMaterial", "textured"}) {
            Material::Def material;
            material.shader = FixedSymbol("benchShader");
            MaterialManager::instance().create(FixedSymbol(name), material);
        }
        Texture::Definition texture;
        texture.width = 64;
        texture.height = 16;
        texture.cols = 4;
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        TextureManager::instance().create(FixedSymbol("defaultTexture"), texture);
        TextureManager::instance().create(FixedSymbol("benchStrip"), texture);
        ok = true;
    }
    ~Stage() {
        if (!ok)
            return;
        Node::destroyAll();
        EventManager::instance().clear();
        RenderManager::instance().reset();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        Camera2D::setWindowSizeSource(nullptr);
        context.closeWindow();
    }
    Material* material() const { return MaterialManager::instance().find(FixedSymbol("textured")); }
    Texture* texture() const { return TextureManager::instance().find(FixedSymbol("benchStrip")); }
};

Stage& stage() {
    static Stage s;
    return s;
}

struct EngineSprites {
    Camera2D* camera = nullptr;

    EngineSprites() {
        camera = new Camera2D("camera1");
        camera->setResolution(V2u(width, height));
        camera->setSize(V2f(25.6f, 14.4f));
        RenderManager::instance().registerCamera(camera);
        RenderManager::instance().cameraList().push_back(camera);
        SpriteRenderer::Def def;
        def.texture = Symbol("benchStrip");
        def.size = V2f(0.1f, 0.1f);
        for (u32 i = 0; i < spriteCount; ++i) {
            Node* node = Node::create(nullptr, Symbol());
            node->setLayer(Layer::main);
            node->setPosition(placeOf(i));
            def.frame = i % 4;
            auto* sprite = static_cast<SpriteRenderer*>(
                node->addComponent(static_cast<u16>(SpriteRenderer::s_componentType.id), nullptr));
            sprite->readDef(&def, true);
            for (u32 s = 2; s <= 4; ++s)
                sprite->setInitStage(s);
        }
    }
    ~EngineSprites() {
        Node::destroyAll();
        RenderManager::instance().reset();
    }
    void frame() {
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        RenderManager::instance().render();
        waitForGpu();
    }
};

struct RawSprites {
    GL::VertexBuffer buffer;
    std::vector<f32> vertices;
    std::vector<M23f> transforms;
    M44f projection{1.0f};

    RawSprites() {
        buffer.init(GL_STREAM_DRAW);
        transforms.reserve(spriteCount);
        for (u32 i = 0; i < spriteCount; ++i) {
            const V2f p = placeOf(i);
            transforms.push_back(MathUtils::m23(1.0f, 0.0f, 0.0f, 1.0f, p.x, p.y));
        }
        vertices.resize(std::size_t(spriteCount) * 20);
        projection = glm::ortho(-12.8f, 12.8f, -7.2f, 7.2f, -1.0f, 1.0f);
    }
    ~RawSprites() { buffer.release(); }
    void frame() {
        const Stage& s = stage();
        const Shader* shader = s.material()->shader();
        const TextureImage::FrameRect* frames[4];
        for (u32 f = 0; f < 4; ++f)
            frames[f] = &s.texture()->frameRect(f);
        f32* out = vertices.data();
        const f32 z = Layer::depth(Layer::main, 8.0f);
        const f32 corners[4][2] = {{-0.05f, -0.05f}, {-0.05f, 0.05f}, {0.05f, -0.05f}, {0.05f, 0.05f}};
        for (u32 i = 0; i < spriteCount; ++i)
            for (u32 j = 0; j < 4; ++j) {
                *out++ = corners[j][0];
                *out++ = corners[j][1];
                *out++ = z;
                *out++ = frames[i % 4]->u(static_cast<int>(j));
                *out++ = frames[i % 4]->v(static_cast<int>(j));
            }
        RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
        buffer.upload(static_cast<u32>(vertices.size()), 5, vertices.data());
        GL::useProgram(shader->program());
        GL::applyMaterialState(s.material()->state);
        buffer.bind();
        GL::enableVertexAttribArray(GL::positionAttribute);
        GL::enableVertexAttribArray(GL::texcoordAttribute);
        buffer.setAttribute(3, 5, 0, GL::positionAttribute);
        buffer.setAttribute(2, 5, 3, GL::texcoordAttribute);
        GL::enableTexturing();
        GL::bindTexture2D(s.texture()->glName());
        for (u32 i = 0; i < spriteCount; ++i) {
            const f32* t = MathUtils::m23Data(transforms[i]);
            M44f model(1.0f);
            model[0][0] = t[0];
            model[0][1] = t[1];
            model[1][0] = t[2];
            model[1][1] = t[3];
            model[3][0] = t[4];
            model[3][1] = t[5];
            GL::setUniformMatrix4(shader->mvpMatrixLocation(), projection * model);
            GL::setUniform(shader->blendColorLocation(), 1.0f, 1.0f, 1.0f, 1.0f);
            buffer.drawArrays(5, static_cast<i32>(4 * i), 4);
        }
        GL::disableVertexAttribArray(GL::texcoordAttribute);
        GL::disableVertexAttribArray(GL::positionAttribute);
        GL::resetState();
        waitForGpu();
    }
};

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class S> void singleFrames(benchmark::State& state) {
    if (!stage().ok) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    S sprites;
    sprites.frame();
    for (auto _ : state)
        sprites.frame();
    state.counters["sprites"] = spriteCount;
}

template <class S> double secondsPerFrame(unsigned long long* steadyAllocations) {
    S sprites;
    // The first frames grow the batches and queues.
    for (int i = 0; i < 3; ++i)
        sprites.frame();
    const unsigned long long before = KestraneBench::allocationCount();
    const double start = processSeconds();
    for (int i = 0; i < measuredFrames; ++i)
        sprites.frame();
    const double seconds = (processSeconds() - start) / measuredFrames;
    if (steadyAllocations)
        *steadyAllocations = (KestraneBench::allocationCount() - before) / measuredFrames;
    return seconds;
}

void SpriteFrameRatio(benchmark::State& state) {
    if (!stage().ok) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    double engine = 0.0, raw = 0.0;
    unsigned long long engineAllocations = 0, rawAllocations = 0;
    for (auto _ : state) {
        raw += secondsPerFrame<RawSprites>(&rawAllocations);
        engine += secondsPerFrame<EngineSprites>(&engineAllocations);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["engine_ms_per_frame"] = engine / runs * 1e3;
    state.counters["raw_ms_per_frame"] = raw / runs * 1e3;
    state.counters["ratio"] = raw > 0.0 ? engine / raw : 0.0;
    state.counters["engine_allocs_per_frame"] = static_cast<double>(engineAllocations);
    state.counters["raw_allocs_per_frame"] = static_cast<double>(rawAllocations);
}

} // namespace

BENCHMARK(singleFrames<EngineSprites>)->Name("SpriteFrame/engine")->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(singleFrames<RawSprites>)->Name("SpriteFrame/raw")->Iterations(measuredFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(SpriteFrameRatio)->Iterations(2)->Unit(benchmark::kMillisecond);
