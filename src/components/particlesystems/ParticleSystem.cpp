#include "components/particlesystems/ParticleSystem.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ParticleSystem, UpdatePhase::None)

void ParticleSystem::registerProperties() {
    const PropertyRegistrar<Def> defs{"ParticleSystem::Def"};
    defs.field<f32>(ValueType::F32, "lifetime", "step=0.1 min=0", &Def::lifetime, 1.0f);
    defs.field<f32>(ValueType::F32, "lifetimeRange", "step=0.1 min=0", &Def::lifetimeRange, 0.0f);
    defs.field<f32>(ValueType::F32, "duration", "step=0.1 min=0", &Def::duration, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "scale", "", &Def::scale, V2f(1.0f, 1.0f));
    defs.field<bool>(ValueType::Bool, "enabled", "", &Def::enabled, true);
    defs.field<color4f>(ValueType::Color4f, "color", "", &Def::color, color4f(1.0f, 1.0f, 1.0f, 0.7f));
    defs.field<f32>(ValueType::F32, "angle", "min=0 max=360 step=1", &Def::angle, 0.0f);

    const PropertyRegistrar<ParticleSystem> own{"ParticleSystem"};
    own.field<f32>(ValueType::F32, "lifetime", "step=0.1 min=0", &ParticleSystem::lifetime, 1.0f);
    own.field<f32>(ValueType::F32, "lifetimeRange", "step=0.1 min=0", &ParticleSystem::lifetimeRange, 0.0f);
    own.field<f32>(ValueType::F32, "duration", "step=0.1 min=0", &ParticleSystem::duration, 0.0f);
    own.field<V2f>(ValueType::Vec2f, "scale", "", &ParticleSystem::scale, V2f(1.0f, 1.0f));
    own.field<bool>(ValueType::Bool, "enabled", "", &ParticleSystem::enabled, true);
    own.field<color4f>(ValueType::Color4f, "color", "", &ParticleSystem::color, color4f(1.0f, 1.0f, 1.0f, 0.7f));
    own.field<f32>(ValueType::F32, "angle", "min=0 max=360 step=1", &ParticleSystem::angle, 0.0f);
}

void ParticleSystem::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    lifetime = own->lifetime;
    lifetimeRange = own->lifetimeRange;
    duration = own->duration;
    scale = own->scale;
    enabled = own->enabled;
    color = own->color;
    angle = own->angle;
    if (reinit) onInitStage(nullptr, 1);
}

void ParticleSystem::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->lifetime = lifetime;
    own->lifetimeRange = lifetimeRange;
    own->duration = duration;
    own->scale = scale;
    own->enabled = enabled;
    own->color = color;
    own->angle = angle;
}

Component::Def* ParticleSystem::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ParticleSystem::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ParticleSystem::applyEnabled(bool on) {
    enabled = on;
    if (on) resetEmission();
}

void ParticleSystem::resetEmission() { m_emissionStart = TaskManager::instance().now(); }

bool ParticleSystem::isEmitting() const {
    if (!enabled || !isActive() || !(duration > 0.0f)) return false;
    return TaskManager::instance().now() - m_emissionStart < static_cast<f64>(duration);
}

} // namespace TUL
