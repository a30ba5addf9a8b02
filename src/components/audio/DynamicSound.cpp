/*
 * Plays a sound event at a volume computed from a number. The base class maps the number to a
 * volume in trigger(f32) and reaches the sound through a handle bound at stage 2. The two derived
 * classes only supply the number: one from the payload of a collision event, the other by reading
 * a float property through a path. Each binds its source during the init stages and finds it again
 * when its setting changes later.
 */
#include "components/audio/DynamicSound.h"

#include <string>
#include "components/audio/SoundEvent.h"
#include "components/box2d/CollisionEvent.h"
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/FMod/Sound.h"

namespace TUL {

TUL_REGISTER_COMPONENT(DynamicSound, UpdatePhase::None)
TUL_REGISTER_COMPONENT(CollisionSound, UpdatePhase::None)
TUL_REGISTER_COMPONENT(PropertyBasedSound, UpdatePhase::FixedLogic)

namespace {

constexpr u32 warningLevel = 1;

void warn(const Component* component, const std::string& text) {
    EditorView::current().notifyComponent(warningLevel, text.c_str(), component);
}

} // namespace

// ---- DynamicSound ---------------------------------------------------------------

void DynamicSound::registerProperties() {
    const PropertyRegistrar<Def> defs{"DynamicSound::Def"};
    defs.field<V2f>(ValueType::Vec2f, "parameterRange", "", &Def::parameterRange, V2f(10.0f, 100.0f));
    defs.field<f32>(ValueType::F32, "minVolume", "", &Def::minVolume, 0.1f);
    defs.field<f32>(ValueType::F32, "maxVolume", "", &Def::maxVolume, 1.0f);
    defs.field<bool>(ValueType::Bool, "updateVolume", "", &Def::updateVolume, false);
    using D = DynamicSound;
    const PropertyRegistrar<D> own{"DynamicSound"};
    // Plain fields without setters are enough here, as trigger reads them afresh at each call.
    own.field<V2f>(ValueType::Vec2f, "parameterRange", "", &D::parameterRange, V2f(10.0f, 100.0f));
    own.field<f32>(ValueType::F32, "minVolume", "", &D::minVolume, 0.1f);
    own.field<f32>(ValueType::F32, "maxVolume", "", &D::maxVolume, 1.0f);
    own.field<bool>(ValueType::Bool, "updateVolume", "", &D::updateVolume, false);
    // Writing this property is the same as calling trigger, so a write can start the sound; there
    // is nothing to read back.
    PropertyManager::instance().registerProperty(
        new WoProperty<D, f32, &D::trigger>(ValueType::F32, "DynamicSound", "parameter", "", true));
}

void DynamicSound::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_soundEvent = PoolHandle();
    } else if (stage == 2) {
        // The sound event is found by this component's own name, so the two must be named alike on
        // the same node. A component without a name finds none and ends in the warning below.
        if (!m_name.empty() && m_node && SoundEvent::s_componentType.id != ComponentType::noId) {
            Component* found =
                m_node->findComponent(static_cast<u16>(SoundEvent::s_componentType.id), true, m_name, false, false);
            m_soundEvent = found ? found->handle() : PoolHandle();
        }
        if (m_soundEvent.isNull()) {
            const char* type = m_type && !m_type->name.empty() ? m_type->name.c_str() : "";
            warn(this, std::string("No matching SoundEvent component named '") + m_name.c_str() + "' for '" + type +
                           "'");
        }
    }
}

// Shared by the readDef methods of this class and the derived ones. It never reinitialises, so a
// derived class can read its own fields as well before it does so once at the end.
void DynamicSound::readOwnDef(const Def& def) {
    Component::readDef(&def, false);
    parameterRange = def.parameterRange;
    minVolume = def.minVolume;
    maxVolume = def.maxVolume;
    updateVolume = def.updateVolume;
}

void DynamicSound::writeOwnDef(Def& def) const {
    Component::writeDef(&def);
    def.parameterRange = parameterRange;
    def.minVolume = minVolume;
    def.maxVolume = maxVolume;
    def.updateVolume = updateVolume;
}

// The cast is unchecked: def must be the Def of this class or one derived from it.
void DynamicSound::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    readOwnDef(*static_cast<const Def*>(def));
    if (reinit) onInitStage(nullptr, 1);
}

void DynamicSound::writeDef(Component::Def* def) const {
    if (def) writeOwnDef(*static_cast<Def*>(def));
}

Component::Def* DynamicSound::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// The object is shared and never freed, so callers must not delete it.
const Component::Def* DynamicSound::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Resolved anew at each use, since the sound event may go away while this component lives; callers
// have to test for null.
SoundEvent* DynamicSound::soundEvent() const { return Actions::liveComponent<SoundEvent>(m_soundEvent); }

// Maps the value linearly from the range to the volumes. With a range of 10 to 100 and volumes of
// 0.1 to 1, a value of 55 gives 0.55, and 200 is held at 1.
void DynamicSound::trigger(f32 value) {
    if (!isActive()) return;
    const f32 lo = parameterRange.x;
    const f32 hi = parameterRange.y;
    // Below the range nothing is started. With updateVolume the volume is set to 0 instead, so a
    // sound that is already playing goes on in silence and can be raised again later.
    if (value < lo) {
        if (updateVolume) applyVolume(0.0f);
        return;
    }
    f32 f = 1.0f;
    // A range with equal ends would divide by zero; from that one value upwards the sound gets
    // maxVolume.
    if (lo != hi) {
        f = (value - lo) / (hi - lo);
        // Values below lo have already returned, so a negative factor arises only when the range
        // is given backwards. It then becomes 0, which means minVolume.
        if (f < 0.0f) f = 0.0f;
        if (f > 1.0f) f = 1.0f;
    }
    applyVolume(minVolume + (maxVolume - minVolume) * f);
}

void DynamicSound::applyVolume(f32 volume) {
    SoundEvent* sound = soundEvent();
    if (!sound) return;
    // A playing sound is adjusted rather than played again, but only with updateVolume; without it
    // every trigger calls play.
    if (updateVolume && sound->isPlaying())
        sound->setVolume(volume);
    else
        sound->play(volume);
}

void DynamicSound::stopIfPlaying() {
    if (SoundEvent* sound = soundEvent(); sound && sound->isPlaying()) sound->stop();
}

// False also when there is no sound event or it has no resource.
bool DynamicSound::isLooping() const {
    const SoundEvent* sound = soundEvent();
    const Sound* resource = sound ? sound->soundResource() : nullptr;
    return resource && resource->loop;
}

// ---- CollisionSound -------------------------------------------------------------

void CollisionSound::registerProperties() {
    // The editor adds it only next to the collision event it listens to.
    s_componentType.requiredTypes.assign(1, FixedSymbol("CollisionEvent"));
    const PropertyRegistrar<Def> defs{"CollisionSound::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "collisionEventComponent", "", &Def::collisionEventComponent, Symbol());
    using C = CollisionSound;
    const PropertyRegistrar<C> own{"CollisionSound"};
    own.rw<Symbol, &C::collisionEventComponent, &C::setCollisionEventComponent>(
        ValueType::ObjectName, "collisionEventComponent", "", Symbol());
}

void CollisionSound::onInitStage(const Component::Def* def, u32 stage) {
    DynamicSound::onInitStage(def, stage);
    if (stage == 0) {
        m_collisionEvent = PoolHandle();
        m_collisionEventComponent = Symbol();
    } else if (stage == 2) {
        // Runs the setter again with the stored name, because before stage 2 it only keeps the
        // name and looks nothing up.
        setCollisionEventComponent(m_collisionEventComponent);
    }
}

void CollisionSound::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    const auto& own = *static_cast<const Def*>(def);
    readOwnDef(own);
    // Before stage 2 this just stores the name; later it also binds the event at once.
    setCollisionEventComponent(own.collisionEventComponent);
    if (reinit) onInitStage(nullptr, 1);
}

void CollisionSound::writeDef(Component::Def* def) const {
    if (!def) return;
    auto& own = *static_cast<Def*>(def);
    writeOwnDef(own);
    own.collisionEventComponent = m_collisionEventComponent;
}

Component::Def* CollisionSound::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CollisionSound::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

CollisionEvent* CollisionSound::collisionEvent() const { return Actions::liveComponent<CollisionEvent>(m_collisionEvent); }

// Stores the name, finds the collision event on this node and subscribes to the node event that it
// names. The name is kept even when the search finds nothing, so writeDef still returns it.
void CollisionSound::setCollisionEventComponent(Symbol name) {
    m_collisionEventComponent = name;
    if (initStage() < 2 || !m_node) return;
    const u32 type = CollisionEvent::s_componentType.id;
    if (type == ComponentType::noId) return;
    // Without a name any collision event will do, derived kinds too; a name
    // picks that plain collision event only.
    Component* found = name.empty() ? m_node->findComponent(static_cast<u16>(type), true, Symbol(), false, false)
                                    : m_node->findComponent(static_cast<u16>(type), false, name, false, false);
    m_collisionEvent = found ? found->handle() : PoolHandle();
    const CollisionEvent* source = collisionEvent();
    // A collision event that names no event has nothing to subscribe to.
    if (!source || source->event.empty()) return;
    EventManager& events = EventManager::instance();
    Event* record = events.getNodeEvent(m_node, source->event.c_str());
    // Several collision events may name the same node event, and stage 2 may run again; a second
    // connection would play the sound twice for one impact.
    if (!record || record->isConnected(this)) return;
    record->connect(this, &CollisionSound::collisionThunk);
    events.addListener(this, record);
}

void CollisionSound::collisionThunk(void* listener, void* payload) {
    // The listener is the pointer given to connect above and has to be cast back to exactly that
    // type.
    static_cast<CollisionSound*>(listener)->onCollision(payload);
}

void CollisionSound::onCollision(void* payload) {
    // "trigger" and level logic may send the event without an impact.
    if (!isActive() || !payload) return;
    // The payload is taken to be a pointer to an f32, so a sender that passes one for this event
    // must point it at a float.
    trigger(*static_cast<const f32*>(payload));
}

// ---- PropertyBasedSound ---------------------------------------------------------

void PropertyBasedSound::registerProperties() {
    const PropertyRegistrar<Def> defs{"PropertyBasedSound::Def"};
    defs.field<Symbol>(ValueType::Path, "path", "", &Def::path, Symbol());
    defs.field<bool>(ValueType::Bool, "continuous", "", &Def::continuous, false);
    using P = PropertyBasedSound;
    const PropertyRegistrar<P> own{"PropertyBasedSound"};
    own.rw<Symbol, &P::path, &P::setPath>(ValueType::Path, "path", "", Symbol());
    own.field<bool>(ValueType::Bool, "continuous", "", &P::continuous, false);
    // The cast picks the trigger that takes no argument; the one with a value is the base class's.
    PropertyManager::instance().registerProperty(
        new CallbackProperty<P, static_cast<void (P::*)()>(&P::trigger)>("PropertyBasedSound", "trigger", ""));
}

void PropertyBasedSound::onInitStage(const Component::Def* def, u32 stage) {
    DynamicSound::onInitStage(def, stage);
    if (stage == 0) {
        m_reference.clear();
        m_usable = false;
        m_path = Symbol();
        continuous = false;
    } else if (stage == 3) {
        // One stage after the base has bound the sound event. Until then m_usable is false and
        // trigger does nothing.
        resolvePath();
    }
}

// Activation plays the sound once for the present value; deactivation stops only a looping sound
// and lets a single one play out. The base call comes first, because trigger tests isActive().
// Before stage 4 neither happens, so setting up the component makes no sound.
u32 PropertyBasedSound::applyActive(bool active) {
    const u32 state = DynamicSound::applyActive(active);
    if (initStage() >= 4) {
        if (active)
            trigger();
        else if (isLooping())
            stopIfPlaying();
    }
    return state;
}

void PropertyBasedSound::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    const auto& own = *static_cast<const Def*>(def);
    readOwnDef(own);
    // On a component past stage 2 this resolves the path at once and may warn; before that it is
    // only stored.
    setPath(own.path);
    continuous = own.continuous;
    if (reinit) onInitStage(nullptr, 1);
}

void PropertyBasedSound::writeDef(Component::Def* def) const {
    if (!def) return;
    auto& own = *static_cast<Def*>(def);
    writeOwnDef(own);
    own.path = m_path;
    own.continuous = continuous;
}

Component::Def* PropertyBasedSound::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PropertyBasedSound::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void PropertyBasedSound::setPath(Symbol path) {
    m_path = path;
    if (initStage() >= 3) resolvePath();
}

void PropertyBasedSound::resolvePath() {
    // Cleared before the search, so that a path that fails does not leave the component usable
    // from an earlier one.
    m_usable = false;
    m_reference.resolve(m_node, m_path);
    const PropertyBase* property = m_reference.property();
    const std::string path = m_path.c_str();
    if (!property) {
        warn(this, "Didn't find property '" + path + "'");
        return;
    }
    bool usable = true;
    // trigger reads the property through a pointer to an f32, so no other type may get through.
    // This check and the next do not return early, so a property that fails both gives both
    // warnings.
    if (property->typeCode != ValueType::F32) {
        warn(this, "Only f32 properties are supported, " + path + " is not");
        usable = false;
    }
    if (property->writeOnly || property->isCallback()) {
        warn(this, "Propery " + path + " is not readable!");
        usable = false;
    }
    m_usable = usable;
}

// Reads the property now and passes its value to the base class. If the reference is gone or the
// read fails, nothing is played and the volume stays as it is.
void PropertyBasedSound::trigger() {
    if (!isActive() || !m_usable) return;
    const PropertyReference* reference = m_reference.get();
    f32 value = 0.0f;
    if (!reference || !reference->get(&value)) return;
    DynamicSound::trigger(value);
}

// With updateVolume the volume follows the property from step to step; without it each step calls
// play. When continuous is off, the sound reacts only to activation and to the "trigger" callback.
void PropertyBasedSound::update(u32 phase) {
    if (phase == UpdatePhase::FixedLogic && continuous) trigger();
}

} // namespace TUL
