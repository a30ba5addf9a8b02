#pragma once
// The concrete event property setters. On its event (or "trigger") each one
// does one thing to the property its path names:
// - the typed setters write the value stored in their Def, of their own
//   value type, at every event; the value itself never changes, so the
//   same value is written each time until "value" is written;
// - EventPropertyBool also writes the negated flag on a second event;
// - EventPropertyV2f turns and stretches its vector at random each time;
// - EventProperty holds text that the target parses;
// - EventPropertyTransfer copies a second property's value as text;
// - EventPropertyCallback invokes the target's callback.
//
// A typed setter refuses, with one log line per resolution, a target whose
// value type is not its own: it hands the target a pointer to its value,
// which the target would read at its own width. Only the text setters
// convert between types.
#include <string>
#include <vector>
#include <box2d/box2d.h>
#include "components/logic/EventPropertyBase.h"
#include "core/Layer.h"
#include "core/MathTypes.h"
#include "core/PropertyReference.h"
#include "core/properties/ValueType.h"

namespace TUL {

// What a typed setter is made of: its value type, the value-type code its
// "value" property shows, the C++ type of that shown form (the signed byte
// shows as an unsigned one) and its default.
namespace EventPropertyKinds {
template <class T, u32 Code> struct Plain {
    using Value = T;
    using Shown = T;
    static constexpr u32 code = Code;
    static Value initial() { return Value{}; }
};
struct F32 : Plain<f32, ValueType::F32> {};
struct F64 : Plain<f64, ValueType::F64> {};
struct U64 : Plain<u64, ValueType::U64> {};
struct I64 : Plain<i64, ValueType::I64> {};
struct U32 : Plain<u32, ValueType::U32> {};
struct I32 : Plain<i32, ValueType::I32> {};
struct U16 : Plain<u16, ValueType::U16> {};
struct I16 : Plain<i16, ValueType::I16> {};
struct U8 : Plain<u8, ValueType::U8> {};
// Saved and shown in the unsigned byte's form (-1 reads 255); the bits
// written to the target are the signed byte's.
struct I8 : Plain<i8, ValueType::U8> {
    using Shown = u8;
};
struct Bool : Plain<bool, ValueType::Bool> {};
struct SymbolValue : Plain<Symbol, ValueType::SymbolName> {};
struct FixedSymbolValue : Plain<FixedSymbol, ValueType::FixedSymbolName> {};
struct Name : Plain<Symbol, ValueType::ObjectName> {};
struct V2f : Plain<TUL::V2f, ValueType::Vec2f> {};
struct V3f : Plain<TUL::V3f, ValueType::Vec3f> {};
struct V4f : Plain<TUL::V4f, ValueType::Vec4f> {};
struct Color4f : Plain<color4f, ValueType::Color4f> {
    static Value initial() { return color4f(1.0f, 1.0f, 1.0f, 1.0f); }
};
struct F32Array : Plain<f32Array, ValueType::F32List> {};
struct U8Array : Plain<u8Array, ValueType::U8List> {};
struct V2fArray : Plain<TUL::V2fArray, ValueType::V2fList> {};
struct SymbolArray : Plain<TUL::SymbolArray, ValueType::SymbolList> {};
struct FixedSymbolArray : Plain<TUL::FixedSymbolArray, ValueType::FixedSymbolList> {};
struct LayerValue : Plain<Layer::Value, ValueType::Layer> {
    static Value initial() { return Layer::main; }
};
struct BodyType : Plain<b2BodyType, ValueType::BodyType> {
    static Value initial() { return b2_staticBody; }
};
} // namespace EventPropertyKinds

// A setter that writes a stored value of Kind::Value.
template <class Kind> class EventPropertyTyped : public EventPropertyBase {
public:
    using Value = typename Kind::Value;
    using Shown = typename Kind::Shown;

    struct Def : EventPropertyBase::Def {
        Value value = Kind::initial();
        // The value in its shown form, for the Def's reflected property.
        Shown shownValue() const { return static_cast<Shown>(value); }
        void setShownValue(const Shown& shown) { value = static_cast<Value>(shown); }
    };

    void readDef(const Component::Def* def, bool reinit) override {
        if (!def)
            return;
        const Def& own = *static_cast<const Def*>(def);
        readBaseDef(own);
        value = own.value;
        if (reinit)
            onInitStage(nullptr, 1);
    }
    void writeDef(Component::Def* def) const override {
        if (!def)
            return;
        Def& own = *static_cast<Def*>(def);
        writeBaseDef(own);
        own.value = value;
    }
    Component::Def* createDef() const override {
        auto* def = new Def();
        writeDef(def);
        return def;
    }
    const Component::Def* defaultDef() const override {
        static const Def* defaults = new Def();
        return defaults;
    }

    void onEvent(void* /*sender*/) override { write(value); }

    // Hands the value to the target at the setter's own type; nothing while
    // the target is unresolved or gone.
    void write(const Value& written) const {
        if (PropertyReference* target = reference())
            target->set(&written);
    }

    Shown shownValue() const { return static_cast<Shown>(value); }
    void setShownValue(const Shown& shown) { value = static_cast<Value>(shown); }

    Value value{};

protected:
    explicit EventPropertyTyped(const ComponentType* type) : EventPropertyBase(type) {}
    bool acceptsTarget(const PropertyBase& property) const override {
        return propertyHolds<Value>(property, Kind::code, false);
    }
    // "value" on the Def and on the component, under the class's name.
    static void registerValueProperties(const char* className);
};

// The flag setter: value on its event, the negated value on negateEvent.
class EventPropertyBool : public EventPropertyTyped<EventPropertyKinds::Bool> {
    TUL_COMPONENT(EventPropertyBool, EventPropertyBase)
public:
    struct Def : EventPropertyTyped<EventPropertyKinds::Bool>::Def {
        Symbol negateEvent;
    };

    EventPropertyBool() : EventPropertyTyped(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Moves the negate connection to the named node event (from stage 3 on;
    // before, it only stores the name). It is kept whatever the setter's
    // activation, and it is not made when the setter listens to that event
    // already: one connection per event, which then does the plain set.
    void setNegateEvent(Symbol name);
    Symbol negateEvent() const { return m_negateEvent; }
    // Writes the opposite of value; value itself stays.
    void triggerNegate();

private:
    static void onNegateEvent(void* listener, void* payload);
    Symbol m_negateEvent;
};

// The vector setter with a random turn (angleVariance, in degrees either
// way) and stretch (lengthVariance, a fraction of the length either way).
class EventPropertyV2f : public EventPropertyTyped<EventPropertyKinds::V2f> {
    TUL_COMPONENT(EventPropertyV2f, EventPropertyBase)
public:
    struct Def : EventPropertyTyped<EventPropertyKinds::V2f>::Def {
        f32 angleVariance = 0.0f;
        f32 lengthVariance = 0.0f;
    };

    EventPropertyV2f() : EventPropertyTyped(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void onEvent(void* sender) override;

    // The vector the next event writes: value, turned and stretched when a
    // variance is set (two draws of rand(), in that order), else value
    // itself without a draw. A zero value stays (0, 0).
    V2f randomised() const;

    f32 angleVariance = 0.0f;
    f32 lengthVariance = 0.0f;
};

// The text setter: the target parses the text in its own form.
class EventProperty : public EventPropertyBase {
    TUL_COMPONENT(EventProperty, EventPropertyBase)
public:
    struct Def : EventPropertyBase::Def {
        std::string value;
    };

    EventProperty() : EventPropertyBase(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void onEvent(void* sender) override;

    std::string value;
};

// Invokes the target, which a callback property answers; any other kind
// ignores it.
class EventPropertyCallback : public EventPropertyBase {
    TUL_COMPONENT(EventPropertyCallback, EventPropertyBase)
public:
    EventPropertyCallback() : EventPropertyBase(&s_componentType) {}
    void onEvent(void* sender) override;
};

// Copies the current value at sourcePath into the target as text: the
// source writes its text form, the target parses it. The text is built
// whole, however long.
class EventPropertyTransfer : public EventPropertyBase {
    TUL_COMPONENT(EventPropertyTransfer, EventPropertyBase)
public:
    struct Def : EventPropertyBase::Def {
        Symbol sourcePath;
    };

    EventPropertyTransfer() : EventPropertyBase(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void onEvent(void* sender) override;

    // Stores the path and, from stage 3 on, resolves it at once.
    void setSourcePath(Symbol path);
    Symbol sourcePath() const { return m_sourcePath; }
    PropertyReference* sourceReference() const { return m_source.get(); }

private:
    Symbol m_sourcePath;
    HeldPropertyReference m_source;
};

// The plain typed setters, one class per value type.
#define TUL_EVENT_PROPERTY_CLASS(ClassName, Kind)                                                    \
    class ClassName : public EventPropertyTyped<EventPropertyKinds::Kind> {                        \
        TUL_COMPONENT(ClassName, EventPropertyBase)                                                \
    public:                                                                                        \
        ClassName() : EventPropertyTyped(&s_componentType) {}                                      \
    };

TUL_EVENT_PROPERTY_CLASS(EventPropertyF32, F32)
TUL_EVENT_PROPERTY_CLASS(EventPropertyF64, F64)
TUL_EVENT_PROPERTY_CLASS(EventPropertyU64, U64)
TUL_EVENT_PROPERTY_CLASS(EventPropertyI64, I64)
TUL_EVENT_PROPERTY_CLASS(EventPropertyU32, U32)
TUL_EVENT_PROPERTY_CLASS(EventPropertyI32, I32)
TUL_EVENT_PROPERTY_CLASS(EventPropertyU16, U16)
TUL_EVENT_PROPERTY_CLASS(EventPropertyI16, I16)
TUL_EVENT_PROPERTY_CLASS(EventPropertyU8, U8)
TUL_EVENT_PROPERTY_CLASS(EventPropertyI8, I8)
TUL_EVENT_PROPERTY_CLASS(EventPropertySymbol, SymbolValue)
TUL_EVENT_PROPERTY_CLASS(EventPropertyFixedSymbol, FixedSymbolValue)
TUL_EVENT_PROPERTY_CLASS(EventPropertyName, Name)
TUL_EVENT_PROPERTY_CLASS(EventPropertyV3f, V3f)
TUL_EVENT_PROPERTY_CLASS(EventPropertyV4f, V4f)
TUL_EVENT_PROPERTY_CLASS(EventPropertyColor4f, Color4f)
TUL_EVENT_PROPERTY_CLASS(EventPropertyF32Array, F32Array)
TUL_EVENT_PROPERTY_CLASS(EventPropertyU8Array, U8Array)
TUL_EVENT_PROPERTY_CLASS(EventPropertyV2fArray, V2fArray)
TUL_EVENT_PROPERTY_CLASS(EventPropertySymbolArray, SymbolArray)
TUL_EVENT_PROPERTY_CLASS(EventPropertyFixedSymbolArray, FixedSymbolArray)
TUL_EVENT_PROPERTY_CLASS(EventPropertyLayer, LayerValue)
TUL_EVENT_PROPERTY_CLASS(EventPropertyBodyType, BodyType)

#undef TUL_EVENT_PROPERTY_CLASS

} // namespace TUL
