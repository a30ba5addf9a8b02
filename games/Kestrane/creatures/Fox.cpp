/*
 * Binds a fox to the bushes of its level at init stage 3 and from then on answers reads and state
 * events, with no work per step. The list of holes and the aimed bush are a snapshot of that
 * stage, while the shard count is summed anew at each read, from hole handle to hole to trigger.
 * At stage 3 a fox takes just the node from a hole and asks for the trigger later, so fox and bush
 * may reach that stage in either order. Handles are resolved again at use, because what they point
 * to can go before the fox does.
 */
#include "Kestrane/creatures/Fox.h"

#include <cmath>
#include "Kestrane/creatures/CreatureValues.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FoxHole, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(Fox, UpdatePhase::FixedLogic)

// ---- FoxHole ------------------------------------------------------------------

void FoxHole::registerProperties() {}

void FoxHole::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 0 drops what an earlier use of this object left behind, so trigger() gives null until
    // stage 3 has found a sibling. A bush without a Trigger adds nothing to a fox's count.
    if (stage == 0) m_trigger = PoolHandle();
    if (stage != 3 || !m_node) return;
    const Component* found = m_node->getComponent<Trigger>();
    m_trigger = found ? found->handle() : PoolHandle();
}

Component::Def* FoxHole::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FoxHole::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Trigger* FoxHole::trigger() const { return Actions::liveComponent<Trigger>(m_trigger); }

// ---- Fox ----------------------------------------------------------------------

void Fox::registerProperties() {
    // The same six fields are registered on Def for the stored values and on Fox for the live
    // ones. Their defaults stand here, in Def and in the members of Fox, and have to be changed
    // together to stay equal.
    const PropertyRegistrar<Def> defs{"Fox::Def"};
    defs.field<f32>(ValueType::F32, "respawnDelay", "", &Def::respawnDelay, 3.0f);
    defs.field<f32>(ValueType::F32, "hiddenInBushDistance", "", &Def::hiddenInBushDistance, 5.0f);
    defs.field<f32>(ValueType::F32, "minShardOutsideBushDistance", "", &Def::minShardOutsideBushDistance, 10.0f);
    defs.field<f32>(ValueType::F32, "foxSitDistance", "", &Def::foxSitDistance, 7.0f);
    defs.field<V2f>(ValueType::Vec2f, "jumpAngleRestriction", "", &Def::jumpAngleRestriction, V2f(20.0f, 80.0f));
    defs.field<f32>(ValueType::F32, "jumpDistance", "", &Def::jumpDistance, 15.0f);
    const PropertyRegistrar<Fox> own{"Fox"};
    own.field<f32>(ValueType::F32, "respawnDelay", "", &Fox::respawnDelay, 3.0f);
    own.field<f32>(ValueType::F32, "hiddenInBushDistance", "", &Fox::hiddenInBushDistance, 5.0f);
    own.field<f32>(ValueType::F32, "minShardOutsideBushDistance", "", &Fox::minShardOutsideBushDistance, 10.0f);
    own.field<f32>(ValueType::F32, "foxSitDistance", "", &Fox::foxSitDistance, 7.0f);
    own.field<V2f>(ValueType::Vec2f, "jumpAngleRestriction", "", &Fox::jumpAngleRestriction, V2f(20.0f, 80.0f));
    own.field<f32>(ValueType::F32, "jumpDistance", "", &Fox::jumpDistance, 15.0f);
    own.ro<Symbol, &Fox::aimedBushName>(ValueType::ObjectName, "aimedBush");
    own.ro<Symbol, &Fox::aimedShardName>(ValueType::ObjectName, "aimedShard");
    own.ro<i32, &Fox::numberOfShards>(ValueType::I32, "numberOfShards");
    own.ro<bool, &Fox::isPlayerNear>(ValueType::Bool, "playerIsNear");
}

void Fox::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_body = m_aimedBush = m_aimedShard = PoolHandle();
        m_holes.clear();
        playerIsNear = false;
        return;
    }
    if (stage != 3 || !m_node) return;
    const Component* found = m_node->getComponent<Box2dBody>();
    m_body = found ? found->handle() : PoolHandle();
    joinNodeEvent<Fox, &Fox::onNoticeLeave>(this, m_node, "noticebordertrigger.onLeave");
    joinNodeEvent<Fox, &Fox::onSitDown>(this, m_node, "enterSitdown");
    joinNodeEvent<Fox, &Fox::onStandUp>(this, m_node, "exitSitup");
    for (const char* quiet : {"noticeborderTrigger_onEnter", "targetGrabbed", "targetReleased"})
        joinNodeEvent(this, m_node, quiet, [](void*, void*) {});
    EventManager& events = EventManager::instance();
    for (const char* global : {"shardInFoxArea", "shardOutFoxArea"})
        joinOnce(this, events.getEvent(FixedSymbol(global)), [](void*, void*) {});
    playerIsNear = false;
    // Emptied first, since a second stage 3 would otherwise list each hole twice and count its
    // contents twice. Holes that join the pool after this point are not listed until the next
    // stage 3.
    m_holes.clear();
    if (FoxHole::pool())
        for (Component* hole : FoxHole::pool()->getAll()) m_holes.push_back(hole->handle());
    aimAtNearestHole();
    m_aimedShard = PoolHandle();
    applyActive(true);
}

void Fox::aimAtNearestHole() {
    m_aimedBush = PoolHandle();
    // The search starts at the range limit and the test is strict, so a bush exactly 1000 units
    // away is not taken and an equal distance does not replace an earlier find. With offsets (6,
    // 8), (3, 4) and (0, 5) the distances are 10, 5 and 5, and the second bush is kept.
    f32 best = 1000.0f;
    const V2f here = m_node->position();
    for (PoolHandle handle : m_holes) {
        const FoxHole* hole = Actions::liveComponent<FoxHole>(handle);
        Node* bush = hole ? hole->getNode() : nullptr;
        if (!bush) continue;
        const V2f d = bush->position() - here;
        const f32 distance = std::sqrt(d.x * d.x + d.y * d.y);
        if (distance < best) {
            best = distance;
            m_aimedBush = bush->handle();
        }
    }
}

void Fox::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is passed false so that a re-init waits until the fox's own fields are copied. It
    // then enters at stage 1, which in onInitStage above neither clears nor rebinds: body, hole
    // list and aimed bush stay as they were.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    respawnDelay = own->respawnDelay;
    hiddenInBushDistance = own->hiddenInBushDistance;
    minShardOutsideBushDistance = own->minShardOutsideBushDistance;
    foxSitDistance = own->foxSitDistance;
    jumpAngleRestriction = own->jumpAngleRestriction;
    jumpDistance = own->jumpDistance;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void Fox::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->respawnDelay = respawnDelay;
    own->hiddenInBushDistance = hiddenInBushDistance;
    own->minShardOutsideBushDistance = minShardOutsideBushDistance;
    own->foxSitDistance = foxSitDistance;
    own->jumpAngleRestriction = jumpAngleRestriction;
    own->jumpDistance = jumpDistance;
}

Component::Def* Fox::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Fox::defaultDef() const {
    // Created at the first call and shared by all later ones, so a caller must not delete it,
    // unlike the new Def that each createDef call makes.
    static const Def* defaults = new Def();
    return defaults;
}

Node* Fox::aimedBush() const { return Node::get(m_aimedBush); }

Symbol Fox::aimedBushName() const {
    const Node* bush = aimedBush();
    return bush ? bush->name() : Symbol();
}

Symbol Fox::aimedShardName() const {
    const Node* shard = Node::get(m_aimedShard);
    return shard ? shard->name() : Symbol();
}

// Dead holes and holes without a live trigger add 0: three holes with 2 nodes, no trigger and 3
// nodes give 5. A node that lies in two holes' triggers is counted for both.
i32 Fox::numberOfShards() const {
    u32 sum = 0;
    for (PoolHandle handle : m_holes) {
        const FoxHole* hole = Actions::liveComponent<FoxHole>(handle);
        if (const Trigger* trigger = hole ? hole->trigger() : nullptr) sum += trigger->numNodesInside();
    }
    return static_cast<i32>(sum);
}

Box2dBody* Fox::body() const { return Actions::liveComponent<Box2dBody>(m_body); }

// Box2D refuses a type change while the world steps (these state events
// can come from a contact handler), so the body queues it until the step
// ends.
void Fox::onSitDown(void*) {
    if (Box2dBody* own = body()) own->setBodyType(b2_staticBody);
}

void Fox::onStandUp(void*) {
    if (Box2dBody* own = body()) own->setBodyType(b2_dynamicBody);
}

} // namespace TulvarGames
