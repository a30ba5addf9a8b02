// A steady frame of 1000 filled eight-point paths in the main layer, drawn
// through the recording GL layer (no display needed): once with every fill
// drawing itself (the reference) and once with the fills baked into their
// layer's triangle soup while the level loaded.
//
// FillFrame/selfDrawn and FillFrame/baked time single frames (submission
// in the update phase, then the render manager's drawing). FillFrameRatio
// reports per frame the processor time of submission and of drawing for
// each, the ratio of the baked frame to the reference, the draw calls, and
// the heap allocations of the submission alone and of the whole frame (the
// recording layer allocates for every call it records, so the whole
// frame's count grows with the draw calls).
#include <cmath>
#include <ctime>
#include <memory>
#include <benchmark/benchmark.h>
#include "BenchSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "componentsystem/UpdatePhase.h"
#include "components/motion/Path.h"
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"

namespace {

using namespace TUL;

constexpr u32 fillCount = 1000;
constexpr int measuredFrames = 200;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A level of fills loaded as the scene and game state managers load one.
struct FillLevel {
    GL::RecordingBackend gl;
    std::unique_ptr<Camera2D> camera;

    explicit FillLevel(bool soups) {
        registerPredefinedSymbols();
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
        EventManager::instance().clear();
        runInitCallbacks();
        ComponentManager::init();
        ComponentManager::setExpectedCount(Path::s_componentType.id, fillCount);
        ComponentManager::setExpectedCount(FilledPathRenderer::s_componentType.id, fillCount);
        ComponentManager::initPools();
        Node::initPool(fillCount + 16);
        Layer::registerModule();
        Renderer2D::resetSlots();
        RenderManager::instance().reset();
        RenderManager::instance().setRenderToSoup(soups);

        shader("benchFillShader", {"a_position"});
        shader("benchSoupShader", {"a_position", "a_color"});
        material("flat", "benchFillShader");
        material("flatVColored", "benchSoupShader");

        camera = std::make_unique<Camera2D>("camera1");
        camera->index = 0;
        camera->viewBounds = V4f(-60.0f, -40.0f, 60.0f, 40.0f);
        camera->viewportRect = glm::ivec4(0, 0, 640, 360);
        camera->halfViewportPixelSize = V2f(320.0f, 180.0f);
        RenderManager::instance().cameraList().push_back(camera.get());

        // Octagons on a grid over the view, each a node of a path and a fill.
        Path::Def path;
        for (int k = 0; k < 8; ++k) {
            const f32 angle = static_cast<f32>(k) * 0.785398f;
            path.points.push_back(V2f(1.2f * std::cos(angle), 1.2f * std::sin(angle)));
        }
        FilledPathRenderer::Def fill;
        fill.material = Symbol("flat");
        for (u32 i = 0; i < fillCount; ++i) {
            Node* node = Node::create(nullptr, Symbol());
            node->setLayer(Layer::main);
            node->setPosition(V2f(-57.0f + static_cast<f32>(i % 40) * 2.9f, -37.0f + static_cast<f32>(i / 40) * 2.9f));
            fill.blendColor = color4f(0.2f + 0.6f * static_cast<f32>(i % 3) / 2.0f, 0.5f, 0.3f, 1.0f);
            for (const auto& made :
                 {std::pair<u32, const Component::Def*>{Path::s_componentType.id, &path},
                  std::pair<u32, const Component::Def*>{FilledPathRenderer::s_componentType.id, &fill}}) {
                Component* component = node->addComponent(static_cast<u16>(made.first), nullptr);
                component->readDef(made.second, true);
                component->setInitStage(2);
            }
        }
        SceneState::setLoadState(SceneState::Loaded);
        Node::setStageForAllNodes(3);
        SceneState::setLoadState(SceneState::Starting);
        Node::setStageForAllNodes(4);
        RenderManager::instance().configureSoups();
        SceneState::setLoadState(SceneState::Running);
    }
    ~FillLevel() {
        Node::destroyAll();
        EventManager::instance().clear();
        RenderManager::instance().cameraList().clear();
        camera.reset();
        RenderManager::instance().reset();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        TextureManager::instance().clear();
        Renderer2D::resetSlots();
        SceneState::setLoadState(SceneState::Loading);
    }

    void shader(const char* name, std::initializer_list<const char*> attributes) {
        gl.activeAttributes.assign(attributes.begin(), attributes.end());
        ShaderManager::instance().create(FixedSymbol(name), Shader::Definition());
        gl.activeAttributes.clear();
    }
    static void material(const char* name, const char* shaderName) {
        Material::Def definition;
        definition.shader = FixedSymbol(shaderName);
        MaterialManager::instance().create(FixedSymbol(name), definition);
    }

    void submit() {
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    }
    void draw() {
        gl.clear();
        RenderManager::instance().render();
    }
};

template <bool Soups> void singleFrames(benchmark::State& state) {
    FillLevel level(Soups);
    level.submit();
    level.draw();
    for (auto _ : state) {
        level.submit();
        level.draw();
    }
    state.counters["fills"] = fillCount;
    state.counters["draw_calls"] = static_cast<double>(level.gl.count("glDrawArrays"));
}

struct FrameCost {
    double submitSeconds = 0.0, drawSeconds = 0.0;
    double drawCalls = 0.0, submitAllocations = 0.0, frameAllocations = 0.0;
};

FrameCost measure(bool soups) {
    FillLevel level(soups);
    // The first frames grow the batches and queues.
    for (int i = 0; i < 3; ++i) {
        level.submit();
        level.draw();
    }
    FrameCost cost;
    unsigned long long submitAllocations = 0;
    const unsigned long long before = KestraneBench::allocationCount();
    for (int i = 0; i < measuredFrames; ++i) {
        const unsigned long long atStart = KestraneBench::allocationCount();
        const double start = processSeconds();
        level.submit();
        const double submitted = processSeconds();
        submitAllocations += KestraneBench::allocationCount() - atStart;
        level.draw();
        cost.submitSeconds += submitted - start;
        cost.drawSeconds += processSeconds() - submitted;
    }
    cost.frameAllocations = static_cast<double>(KestraneBench::allocationCount() - before) / measuredFrames;
    cost.submitAllocations = static_cast<double>(submitAllocations) / measuredFrames;
    cost.submitSeconds /= measuredFrames;
    cost.drawSeconds /= measuredFrames;
    cost.drawCalls = static_cast<double>(level.gl.count("glDrawArrays"));
    return cost;
}

void FillFrameRatio(benchmark::State& state) {
    FrameCost self, baked;
    for (auto _ : state) {
        self = measure(false);
        baked = measure(true);
    }
    state.counters["self_submit_us"] = self.submitSeconds * 1e6;
    state.counters["self_draw_us"] = self.drawSeconds * 1e6;
    state.counters["baked_submit_us"] = baked.submitSeconds * 1e6;
    state.counters["baked_draw_us"] = baked.drawSeconds * 1e6;
    const double selfFrame = self.submitSeconds + self.drawSeconds;
    state.counters["ratio"] = selfFrame > 0.0 ? (baked.submitSeconds + baked.drawSeconds) / selfFrame : 0.0;
    state.counters["self_draw_calls"] = self.drawCalls;
    state.counters["baked_draw_calls"] = baked.drawCalls;
    state.counters["self_submit_allocs"] = self.submitAllocations;
    state.counters["baked_submit_allocs"] = baked.submitAllocations;
    state.counters["self_frame_allocs"] = self.frameAllocations;
    state.counters["baked_frame_allocs"] = baked.frameAllocations;
}

} // namespace

BENCHMARK(singleFrames<false>)->Name("FillFrame/selfDrawn")->Iterations(measuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(singleFrames<true>)->Name("FillFrame/baked")->Iterations(measuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillFrameRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
