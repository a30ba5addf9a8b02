/*
 * Drives one reusable timer from the node's "onAttach" and "onDetach" events. Stage 2 records the
 * start position, joins both events and creates the timer task without starting it. onDetach
 * schedules that task, onAttach cancels it, and when it runs it calls reset, which is also
 * registered as a callback property. The holder is remembered by handle so that reset can make it
 * let go before the body is moved.
 */
#include "Kestrane/gameplay/ResetPosition.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ResetPosition, UpdatePhase::None)

namespace {

// Petrifiers carry statues around; their grabs are no player's.
bool isPetrifier(Node* node) {
    // The initial false is the answer for a null holder.
    bool petrifier = false;
    if (node) node->getComponentProperty("Petrify", "isPetrifier", &petrifier);
    return petrifier;
}

} // namespace

void ResetPosition::registerProperties() {
    const PropertyRegistrar<Def> defs{"ResetPosition::Def"};
    defs.field<f32>(ValueType::F32, "timeout", "", &Def::timeout, 10.0f);
    const PropertyRegistrar<ResetPosition> own{"ResetPosition"};
    own.field<f32>(ValueType::F32, "timeout", "", &ResetPosition::timeout, 10.0f);
    own.ro<f32, &ResetPosition::timeLeft>(ValueType::F32, "timeLeft");
    PropertyManager::instance().registerProperty(
        new CallbackProperty<ResetPosition, &ResetPosition::reset>("ResetPosition", "reset", ""));
}

void ResetPosition::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_attachedNode = PoolHandle();
        m_timer = PoolHandle();
        return;
    }
    if (stage != 2 || !m_node) return;
    // Taken in stage 2 and not again in stage 1, so reading new values through readDef does not
    // move the place the object returns to.
    m_startPosition = m_node->worldPosition();
    EventManager& events = EventManager::instance();
    if (Event* attach = events.getNodeEvent(m_node, "onAttach")) {
        // Stage 2 may run again; a second connection would call the handler twice for one grab.
        if (!attach->isConnected(this))
            attach->connect(this, [](void* self, void* payload) {
                static_cast<ResetPosition*>(self)->onAttach(static_cast<Node*>(payload));
            });
        events.addListener(this, attach);
    }
    if (Event* detach = events.getNodeEvent(m_node, "onDetach")) {
        if (!detach->isConnected(this))
            detach->connect(this, [](void* self, void* payload) {
                static_cast<ResetPosition*>(self)->onDetach(static_cast<Node*>(payload));
            });
        events.addListener(this, detach);
    }
    if (!TaskManager::instance().isValid(m_timer))
        m_timer = (new Task0<void, ResetPosition>(this, &ResetPosition::reset))->handle();
}

void ResetPosition::release() {
    TaskManager::instance().cancel(m_timer, true);
    m_timer = PoolHandle();
    m_attachedNode = PoolHandle();
    Component::release();
}

void ResetPosition::onAttach(Node* holder) {
    const bool petrifier = isPetrifier(holder);
    // A petrifier is recorded as holder like any other, although the timer ignores it. With a
    // timeout of 10, an object dropped at 0 s and taken by a petrifier at 4 s is still reset at 10
    // s, and reset then tells the petrifier to let go.
    m_attachedNode = holder ? holder->handle() : PoolHandle();
    // Passing false keeps the task for the next schedule; release passes true and drops the
    // handle.
    if (!petrifier) TaskManager::instance().cancel(m_timer, false);
}

void ResetPosition::onDetach(Node* holder) {
    if (!isActive()) return;
    const bool petrifier = isPetrifier(holder);
    m_attachedNode = PoolHandle();
    if (!petrifier) TaskManager::instance().schedule(m_timer, false, false, timeout);
}

void ResetPosition::reset() {
    // reset can also be called from outside while the timer runs; that run would otherwise move
    // the object a second time.
    TaskManager::instance().cancel(m_timer, false);
    // Taken before the holder lets go, since afterwards no member may be read until the node has
    // been found again.
    const PoolHandle own = m_node ? m_node->handle() : PoolHandle();
    if (Node* holder = Node::get(m_attachedNode)) holder->callComponentCallback("Grabber", "releaseTarget");
    // Letting go may end the object.
    Node* node = Node::get(own);
    if (!node) return;
    node->setComponentProperty("Box2dBody", "position", &m_startPosition);
    EventManager::instance().send(node, "onReset", this);
}

f32 ResetPosition::timeLeft() const {
    const TaskManager& tasks = TaskManager::instance();
    // With a timeout of 10, an object dropped 3 s ago answers 7, and a held one answers 10.
    return tasks.isScheduled(m_timer) ? tasks.timeLeft(m_timer) : timeout;
}

void ResetPosition::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    timeout = static_cast<const Def*>(base)->timeout;
    // A timer already running keeps the delay it was scheduled with; the new timeout counts from
    // the next release.
    if (reinit) onInitStage(nullptr, 1);
}

void ResetPosition::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->timeout = timeout;
}

Component::Def* ResetPosition::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ResetPosition::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
