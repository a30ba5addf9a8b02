/*
 * Gives the inherited Pulser an irregular flash curve: stage 1 pins the amplitude and offset, and
 * flashWave computes the value from the angle alone and targetAlpha, so it keeps no state between
 * calls.
 */
#include "Kestrane/environment/FlashPulser.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FlashPulser, UpdatePhase::FrameRender)

void FlashPulser::registerProperties() {
    const PropertyRegistrar<Def> defs{"FlashPulser::Def"};
    defs.field<f32>(ValueType::F32, "targetAlpha", "max=1.0 min=0.0", &Def::targetAlpha, 1.0f);
    const PropertyRegistrar<FlashPulser> live{"FlashPulser"};
    live.field<f32>(ValueType::F32, "targetAlpha", "max=1.0 min=0.0 ", &FlashPulser::targetAlpha, 1.0f);
}

void FlashPulser::onInitStage(const Component::Def* def, u32 stage) {
    // The base runs first, so the fixed values below win over anything it sets in the same stage.
    Pulser::onInitStage(def, stage);
    if (stage == 1) {
        // (w + 1) / 2 x 2 - 1 = w: the renderers' alpha is the wave itself.
        amplitude = 2.0f;
        offset = -1.0f;
    } else if (stage == 2) {
        if (m_node) m_node->setBlendable(true);
    }
}

f32 FlashPulser::flashWave(f32 a) const {
    const f32 w = 5.0f * std::sin(a) + 2.0f * std::sin(23.0f * a) + std::sin(53.0f * a);
    // At a = pi/2 the sines are 1, -1 and 1, so w = 5 - 2 + 1 = 4 and the value is 4/7, about
    // 0.57. At 3pi/2 w is -4 and the node stays dark.
    const f32 value = w < 0.0f ? 0.0f : w / 7.0f;
    return value * targetAlpha;
}

void FlashPulser::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Pulser::readDef(base, false);
    targetAlpha = static_cast<const Def*>(base)->targetAlpha;
    // Stage 1 runs again because the base read may have replaced the pinned amplitude and offset.
    if (reinit) onInitStage(nullptr, 1);
}

void FlashPulser::writeDef(Component::Def* base) const {
    if (!base) return;
    Pulser::writeDef(base);
    static_cast<Def*>(base)->targetAlpha = targetAlpha;
}

Component::Def* FlashPulser::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FlashPulser::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
