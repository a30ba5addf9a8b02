#pragma once
// What the animation tests share: the render fixture (fresh node and
// component pools, textures with frames, a camera) with an engine object on
// a clock of the test's own, whose frames run the component update phases
// in the engine's fixed steps and per-frame order; tracks made in the
// animation manager and emptied after each test.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/motion/MotionEngineSupport.h"
#include "components/motion/MotionSupport.h"
#include "components/rendering/RenderTestSupport.h"
#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "resources/AnimationManager.h"

namespace KestraneTest {

// Records the payloads of one event of a node, in order.
struct AnimationEventLog {
    std::vector<void*> payloads;

    void listen(TUL::Node* node, const char* name) {
        TUL::EventManager::instance().getNodeEvent(node, name)->connect(this, [](void* self, void* payload) {
            static_cast<AnimationEventLog*>(self)->payloads.push_back(payload);
        });
    }
    std::size_t count() const { return payloads.size(); }
};

class AnimationFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine.setClock([this] { return clock; });
        engine.init();
        TUL::MotionClock::setEngine(&engine);
        // The first frame only starts the clock.
        frame(0.01);
    }
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::MotionClock::setEngine(nullptr);
        TUL::AnimationManager::instance().clear();
        RenderFixture::TearDown();
    }

    // One frame `seconds` later on the clock.
    void frame(TUL::f64 seconds) {
        clock += seconds;
        engine.update();
    }
    // Frames of 0.05 s (the most a frame advances game time) until the
    // game time has gone `seconds` further.
    void advance(TUL::f64 seconds) {
        const int frames = static_cast<int>(seconds / 0.05 + 0.5);
        for (int i = 0; i < frames; ++i) frame(0.05);
    }
    TUL::f32 now() const { return engine.currentTime(); }

    // A track of the kind at the frame rate, one keyframe per index.
    static TUL::Animation* track(const char* name, TUL::u32 kind, std::vector<TUL::i32> indices, TUL::i32 loopAt = -1,
                                 TUL::f32 frameRate = 10.0f) {
        TUL::Animation::Definition definition;
        definition.type = kind;
        definition.loopAt = loopAt;
        definition.frameRate = frameRate;
        for (TUL::i32 index : indices) {
            TUL::Animation::Keyframe keyframe;
            keyframe.index = index;
            definition.keyframes.push_back(keyframe);
        }
        return TUL::AnimationManager::instance().create(TUL::FixedSymbol(name), definition);
    }

    // A track of the kind made of the given keyframes.
    static TUL::Animation* trackOf(const char* name, TUL::u32 kind, const std::vector<TUL::Animation::Keyframe>& keys,
                                 TUL::i32 loopAt = -1, TUL::f32 frameRate = 10.0f) {
        TUL::Animation::Definition definition;
        definition.type = kind;
        definition.loopAt = loopAt;
        definition.frameRate = frameRate;
        definition.keyframes = keys;
        return TUL::AnimationManager::instance().create(TUL::FixedSymbol(name), definition);
    }
    static TUL::Animation::Keyframe at(TUL::i32 index) {
        TUL::Animation::Keyframe keyframe;
        keyframe.index = index;
        return keyframe;
    }

    TUL::f64 clock = 50.0;
    PhaseOnlyServices services;
    TUL::Tulvar engine{&services};
};

} // namespace KestraneTest
