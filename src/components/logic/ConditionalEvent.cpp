/*
 * Turns an incoming event into one of two outgoing ones. onEvent resolves the stored path to a
 * property reference, asks the member class whether it accepts that property, lets evaluate
 * compare, and then sends the positive event through the base class or the negative one itself.
 * ConditionalEventOf adds the typed value and its definition handling, and leaves reading and
 * comparing to its Value traits. The macro at the end instantiates and registers each member
 * class. m_reference is shared between resolve and evaluate, so evaluate depends on resolve having
 * run first.
 */
#include "components/logic/ConditionalEvent.h"

#include <cstring>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(ConditionalEvent)

// ---- The base -------------------------------------------------------------------

void ConditionalEvent::registerProperties() {
    using Self = ConditionalEvent;
    const PropertyRegistrar<Def> defs{"ConditionalEvent::Def"};
    defs.field<Symbol>(ValueType::Path, "path", "", &Def::path, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "sendNegativeEvent", "", &Def::sendNegativeEvent, Symbol());
    defs.field<Conditionals::Enum>(ValueType::Conditional, "condition", "", &Def::condition, Conditionals::Equal);
    const PropertyRegistrar<Self> own{"ConditionalEvent"};
    own.rw<Symbol, &Self::path, &Self::setPath>(ValueType::Path, "path", "", Symbol());
    own.field<Symbol>(ValueType::SymbolName, "sendNegativeEvent", "", &Self::sendNegativeEvent, Symbol());
    own.field<Conditionals::Enum>(ValueType::Conditional, "condition", "", &Self::condition, Conditionals::Equal);
}

void ConditionalEvent::onInitStage(const Component::Def* def, u32 stage) {
    DelayedEventSender::onInitStage(def, stage);
    if (stage == 0) {
        // Only forgets the handle; cancelling the task is the work of release, which must come
        // before the component is used again.
        m_negativeSendTask = PoolHandle();
        m_reference = nullptr;
        m_referencePath.clear();
    } else if (stage == 3) {
        // A path read before stage 3 was only stored; this second call with the same path resolves
        // it.
        setPath(m_path);
        // A component placed without a path keeps the one it got since.
        if (ownDef()) {
            Def* own = static_cast<Def*>(ownDef());
            if (own->path.empty())
                own->path = m_path;
        }
    }
}

void ConditionalEvent::release() {
    // The pending send carries this component as its payload, so it must not outlive the release;
    // the handle is needed for that and is cleared afterwards.
    TaskManager::instance().cancel(m_negativeSendTask, true);
    m_negativeSendTask = PoolHandle();
    m_reference = nullptr;
    m_referencePath.clear();
    DelayedEventSender::release();
}

void ConditionalEvent::readConditionDef(const Def& def) {
    readSenderDef(def);
    setPath(def.path);
    sendNegativeEvent = def.sendNegativeEvent;
    condition = def.condition;
}

void ConditionalEvent::writeConditionDef(Def& def) const {
    writeSenderDef(def);
    def.path = m_path;
    def.sendNegativeEvent = sendNegativeEvent;
    def.condition = condition;
}

void ConditionalEvent::setPath(Symbol path) {
    m_path = path;
    // An empty path clears m_path but not m_referencePath, so after a change from "a" to empty,
    // path() is empty while triggers go on resolving "a".
    if (initStage() < 3 || path.empty())
        return;
    m_referencePath = path.c_str();
    // The result is ignored: a target that does not exist yet is no error here, since each trigger
    // resolves again and gives the warning then.
    resolve();
}

bool ConditionalEvent::resolve() {
    m_reference = nullptr;
    if (m_referencePath.empty() || !m_node)
        return false;
    // Shared with every other user of the path; found again (or rebound to
    // a live object) each time, so a reference dropped with a level is
    // never used.
    m_reference = PropertyReferenceManager::instance().getReference(m_node, m_referencePath.c_str());
    // False can leave m_reference set, when the reference exists but its property or object does
    // not; onEvent therefore clears it on that branch too.
    return m_reference && m_reference->property && m_reference->liveObject();
}

void ConditionalEvent::onEvent(void*) {
    // The order matters: accepts is given the property through m_reference, which is only known to
    // be usable once resolve has returned true.
    if (!resolve() || !accepts(*m_reference->property)) {
        m_reference = nullptr;
        std::string text = "ConditionalEvent ";
        text += m_node ? m_node->fullName().c_str() : "";
        text += ":";
        text += name().c_str();
        text += " cant find its property";
        EditorView::current().notifyComponent(1, text.c_str(), this);
        return;
    }
    const bool result = evaluate();
    // The result is already in a local, so the reference is dropped before any send runs
    // listeners.
    m_reference = nullptr;
    EventManager& events = EventManager::instance();
    if (result) {
        if (sendEvent.empty())
            return;
        // The base class holds the pending positive send. Its onEvent is called by qualified name,
        // because a virtual call would come straight back to this method.
        if (delay > 0.0f)
            DelayedEventSender::onEvent(nullptr);
        else
            sendNow();
        return;
    }
    if (sendNegativeEvent.empty())
        return;
    // The two kinds are timed apart. With a delay of 2, negative results at 0 and 1 s give a
    // single send at 3 s, but a positive result at 1 s does not stop a negative one pending since
    // 0 s.
    if (delay > 0.0f) {
        // One pending negative send, as one positive: the newest replaces
        // it, so nothing is left that cancel and release can't reach.
        TaskManager::instance().cancel(m_negativeSendTask, true);
        m_negativeSendTask = events.sendNodeEventDelayed(m_node, sendNegativeEvent.c_str(), this, delay);
    } else {
        events.send(m_node, sendNegativeEvent.c_str(), this);
    }
}

void ConditionalEvent::cancel() {
    DelayedEventSender::cancel();
    TaskManager::instance().cancel(m_negativeSendTask, true);
    m_negativeSendTask = PoolHandle();
}

// ---- Values ----------------------------------------------------------------------

namespace ConditionalDetail {

// The order is that of strcmp, not of numbers or a language: "10" is less than "9", and "Z" is
// less than "a".
bool holdsSymbol(Symbol value, Symbol constant, u32 condition) {
    switch (condition) {
    case Conditionals::Equal:
        return value == constant;
    case Conditionals::MoreThan:
        return std::strcmp(value.c_str(), constant.c_str()) > 0;
    case Conditionals::LessThan:
        return std::strcmp(value.c_str(), constant.c_str()) < 0;
    default:
        return !(value == constant);
    }
}

template <class T, u32 Code> bool PlainValue<T, Code>::accepts(const PropertyBase& property) {
    // The enumeration test comes on top of the type test: an enumeration stored as u32 would pass
    // holdsType<u32>, yet the u32 member must refuse it.
    return !ValueType::isEnum(property.typeCode) && property.holdsType<T>();
}

template <class T, u32 Code> bool PlainValue<T, Code>::read(const PropertyBase& property, const void* object, T& out) {
    return accepts(property) && property.getValue<T>(object, out);
}

bool SignedByteValue::accepts(const PropertyBase& property) {
    return !ValueType::isEnum(property.typeCode) && (property.holdsType<u8>() || property.holdsType<i8>());
}

bool SignedByteValue::read(const PropertyBase& property, const void* object, u8& out) {
    if (ValueType::isEnum(property.typeCode))
        return false;
    if (property.holdsType<u8>())
        return property.getValue<u8>(object, out);
    // Read into a variable of the property's own type, then kept as a bit pattern. An i8 of -1
    // becomes 255; the signed compare casts it back to -1, the unsigned one takes 255, so "more
    // than 1" fails for the first and holds for the second.
    i8 signedValue = 0;
    if (!property.getValue<i8>(object, signedValue))
        return false;
    out = static_cast<u8>(signedValue);
    return true;
}

bool BodyTypeValue::accepts(const PropertyBase& property) {
    return property.typeCode == ValueType::BodyType &&
           (property.holdsType<b2BodyType>() || property.holdsType<i32>() || property.holdsType<u32>());
}

bool BodyTypeValue::read(const PropertyBase& property, const void* object, b2BodyType& out) {
    if (!accepts(property))
        return false;
    if (property.holdsType<b2BodyType>())
        return property.getValue<b2BodyType>(object, out);
    if (property.holdsType<i32>()) {
        i32 number = 0;
        if (!property.getValue<i32>(object, number))
            return false;
        // The number is cast without a range check. Box2D numbers static 0, kinematic 1 and
        // dynamic 2, so a stored 2 reads as dynamic and counts as more than kinematic.
        out = static_cast<b2BodyType>(number);
        return true;
    }
    u32 number = 0;
    if (!property.getValue<u32>(object, number))
        return false;
    out = static_cast<b2BodyType>(number);
    return true;
}

} // namespace ConditionalDetail

// ---- The members --------------------------------------------------------------------

template <class Value> void ConditionalEventOf<Value>::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    // The cast is unchecked: the definition must be the ValueDef of this same Value.
    const ValueDef& def = *static_cast<const ValueDef*>(base);
    // Component::readDef is called directly, past the classes in between, so their fields arrive
    // through this helper, which also calls readSenderDef. writeDef mirrors it.
    readConditionDef(def);
    value = def.value;
    if (reinit)
        onInitStage(nullptr, 1);
}

template <class Value> void ConditionalEventOf<Value>::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    ValueDef& def = *static_cast<ValueDef*>(base);
    writeConditionDef(def);
    def.value = value;
}

template <class Value> Component::Def* ConditionalEventOf<Value>::createDef() const {
    auto* def = new ValueDef();
    writeDef(def);
    return def;
}

template <class Value> const Component::Def* ConditionalEventOf<Value>::defaultDef() const {
    static const ValueDef* defaults = new ValueDef();
    return defaults;
}

template <class Value> bool ConditionalEventOf<Value>::evaluate() {
    void* object = m_reference ? m_reference->liveObject() : nullptr;
    if (!object || !m_reference->property)
        return false;
    Stored current = Value::defaultValue();
    // A failed read counts as a comparison that does not hold, so onEvent goes on to the negative
    // event.
    if (!Value::read(*m_reference->property, object, current))
        return false;
    // The property stands on the left: with a property of 5 and a value of 3, MoreThan holds.
    return Value::compare(current, value, static_cast<u32>(condition));
}

namespace {

template <class C> void registerValueProperties(const char* defOwner, const char* owner) {
    using Stored = typename C::Stored;
    // The signed and unsigned 8-bit members share one code and both store u8, so a signed constant
    // of -1 is held as 255.
    constexpr u32 code = C::valueCode;
    const PropertyRegistrar<typename C::Def> defs{defOwner};
    defs.template field<Stored>(code, "value", "", &C::Def::value, C::defaultValue());
    const PropertyRegistrar<C> live{owner};
    live.template field<Stored>(code, "value", "", &C::value, C::defaultValue());
}

} // namespace

// The explicit instantiation matches the extern template lines in the header and needs the
// template bodies above it. A new member takes an extern line and a class there, and a line in the
// list below.
#define TUL_REGISTER_CONDITIONAL_EVENT(ClassName)                                                    \
    template class ConditionalEventOf<ClassName::Traits>;                                         \
    TUL_REGISTER_COMPONENT(ClassName, UpdatePhase::None)                                               \
    void ClassName::registerProperties() { registerValueProperties<ClassName>(#ClassName "::Def", #ClassName); }

// Each class has a Value type of its own. Two classes sharing one would instantiate the same
// template twice, which C++ does not allow.
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventBool)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventF32)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventF64)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventU64)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventI64)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventU32)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventI32)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventU16)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventI16)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventU8)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventI8)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventSymbol)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventFixedSymbol)
TUL_REGISTER_CONDITIONAL_EVENT(ConditionalEventBodyType)

} // namespace TUL
