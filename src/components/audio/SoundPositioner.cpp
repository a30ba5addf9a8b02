/*
 * Keeps a sound group at its node's world position. Initialisation names and creates the group,
 * binds the node's body and listens for the spawn event; from then on updates and spawns take the
 * position from the node, while the property setters supply it by hand. Both ways end in one
 * function that remembers the position and sends it on with the body's velocity. Release destroys
 * the group by its stored name.
 */
#include "components/audio/SoundPositioner.h"

#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/FMod/SoundManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SoundPositioner, UpdatePhase::DebugDraw | UpdatePhase::PostRender)

void SoundPositioner::registerProperties() {
    const PropertyRegistrar<Def> defs{"SoundPositioner::Def"};
    defs.field<bool>(ValueType::Bool, "manualPosition", "", &Def::manualPosition, false);
    using P = SoundPositioner;
    const PropertyRegistrar<P> own{"SoundPositioner"};
    own.field<bool>(ValueType::Bool, "manualPosition", "", &P::manualPosition, false);
    PropertyManager& pm = PropertyManager::instance();
    // These bind setters only, and the def has no position, so a position placed by hand is not
    // carried over by a def.
    pm.registerProperty(new WoProperty<P, V2f, &P::setPosition>(ValueType::Vec2f, "SoundPositioner", "position", "", true));
    pm.registerProperty(new WoProperty<P, f32, &P::setPositionX>(ValueType::F32, "SoundPositioner", "positionX", "", true));
    pm.registerProperty(new WoProperty<P, f32, &P::setPositionY>(ValueType::F32, "SoundPositioner", "positionY", "", true));
}

void SoundPositioner::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_groupName = Symbol();
        m_body = PoolHandle();
        m_lastPosition = V2f(0.0f, 0.0f);
    } else if (stage == 2 && m_node) {
        // The name, the group and the body handle must be in place before updatePosition below,
        // which sends the position and velocity to the group of that name.
        m_groupName = positionalGroupName(m_node);
        SoundManager::instance().createGroup(m_groupName, Symbol("environment"), false);
        const u32 bodyType = Box2dBody::s_componentType.id;
        Component* found = bodyType == ComponentType::noId
                               ? nullptr
                               : ComponentManager::findComponent(bodyType, m_node->components());
        m_body = found ? found->handle() : PoolHandle();
        updatePosition();
        EventManager& events = EventManager::instance();
        // The connection check keeps a repeated stage 2 from connecting this component twice.
        if (Event* spawned = events.getNodeEvent(m_node, "spawned"); spawned && !spawned->isConnected(this)) {
            spawned->connect(this, &SoundPositioner::spawnedThunk);
            events.addListener(this, spawned);
        }
    }
}

void SoundPositioner::release() {
    // Copied because the member is cleared before the group is destroyed. A component that has no
    // group name destroys nothing.
    const Symbol group = m_groupName;
    Component::release();
    m_body = PoolHandle();
    m_groupName = Symbol();
    if (!group.empty()) SoundManager::instance().destroyGroup(group);
}

void SoundPositioner::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false so that a requested reinitialisation starts from here, after
    // manualPosition has been read. Stage 1 leaves the group and the body binding as they are.
    Component::readDef(def, false);
    manualPosition = static_cast<const Def*>(def)->manualPosition;
    if (reinit) onInitStage(nullptr, 1);
}

void SoundPositioner::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->manualPosition = manualPosition;
}

Component::Def* SoundPositioner::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SoundPositioner::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SoundPositioner::spawnedThunk(void* listener, void*) { static_cast<SoundPositioner*>(listener)->updatePosition(); }

void SoundPositioner::update(u32) { updatePosition(); }

Box2dBody* SoundPositioner::body() const {
    // Resolved from the handle at each call instead of keeping a pointer, so callers must expect
    // null.
    return Actions::liveComponent<Box2dBody>(m_body);
}

V2f SoundPositioner::velocity() const {
    const Box2dBody* b = body();
    return b ? b->velocity() : V2f(0.0f, 0.0f);
}

void SoundPositioner::updatePosition() {
    if (manualPosition || !m_node) return;
    applyPosition(m_node->worldPosition());
}

void SoundPositioner::setPosition(V2f position) { applyPosition(position); }
// The other coordinate comes from the last applied position, whether it was written or taken from
// the node. From (3, 4), writing x = 10 gives (10, 4), and then y = 7 gives (10, 7).
void SoundPositioner::setPositionX(f32 x) { applyPosition(V2f(x, m_lastPosition.y)); }
void SoundPositioner::setPositionY(f32 y) { applyPosition(V2f(m_lastPosition.x, y)); }

// Hand-placed positions also carry the body's velocity, not one derived from the change in
// position.
void SoundPositioner::applyPosition(V2f position) {
    m_lastPosition = position;
    SoundManager::instance().setGroup3DAttributes(position, velocity(), m_groupName);
}

} // namespace TUL
