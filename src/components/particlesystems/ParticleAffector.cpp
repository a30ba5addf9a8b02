#include "components/particlesystems/ParticleAffector.h"

#include <vector>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "components/particlesystems/BodyAffectors.h"
#include "components/particlesystems/ColorAffectors.h"
#include "components/particlesystems/MovementAffectors.h"
#include "components/particlesystems/SizeAffectors.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"

namespace TUL {

namespace {
// A plain pointer, null until the first type comes: the game's static
// initialisers may run before this file's statics would be constructed.
std::vector<void (*)()>* g_leadingTypes = nullptr;

void registerLeadingTypes() {
    if (!g_leadingTypes)
        return;
    for (void (*registerType)() : *g_leadingTypes)
        registerType();
    delete g_leadingTypes;
    g_leadingTypes = nullptr;
}
} // namespace

bool queueLeadingParticleAffectorType(void (*registerType)()) {
    if (!registerType)
        return false;
    if (!g_leadingTypes)
        g_leadingTypes = new std::vector<void (*)()>();
    for (void (*known)() : *g_leadingTypes)
        if (known == registerType)
            return true;
    g_leadingTypes->push_back(registerType);
    return true;
}

bool queueParticleAffectorTypes() {
    static bool queued = false;
    if (queued)
        return true;
    queued = true;
    // Pools of one phase run in this order, so a later type's write to a
    // particle field wins within a frame: the game's force-grid affectors
    // (queued through queueLeadingParticleAffectorType) and the body-driven
    // ones first, then the movement and appearance family.
    ParticleAffector::registerComponentTypeOnce();
    addInitCallback(&registerLeadingTypes);
    EmissionRateAffector::registerComponentTypeOnce();
    LifetimeAffector::registerComponentTypeOnce();
    LinearVelocityAffector::registerComponentTypeOnce();
    SkipAheadMovementAffector::registerComponentTypeOnce();
    MovementAffector::registerComponentTypeOnce();
    VelocityStretchAffector::registerComponentTypeOnce();
    AlphaFaderAffector::registerComponentTypeOnce();
    SizeAffector::registerComponentTypeOnce();
    FadeInOutAffector::registerComponentTypeOnce();
    ColorFaderAffector::registerComponentTypeOnce();
    ColorEnvelopeAffector::registerComponentTypeOnce();
    ColorEnvelopeAffector2::registerComponentTypeOnce();
    DistanceFrameAffector::registerComponentTypeOnce();
    AnimationAffector::registerComponentTypeOnce();
    DistanceAlphaAffector::registerComponentTypeOnce();
    return true;
}

[[maybe_unused]] static const bool s_particleAffectorAffectorTypesQueued = queueParticleAffectorTypes();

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
