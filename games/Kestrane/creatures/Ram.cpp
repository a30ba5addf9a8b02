/*
 * Reacts to trigger events on its node and does no work per update step. Entering and leaving the
 * notice area sets and clears a target handle, and a hit makes stunTest decide whether to send the
 * struck node a push from pushFor. The target only opens that gate: the struck node may be a
 * different one. The events are joined at set-up stage 3, once the pilot handle is bound.
 */
#include "Kestrane/creatures/Ram.h"

#include <cmath>
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/PilotGround.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Ram, UpdatePhase::None)

void Ram::registerProperties() {
    const PropertyRegistrar<Def> defs{"Ram::Def"};
    defs.field<f32>(ValueType::F32, "warningDuration", "", &Def::warningDuration, 2.0f);
    defs.field<f32>(ValueType::F32, "rammingDuration", "", &Def::rammingDuration, 3.0f);
    const PropertyRegistrar<Ram> own{"Ram"};
    own.field<f32>(ValueType::F32, "warningDuration", "", &Ram::warningDuration, 2.0f);
    own.field<f32>(ValueType::F32, "rammingDuration", "", &Ram::rammingDuration, 3.0f);
    own.ro<Symbol, &Ram::currentTargetName>(ValueType::ObjectName, "currentTarget");
}

void Ram::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_pilot = m_target = PoolHandle();
        return;
    }
    if (stage != 3 || !m_node) return;
    const Component* ground = m_node->getComponent<PilotGround>();
    m_pilot = ground ? ground->handle() : PoolHandle();
    m_target = PoolHandle();
    joinNodeEvent<Ram, &Ram::onNoticeEnter>(this, m_node, "noticeAreaTrigger_onEnter");
    joinNodeEvent<Ram, &Ram::onNoticeLeave>(this, m_node, "noticeAreaTrigger.onLeave");
    joinNodeEvent<Ram, &Ram::onHitEnter>(this, m_node, "hitAreaTrigger_onEnter");
}

void Ram::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    warningDuration = own->warningDuration;
    rammingDuration = own->rammingDuration;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 does nothing here beyond the base's part, so a re-read keeps the target and pilot
    // and does not join the events again.
    if (reinit) onInitStage(nullptr, 1);
}

void Ram::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->warningDuration = warningDuration;
    own->rammingDuration = rammingDuration;
}

Component::Def* Ram::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Ram::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Node* Ram::currentTarget() const { return Node::get(m_target); }

Symbol Ram::currentTargetName() const {
    const Node* target = currentTarget();
    return target ? target->name() : Symbol();
}

PilotGround* Ram::pilot() const { return Actions::liveComponent<PilotGround>(m_pilot); }

// A trigger sends a null node when its intruder died before the update.
void Ram::onNoticeEnter(void* payload) {
    const auto* node = static_cast<Node*>(payload);
    // The newest arrival replaces an earlier target, and a null payload clears it.
    m_target = node ? node->handle() : PoolHandle();
}

void Ram::onNoticeLeave(void*) { m_target = PoolHandle(); }

void Ram::onHitEnter(void* payload) { stunTest(static_cast<Node*>(payload)); }

V2f Ram::pushFor(V2f position) const {
    const V2f away = position - (m_node ? m_node->position() : V2f(0.0f, 0.0f));
    const f32 length = std::sqrt(away.x * away.x + away.y * away.y);
    // Scaled to length 3: from a ram at (1, 1) to a node at (5, 4), away is (4, 3), its length 5
    // and the push (2.4, 1.8). A length that is zero, infinite or not a number falls through to
    // the charge direction.
    if (length > 0.0f && std::isfinite(length)) return away * (3.0f / length);
    // On the ram itself there is no "away": along the charge.
    const PilotGround* ground = pilot();
    const f32 charge = ground ? ground->direction().x : 0.0f;
    // Without a pilot or a sideways charge the push goes towards positive x; stunTest rules out
    // both cases before it calls.
    return V2f(charge < 0.0f ? -3.0f : 3.0f, 0.0f);
}

void Ram::stunTest(Node* node) {
    if (!node || !currentTarget()) return;
    const PilotGround* ground = pilot();
    // Only the sideways part counts as a charge: a direction of (0, 1) stuns nothing.
    if (!ground || !ground->enabled() || ground->direction().x == 0.0f) return;
    V2f push = pushFor(node->position());
    // The payload points at this local variable, so a receiver may use the pointer only until
    // stunTest returns.
    EventManager::instance().send(node, "stunByEnvironment", &push);
}

} // namespace TulvarGames
