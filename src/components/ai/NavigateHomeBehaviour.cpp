/*
 * Steers a creature toward its home while the behaviour is active. Init stage 3 or a new name
 * binds the home node through setHome, and a spawned event may bind the spawner instead;
 * homePosition turns that binding into a point. The enter method joins the node's stopMoving and
 * routed events and sends the first navigateTo; from then on those events and update send the
 * creature again. The retry task that onRouted schedules is created in setHome, so setHome must
 * have run before a failed route can be retried.
 */
#include "components/ai/NavigateHomeBehaviour.h"

#include "components/ai/Navigate.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(NavigateHomeBehaviour, UpdatePhase::FrameRender)

namespace {

constexpr f32 kRetryDelay = 0.1f;

// Takes the listener off on both sides, at the event and in the EventManager's record. A null node
// or an event that isn't found ends the call early, so leave can run without a node.
void disconnectFrom(NavigateHomeBehaviour* self, Node* node, const char* name) {
    EventManager& events = EventManager::instance();
    Event* event = node ? events.findEvent(EventManager::eventKey(node, name)) : nullptr;
    if (!event) return;
    event->disconnect(self);
    events.forgetListener(self, event);
}

} // namespace

void NavigateHomeBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"NavigateHomeBehaviour::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "home", "", &Def::home, Symbol());
    defs.field<bool>(ValueType::Bool, "updateTarget", "", &Def::updateTarget, false);
    defs.field<V2f>(ValueType::Vec2f, "initialPosition", "", &Def::initialPosition, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "useSpawnPosition", "", &Def::useSpawnPosition, true);
    const PropertyRegistrar<NavigateHomeBehaviour> own{"NavigateHomeBehaviour"};
    own.rw<Symbol, &NavigateHomeBehaviour::home, &NavigateHomeBehaviour::setHome>(ValueType::ObjectName, "home", "",
                                                                                    Symbol());
    own.field<bool>(ValueType::Bool, "updateTarget", "", &NavigateHomeBehaviour::updateTarget, false);
    own.field<V2f>(ValueType::Vec2f, "initialPosition", "", &NavigateHomeBehaviour::initialPosition,
                   V2f(0.0f, 0.0f));
    own.field<bool>(ValueType::Bool, "useSpawnPosition", "", &NavigateHomeBehaviour::useSpawnPosition, true);
}

Node* NavigateHomeBehaviour::homeNode() const { return Node::get(m_homeNode); }

// The handle is resolved on each call, so a home destroyed between two calls changes the result
// without any event.
V2f NavigateHomeBehaviour::homePosition() const {
    Node* node = homeNode();
    return node ? node->pivotWorldPosition() : initialPosition;
}

Symbol NavigateHomeBehaviour::home() const {
    Node* node = homeNode();
    return node ? node->name() : m_home;
}

// Before stage 3 only the name is kept; stage 3 calls again with it. An empty or unknown name
// leaves no node bound, though m_home still holds the name for writeDef. The lookup is made once
// per call, so a node that appears later under that name isn't picked up until setHome runs again.
void NavigateHomeBehaviour::setHome(Symbol name) {
    m_home = name;
    if (m_initStage <= 2) return;
    Node* node = name.empty() ? nullptr : Node::findNode(name);
    m_homeNode = node ? node->handle() : PoolHandle();
    TaskManager& tasks = TaskManager::instance();
    // The old task has to go before its handle is overwritten, since m_retryTask is the one
    // reference this class keeps to it.
    tasks.cancel(m_retryTask, true);
    m_retryTask = (new Task1<void, NavigateBehaviour, const V2f&>(this, &NavigateBehaviour::navigateTo,
                                                                   homePosition()))
                      ->handle();
    // At stage 3 the home is bound without moving; a later change redirects the creature at once
    // if the behaviour is active.
    if (m_initStage > 3 && active()) navigateTo(homePosition());
}

void NavigateHomeBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        m_homeNode = PoolHandle();
        TaskManager::instance().cancel(m_retryTask, true);
        m_retryTask = PoolHandle();
    }
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 2 && m_node) {
        // Without a player (in the editor) the creature's home is where it
        // stands; its Def keeps the designer's value, which a save from
        // the editor writes back unchanged.
        if (Tulvar::instance().isSavingDisabled())
            initialPosition = m_node->position();
        joinOnce<NavigateHomeBehaviour, &NavigateHomeBehaviour::onSpawned>(this, EventManager::instance().getNodeEvent(m_node, "spawned"));
    } else if (stage == 3) {
        setHome(m_home);
    }
}

void NavigateHomeBehaviour::release() {
    NavigateBehaviour::release();
    TaskManager::instance().cancel(m_retryTask, true);
    m_retryTask = PoolHandle();
    m_homeNode = PoolHandle();
}

void NavigateHomeBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    if (m_node) {
        // Joined before the navigateTo below, so events raised by that first request already reach
        // this behaviour.
        EventManager& events = EventManager::instance();
        joinOnce<NavigateHomeBehaviour, &NavigateHomeBehaviour::onStopMoving>(this, events.getNodeEvent(m_node, "stopMoving"));
        joinOnce<NavigateHomeBehaviour, &NavigateHomeBehaviour::onRouted>(this, events.getNodeEvent(m_node, "routed"));
    }
    navigateTo(homePosition());
}

void NavigateHomeBehaviour::leave(void* nextState) {
    NavigateBehaviour::leave(nextState);
    // Unlike in release, m_retryTask keeps its value: setHome alone creates the task, and after
    // the next enter onRouted schedules it through the same handle.
    TaskManager::instance().cancel(m_retryTask, false);
    disconnectFrom(this, m_node, "stopMoving");
    disconnectFrom(this, m_node, "routed");
}

void NavigateHomeBehaviour::update(u32 /*phase*/) {
    if (updateTarget) navigateTo(homePosition());
}

// Replaces whatever node setHome bound, but leaves m_home alone. A null spawner unbinds the home,
// which makes initialPosition the target.
void NavigateHomeBehaviour::onSpawned(void* spawner) {
    if (!useSpawnPosition) return;
    auto* node = static_cast<Node*>(spawner);
    m_homeNode = node ? node->handle() : PoolHandle();
    if (active()) navigateTo(homePosition());
}

void NavigateHomeBehaviour::onRouted(void* /*navigate*/) {
    Navigate* own = navigate();
    // The next attempt runs outside this handler. While the target stays unreachable, each routed
    // event schedules one more attempt 0.1 s later.
    if (own && !own->isTargetReachable()) TaskManager::instance().schedule(m_retryTask, false, false, kRetryDelay);
}

void NavigateHomeBehaviour::onStopMoving(void* /*navigate*/) {
    Navigate* own = navigate();
    if (own && !own->targetReached()) navigateTo(homePosition());
}

void NavigateHomeBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // This goes past NavigateBehaviour straight to Component, so state and useRouter have to be
    // applied by hand below.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    bindState(own->state);
    useRouter = own->useRouter;
    setHome(own->home);
    updateTarget = own->updateTarget;
    initialPosition = own->initialPosition;
    useSpawnPosition = own->useSpawnPosition;
    if (reinit) onInitStage(nullptr, 1);
}

void NavigateHomeBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // With a node bound this is the node's name, so a creature bound to its spawner writes the
    // spawner's name and not the one given in setHome.
    own->home = home();
    own->updateTarget = updateTarget;
    own->initialPosition = initialPosition;
    own->useSpawnPosition = useSpawnPosition;
}

Component::Def* NavigateHomeBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* NavigateHomeBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
