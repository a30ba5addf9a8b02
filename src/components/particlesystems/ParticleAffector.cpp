#include "components/particlesystems/ParticleAffector.h"

#include "componentsystem/ComponentManager.h"
#include "components/particlesystems/MovementAffectors.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"

namespace TUL {

bool queueParticleAffectorTypes() {
    static bool queued = false;
    if (queued)
        return true;
    queued = true;
    // Pools of one phase run in this order, so a later type's write to a
    // particle field wins within a frame. Affector types of other families
    // that must run before these go at the head of the list.
    ParticleAffector::registerComponentTypeOnce();
    SkipAheadMovementAffector::registerComponentTypeOnce();
    MovementAffector::registerComponentTypeOnce();
    VelocityStretchAffector::registerComponentTypeOnce();
    return true;
}

[[maybe_unused]] static const bool s_affectorTypesQueued = queueParticleAffectorTypes();

TUL_REGISTER_ABSTRACT_COMPONENT(ParticleAffector)

void ParticleAffector::registerProperties() {}

void ParticleAffector::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_particleSystem = PoolHandle();
    } else if (stage == 2) {
        // The node's own first system, derived types included; children
        // and parents are not searched.
        Component* found = m_node ? m_node->findComponent(static_cast<u16>(ParticleSystem::s_componentType.id), true,
                                                          Symbol(), false, false)
                                  : nullptr;
        m_particleSystem = found ? found->handle() : PoolHandle();
    }
}

void ParticleAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    if (reinit)
        onInitStage(nullptr, 1);
}

void ParticleAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
}

Component::Def* ParticleAffector::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ParticleAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

ParticleSystem* ParticleAffector::particleSystem() const {
    return Actions::liveComponent<ParticleSystem>(m_particleSystem);
}

} // namespace TUL
