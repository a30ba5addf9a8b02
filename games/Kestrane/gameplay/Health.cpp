#include "Kestrane/gameplay/Health.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Health, UpdatePhase::None)

void Health::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, "Health::Def", "health", "", true, &Def::health, 100.0f));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "Health::Def", "maxHealth", "", true, &Def::maxHealth, 100.0f));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, "Health::Def", "invincible", "", true, &Def::invincible, false));
    pm.registerProperty(new Property<Health, f32>(ValueType::F32, "Health", "health", "", true, &Health::health, 100.0f));
    pm.registerProperty(
        new Property<Health, f32>(ValueType::F32, "Health", "maxHealth", "", true, &Health::maxHealth, 100.0f));
    pm.registerProperty(
        new RoProperty<Health, bool, &Health::isAlive>(ValueType::Bool, "Health", "alive", " readonly=true ", false));
    pm.registerProperty(
        new RoProperty<Health, bool, &Health::critical>(ValueType::Bool, "Health", "critical", " readonly=true ", false));
    pm.registerProperty(
        new RoProperty<Health, bool, &Health::low>(ValueType::Bool, "Health", "low", " readonly=true ", false));
    pm.registerProperty(new RwProperty<Health, bool, &Health::isInvincible, &Health::setInvincible>(
        ValueType::Bool, "Health", "invincible", "", true, false));
}

void Health::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    health = own->health;
    maxHealth = own->maxHealth;
    invincible = own->invincible;
    alive = true;
    if (reinit) onInitStage(nullptr, 1);
}

void Health::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->health = health;
    own->maxHealth = maxHealth;
    own->invincible = invincible;
}

Component::Def* Health::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Health::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Health::setInvincible(bool on) {
    invincible = on;
    if (m_node) EventManager::instance().send(m_node, on ? "invincible" : "vincible", this);
}

} // namespace TulvarGames
