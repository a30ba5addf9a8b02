/*
 * Turns an event into a single impulse on the body of the component's own node. Both components
 * follow the same stages: 0 resets the pooled fields, 2 takes a handle to the node's body and 3
 * connects to the event, so the body is known before the event can call. The handle is looked up
 * again at each push, so a body that has gone ends the push quietly. Box2dPushOnEvent also
 * remembers the key of the event it joined, because its name can change while it is connected.
 */
#include "components/box2d/Box2dImpulses.h"

#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Box2dPushAtSpawn, UpdatePhase::None)
TUL_REGISTER_COMPONENT(Box2dPushOnEvent, UpdatePhase::None)

namespace {

// No node and no body both give an empty handle, so the stages need no test of their own.
PoolHandle box2dImpulsesBodyHandleOf(Node* node) {
    Box2dBody* body = node ? node->getComponent<Box2dBody>() : nullptr;
    return body ? body->handle() : PoolHandle();
}

} // namespace

// ---- Box2dPushAtSpawn ---------------------------------------------------------------------

void Box2dPushAtSpawn::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dPushAtSpawn::Def"};
    // The default 1 stands here, in the live property below, in both field initialisers and in
    // stage 0; a change has to reach them all.
    defs.field<f32>(ValueType::F32, "acceleration", "", &Def::acceleration, 1.0f);
    defs.field<bool>(ValueType::Bool, "massIndependent", "", &Def::massIndependent, false);

    using T = Box2dPushAtSpawn;
    const PropertyRegistrar<T> live{"Box2dPushAtSpawn"};
    live.field<f32>(ValueType::F32, "acceleration", "", &T::acceleration, 1.0f);
    live.field<bool>(ValueType::Bool, "massIndependent", "", &T::massIndependent, false);
}

void Box2dPushAtSpawn::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        acceleration = 1.0f;
        massIndependent = false;
        m_body = PoolHandle();
    } else if (stage == 2) {
        m_body = box2dImpulsesBodyHandleOf(m_node);
    } else if (stage == 3 && m_node) {
        // Spawners announce a tree on its root, whichever node of it we sit on.
        EventManager& events = EventManager::instance();
        Event* spawned = events.getNodeEvent(m_node->root(), "spawned");
        // Should stage 3 run again, this test keeps a second connection from being made.
        if (spawned && !spawned->isConnected(this)) {
            spawned->connect(this, [](void* self, void* payload) {
                static_cast<Box2dPushAtSpawn*>(self)->onSpawned(static_cast<Node*>(payload));
            });
            events.addListener(this, spawned);
        }
    }
}

void Box2dPushAtSpawn::release() {
    m_body = PoolHandle();
    Component::release();
}

void Box2dPushAtSpawn::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    acceleration = def->acceleration;
    massIndependent = def->massIndependent;
    // Stage 1 resets none of the fields just read; stage 0 would wipe them.
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dPushAtSpawn::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->acceleration = acceleration;
    def->massIndependent = massIndependent;
}

Component::Def* Box2dPushAtSpawn::createDef() const {
    // The caller gets a new object holding the component's current values, unlike the one shared
    // object of defaultDef.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dPushAtSpawn::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* Box2dPushAtSpawn::body() const { return Box2dBody::fromHandle(m_body); }

void Box2dPushAtSpawn::onSpawned(Node* spawner) {
    Box2dBody* own = body();
    Box2dBody* source = spawner ? spawner->getComponent<Box2dBody>() : nullptr;
    if (!own || !source) return;
    // The scaled velocity is used as the impulse itself: (4, 2) with acceleration 0.5 gives (2,
    // 1). A negative factor pushes against the spawner's motion. Whether the mass counts is left
    // to the body through massIndependent.
    own->applyImpulseAtCenter(source->velocity() * acceleration, massIndependent);
}

// ---- Box2dPushOnEvent ---------------------------------------------------------------------

void Box2dPushOnEvent::registerProperties() {
    const PropertyRegistrar<Def> defs{"Box2dPushOnEvent::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<V2f>(ValueType::Vec2f, "velocity", "", &Def::velocity, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "massIndependent", "", &Def::massIndependent, false);
    defs.field<V2f>(ValueType::Vec2f, "localPosition", "", &Def::localPosition, V2f(0.0f, 0.0f));

    using T = Box2dPushOnEvent;
    const PropertyRegistrar<T> live{"Box2dPushOnEvent"};
    live.field<Symbol>(ValueType::SymbolName, "event", "", &T::event, Symbol());
    live.field<V2f>(ValueType::Vec2f, "velocity", "", &T::velocity, V2f(0.0f, 0.0f));
    live.field<bool>(ValueType::Bool, "massIndependent", "", &T::massIndependent, false);
    live.field<V2f>(ValueType::Vec2f, "localPosition", "", &T::localPosition, V2f(0.0f, 0.0f));
    PropertyManager::instance().registerProperty(
        new CallbackProperty<T, &T::push>("Box2dPushOnEvent", "push", ""));
}

void Box2dPushOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        velocity = V2f(0.0f, 0.0f);
        massIndependent = false;
        event = Symbol();
        localPosition = V2f(0.0f, 0.0f);
        m_body = PoolHandle();
        m_connected = Symbol();
    } else if (stage == 2) {
        m_body = box2dImpulsesBodyHandleOf(m_node);
    } else if (stage == 3) {
        // The field is passed by value, so subscribe can assign `event` from its argument. A
        // connection from before is left and then made afresh.
        subscribe(event);
    }
}

void Box2dPushOnEvent::release() {
    m_body = PoolHandle();
    m_connected = Symbol();
    Component::release();
}

void Box2dPushOnEvent::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    // Only stored: the next stage 3 moves the connection.
    event = def->event;
    velocity = def->velocity;
    massIndependent = def->massIndependent;
    localPosition = def->localPosition;
    if (reinit) onInitStage(nullptr, 1);
}

void Box2dPushOnEvent::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->event = event;
    def->velocity = velocity;
    def->massIndependent = massIndependent;
    def->localPosition = localPosition;
}

Component::Def* Box2dPushOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Box2dPushOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* Box2dPushOnEvent::body() const { return Box2dBody::fromHandle(m_body); }

void Box2dPushOnEvent::push() {
    // An impulse whose line misses the centre of mass also changes the body's spin, so
    // localPosition matters even when velocity stays the same.
    if (Box2dBody* own = body()) own->applyImpulseAtLocalPosition(velocity, localPosition, massIndependent);
}

void Box2dPushOnEvent::subscribe(Symbol name) {
    EventManager& events = EventManager::instance();
    // The event answered now is left by the key it was joined under: the
    // stored name may have been changed since, and a path may resolve to
    // another node by now.
    if (!m_connected.empty()) {
        // The old event may no longer be found; then clearing the key is all that is left to do.
        if (Event* old = events.findEvent(m_connected)) {
            old->disconnect(this);
            // Undoes the addListener that went with the connect, so both records of the connection
            // go together.
            events.forgetListener(this, old);
        }
        m_connected = Symbol();
    }
    event = name;
    // Before stage 2 only the name is kept, and stage 3 joins it. An empty name ends here with the
    // old connection already left, which makes it the way to unsubscribe.
    if (name.empty() || m_initStage < 2 || !m_node) return;
    Event* joined = events.getNodeEvent(m_node, name.c_str());
    if (!joined) return;
    if (!joined->isConnected(this)) {
        joined->connect(this, [](void* self, void*) { static_cast<Box2dPushOnEvent*>(self)->push(); });
        events.addListener(this, joined);
    }
    // The event's own key is kept, not the given name: "parent.hit" is a path and may lead to
    // another event once the node has a new parent. If no event was found above, the key stays
    // empty although `event` holds the name.
    m_connected = joined->key();
}

} // namespace TUL
