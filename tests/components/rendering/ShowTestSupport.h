#pragma once
// The render fixture with an engine object on a fake clock, for the Show
// and its effects. A frame runs the clock rules of the engine (time scale,
// the 0.05 s cap, frozen frames), the update phases of the effect types
// (not the renderers' own drawing), the action manager and the task pass.
#include <string>
#include <vector>
#include "components/motion/MotionSupport.h"
#include "components/rendering/RenderTestSupport.h"
#include "components/rendering/Show.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EngineServices.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class EffectServices : public TUL::EngineServices {
public:
#define TUL_NO_ENGINE_STEP(name) \
    void name() override {}
    TUL_ENGINE_INIT_STEPS(TUL_NO_ENGINE_STEP)
    TUL_ENGINE_SHUTDOWN_STEPS(TUL_NO_ENGINE_STEP)
#undef TUL_NO_ENGINE_STEP
#define TUL_FRAME_STEP(name) \
    void name() override { frameStep(#name); }
    TUL_ENGINE_FRAME_STEPS(TUL_FRAME_STEP)
#undef TUL_FRAME_STEP
    // The task pass runs; the other frame steps do nothing here.
    void frameStep(const char* name) {
        if (std::string(name) == "updateTasks")
            TUL::TaskManager::instance().update();
    }
    void bindEngineSettings(TUL::Tulvar&) override {}
    void initTasks(TUL::Tulvar& engine) override {
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.init(256);
        TUL::Tulvar* owner = &engine;
        tasks.setTimeSource([owner] { return owner->gameTime(); });
    }
    void connectWindowClosed(TUL::Tulvar&) override {}
    void initActions(TUL::Tulvar&) override {
        TUL::ActionManager::instance().clear();
        TUL::ActionManager::instance().init();
    }
    void updateInput(TUL::f64) override {}
    // The phase's types, less the renderers (whose drawing these tests
    // don't look at).
    void updatePhase(TUL::u32 phase) override {
        using namespace TUL;
        const u32 renderBase = RenderBase2D::s_componentType.id;
        auto range = ComponentManager::phaseTable().equal_range(static_cast<i32>(phase));
        std::vector<u32> types;
        for (auto it = range.first; it != range.second; ++it)
            if (!ComponentManager::isSubtypeOf(it->second.typeId, renderBase, true))
                types.push_back(it->second.typeId);
        for (u32 type : types)
            if (ComponentPoolBase* pool = ComponentManager::getPool(type))
                pool->update(phase, 0, pool->idPool().usedCount());
    }
    void stepPhysics(TUL::f32) override {}
    void updateActions(TUL::f32 scaled, TUL::f32 real) override { TUL::ActionManager::instance().update(scaled, real); }
    bool isSavingDisabled() override { return false; }
};

class ShowFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine.setClock([this] { return now; });
        engine.init();
        TUL::MotionClock::setEngine(&engine);
    }
    void TearDown() override {
        TUL::ActionManager::instance().clear();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Back to the size a game has: a later test may need more tasks.
        tasks.init(TUL::TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        TUL::MotionClock::setEngine(nullptr);
        RenderFixture::TearDown();
    }

    // Advances the clock by the seconds and runs one frame.
    void frame(TUL::f64 seconds) {
        now += seconds;
        engine.update();
    }
    // Scaled game time, real time since start.
    TUL::f64 gameTime() const { return engine.gameTime(); }
    TUL::f64 realTime() const { return engine.timeSinceStart(); }

    // A sprite on the node with the draw colour (also its saved colour).
    static TUL::SpriteRenderer* sprite(TUL::Node* node, const TUL::color4f& colour = {1.0f, 1.0f, 1.0f, 1.0f}) {
        TUL::SpriteRenderer::Def def;
        def.blendColor = colour;
        return load<TUL::SpriteRenderer>(node, def);
    }
    // Loads the component as a level does and starts it (stages 0 to 4).
    template <class C> static C* started(TUL::Node* node, const typename C::Def& def) {
        C* component = load<C>(node, def);
        if (component)
            start(component);
        return component;
    }

    TUL::f64 now = 50.0;
    EffectServices services;
    TUL::Tulvar engine{&services};
};

} // namespace KestraneTest
