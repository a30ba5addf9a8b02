// 20 000 sprites of one texture (a strip of four frames) submitted and
// drawn every frame, in a real window (run under xvfb-run when there is no
// display): once through the engine (the node pass, the sprites' update
// phase with its camera test, the render manager's batches and the sorted
// camera queue) and once as a minimal batch: the same vertices (each
// sprite's quad moved by its node's transform, as the two triangles of
// the quad) written into one array, uploaded once and drawn with one draw
// call per texture (here one), with the same shader, material and texture.
//
// SpriteFrame/engine and SpriteFrame/batch time single frames.
// SpriteFrameRatio alternates blocks of frames of the two in one process
// and reports the medians of the processor time per frame of each (the
// driver's threads included) and their ratio (`ratio`, engine / batch),
// the engine's submission (node pass and update phase) and the batch's
// fill per sprite and their ratio (`submit_ratio`), the draw calls of one
// frame of each, the heap allocations of a steady engine frame, and two
// checks that the two do the same work: `same_vertices` (the engine's
// batch holds the reference's floats) and `same_picture` (the two frames
// are equal pixel for pixel).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include "BenchSupport.h"
#include "CountingBackend.h"
#include "References.h"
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
constexpr u32 frameCount = 4;
constexpr i32 width = 640;
constexpr i32 height = 360;
constexpr int singleFrameRuns = 30;
constexpr f32 halfSize = 0.05f;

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

std::vector<u8> readPicture() {
    std::vector<u8> rgba(std::size_t(width) * height * 4, 0);
    RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
    GL::readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

void clearPicture() {
    RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
    RenderTarget::clear(color4f(0.0f, 0.0f, 0.0f, 1.0f));
}

// Where sprite i stands: a grid over the camera's view.
V2f placeOf(u32 i) {
    return V2f(-12.0f + static_cast<f32>(i % 200) * 0.12f, -6.5f + static_cast<f32>(i / 200) * 0.13f);
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The window, shader, material and texture both sides draw with.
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
        texture.cols = frameCount;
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
    double submitSeconds = 0.0;

    EngineSprites() {
        camera = new Camera2D("camera1");
        camera->setResolution(V2u(width, height));
        camera->setSize(V2f(25.6f, 14.4f));
        RenderManager::instance().registerCamera(camera);
        RenderManager::instance().cameraList().push_back(camera);
        SpriteRenderer::Def def;
        def.texture = Symbol("benchStrip");
        def.size = V2f(2.0f * halfSize, 2.0f * halfSize);
        for (u32 i = 0; i < spriteCount; ++i) {
            Node* node = Node::create(nullptr, Symbol());
            node->setLayer(Layer::main);
            node->setPosition(placeOf(i));
            def.frame = i % frameCount;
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
    void submit() {
        const double start = KestraneBench::threadSeconds();
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        submitSeconds = KestraneBench::threadSeconds() - start;
    }
    void frame() {
        submit();
        RenderManager::instance().render();
        waitForGpu();
    }
    // The vertices of the only batch this frame fills, read before drawing
    // empties it; the frame is then drawn.
    std::vector<f32> frameVertices() {
        submit();
        std::vector<f32> vertices;
        for (const auto& [key, batch] : RenderManager::instance().batches())
            if (!batch->vertices.empty())
                vertices.assign(batch->vertices.data(), batch->vertices.data() + batch->vertices.size());
        RenderManager::instance().render();
        waitForGpu();
        return vertices;
    }
};

// One array of the same vertices, one upload, one draw call per texture.
struct MinimalBatch {
    GL::VertexBuffer buffer;
    std::vector<f32> vertices;
    std::vector<M23f> transforms;
    f32 corners[8] = {-halfSize, -halfSize, -halfSize, halfSize, halfSize, -halfSize, halfSize, halfSize};
    f32 frames[8 * frameCount] = {};
    M44f projection{1.0f};
    double submitSeconds = 0.0;

    MinimalBatch() {
        buffer.init(GL_STREAM_DRAW);
        transforms.reserve(spriteCount);
        for (u32 i = 0; i < spriteCount; ++i) {
            const V2f p = placeOf(i);
            transforms.push_back(MathUtils::m23(1.0f, 0.0f, 0.0f, 1.0f, p.x, p.y));
        }
        vertices.resize(std::size_t(spriteCount) * 6 * 5);
        const Texture* texture = stage().texture();
        for (u32 f = 0; f < frameCount; ++f)
            for (int j = 0; j < 4; ++j) {
                frames[8 * f + 2 * static_cast<u32>(j)] = texture->frameRect(f).u(j);
                frames[8 * f + 2 * static_cast<u32>(j) + 1] = texture->frameRect(f).v(j);
            }
        projection = glm::ortho(-12.8f, 12.8f, -7.2f, 7.2f, -1.0f, 1.0f);
    }
    ~MinimalBatch() { buffer.release(); }
    void fill() {
        const double start = KestraneBench::threadSeconds();
        KestraneBench::Reference::fillSpriteBatch(vertices.data(), transforms.data(), spriteCount, corners,
                                                  Layer::depth(Layer::main, 8.0f), frames, frameCount);
        submitSeconds = KestraneBench::threadSeconds() - start;
    }
    void frame() {
        fill();
        const Stage& s = stage();
        const Material* material = s.material();
        const Shader* shader = material->shader();
        RenderTarget::bindScreen(RenderTarget::Rect{0, 0, width, height});
        buffer.upload(static_cast<u32>(vertices.size()), 5, vertices.data());
        GL::useProgram(shader->program());
        GL::applyMaterialState(material->state);
        buffer.bind();
        GL::enableVertexAttribArray(GL::positionAttribute);
        GL::enableVertexAttribArray(GL::texcoordAttribute);
        buffer.setAttribute(3, 5, 0, GL::positionAttribute);
        buffer.setAttribute(2, 5, 3, GL::texcoordAttribute);
        GL::enableTexturing();
        GL::bindTexture2D(s.texture()->glName());
        GL::applyMaterialSampling(material->state);
        GL::setUniformMatrix4(shader->mvpMatrixLocation(), projection);
        GL::setUniform(shader->blendColorLocation(), 1.0f, 1.0f, 1.0f, 1.0f);
        buffer.drawArrays(GL_TRIANGLES, 0, static_cast<i32>(std::size_t(spriteCount) * 6));
        GL::disableVertexAttribArray(GL::texcoordAttribute);
        GL::disableVertexAttribArray(GL::positionAttribute);
        GL::resetState();
        GL::unbindArrayBuffer();
        waitForGpu();
    }
};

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

// Per-frame processor time and submission time of a block of frames.
template <class S> void timeBlock(S& sprites, int frames, std::vector<double>& frameTimes,
                                  std::vector<double>& submitTimes) {
    double submit = 0.0;
    const double start = processSeconds();
    for (int i = 0; i < frames; ++i) {
        sprites.frame();
        submit += sprites.submitSeconds;
    }
    frameTimes.push_back((processSeconds() - start) / frames);
    submitTimes.push_back(submit / frames);
}

void SpriteFrameRatio(benchmark::State& state) {
    if (!stage().ok) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    using KestraneBench::median;
    EngineSprites engine;
    MinimalBatch batch;
    // The first frames grow the batches and queues.
    for (int i = 0; i < 3; ++i) {
        engine.frame();
        batch.frame();
    }
    std::vector<double> engineFrames, engineSubmits, batchFrames, batchFills;
    unsigned long long engineAllocations = 0;
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round) {
            timeBlock(batch, 3, batchFrames, batchFills);
            timeBlock(engine, 3, engineFrames, engineSubmits);
        }
        const unsigned long long before = KestraneBench::allocationCount();
        for (int i = 0; i < 10; ++i)
            engine.frame();
        engineAllocations = (KestraneBench::allocationCount() - before) / 10;
    }
    // One frame of each with the draw calls counted, then the two checks.
    double engineDrawCalls = 0.0, batchDrawCalls = 0.0;
    {
        KestraneBench::CountingBackend counting;
        engine.frame();
        engineDrawCalls = static_cast<double>(counting.drawCalls);
        counting.drawCalls = 0;
        batch.frame();
        batchDrawCalls = static_cast<double>(counting.drawCalls);
    }
    clearPicture();
    const std::vector<f32> engineVertices = engine.frameVertices();
    const std::vector<u8> enginePicture = readPicture();
    clearPicture();
    batch.frame();
    const std::vector<u8> batchPicture = readPicture();

    const double engineFrame = median(engineFrames), batchFrame = median(batchFrames);
    const double submit = median(engineSubmits), fill = median(batchFills);
    state.counters["engine_ms_per_frame"] = engineFrame * 1e3;
    state.counters["batch_ms_per_frame"] = batchFrame * 1e3;
    state.counters["ratio"] = batchFrame > 0.0 ? engineFrame / batchFrame : 0.0;
    state.counters["submit_ns_per_sprite"] = submit / spriteCount * 1e9;
    state.counters["fill_ns_per_sprite"] = fill / spriteCount * 1e9;
    state.counters["submit_ratio"] = fill > 0.0 ? submit / fill : 0.0;
    state.counters["engine_draw_calls"] = engineDrawCalls;
    state.counters["batch_draw_calls"] = batchDrawCalls;
    state.counters["engine_allocs_per_frame"] = static_cast<double>(engineAllocations);
    state.counters["same_vertices"] = engineVertices == batch.vertices ? 1.0 : 0.0;
    state.counters["same_picture"] = enginePicture == batchPicture ? 1.0 : 0.0;
}

} // namespace

BENCHMARK(singleFrames<EngineSprites>)
    ->Name("SpriteFrame/engine")
    ->Iterations(singleFrameRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(singleFrames<MinimalBatch>)
    ->Name("SpriteFrame/batch")
    ->Iterations(singleFrameRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SpriteFrameRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
