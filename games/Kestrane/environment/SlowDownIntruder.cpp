/*
 * Keeps a list of the nodes inside a volume and brakes the fast ones. The enter and exit events,
 * joined at stage 3, feed addIntruder and removeIntruder; update cleans the list each fixed step
 * and hands each remaining node to brakeBody. The list is the only state carried between events
 * and steps, and braking does not change it.
 */
#include "Kestrane/environment/SlowDownIntruder.h"

#include <algorithm>
#include <cmath>
#include "Kestrane/bird/Pilot.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(SlowDownIntruder, UpdatePhase::FixedMotion)

namespace {

void slowDownIntruderEnteredThunk(void* self, void* payload) {
    static_cast<SlowDownIntruder*>(self)->addIntruder(static_cast<Node*>(payload));
}
void slowDownIntruderLeftThunk(void* self, void* payload) {
    static_cast<SlowDownIntruder*>(self)->removeIntruder(static_cast<Node*>(payload));
}

} // namespace

void SlowDownIntruder::registerProperties() {
    const PropertyRegistrar<Def> defs{"SlowDownIntruder::Def"};
    defs.field<f32>(ValueType::F32, "maxSpeed", "", &Def::maxSpeed, 10.0f);
    defs.field<f32>(ValueType::F32, "dampFactor", "", &Def::dampFactor, 10.0f);
    defs.field<f32>(ValueType::F32, "birdDampingMultiplier", "", &Def::birdDampingMultiplier, 1.5f);
    using S = SlowDownIntruder;
    const PropertyRegistrar<S> live{"SlowDownIntruder"};
    live.field<f32>(ValueType::F32, "maxSpeed", "", &S::maxSpeed, 10.0f);
    live.field<f32>(ValueType::F32, "dampFactor", "", &S::dampFactor, 10.0f);
    live.field<f32>(ValueType::F32, "birdDampingMultiplier", "", &S::birdDampingMultiplier, 1.5f);
}

void SlowDownIntruder::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3 || !m_node) return;
    EventManager& events = EventManager::instance();
    joinOnce(this, events.getNodeEvent(m_node, "onEnter"), &slowDownIntruderEnteredThunk);
    joinOnce(this, events.getNodeEvent(m_node, "onExit"), &slowDownIntruderLeftThunk);
}

void SlowDownIntruder::release() {
    m_intruders.clear();
    Component::release();
}

void SlowDownIntruder::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    maxSpeed = def->maxSpeed;
    dampFactor = def->dampFactor;
    birdDampingMultiplier = def->birdDampingMultiplier;
    // Stage 1 joins no events and leaves the list alone, so nodes already inside go on being
    // braked, with the new values.
    if (reinit) onInitStage(nullptr, 1);
}

void SlowDownIntruder::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->maxSpeed = maxSpeed;
    def->dampFactor = dampFactor;
    def->birdDampingMultiplier = birdDampingMultiplier;
}

Component::Def* SlowDownIntruder::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SlowDownIntruder::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SlowDownIntruder::addIntruder(Node* node) {
    // Duplicates are kept on purpose of the pairing: each exit takes out one entry, so a node that
    // entered twice and left once is still listed. While it is listed twice it is braked twice per
    // step.
    if (node) m_intruders.push_back(node->handle());
}

void SlowDownIntruder::removeIntruder(Node* node) {
    if (!node) return;
    const auto found = std::find(m_intruders.begin(), m_intruders.end(), node->handle());
    if (found != m_intruders.end()) m_intruders.erase(found);
}

void SlowDownIntruder::update(u32 phase) {
    if (phase != UpdatePhase::FixedMotion) return;
    // Cleaned before the braking, since a deleted node never gets the removeIntruder call that
    // would take its entry out.
    m_intruders.erase(std::remove_if(m_intruders.begin(), m_intruders.end(),
                                     [](PoolHandle handle) { return Node::get(handle) == nullptr; }),
                      m_intruders.end());
    for (PoolHandle handle : m_intruders)
        if (Node* node = Node::get(handle)) brakeBody(node, node->getComponent<Box2dBody>());
}

void SlowDownIntruder::brakeBody(Node* node, Box2dBody* body) const {
    if (!node || !body || !body->b2body()) return;
    const V2f v = body->velocity();
    const f32 s = std::sqrt(v.x * v.x + v.y * v.y);
    // Written as a negation so that a speed that is not a number also stops here. With maxSpeed 0
    // or more it keeps a resting body, s = 0, from the division below.
    if (!(s > maxSpeed)) return;
    // Direction against the motion, times the excess, times dampFactor. A velocity of (30, 0) with
    // maxSpeed 10 and dampFactor 10 gives (-1, 0) * 20 * 10 = (-200, 0); with a Pilot and the
    // multiplier 1.5 it is (-300, 0).
    V2f force = -(v / s) * (s - maxSpeed) * dampFactor;
    if (node->getComponent<Pilot>()) force *= birdDampingMultiplier;
    // Very large settings can overflow the product. Such a force would spoil the body's velocity,
    // so it is reported and not applied.
    if (!std::isfinite(force.x) || !std::isfinite(force.y)) {
        DataChecks::reportForce(this,
                                {{"dampFactor", dampFactor},
                                 {"birdDampingMultiplier", birdDampingMultiplier},
                                 {"maxSpeed", maxSpeed}},
                                "the intruder is not braked");
        return;
    }
    body->applyForceAtCenter(force, false);
}

} // namespace TulvarGames
