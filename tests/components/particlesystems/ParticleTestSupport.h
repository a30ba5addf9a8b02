#pragma once
// What the particle tests share: a system made as a level load makes it
// (its Def applied, then stages 2 to 4), fixed steps and camera tests run
// by hand, and a seeded generator so that every run draws alike.
#include <gtest/gtest.h>
#include "components/particlesystems/ParticleSystem.h"
#include "componentsystem/UpdatePhase.h"
#include "core/Node.h"
#include "utils/Random.h"

namespace KestraneTest {

// The Def a test starts from: the defaults, in view without a camera.
inline TUL::ParticleSystem::Def particleDef() {
    TUL::ParticleSystem::Def def;
    def.needsCamera = false;
    return def;
}

// A component of the class on the node with the Def applied (stage 1 with
// it), then stages 2 up to `lastStage`.
template <class C>
C* addParticleComponent(TUL::Node* node, const typename C::Def& def, TUL::u32 lastStage = 4) {
    auto* made = static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
    if (!made)
        return nullptr;
    made->readDef(&def, true);
    for (TUL::u32 stage = 2; stage <= lastStage; ++stage)
        made->setInitStage(stage);
    return made;
}

// A frame's camera test, then `count` fixed steps.
inline void particleSteps(TUL::ParticleSystem* system, int count) {
    system->update(TUL::UpdatePhase::FrameParticles);
    for (int i = 0; i < count; ++i)
        system->update(TUL::UpdatePhase::FixedPostPhysics);
}

inline constexpr TUL::f32 particleStep = static_cast<TUL::f32>(1.0 / 180.0);

} // namespace KestraneTest
