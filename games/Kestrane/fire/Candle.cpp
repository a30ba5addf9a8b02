/*
 * Counts a pulse down in scaled frame time and then resets the colour of two particle children.
 * update() supplies the time step, and advancePulse() does the work and can be called with any
 * step.
 */
#include "Kestrane/fire/Candle.h"

#include "Kestrane/fire/FireSupport.h"
#include "components/particlesystems/ParticleSystem.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Candle, UpdatePhase::FrameRender)

void Candle::registerProperties() {}

void Candle::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    pulseIndex = -1;
    pulseCountdown = 0.0f;
    joinNodeEvent(this, m_node, "beaconTrigger_onEnter", [](void*, void*) {});
}

Component::Def* Candle::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Candle::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Candle::update(u32) {
    const Tulvar& engine = Tulvar::instance();
    // Multiplying by the time scale makes the pulse follow slow motion; at a scale of 0 it stands
    // still.
    advancePulse(static_cast<f32>(engine.timeScale() * engine.frameDelta()));
}

void Candle::advancePulse(f32 scaledSeconds) {
    if (pulseCountdown <= 0.0f || !m_node) return;
    pulseCountdown -= scaledSeconds;
    // A countdown of 0.05 with a step of 0.1 ends at -0.05 and goes on to the reset; the first
    // test then turns later calls away, so the colours aren't written every frame.
    if (pulseCountdown >= 0.0f) return;
    pulseIndex = -1;
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    for (const char* name : {"candlePulse", "candleGlow"}) {
        Node* child = m_node->findChild(Symbol(name), false);
        if (!child) continue;
        if (Component* system = child->findComponent(static_cast<u16>(ParticleSystem::s_componentType.id), true,
                                                     Symbol(), true, false))
            static_cast<ParticleSystem*>(system)->color = white;
    }
}

} // namespace TulvarGames
