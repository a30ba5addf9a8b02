/*
 * Registers the setter components with their reflected properties and implements the setters that
 * do more than write a stored value. Definitions are copied in by readDef and out by writeDef, the
 * base's share first, while names that depend on the node are connected or resolved from init
 * stage 3 on. When an event fires, onEvent fetches the target reference, skips the event if there
 * is none, and otherwise writes a typed value, hands over text or invokes a callback. The stored
 * value is left as it was by all of these, so repeated events start from the same state.
 */
#include "components/logic/EventProperties.h"

#include <cmath>
#include <type_traits>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "utils/Random.h"

namespace TUL {

// Registration order: the base, the text and callback setters, the typed
// ones, the transfer. Registrations queue in the order they stand here.
TUL_REGISTER_ABSTRACT_COMPONENT(EventPropertyBase)
TUL_REGISTER_COMPONENT(EventProperty, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyCallback, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyF32, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyF64, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyU64, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyI64, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyU32, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyI32, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyU16, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyI16, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyU8, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyI8, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyBool, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertySymbol, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyFixedSymbol, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyName, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyV2f, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyV3f, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyV4f, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyColor4f, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyF32Array, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyU8Array, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyV2fArray, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertySymbolArray, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyFixedSymbolArray, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyLayer, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyBodyType, UpdatePhase::None)
TUL_REGISTER_COMPONENT(EventPropertyTransfer, UpdatePhase::None)

// ---- Typed setters --------------------------------------------------------------

template <class Kind> void EventPropertyTyped<Kind>::registerValueProperties(const char* className) {
    using Self = EventPropertyTyped<Kind>;
    // The value is registered under two owners: for EventPropertyF32 these are
    // "EventPropertyF32::Def" for the definition and "EventPropertyF32" for the live component.
    const std::string defOwner = std::string(className) + "::Def";
    const PropertyRegistrar<Def> defs{defOwner.c_str()};
    const PropertyRegistrar<Self> live{className};
    // Equal shown and stored types let the property reach the member directly. Only the signed
    // byte takes the other branch, where accessors cast both ways: a stored -2 shows as 254, and
    // writing 254 stores -2 again.
    if constexpr (std::is_same_v<Shown, Value>) {
        defs.template field<Value>(Kind::code, "value", "", &Def::value, Kind::initial());
        live.template field<Value>(Kind::code, "value", "", &Self::value, Kind::initial());
    } else {
        const Shown initial = static_cast<Shown>(Kind::initial());
        defs.template rw<Shown, &Def::shownValue, &Def::setShownValue>(Kind::code, "value", "", initial);
        live.template rw<Shown, &Self::shownValue, &Self::setShownValue>(Kind::code, "value", "", initial);
    }
}

// The owner name is made from the class name itself, so the two cannot drift apart.
#define TUL_EVENT_PROPERTY_REGISTRATION(ClassName)                                                   \
    void ClassName::registerProperties() { registerValueProperties(#ClassName); }

// EventPropertyBool and EventPropertyV2f are not in this list: they have further properties and
// define registerProperties themselves below. Adding them here would define the function twice.
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyF32)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyF64)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyU64)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyI64)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyU32)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyI32)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyU16)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyI16)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyU8)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyI8)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertySymbol)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyFixedSymbol)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyName)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyV3f)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyV4f)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyColor4f)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyF32Array)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyU8Array)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyV2fArray)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertySymbolArray)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyFixedSymbolArray)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyLayer)
TUL_EVENT_PROPERTY_REGISTRATION(EventPropertyBodyType)

#undef TUL_EVENT_PROPERTY_REGISTRATION

// ---- EventPropertyBool ------------------------------------------------------------

void EventPropertyBool::registerProperties() {
    registerValueProperties("EventPropertyBool");
    const PropertyRegistrar<Def> defs{"EventPropertyBool::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "negateEvent", "", &Def::negateEvent, Symbol());
    const PropertyRegistrar<EventPropertyBool> live{"EventPropertyBool"};
    // The live name goes through its setter, unlike the Def's plain field, because changing it has
    // to move a connection as well.
    live.rw<Symbol, &EventPropertyBool::negateEvent, &EventPropertyBool::setNegateEvent>(ValueType::SymbolName,
                                                                                          "negateEvent", "", Symbol());
    PropertyManager::instance().registerProperty(
        new CallbackProperty<EventPropertyBool, &EventPropertyBool::triggerNegate>("EventPropertyBool", "triggerNegate",
                                                                                   ""));
}

void EventPropertyBool::onInitStage(const Component::Def* def, u32 stage) {
    EventPropertyTyped::onInitStage(def, stage);
    // A name read before this stage was only stored. Passing it through the setter again makes the
    // connection, and running the stage twice does not double it, since the setter drops the old
    // one first.
    if (stage == 3)
        setNegateEvent(m_negateEvent);
}

void EventPropertyBool::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const Def& own = *static_cast<const Def*>(def);
    readBaseDef(own);
    value = own.value;
    // Not a plain assignment: when a definition is read into a component already past stage 3, the
    // connection must follow the new name.
    setNegateEvent(own.negateEvent);
    // The definition's values are in place by now, so stage 1 is run again without one.
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventPropertyBool::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Def& own = *static_cast<Def*>(def);
    writeBaseDef(own);
    own.value = value;
    own.negateEvent = m_negateEvent;
}

Component::Def* EventPropertyBool::createDef() const {
    // Must be this class's own Def, because the virtual writeDef casts to it and writes
    // negateEvent, for which the typed base's Def has no room.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EventPropertyBool::defaultDef() const {
    // Built at the first call and shared by all later ones; it is never deleted, so callers may
    // keep the pointer.
    static const Def* defaults = new Def();
    return defaults;
}

void EventPropertyBool::setNegateEvent(Symbol name) {
    // Named like the main event, the negate name holds no connection of its
    // own: the one there is the main event's and stays.
    auto sameAsEvent = [this](Symbol candidate) {
        // Compares resolved keys, not names, so two different paths to one event count as the
        // same. If either name is empty the answer is no.
        return !candidate.empty() && !event().empty() &&
               EventManager::eventKey(m_node, candidate.c_str()) == EventManager::eventKey(m_node, event().c_str());
    };
    // Has to run before the name is overwritten, because the old connection is found by the old
    // name.
    if (!m_negateEvent.empty() && !sameAsEvent(m_negateEvent))
        disconnectHandler(m_negateEvent);
    m_negateEvent = name;
    // The name is stored in every case, even when no connection follows. An empty name therefore
    // just ends the previous negate connection.
    if (initStage() < 3 || m_negateEvent.empty() || sameAsEvent(m_negateEvent))
        return;
    connectHandler(m_negateEvent, &EventPropertyBool::onNegateEvent);
}

// Handlers are plain functions, so the listener arrives as a void pointer and is cast back to
// reach the member function.
void EventPropertyBool::onNegateEvent(void* listener, void* /*payload*/) {
    static_cast<EventPropertyBool*>(listener)->triggerNegate();
}

void EventPropertyBool::triggerNegate() {
    // Nothing toggles: with value true, each negate event writes false, however often it fires.
    // The local gives write an object whose address it can hand to the target.
    const bool negated = !value;
    write(negated);
}

// ---- EventPropertyV2f -------------------------------------------------------------

void EventPropertyV2f::registerProperties() {
    registerValueProperties("EventPropertyV2f");
    const PropertyRegistrar<Def> defs{"EventPropertyV2f::Def"};
    defs.field<f32>(ValueType::F32, "angleVariance", "", &Def::angleVariance, 0.0f);
    defs.field<f32>(ValueType::F32, "lengthVariance", "", &Def::lengthVariance, 0.0f);
    const PropertyRegistrar<EventPropertyV2f> live{"EventPropertyV2f"};
    // Plain fields are enough for the variances, since they are read afresh at each event and a
    // change counts from the next one.
    live.field<f32>(ValueType::F32, "angleVariance", "", &EventPropertyV2f::angleVariance, 0.0f);
    live.field<f32>(ValueType::F32, "lengthVariance", "", &EventPropertyV2f::lengthVariance, 0.0f);
}

// Replaces the typed base's version, which would copy the value and leave both variances as they
// were.
void EventPropertyV2f::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const Def& own = *static_cast<const Def*>(def);
    readBaseDef(own);
    value = own.value;
    angleVariance = own.angleVariance;
    lengthVariance = own.lengthVariance;
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventPropertyV2f::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Def& own = *static_cast<Def*>(def);
    writeBaseDef(own);
    own.value = value;
    own.angleVariance = angleVariance;
    own.lengthVariance = lengthVariance;
}

Component::Def* EventPropertyV2f::createDef() const {
    // The Def has to be the one with the variances, since writeDef fills them in through a cast.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EventPropertyV2f::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Example: value (3, 4), angleVariance 180, lengthVariance 0.5 and draws of 0.75 and 0.75. The
// angle is -180 + 0.75 * 360 = 90 degrees and the factor 0.5 + 0.75 * 1.0 = 1.25. The direction
// (0.6, 0.8) turns to (-0.8, 0.6), and times 1.25 * 5 this gives (-5, 3.75).
V2f EventPropertyV2f::randomised() const {
    constexpr f32 threshold = 1.1920929e-7f; // 2^-23
    // Written as a negated comparison so that a NaN variance counts as not set; a negative one
    // does too. One variance above the threshold is enough to go on.
    if (!(angleVariance > threshold || lengthVariance > threshold))
        return value;
    const f32 length = std::sqrt(value.x * value.x + value.y * value.y);
    // Both draws are made even if only one variance is set or the vector is zero, so every call
    // that gets this far advances the random sequence equally.
    const f64 r1 = randomFraction();
    const f32 degrees = static_cast<f32>(-static_cast<f64>(angleVariance) + r1 * 2.0 * angleVariance);
    // Degrees to radians, the factor being pi / 180.
    const f32 angle = degrees * 0.017453292f;
    // Held at zero so that a large variance cannot flip the vector: 1.5 gives factors from 0 to
    // 2.5, not from -0.5.
    const f32 low = std::max(0.0f, 1.0f - lengthVariance);
    const f32 high = 1.0f + lengthVariance;
    const f64 r2 = randomFraction();
    const f32 factor = static_cast<f32>(low + r2 * (high - low));
    // A zero vector has no direction to turn: it stays zero.
    if (!(length > 0.0f))
        return length == 0.0f ? V2f(0.0f, 0.0f) : value;
    // The length is positive here. Zero has returned above, and so has NaN, which gives value back
    // unchanged.
    const V2f direction = value / length;
    const f32 c = std::cos(angle);
    const f32 s = std::sin(angle);
    const V2f turned(direction.x * c - direction.y * s, direction.x * s + direction.y * c);
    // The turned direction still has length one, so the original length is multiplied back in with
    // the stretch.
    return turned * (factor * length);
}

// Each event varies the stored vector, not the last result, so turns and stretches do not add up
// over time.
void EventPropertyV2f::onEvent(void* /*sender*/) { write(randomised()); }

// ---- EventProperty ----------------------------------------------------------------

void EventProperty::registerProperties() {
    const PropertyRegistrar<Def> defs{"EventProperty::Def"};
    defs.field<std::string>(ValueType::String, "value", "", &Def::value, std::string());
    const PropertyRegistrar<EventProperty> live{"EventProperty"};
    live.field<std::string>(ValueType::String, "value", "", &EventProperty::value, std::string());
}

void EventProperty::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const Def& own = *static_cast<const Def*>(def);
    readBaseDef(own);
    value = own.value;
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventProperty::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Def& own = *static_cast<Def*>(def);
    writeBaseDef(own);
    own.value = value;
}

Component::Def* EventProperty::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EventProperty::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void EventProperty::onEvent(void* /*sender*/) {
    // The text is handed over at each event, so a changed value takes effect at the next one.
    if (PropertyReference* target = reference())
        target->fromText(value.c_str());
}

// ---- EventPropertyCallback --------------------------------------------------------

void EventPropertyCallback::registerProperties() {}

void EventPropertyCallback::onEvent(void* /*sender*/) {
    PropertyReference* target = reference();
    // A reference can exist without a property, and the property is dereferenced below, so both
    // are tested.
    if (!target || !target->property)
        return;
    // The object is asked for at every event and not kept, because the target may have gone since
    // the path was resolved.
    if (void* object = target->liveObject())
        invokeNested(*target->property, object);
}

// ---- EventPropertyTransfer --------------------------------------------------------

void EventPropertyTransfer::registerProperties() {
    const PropertyRegistrar<Def> defs{"EventPropertyTransfer::Def"};
    defs.field<Symbol>(ValueType::Path, "sourcePath", "", &Def::sourcePath, Symbol());
    const PropertyRegistrar<EventPropertyTransfer> live{"EventPropertyTransfer"};
    // Writing the live path goes through the setter so that the source is resolved again along
    // with it.
    live.rw<Symbol, &EventPropertyTransfer::sourcePath, &EventPropertyTransfer::setSourcePath>(
        ValueType::Path, "sourcePath", "", Symbol());
}

void EventPropertyTransfer::onInitStage(const Component::Def* def, u32 stage) {
    EventPropertyBase::onInitStage(def, stage);
    // A new initialisation starts without the source found by an earlier one; the reference stays
    // empty until stage 3 resolves the stored path.
    if (stage == 0)
        m_source.clear();
    else if (stage == 3)
        setSourcePath(m_sourcePath);
}

void EventPropertyTransfer::setSourcePath(Symbol path) {
    // Stored before the stage test, since stage 3 reads the path back from this member.
    m_sourcePath = path;
    if (initStage() < 3)
        return;
    m_source.resolve(m_node, m_sourcePath);
}

void EventPropertyTransfer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const Def& own = *static_cast<const Def*>(def);
    readBaseDef(own);
    setSourcePath(own.sourcePath);
    if (reinit)
        onInitStage(nullptr, 1);
}

void EventPropertyTransfer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Def& own = *static_cast<Def*>(def);
    writeBaseDef(own);
    // The path is saved as it was given, not what it resolved to, so a component that reads it
    // resolves it from its own node.
    own.sourcePath = m_sourcePath;
}

Component::Def* EventPropertyTransfer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EventPropertyTransfer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void EventPropertyTransfer::onEvent(void* /*sender*/) {
    PropertyReference* target = reference();
    PropertyReference* source = m_source.get();
    // Tested before any text is built, so a missing source leaves the target as it is instead of
    // writing an empty text to it.
    if (!target || !source || !source->liveObject())
        return;
    // A source kind without a text form gives the empty text, which the
    // target parses as it reads any text.
    std::string text;
    // Text is all that passes between the two, so source and target need not share a value type.
    source->toText(text);
    target->fromText(text.c_str());
}

} // namespace TUL
