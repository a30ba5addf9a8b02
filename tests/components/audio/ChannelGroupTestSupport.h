#pragma once
// What the tests of the channel-group components and the video controls
// share: an engine object on a fake clock, read by the components as their
// engine, whose frames run the update phases (less the renderers' own
// drawing, which these tests don't look at), the action manager on real and
// scaled frame time and the task manager at the end of the frame, as the
// program wires them; and the sound manager started afresh on the silent
// device in manual mode, so a test reads group volumes, mutes, pauses,
// effects and the mixed output directly.
#include <gtest/gtest.h>
#include <vector>
#include "../logic/LogicEngineSupport.h"
#include "components/motion/MotionSupport.h"
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentPool.h"
#include "platform/FMod/SoundManager.h"

namespace KestraneTest {

class ChannelGroupServices : public LogicEngineServices {
public:
    void updatePhase(u32 phase) override {
        const u32 renderBase = RenderBase2D::s_componentType.id;
        auto range = ComponentManager::phaseTable().equal_range(static_cast<i32>(phase));
        std::vector<u32> types;
        for (auto it = range.first; it != range.second; ++it)
            if (!ComponentManager::isSubtypeOf(it->second.typeId, renderBase, true)) types.push_back(it->second.typeId);
        for (u32 type : types)
            if (ComponentPoolBase* pool = ComponentManager::getPool(type))
                pool->update(phase, 0, pool->idPool().usedCount());
    }
};

class ChannelGroupFixture : public MotionFixture {
protected:
    // Frames of 1/32 s: sums of them are exact, so a fade reaches its end
    // in a known frame, to the bit.
    static constexpr f64 frameLength = 1.0 / 32.0;

    void SetUp() override {
        MotionFixture::SetUp();
        clearTasks();
        SoundManager::setDevice(AudioMixer::Device::SilentManual);
        restartSound();
        engine.setClock([this] { return now; });
        engine.init();
        MotionClock::setEngine(&engine);
    }
    void TearDown() override {
        // The components go while their groups are still there, and give
        // back their tasks and actions.
        Node::destroyAll();
        ActionManager& actions = ActionManager::instance();
        actions.clear();
        actions.setTimeScaleLimiter(nullptr);
        actions.setGameTimeSource(nullptr);
        clearTasks();
        TaskManager::instance().setTimeSource(nullptr);
        MotionClock::setEngine(nullptr);
        restartSound();
        MotionFixture::TearDown();
    }
    static void clearTasks() {
        testing::internal::CaptureStdout();
        TaskManager::instance().clear();
        testing::internal::GetCapturedStdout();
        TaskManager::instance().update();
    }
    static void restartSound() {
        testing::internal::CaptureStdout();
        sound().clear();
        sound().init();
        testing::internal::GetCapturedStdout();
    }

    void frame(f64 seconds = frameLength) {
        now += seconds;
        engine.update();
    }
    // Frames for that much real time.
    void runReal(f64 seconds) {
        const f64 end = now + seconds - frameLength / 2.0;
        while (now < end) frame();
    }

    static SoundManager& sound() { return SoundManager::instance(); }
    static SoundChannelGroup* group(const char* name) { return sound().getChannelGroup(Symbol(name)); }
    static bool muted(const char* name) { return sound().mixer().groupMute(group(name)); }
    static bool paused(const char* name) { return sound().mixer().groupPaused(group(name)); }

    // A component of class C with that definition on a root node of its
    // own, taken through the stages of a running scene as a level load does.
    template <class C> C* place(const typename C::Def& def, const char* nodeName) {
        Node* node = make(nodeName);
        C* component = load<C>(node, def);
        node->refreshFullName(false);
        startScene(node);
        return component;
    }
    // Takes the component's node and everything on it away, as a level
    // unload does.
    static void remove(Component* component) { Node::destroy(component->getNode(), false); }

    f64 now = 50.0;
    ChannelGroupServices services;
    Tulvar engine{&services};
};

} // namespace KestraneTest
