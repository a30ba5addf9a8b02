/*
 * Picks one target among the nodes inside a trigger and lets the creature's state machine follow
 * from it. Stage 3 binds the trigger, joins its enter and leave events and links the brain's
 * "routine" and "alarm" states by two transitions that read hasIntruder on this component. A node
 * that enters is watched for changes in its life and invincibility until it leaves; these events
 * and the trigger's own lead to selectTarget, which chooses the target and sends
 * "intruderTargetChanged". Trigger and target are held as handles and looked up at each use.
 */
#include "Kestrane/creatures/AlarmedByIntruder.h"

#include <algorithm>
#include "Kestrane/GameState.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(AlarmedByIntruder, UpdatePhase::None)

namespace {

using AlarmTypeList = std::vector<FixedSymbol>;

// Undoes both halves of a join: the event's connection to this component and the manager's record
// of the listener.
void alarmStopListening(const AlarmedByIntruder* self, Event* event) {
    if (!event) return;
    event->disconnect(self);
    EventManager::instance().forgetListener(self, event);
}

} // namespace

void AlarmedByIntruder::registerProperties() {
    const PropertyRegistrar<Def> defs{"AlarmedByIntruder::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "triggerNode", "", &Def::triggerNode, Symbol());
    defs.field<AlarmTypeList>(ValueType::FixedSymbolList, "priorityList", "", &Def::priorityList, AlarmTypeList());
    defs.field<bool>(ValueType::Bool, "ignoreInvincible", "", &Def::ignoreInvincible, true);
    defs.field<bool>(ValueType::Bool, "ignoreDead", "", &Def::ignoreDead, true);

    using A = AlarmedByIntruder;
    const PropertyRegistrar<A> own{"AlarmedByIntruder"};
    // This value goes through a setter because a new name also has to bind a new trigger. The
    // plain fields below are simply read at the next selection.
    own.rw<Symbol, &A::triggerNodeName, &A::setTriggerNodeName>(ValueType::ObjectName, "triggerNode", "", Symbol());
    own.field<AlarmTypeList>(ValueType::FixedSymbolList, "priorityList", "", &A::priorityList, AlarmTypeList());
    own.field<bool>(ValueType::Bool, "ignoreInvincible", "", &A::ignoreInvincible, true);
    own.field<bool>(ValueType::Bool, "ignoreDead", "", &A::ignoreDead, true);
    own.ro<bool, &A::hasIntruder>(ValueType::Bool, "hasIntruder");
    own.ro<Symbol, &A::selectedTargetName>(ValueType::SymbolName, "selectedTargetName");
}

void AlarmedByIntruder::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_boundTrigger = PoolHandle();
        m_target = PoolHandle();
        m_reportedNoBrain = false;
    } else if (stage == 3) {
        // Every node of the scene exists now: a path binds that could not
        // before.
        setTriggerNodeName(m_triggerNode);
        Trigger* trigger = boundTrigger();
        // Without a trigger the brain gets no transitions either, so this component leaves its
        // states alone.
        if (!trigger) return;
        trigger->resolveEvents();
        joinOnce<AlarmedByIntruder, &AlarmedByIntruder::onTriggerEnter>(this, trigger->enterEvent());
        joinOnce<AlarmedByIntruder, &AlarmedByIntruder::onTriggerLeave>(this, trigger->leaveEvent());
        connectToBrain();
    }
}

void AlarmedByIntruder::connectToBrain() {
    auto* brain = m_node ? m_node->getComponent<CreatureBrain>() : nullptr;
    State* routine = brain ? brain->getState("routine") : nullptr;
    State* alarm = brain ? brain->getState("alarm") : nullptr;
    // A missing brain and a missing state end the same way: no transitions, though targets are
    // still selected and announced. The flag holds the log to one message until stage 0 clears it.
    if (!routine || !alarm) {
        if (!m_reportedNoBrain)
            TUL_LOG("AlarmedByIntruder on '%s': no CreatureBrain on the node; the target alarms nobody",
                    m_node ? m_node->fullName().c_str() : "");
        m_reportedNoBrain = true;
        return;
    }
    // The tests read this very component, whatever other alarms the node has.
    const PropertyBase* flag = PropertyManager::instance().findProperty("AlarmedByIntruder", "hasIntruder");
    // A transition is built with the state it leads to and added to the state it leaves. The two
    // conditions are opposites, so just one of them can hold at a time.
    auto* toAlarm = new PropertyTransition(alarm);
    toAlarm->addCondition(flag, true, static_cast<Component*>(this));
    routine->addTransition(toAlarm);
    auto* toRoutine = new PropertyTransition(routine);
    toRoutine->addCondition(flag, false, static_cast<Component*>(this));
    alarm->addTransition(toRoutine);
}

void AlarmedByIntruder::setTriggerNodeName(Symbol name) {
    m_triggerNode = name;
    // Cleared before the search, so that a name that finds nothing does not leave the trigger of
    // the old name bound.
    m_boundTrigger = PoolHandle();
    const u32 triggerType = Trigger::s_componentType.id;
    Component* found = nullptr;
    // The name is first taken as that of a node anywhere, and only if there is none is it searched
    // from this node. A node that is found but has no Trigger ends the search with nothing bound.
    if (Node* node = Node::find(name))
        found = ComponentManager::findComponent(triggerType, node->components());
    else if (m_node)
        found = m_node->findComponent(static_cast<u16>(triggerType), false, name, false, false);
    if (found) m_boundTrigger = found->handle();
}

Trigger* AlarmedByIntruder::boundTrigger() const {
    // The cast fits because the lookup asks for Trigger's own type id.
    return static_cast<Trigger*>(liveComponent(Trigger::s_componentType.id, m_boundTrigger));
}

Node* AlarmedByIntruder::selectedTarget() const { return Node::get(m_target); }

Symbol AlarmedByIntruder::selectedTargetName() const {
    const Node* target = selectedTarget();
    return target ? target->name() : Symbol();
}

void AlarmedByIntruder::selectTarget() {
    Node* best = nullptr;
    if (const Trigger* trigger = boundTrigger()) {
        // Entries from the limit on can no longer win.
        std::size_t limit = priorityList.size();
        // The lowest list index wins. With three entries and a first node matching entry 2, the
        // limit becomes 2; a second node is tested against 0 and 1 only, and a match at 1 replaces
        // the first. On a tie the node that comes first in the trigger's order stays.
        for (PoolHandle handle : trigger->nodesInside()) {
            Node* node = Node::get(handle);
            // A handle may outlive its node, and the creature standing in its own trigger is no
            // intruder.
            if (!node || node == m_node) continue;
            if (ignoreInvincible && isNodeInvincible(node)) continue;
            if (ignoreDead && !isNodeAlive(node)) continue;
            // With an empty list the first fit node is taken. With a filled list, a node that
            // matches no entry is not chosen at all.
            if (priorityList.empty()) {
                best = node;
                break;
            }
            for (std::size_t entry = 0; entry < limit; ++entry) {
                if (!ComponentManager::findComponentByTypeName(priorityList[entry], node->components())) continue;
                best = node;
                limit = entry;
                break;
            }
            // A match of entry 0 cannot be beaten, so the remaining nodes need no test.
            if (limit == 0) break;
        }
    }
    // By handle: a target that has gone differs from every choice, none too.
    const PoolHandle chosen = best ? best->handle() : PoolHandle();
    if (chosen == m_target) return;
    // Stored before the event goes out, so a listener that asks for selectedTarget() gets the new
    // one. The payload is null when the last target is lost.
    m_target = chosen;
    if (m_node) EventManager::instance().send(m_node, "intruderTargetChanged", best);
}

Node* AlarmedByIntruder::randomIntruder() const {
    const Trigger* trigger = boundTrigger();
    if (!trigger) return nullptr;
    std::vector<Node*> choice;
    for (PoolHandle handle : trigger->nodesInside()) {
        Node* node = Node::get(handle);
        // Stricter and looser than selectTarget: invincible nodes are left out even when
        // ignoreInvincible is off, while ignoreDead and priorityList play no part.
        if (node && node != m_node && !isNodeInvincible(node)) choice.push_back(node);
    }
    if (choice.empty()) return nullptr;
    const u32 count = static_cast<u32>(choice.size());
    // Holds the index inside the list: with 3 nodes it is at most 2. The return for an empty list
    // has to come before this, because count - 1 would wrap around at 0.
    return choice[std::min(randomIndex(0, count), count - 1)];
}

void AlarmedByIntruder::watchIntruder(Node* node, bool watch) {
    if (!node) return;
    EventManager& events = EventManager::instance();
    // These events can only make a node less fit, so they matter just for the current target, and
    // onTargetEvent checks the sender.
    for (const char* name : {"invincible", "enterDead"}) {
        Event* event = events.getNodeEvent(node, name);
        if (watch)
            joinOnce<AlarmedByIntruder, &AlarmedByIntruder::onTargetEvent>(this, event);
        else
            alarmStopListening(this, event);
    }
    // These events can make a node fit again. It may now outrank the target, or be the first one,
    // so onIntruderEvent selects anew whoever sent them.
    for (const char* name : {"vincible", "exitDead"}) {
        Event* event = events.getNodeEvent(node, name);
        if (watch)
            joinOnce<AlarmedByIntruder, &AlarmedByIntruder::onIntruderEvent>(this, event);
        else
            alarmStopListening(this, event);
    }
}

void AlarmedByIntruder::onTriggerEnter(void* node) {
    watchIntruder(static_cast<Node*>(node), true);
    selectTarget();
}

void AlarmedByIntruder::onTriggerLeave(void* node) {
    // Takes off the connections made on entry; otherwise a node outside the trigger would go on
    // causing selections.
    watchIntruder(static_cast<Node*>(node), false);
    selectTarget();
}

void AlarmedByIntruder::onTargetEvent(void* sender) {
    const Node* target = selectedTarget();
    // Compared by the live node: with no target, or one that is gone, nothing is selected here.
    if (target && static_cast<Node*>(sender) == target) selectTarget();
}

void AlarmedByIntruder::onIntruderEvent(void* /*sender*/) { selectTarget(); }

void AlarmedByIntruder::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Goes through the setter so the binding follows the name. If the node does not exist yet, the
    // handle stays empty and stage 3 tries again.
    setTriggerNodeName(own->triggerNode);
    priorityList = own->priorityList;
    ignoreInvincible = own->ignoreInvincible;
    ignoreDead = own->ignoreDead;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void AlarmedByIntruder::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // Saves the name and not the binding, since a handle means nothing to another component made
    // from this definition.
    own->triggerNode = m_triggerNode;
    own->priorityList = priorityList;
    own->ignoreInvincible = ignoreInvincible;
    own->ignoreDead = ignoreDead;
}

Component::Def* AlarmedByIntruder::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* AlarmedByIntruder::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
