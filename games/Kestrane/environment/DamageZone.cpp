/*
 * Turns trigger entries into "damage" events on the topmost node of whatever came in. An entry
 * reaches onEnter, which either hits at once or files a task in m_pendingDamage; that task runs
 * applyPendingDamage, which calls applyDamage, and the same task is scheduled again while its
 * entry stands. Pre-solve contacts arrive separately and leave push directions in m_contactNormals
 * for applyDamage to use up. Both maps are keyed by node handles, so a node that has died is
 * looked up and found missing. Stage 0 has to run before the later stages, because it clears what
 * they bind.
 */
#include "Kestrane/environment/DamageZone.h"

#include <cmath>
#include <vector>
#include <box2d/box2d.h>
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/HazardSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

// No update phase is asked for: hits are driven by trigger events and scheduled tasks.
TUL_REGISTER_COMPONENT(DamageZone, UpdatePhase::None)

namespace {

using PendingHit = Task2<void, DamageZone, PoolHandle, PoolHandle>;

// Scales v to length 1: (3, 4) has length 5 and gives (0.6, 0.8). A zero vector comes back
// unchanged, which avoids a division by zero and later yields a hit without linear push.
V2f damageZoneNormalised(V2f v) {
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? V2f(v.x / length, v.y / length) : v;
}

} // namespace

// Registers the same fields twice, for the Def and for the live component. The defaults given here
// repeat the initialisers in the header, so a changed default has to be changed in all of these
// places.
void DamageZone::registerProperties() {
    const PropertyRegistrar<Def> defs{"DamageZone::Def"};
    defs.field<f32>(ValueType::F32, "interval", "", &Def::interval, 0.1f);
    defs.field<f32>(ValueType::F32, "amount", "", &Def::amount, 1.0f);
    defs.field<f32>(ValueType::F32, "recoverDuration", "", &Def::recoverDuration, 0.5f);
    defs.field<f32>(ValueType::F32, "invincibleDuration", "", &Def::invincibleDuration, 0.5f);
    defs.field<f32>(ValueType::F32, "linearImpulse", "", &Def::linearImpulse, 1.0f);
    defs.field<f32>(ValueType::F32, "angularImpulse", "", &Def::angularImpulse, 1.0f);
    defs.field<f32>(ValueType::F32, "delay", "", &Def::delay, -1.0f);
    defs.field<Damage::Type>(ValueType::DamageKind, "damageType", "", &Def::damageType, Damage::Ballistic);
    // The limits in this string are not applied by readDef, which copies the factor as it is.
    defs.field<f32>(ValueType::F32, "amountPlayerFactor", "step=0.1 min=0 max=100", &Def::amountPlayerFactor, 1.0f);

    using C = DamageZone;
    const PropertyRegistrar<C> live{"DamageZone"};
    live.field<f32>(ValueType::F32, "interval", "", &C::interval, 0.1f);
    live.field<f32>(ValueType::F32, "amount", "", &C::amount, 1.0f);
    live.field<f32>(ValueType::F32, "recoverDuration", "", &C::recoverDuration, 0.5f);
    live.field<f32>(ValueType::F32, "invincibleDuration", "", &C::invincibleDuration, 0.5f);
    live.field<f32>(ValueType::F32, "linearImpulse", "", &C::linearImpulse, 1.0f);
    live.field<f32>(ValueType::F32, "angularImpulse", "", &C::angularImpulse, 1.0f);
    live.field<f32>(ValueType::F32, "delay", "", &C::delay, -1.0f);
    live.field<Damage::Type>(ValueType::DamageKind, "damageType", "", &C::damageType, Damage::Ballistic);
    live.field<f32>(ValueType::F32, "amountPlayerFactor", "step=0.1 min=0 max=100", &C::amountPlayerFactor, 1.0f);
}

// ---- Lifecycle -------------------------------------------------------------------

void DamageZone::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_playerGrabber = PoolHandle();
        m_ownBodyDynamic = false;
        m_reportedNoTrigger = false;
        m_contactNormals.clear();
        // This only forgets the handles; the cancelling of tasks is done by cancelAll.
        m_pendingDamage.clear();
        m_nodeFilter = PoolHandle();
    } else if (stage == 2 && m_node) {
        m_playerGrabber = PoolHandle();
        Box2dBody* body = m_node->getComponent<Box2dBody>();
        // Sampled once per stage 2. A body that changes its type later keeps the old answer here,
        // and applyDamage relies on it to decide whether the zone itself can be a held weapon.
        m_ownBodyDynamic = body && body->b2body() && body->bodyType() == b2_dynamicBody;
        if (body) {
            body->setUsePreSolveEvent(true);
            joinOnce(this, EventManager::instance().getNodeEvent(m_node, "onPreSolveCollision"),
                     [](void* self, void* payload) {
                         if (payload)
                             static_cast<DamageZone*>(self)->recordContactNormal(
                                 *static_cast<const ContactInfo*>(payload));
                     });
        }
    } else if (stage == 3 && m_node) {
        Trigger* trigger = nullptr;
        // An unregistered Trigger type has no id to search by, so the search is skipped and the
        // zone ends up in the error branch below.
        if (Trigger::s_componentType.id != ComponentType::noId) {
            std::vector<Component*> triggers;
            m_node->getComponents(triggers, static_cast<u16>(Trigger::s_componentType.id), false, false, true);
            if (!triggers.empty()) {
                // An unnamed zone takes the first trigger. A named one takes the first trigger of
                // the same name and falls back to the last in the list: with triggers a, b and c,
                // a zone named b gets b, and a zone named x gets c.
                trigger = static_cast<Trigger*>(m_name.empty() ? triggers.front() : triggers.back());
                if (!m_name.empty())
                    for (Component* candidate : triggers)
                        if (candidate->name() == m_name) {
                            trigger = static_cast<Trigger*>(candidate);
                            break;
                        }
            }
        }
        if (trigger) {
            trigger->resolveEvents();
            joinOnce(this, trigger->enterEvent(), [](void* self, void* payload) {
                static_cast<DamageZone*>(self)->onEnter(static_cast<Node*>(payload));
            });
            joinOnce(this, trigger->leaveEvent(), [](void* self, void* payload) {
                static_cast<DamageZone*>(self)->onLeave(static_cast<Node*>(payload));
            });
        } else if (!m_reportedNoTrigger) {
            m_reportedNoTrigger = true;
            TUL_LOG_ERROR("DamageZone on '%s' has no Trigger: nothing that enters it is hurt",
                          m_node->fullName().c_str());
        }
        m_nodeFilter = PoolHandle();
        // Only a named zone looks for a filter, and by that same name. Without one the handle
        // stays null and onEnter lets every root through.
        if (!m_name.empty() && NodeFilter::s_componentType.id != ComponentType::noId)
            if (Component* filter = m_node->findComponent(static_cast<u16>(NodeFilter::s_componentType.id), true,
                                                          m_name, false, false))
                m_nodeFilter = filter->handle();
    } else if (stage == 4) {
        // Without a player or a Grabber the handle stays null. Hits still land then; only the
        // "playerDealtDamage" announcements are left out.
        if (Node* player = currentPlayerNode())
            if (Grabber* grabber = player->getComponent<Grabber>()) m_playerGrabber = grabber->handle();
    }
}

void DamageZone::cancelAll() {
    TaskManager& tasks = TaskManager::instance();
    // Each task is bound to this zone, so none may be left to run once the zone has been released.
    for (const auto& entry : m_pendingDamage) tasks.cancel(entry.second, true);
    m_pendingDamage.clear();
    m_contactNormals.clear();
}

void DamageZone::release() {
    cancelAll();
    m_playerGrabber = PoolHandle();
    m_nodeFilter = PoolHandle();
    Component::release();
}

void DamageZone::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    interval = def->interval;
    amount = def->amount;
    recoverDuration = def->recoverDuration;
    invincibleDuration = def->invincibleDuration;
    linearImpulse = def->linearImpulse;
    angularImpulse = def->angularImpulse;
    delay = def->delay;
    damageType = def->damageType;
    amountPlayerFactor = def->amountPlayerFactor;
    // Runs after the fields are copied. Stage 1 has no branch in onInitStage above, so the events
    // and handles already bound stay as they are.
    if (reinit) onInitStage(nullptr, 1);
}

void DamageZone::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->interval = interval;
    def->amount = amount;
    def->recoverDuration = recoverDuration;
    def->invincibleDuration = invincibleDuration;
    def->linearImpulse = linearImpulse;
    def->angularImpulse = angularImpulse;
    def->delay = delay;
    def->damageType = damageType;
    def->amountPlayerFactor = amountPlayerFactor;
}

Component::Def* DamageZone::createDef() const {
    // A new object on every call, filled from the live values; nothing here keeps or frees it, so
    // that falls to the caller.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DamageZone::defaultDef() const {
    // Built on the first call, then shared by all callers and never freed.
    static const Def* defaults = new Def();
    return defaults;
}

// May return null at any time, since the player's node can go while the zone lives on; callers
// test the result.
Grabber* DamageZone::playerGrabber() const { return Actions::liveComponent<Grabber>(m_playerGrabber); }

NodeFilter* DamageZone::nodeFilter() const { return Actions::liveComponent<NodeFilter>(m_nodeFilter); }

PoolHandle DamageZone::pendingDamageOf(Node* root) const {
    if (!root) return PoolHandle();
    auto found = m_pendingDamage.find(root->handle());
    return found == m_pendingDamage.end() ? PoolHandle() : found->second;
}

// ---- Contacts and intruders --------------------------------------------------------

void DamageZone::recordContactNormal(const ContactInfo& contact) {
    Node* other = contact.otherBody ? contact.otherBody->getNode() : nullptr;
    // The first normal stands until a hit uses it up, so later contacts of a body that keeps
    // touching do not turn the push.
    if (!other || m_contactNormals.count(other->handle())) return;
    const b2Vec2 normal = Box2dManager::contactNormal(contact);
    m_contactNormals[other->handle()] = V2f(normal.x, normal.y);
}

void DamageZone::onEnter(Node* node) {
    if (!node) return;
    Node* root = node->root();
    // The filter judges the topmost node, not the part that touched the trigger.
    if (NodeFilter* filter = nodeFilter(); filter && !filter->accepts(root)) return;
    // A creature of several bodies enters once per body, but while its root has an entry the
    // further ones start no second task.
    if (m_pendingDamage.count(root->handle())) return;
    // Zero and negative delays both mean one immediate hit. No entry is filed for it, so
    // reschedule finds nothing and the hit does not repeat.
    if (delay > 0.0f) {
        // The task carries both handles: the entering node, whose own handle finds a recorded
        // normal, and the root, under which the entry is filed. With delay 0.2 and interval 0.5
        // the hits fall about 0.2, 0.7 and 1.2 seconds after the entry.
        auto* task = new PendingHit(this, &DamageZone::applyPendingDamage, node->handle(), root->handle());
        if (task->handle().isNull()) return;
        m_pendingDamage[root->handle()] = task->handle();
        TaskManager::instance().schedule(task->handle(), false, false, delay);
        return;
    }
    applyDamage(root);
}

void DamageZone::onLeave(Node* node) {
    if (!node) return;
    auto found = m_pendingDamage.find(node->root()->handle());
    if (found == m_pendingDamage.end()) return;
    // The entry holds the task's handle, so the cancel has to come before the erase.
    TaskManager::instance().cancel(found->second, true);
    m_pendingDamage.erase(found);
}

void DamageZone::applyPendingDamage(PoolHandle nodeHandle, PoolHandle rootHandle) {
    Node* node = Node::get(nodeHandle);
    if (!node) {
        // The intruder died while its hit was pending: its entry goes, and
        // the task with it, instead of hitting whatever took its slot.
        auto found = m_pendingDamage.find(rootHandle);
        if (found != m_pendingDamage.end()) {
            TaskManager::instance().destroy(found->second);
            m_pendingDamage.erase(found);
        }
        return;
    }
    // Finds the root afresh and reschedules that root's entry, which is normally the one this task
    // belongs to.
    applyDamage(node);
    // A node moved to another tree meanwhile keeps its entry's timing.
    node = Node::get(nodeHandle);
    if (node && node->root()->handle() != rootHandle) reschedule(rootHandle);
}

void DamageZone::reschedule(PoolHandle root) {
    // With no positive interval the delayed hit comes once. Its entry stays in the map, so the
    // same root is not hit again until it has left.
    if (interval <= 0.0f) return;
    auto found = m_pendingDamage.find(root);
    if (found == m_pendingDamage.end()) return;
    // The same task is used for every repeat, so the handle in the map stays valid.
    TaskManager::instance().schedule(found->second, false, false, interval);
}

void DamageZone::applyDamage(Node* node) {
    if (!node || !m_node) return;
    Node* root = node->root();
    // Kept as a handle because the listeners called below may destroy the victim; after them root
    // is used only once this handle still resolves.
    const PoolHandle rootHandle = root->handle();
    // An inactive zone deals no hit but still reaches the reschedule at the end, so a victim that
    // stays inside is hit again once the zone is active.
    if (isActive()) {
        Damage record;
        // With amount 4 and factor 0.5 the player takes 2 and anything else takes 4.
        record.amount = amount * (root->hasAnyTag(Hazards::playerTag) ? amountPlayerFactor : 1.0f);
        record.type = damageType;
        V2f direction;
        // Looked up by the node passed in, not by its root: a delayed hit brings the node that
        // entered, an immediate one brings the root itself.
        auto recorded = m_contactNormals.find(node->handle());
        if (recorded != m_contactNormals.end()) {
            direction = damageZoneNormalised(recorded->second);
            // Used up by this hit. The next one needs a newly recorded contact or takes the line
            // from the pivot.
            m_contactNormals.erase(recorded);
        } else {
            const V2f from = m_node->pivotWorldPosition();
            const V2f at = root->worldPosition();
            direction = damageZoneNormalised(V2f(at.x - from.x, at.y - from.y));
        }
        // Normals of bodies that died since they touched would never be used.
        for (auto it = m_contactNormals.begin(); it != m_contactNormals.end();)
            it = Node::get(it->first) ? std::next(it) : m_contactNormals.erase(it);
        // A unit direction of (0.6, 0.8) with linearImpulse 10 becomes a push of (6, 8).
        record.direction = V2f(direction.x * linearImpulse, direction.y * linearImpulse);
        record.angularImpulse = angularImpulse;
        record.recoverDuration = recoverDuration;
        record.invincibleDuration = invincibleDuration;

        if (Hazards::isVulnerableCreature(root) && playerGrabber()) {
            Node* held = Hazards::heldNodeOf(playerGrabber());
            if (m_ownBodyDynamic && held && held->root() == m_node->root())
                Hazards::announcePlayerDealtDamage(m_node, record);
            // The victim is checked again because the announcement just above may already have
            // removed it.
            if (held && Node::get(rootHandle) && held->root() == root)
                Hazards::announcePlayerDealtDamage(m_node, record);
        }
        // The record lives on this stack frame, so a receiver must copy what it wants to keep
        // after the call.
        if (Node::get(rootHandle)) EventManager::instance().send(root, "damage", &record);
    }
    reschedule(rootHandle);
}

} // namespace TulvarGames
