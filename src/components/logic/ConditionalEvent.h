#pragma once
// Event listeners that branch level logic on the value of one reflected
// property. When its event fires, a conditional event reads the property
// its "path" names (relative to its node), compares it with its own "value"
// by its "condition", and sends "sendEvent" when the comparison holds or
// "sendNegativeEvent" when it does not: at once with a delay of 0 or less,
// else after "delay" seconds of game time.
//
// One member class per value type. A property of another value type than
// the member's is never read (its value would not fit the member's
// variable): it counts as unresolved, like a path that names nothing, and
// every trigger then gives the warning and sends nothing. The 8-bit members
// read both 8-bit codes; the body-type member reads "BodyType" enumerations.
//
// The path is resolved again at each trigger, so a property whose object
// went back to its pool, or whose reference a level unload dropped, is
// found anew or reported, never read through a stale reference.
//
// Pending sends: at most one positive and one negative. A new delayed
// result replaces the pending one of its kind; the cancel event and the
// release drop both.
#include <string>
#include <box2d/box2d.h>
#include "components/logic/DelayedEventSender.h"

namespace TUL {

class PropertyBase;
class PropertyReference;

namespace Conditionals {
// Any other number compares as NotEqual.
enum Enum : u32 {
    Equal = 0,
    MoreThan = 1,
    LessThan = 2,
    NotEqual = 3,
};
} // namespace Conditionals

class ConditionalEvent : public DelayedEventSender {
    TUL_ABSTRACT_COMPONENT(ConditionalEvent, DelayedEventSender)
public:
    struct Def : DelayedEventSender::Def {
        Symbol path;
        Symbol sendNegativeEvent;
        Conditionals::Enum condition = Conditionals::Equal;
    };

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void onEvent(void* sender) override;
    // Drops the pending positive and negative sends.
    void cancel() override;
    // Reads the referenced property and compares; only called with a live
    // reference whose property the member accepts.
    virtual bool evaluate() = 0;
    // Whether the member reads properties of this one's value type.
    virtual bool accepts(const PropertyBase& property) const = 0;

    Symbol path() const { return m_path; }
    // From stage 3 on a non-empty path is resolved at once; an empty one, or
    // one set earlier, leaves the current reference.
    void setPath(Symbol path);
    PoolHandle negativeSendTask() const { return m_negativeSendTask; }

    Symbol sendNegativeEvent;
    Conditionals::Enum condition = Conditionals::Equal;

protected:
    explicit ConditionalEvent(const ComponentType* type) : DelayedEventSender(type) {}
    void readConditionDef(const Def& def);
    void writeConditionDef(Def& def) const;
    // The object the reference reads from; only valid inside evaluate.
    PropertyReference* m_reference = nullptr;

private:
    bool resolve();

    Symbol m_path;
    // The path last resolved, as text: it outlives the level's symbols.
    std::string m_referencePath;
    PoolHandle m_negativeSendTask;
};

namespace ConditionalDetail {

template <class T> bool holds(const T& value, const T& constant, u32 condition) {
    switch (condition) {
    case Conditionals::Equal:
        return value == constant;
    case Conditionals::MoreThan:
        return value > constant;
    case Conditionals::LessThan:
        return value < constant;
    default:
        return value != constant;
    }
}
// Equal by identity, ordered by the bytes of the texts.
bool holdsSymbol(Symbol value, Symbol constant, u32 condition);

// A value type read as it is: the property must hold exactly T and be no
// enumeration.
template <class T, u32 Code> struct PlainValue {
    using Stored = T;
    static constexpr u32 code = Code;
    static T defaultValue() { return T{}; }
    static bool accepts(const PropertyBase& property);
    static bool read(const PropertyBase& property, const void* object, T& out);
    static bool compare(const T& value, const T& constant, u32 condition) { return holds(value, constant, condition); }
};
struct BoolValue : PlainValue<bool, 1> {
    static bool defaultValue() { return true; }
};
// Kept as "u8", compared signed; reads "i8" and "u8" properties alike.
struct SignedByteValue {
    using Stored = u8;
    static constexpr u32 code = 7;
    static u8 defaultValue() { return 0; }
    static bool accepts(const PropertyBase& property);
    static bool read(const PropertyBase& property, const void* object, u8& out);
    static bool compare(u8 value, u8 constant, u32 condition) {
        return holds(static_cast<i8>(value), static_cast<i8>(constant), condition);
    }
};
struct UnsignedByteValue {
    using Stored = u8;
    static constexpr u32 code = 7;
    static u8 defaultValue() { return 0; }
    static bool accepts(const PropertyBase& property) { return SignedByteValue::accepts(property); }
    static bool read(const PropertyBase& property, const void* object, u8& out) {
        return SignedByteValue::read(property, object, out);
    }
    static bool compare(u8 value, u8 constant, u32 condition) { return holds(value, constant, condition); }
};
template <class S, u32 Code> struct SymbolValue : PlainValue<S, Code> {
    static bool compare(const S& value, const S& constant, u32 condition) {
        return holdsSymbol(value, constant, condition);
    }
};
// Reads "BodyType" enumerations by their numbers.
struct BodyTypeValue {
    using Stored = b2BodyType;
    static constexpr u32 code = 55;
    static b2BodyType defaultValue() { return b2_staticBody; }
    static bool accepts(const PropertyBase& property);
    static bool read(const PropertyBase& property, const void* object, b2BodyType& out);
    static bool compare(b2BodyType value, b2BodyType constant, u32 condition) {
        return holds(static_cast<i32>(value), static_cast<i32>(constant), condition);
    }
};

using F32Value = PlainValue<f32, 12>;
using F64Value = PlainValue<f64, 13>;
using U64Value = PlainValue<u64, 38>;
using I64Value = PlainValue<i64, 37>;
using U32Value = PlainValue<u32, 11>;
using I32Value = PlainValue<i32, 10>;
using U16Value = PlainValue<u16, 9>;
using I16Value = PlainValue<i16, 8>;
using SymbolNameValue = SymbolValue<Symbol, 39>;
using FixedSymbolNameValue = SymbolValue<FixedSymbol, 40>;

} // namespace ConditionalDetail

// The part every member shares: "value" of the value type, the reading and
// the comparison.
template <class Value> class ConditionalEventOf : public ConditionalEvent {
public:
    using Stored = typename Value::Stored;
    using Traits = Value;
    struct ValueDef : ConditionalEvent::Def {
        Stored value = Value::defaultValue();
    };

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    bool evaluate() override;
    bool accepts(const PropertyBase& property) const override { return Value::accepts(property); }

    Stored value = Value::defaultValue();
    static constexpr u32 valueCode = Value::code;
    static Stored defaultValue() { return Value::defaultValue(); }

protected:
    explicit ConditionalEventOf(const ComponentType* type) : ConditionalEvent(type) {}
};

// Instantiated once, with the members' registrations.
extern template class ConditionalEventOf<ConditionalDetail::BoolValue>;
extern template class ConditionalEventOf<ConditionalDetail::F32Value>;
extern template class ConditionalEventOf<ConditionalDetail::F64Value>;
extern template class ConditionalEventOf<ConditionalDetail::U64Value>;
extern template class ConditionalEventOf<ConditionalDetail::I64Value>;
extern template class ConditionalEventOf<ConditionalDetail::U32Value>;
extern template class ConditionalEventOf<ConditionalDetail::I32Value>;
extern template class ConditionalEventOf<ConditionalDetail::U16Value>;
extern template class ConditionalEventOf<ConditionalDetail::I16Value>;
extern template class ConditionalEventOf<ConditionalDetail::UnsignedByteValue>;
extern template class ConditionalEventOf<ConditionalDetail::SignedByteValue>;
extern template class ConditionalEventOf<ConditionalDetail::SymbolNameValue>;
extern template class ConditionalEventOf<ConditionalDetail::FixedSymbolNameValue>;
extern template class ConditionalEventOf<ConditionalDetail::BodyTypeValue>;

#define TUL_CONDITIONAL_EVENT_MEMBER(ClassName, ValueTraits)                                         \
    class ClassName : public ConditionalEventOf<ValueTraits> {                                         \
        TUL_COMPONENT(ClassName, ConditionalEvent)                                                     \
    public:                                                                                            \
        using Def = ConditionalEventOf<ValueTraits>::ValueDef;                                         \
        ClassName() : ConditionalEventOf<ValueTraits>(&s_componentType) {}                             \
    };

TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventBool, ConditionalDetail::BoolValue)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventF32, ConditionalDetail::F32Value)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventF64, ConditionalDetail::F64Value)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventU64, ConditionalDetail::U64Value)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventI64, ConditionalDetail::I64Value)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventU32, ConditionalDetail::U32Value)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventI32, ConditionalDetail::I32Value)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventU16, ConditionalDetail::U16Value)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventI16, ConditionalDetail::I16Value)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventU8, ConditionalDetail::UnsignedByteValue)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventI8, ConditionalDetail::SignedByteValue)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventSymbol, ConditionalDetail::SymbolNameValue)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventFixedSymbol, ConditionalDetail::FixedSymbolNameValue)
TUL_CONDITIONAL_EVENT_MEMBER(ConditionalEventBodyType, ConditionalDetail::BodyTypeValue)

#undef TUL_CONDITIONAL_EVENT_MEMBER

} // namespace TUL
