/*
 * Turns one event on an item's node into a reward for the node that collected it. In init stage 2
 * each orb joins "dispensibleCollected" on its own node; after that the work happens in
 * onCollected, as neither type takes part in an update phase. The heal amount travels from Def
 * through readDef into the component and back through writeDef, while KnowledgeOrb adds no data of
 * its own.
 */
#include "Kestrane/collectibles/RewardOrbs.h"

#include "Kestrane/gameplay/Health.h"
#include "components/logic/UniqueObject.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(HealthOrb, UpdatePhase::None)
TUL_REGISTER_COMPONENT(KnowledgeOrb, UpdatePhase::None)

namespace {

// "dispensibleCollected" on the component's node, once.
template <class Orb> void joinCollected(Orb* orb, Node* node) {
    // The lambda captures nothing, so the orb comes back as the untyped self pointer and is cast
    // to the same Orb type that was joined. A null payload stays null through the cast and is
    // turned away in onCollected.
    joinNodeEvent(orb, node, "dispensibleCollected",
                  [](void* self, void* payload) { static_cast<Orb*>(self)->onCollected(static_cast<Node*>(payload)); });
}

} // namespace

// ---- HealthOrb ------------------------------------------------------------------------

void HealthOrb::registerProperties() {
    const PropertyRegistrar<Def> defs{"HealthOrb::Def"};
    defs.field<f32>(ValueType::F32, "amount", "", &Def::amount, 10.0f);
    const PropertyRegistrar<HealthOrb> own{"HealthOrb"};
    own.field<f32>(ValueType::F32, "amount", "", &HealthOrb::amount, 10.0f);
}

void HealthOrb::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // readDef with reinit runs stage 1, so reloading the values does not reach this join.
    if (stage == 2 && m_node) joinCollected(this, m_node);
}

void HealthOrb::release() { Component::release(); }

void HealthOrb::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    // The cast is unchecked: base has to be a HealthOrb::Def, such as createDef and defaultDef
    // return.
    amount = static_cast<const Def*>(base)->amount;
    if (reinit) onInitStage(nullptr, 1);
}

void HealthOrb::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->amount = amount;
}

Component::Def* HealthOrb::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* HealthOrb::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void HealthOrb::onCollected(Node* collector) {
    if (!collector) return;
    Health* health = collector->getComponent<Health>();
    if (health && health->alive()) health->heal(amount);
}

// ---- KnowledgeOrb ---------------------------------------------------------------------

void KnowledgeOrb::registerProperties() {}

void KnowledgeOrb::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 2 && m_node) joinCollected(this, m_node);
}

void KnowledgeOrb::release() { Component::release(); }

void KnowledgeOrb::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    if (reinit) onInitStage(nullptr, 1);
}

void KnowledgeOrb::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
}

Component::Def* KnowledgeOrb::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* KnowledgeOrb::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void KnowledgeOrb::onCollected(Node* collector) {
    if (!collector || !m_node) return;
    // The identity is optional: without a UniqueObject nothing is consumed, yet the collector is
    // still told. The consume comes first, so a listener finds the identity already used up.
    if (const UniqueObject* unique = m_node->getComponent<UniqueObject>()) UniqueObjectManager::instance().consume(unique);
    EventManager::instance().send(collector, "knowledgeCollected", m_node);
}

} // namespace TulvarGames
