/*
 * Relays a trigger's enter, stay and leave events to the intruding nodes under names chosen per
 * notifier. Stage 2 binds to a Trigger on the same node and connects small static handlers to its
 * event records; from then on those events drive everything. An entry resolves the intruder's stay
 * key and remembers it by handle, stays are sent through that key, and the leave forgets it. The
 * names are cleared at stage 0 and used at stage 2, so they must be set in between.
 */
#include "components/logic/TriggerNotifier.h"

#include <cstdio>
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TriggerNotifier, UpdatePhase::None)

void TriggerNotifier::registerProperties() {
    const PropertyRegistrar<Def> defs{"TriggerNotifier::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "triggerName", "", &Def::triggerName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "notifyEnter", "", &Def::notifyEnter, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "notifyStay", "", &Def::notifyStay, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "notifyLeave", "", &Def::notifyLeave, Symbol());

    using T = TriggerNotifier;
    const PropertyRegistrar<T> live{"TriggerNotifier"};
    live.field<Symbol>(ValueType::SymbolName, "triggerName", "", &T::triggerName, Symbol());
    live.field<Symbol>(ValueType::SymbolName, "notifyEnter", "", &T::notifyEnter, Symbol());
    live.field<Symbol>(ValueType::SymbolName, "notifyStay", "", &T::notifyStay, Symbol());
    live.field<Symbol>(ValueType::SymbolName, "notifyLeave", "", &T::notifyLeave, Symbol());
}

void TriggerNotifier::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // The names go too, so a definition read before this stage would be lost.
        m_trigger = PoolHandle();
        m_stayEvents.clear();
        triggerName = notifyEnter = notifyStay = notifyLeave = Symbol();
    } else if (stage == 2) {
        bind();
    }
}

// The handle is cleared before the search, so a notifier that finds no trigger ends up with none
// rather than keeping an earlier one.
void TriggerNotifier::bind() {
    m_trigger = PoolHandle();
    if (!m_node) return;
    // The search is limited to Trigger's type id, which is what makes the static_cast valid.
    auto* found = static_cast<Trigger*>(
        m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id), false, triggerName, false, false));
    if (!found) {
        char text[2048];
        // snprintf cuts the message at 2047 characters plus the terminator, so long node paths
        // cannot overrun the buffer.
        std::snprintf(text, sizeof text, "TriggerNotifier %s has no trigger %s", m_node->fullName().c_str(),
                      triggerName.c_str());
        EditorView::current().notifyComponent(1, text, this);
        return;
    }
    m_trigger = found->handle();
    // A trigger later in the node's order has not resolved its events yet:
    // its records are made now, so the order of the two does not matter.
    EventManager& events = EventManager::instance();
    // Skips an event this notifier is already connected to, so binding again does not make one
    // entry reach the intruder twice. The handlers capture nothing and therefore convert to plain
    // function pointers; the notifier comes back to them as the first argument.
    auto join = [this, &events](Event* event, void (*handler)(void*, void*)) {
        if (!event || event->isConnected(this)) return;
        event->connect(this, handler);
        events.addListener(this, event);
    };
    join(found->enterEvent(),
         [](void* self, void* node) { static_cast<TriggerNotifier*>(self)->onEnter(static_cast<Node*>(node)); });
    join(found->leaveEvent(),
         [](void* self, void* node) { static_cast<TriggerNotifier*>(self)->onLeave(static_cast<Node*>(node)); });
    // Decided at bind time: without a stay name the notifier is not called for stays at all.
    if (!notifyStay.empty())
        join(found->stayEvent(),
             [](void* self, void* node) { static_cast<TriggerNotifier*>(self)->onStay(static_cast<Node*>(node)); });
}

Trigger* TriggerNotifier::trigger() const {
    return Actions::liveComponent<Trigger>(m_trigger);
}

void TriggerNotifier::dropDeadEntries() {
    // The iterator moves exactly once per round: erase already returns the element after the
    // removed one, so a further step would skip an entry.
    for (auto it = m_stayEvents.begin(); it != m_stayEvents.end();)
        it = Node::get(it->first) ? std::next(it) : m_stayEvents.erase(it);
}

void TriggerNotifier::onEnter(Node* node) {
    // Comes before the null test, so even an event with a null node clears out the dead entries.
    dropDeadEntries();
    if (!node) return;
    EventManager& events = EventManager::instance();
    const PoolHandle handle = node->handle();
    if (!notifyStay.empty() && !m_stayEvents.count(handle)) {
        // The name is resolved against the intruder once, here, so that each later stay costs only
        // a map lookup. An intruder that still has an entry keeps its first key.
        const Symbol key = EventManager::eventKey(node, notifyStay.c_str());
        events.getEvent(key);
        m_stayEvents.emplace(handle, key);
    }
    if (!notifyEnter.empty()) events.send(node, notifyEnter.c_str(), this);
}

void TriggerNotifier::onStay(Node* node) {
    if (!node) return;
    auto found = m_stayEvents.find(node->handle());
    // No entry means that notifyStay was empty when the node entered, or that the entry was
    // already dropped; the stay is then silently ignored.
    if (found == m_stayEvents.end()) return;
    EventManager::instance().sendKey(found->second, this);
}

void TriggerNotifier::onLeave(Node* node) {
    dropDeadEntries();
    if (!node) return;
    // Taken before the send, because a listener may destroy the node; the erase afterwards needs
    // only the handle.
    const PoolHandle handle = node->handle();
    if (!notifyLeave.empty()) EventManager::instance().send(node, notifyLeave.c_str(), this);
    m_stayEvents.erase(handle);
}

void TriggerNotifier::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to reinitialise, so that this happens once, below, after the own fields
    // are filled.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    triggerName = own->triggerName;
    notifyEnter = own->notifyEnter;
    notifyStay = own->notifyStay;
    notifyLeave = own->notifyLeave;
    // Stage 1 has no branch in onInitStage, so the names just read are kept and the existing
    // binding is not redone.
    if (reinit) onInitStage(nullptr, 1);
}

void TriggerNotifier::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->triggerName = triggerName;
    own->notifyEnter = notifyEnter;
    own->notifyStay = notifyStay;
    own->notifyLeave = notifyLeave;
}

Component::Def* TriggerNotifier::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TriggerNotifier::defaultDef() const {
    // Built at the first call and kept for the whole run; callers share it and must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
