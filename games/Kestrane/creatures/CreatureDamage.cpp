/*
 * Two components turn an event into a Damage record and send it on as "damage". DamageOnEvent
 * copies its configured fields and addresses the root of its node; KilledByWater takes the amount
 * from the Health beside it and addresses its own node. Each record lives on the stack of the
 * sending handler, so a receiver that needs it later must copy it and not keep the pointer.
 */
#include "Kestrane/creatures/CreatureDamage.h"

#include <cmath>
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/gameplay/Health.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(DamageOnEvent, UpdatePhase::None)
TUL_REGISTER_COMPONENT(KilledByWater, UpdatePhase::None)

// ---- DamageOnEvent -------------------------------------------------------------

void DamageOnEvent::registerProperties() {
    using D = DamageOnEvent;
    const PropertyRegistrar<Def> defs{"DamageOnEvent::Def"};
    defs.field<f32>(ValueType::F32, "amount", "", &Def::amount, 1.0f);
    defs.field<f32>(ValueType::F32, "invincibleDuration", "", &Def::invincibleDuration, 0.5f);
    defs.field<f32>(ValueType::F32, "angularImpulse", "", &Def::angularImpulse, 1.0f);
    defs.field<Damage::Type>(ValueType::DamageKind, "damageType", "", &Def::damageType, Damage::Ballistic);
    const PropertyRegistrar<D> own{"DamageOnEvent"};
    own.field<f32>(ValueType::F32, "amount", "", &D::amount, 1.0f);
    own.field<f32>(ValueType::F32, "invincibleDuration", "", &D::invincibleDuration, 0.5f);
    own.field<f32>(ValueType::F32, "angularImpulse", "", &D::angularImpulse, 1.0f);
    own.field<Damage::Type>(ValueType::DamageKind, "damageType", "", &D::damageType, Damage::Ballistic);
}

// An inactive component or one without a node sends nothing. Record fields not set here keep the
// values Damage starts with.
void DamageOnEvent::onEvent(void* /*sender*/) {
    if (!isActive() || !m_node) return;
    Damage record;
    record.amount = amount;
    record.type = damageType;
    record.invincibleDuration = invincibleDuration;
    record.angularImpulse = angularImpulse;
    // The root receives it, so a component on a child node damages the object as a whole.
    EventManager::instance().send(m_node->root(), "damage", &record);
}

void DamageOnEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    // The event part of the definition needs its own call, since the read above is Component's and
    // not OnEvent's.
    readEventDef(own);
    amount = own.amount;
    invincibleDuration = own.invincibleDuration;
    angularImpulse = own.angularImpulse;
    damageType = own.damageType;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void DamageOnEvent::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto& own = *static_cast<Def*>(def);
    writeEventDef(own);
    own.amount = amount;
    own.invincibleDuration = invincibleDuration;
    own.angularImpulse = angularImpulse;
    own.damageType = damageType;
}

Component::Def* DamageOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DamageOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- KilledByWater -------------------------------------------------------------

void KilledByWater::registerProperties() {}

void KilledByWater::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Cleared at set-up, so a component that is initialised again can report a missing Health once
    // more.
    if (stage == 0) m_reportedNoHealth = false;
    if (stage == 2) joinNodeEvent<KilledByWater, &KilledByWater::onWaterEntered>(this, m_node, "waterEntered");
}

void KilledByWater::onWaterEntered(void* /*water*/) {
    if (!m_node) return;
    // Looked up at every entry into water, so a Health added after set-up counts.
    const Health* health = m_node->getComponent<Health>();
    if (!health) {
        // Logged at the first entry only; a creature that keeps falling in without Health would
        // otherwise repeat the line each time.
        if (!m_reportedNoHealth)
            TUL_LOG_ERROR("KilledByWater on %s: no Health on the node; the water deals nothing",
                          m_node->fullName().c_str());
        m_reportedNoHealth = true;
        return;
    }
    Damage record;
    record.type = Damage::Suffocation;
    record.angularImpulse = 1.0f;
    record.recoverDuration = 1.3f;
    // Taken from the health at the moment of entry, as a whole number: a creature down to 3 gets
    // an amount of 3, whatever it started with.
    record.amount = std::trunc(health->health);
    EventManager::instance().send(m_node, "damage", &record);
}

void KilledByWater::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    CreatureValues::refuseNonFinite(this);
    // Runs stage 1 only, so the event joined in stage 2 is not joined a second time.
    if (reinit) onInitStage(nullptr, 1);
}

void KilledByWater::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
}

Component::Def* KilledByWater::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* KilledByWater::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
