/*
 * Turns an event at the root of the node's tree into a delayed setActive on the component's own
 * node. Stage 3 connects the event through connectToRootEvent; when it fires, the handler calls
 * scheduleActivation or scheduleDeactivation, and both pass the node to scheduleSwitch, which
 * queues a NodeSwitchTask. The two classes differ in the flag they pass, so the steps they share
 * are templates and free functions. The event name is read at stage 3 and must be in place by
 * then.
 */
#include "components/logic/ActivateOnEvent.h"

#include <type_traits>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ActivateOnEvent, UpdatePhase::None)
TUL_REGISTER_COMPONENT(DeactivateOnEvent, UpdatePhase::None)

namespace {

// Switches a node at the end of the frame, if the node still lives then.
class NodeSwitchTask : public TaskBase {
public:
    NodeSwitchTask(PoolHandle node, bool active) : m_node(node), m_active(active) {}
    void run() override {
        if (Node* node = Node::get(m_node))
            node->setActive(m_active);
    }

private:
    PoolHandle m_node;
    bool m_active;
};

void scheduleSwitch(Node* node, bool active) {
    if (!node)
        return;
    auto* task = new NodeSwitchTask(node->handle(), active);
    const PoolHandle handle = task->handle();
    // Without a slot the manager drops the task at its next pass.
    if (handle.isNull())
        return;
    TaskManager::instance().schedule(handle, true, false, 0.0f);
}

template <class C> void registerEventProperty(const char* defOwner, const char* owner) {
    const PropertyRegistrar<typename C::Def> defs{defOwner};
    // The default repeats the initialisers of the Def and of the component. Keep them alike, or
    // the property would state another default than a fresh object holds.
    defs.template field<Symbol>(ValueType::ObjectName, "event", "", &C::Def::event, FixedSymbol("die"));
    const PropertyRegistrar<C> live{owner};
    live.template field<Symbol>(ValueType::ObjectName, "event", "", &C::event, FixedSymbol("die"));
}

template <class C> void connectToRootEvent(C* self, EventConnections& connections) {
    Node* node = self->getNode();
    // Without a node there is no root to resolve the name from, and an empty name means no event;
    // the component then stays unconnected.
    if (!node || self->event.empty())
        return;
    // The lambda captures nothing and so converts to a plain function pointer. That is why self
    // travels as the listener and is cast back to C inside.
    connections.connect(0, node->root(), self->event, self, [](void* listener, void* payload) {
        // The branch for the other class is discarded at compile time; C has no method of that
        // name, so an ordinary if would not compile.
        if constexpr (std::is_same_v<C, ActivateOnEvent>)
            static_cast<C*>(listener)->scheduleActivation(payload);
        else
            static_cast<C*>(listener)->scheduleDeactivation(payload);
    });
}

} // namespace

// ---- ActivateOnEvent ----------------------------------------------------------

void ActivateOnEvent::registerProperties() {
    registerEventProperty<ActivateOnEvent>("ActivateOnEvent::Def", "ActivateOnEvent");
}

void ActivateOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 0 starts with an empty connection list and stage 3 fills it. Stage 1, which readDef
    // sends, touches neither.
    if (stage == 0)
        m_connections.forget();
    else if (stage == 3)
        connectToRootEvent(this, m_connections);
}

void ActivateOnEvent::release() {
    // The base goes first: it disconnects the component's slots, and the list kept here is then
    // out of date and dropped.
    Component::release();
    m_connections.forget();
}

void ActivateOnEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    event = static_cast<const Def*>(def)->event;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ActivateOnEvent::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->event = event;
}

Component::Def* ActivateOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ActivateOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The payload is not used. The node is taken when the event fires, and with none scheduleSwitch
// returns at once.
void ActivateOnEvent::scheduleActivation(void*) { scheduleSwitch(m_node, true); }

// ---- DeactivateOnEvent --------------------------------------------------------

void DeactivateOnEvent::registerProperties() {
    registerEventProperty<DeactivateOnEvent>("DeactivateOnEvent::Def", "DeactivateOnEvent");
}

void DeactivateOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        m_connections.forget();
    else if (stage == 3)
        connectToRootEvent(this, m_connections);
}

void DeactivateOnEvent::release() {
    Component::release();
    m_connections.forget();
}

void DeactivateOnEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    event = static_cast<const Def*>(def)->event;
    // This call reaches only the base, so reading a Def again makes no second connection.
    if (reinit)
        onInitStage(nullptr, 1);
}

void DeactivateOnEvent::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->event = event;
}

Component::Def* DeactivateOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DeactivateOnEvent::defaultDef() const {
    // Made at the first call and never freed, so the returned pointer stays valid and later calls
    // share it.
    static const Def* defaults = new Def();
    return defaults;
}

// Schedules even if the node is already off; the task then just calls setActive(false) once more.
void DeactivateOnEvent::scheduleDeactivation(void*) { scheduleSwitch(m_node, false); }

} // namespace TUL
