#pragma once
// Property links: components that copy the current value of one reflected
// property (at sourcePath) into another (at path) of the same value type,
// on their event and, with syncOnUpdate, once per frame while active. The
// copy is typed: the source's get fills a value of the link's type and the
// target's set takes it, so an accessor's setter runs at every copy.
//
// Both properties must hold the link's value type: a link refuses, with one
// log line per resolution, a source or target of another type. A read that
// fails (a write-only source, a callback, an object gone) writes nothing.
#include <optional>
#include "components/logic/EventProperties.h"

namespace TUL {

class LinkProperties : public EventPropertyBase {
    TUL_ABSTRACT_COMPONENT(LinkProperties, EventPropertyBase)
public:
    struct Def : EventPropertyBase::Def {
        Symbol sourcePath;
        bool syncOnUpdate = false;
    };

    // Stage 0 clears both references; stage 3 resolves the target, then
    // the source.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // The event's copy; the sender plays no part.
    void onEvent(void* sender) override;

    // Copies the source's current value into the target; nothing while
    // either is unresolved or gone.
    virtual void sync() = 0;
    // Stores the path and, from stage 3 on, resolves it at once.
    virtual void setSourcePath(Symbol path);
    Symbol sourcePath() const { return m_sourcePath; }
    PropertyReference* sourceReference() const { return m_source.get(); }

    bool syncOnUpdate = false;

protected:
    explicit LinkProperties(const ComponentType* type) : EventPropertyBase(type) {}
    void readLinkDef(const Def& def);
    void writeLinkDef(Def& def) const;

private:
    Symbol m_sourcePath;
    HeldPropertyReference m_source;
};

// The link of one value type.
template <class Kind> class LinkPropertiesTyped : public LinkProperties {
public:
    using Value = typename Kind::Value;

    struct Def : LinkProperties::Def {};

    Component::Def* createDef() const override {
        auto* def = new Def();
        writeDef(def);
        return def;
    }
    const Component::Def* defaultDef() const override {
        static const Def* defaults = new Def();
        return defaults;
    }

    void sync() override {
        PropertyReference* target = reference();
        if (!target || !sourceReference())
            return;
        if (const std::optional<Value> copied = sourceValue())
            target->set(&*copied);
    }
    // The source's value; empty when the source can't be read (unresolved,
    // gone, write-only or a callback), so that nothing is written.
    virtual std::optional<Value> sourceValue() const {
        PropertyReference* source = sourceReference();
        Value read{};
        if (!source || !source->get(&read))
            return std::nullopt;
        return read;
    }
    // Called by the pool in the first per-frame phase for an active link.
    virtual void update(u32 /*phase*/) {
        if (syncOnUpdate)
            sync();
    }

protected:
    explicit LinkPropertiesTyped(const ComponentType* type) : LinkProperties(type) {}
    bool acceptsTarget(const PropertyBase& property) const override {
        return propertyHolds<Value>(property, Kind::code, false);
    }
    bool acceptsSource(const PropertyBase& property) const override {
        return propertyHolds<Value>(property, Kind::code, true);
    }
};

#define TUL_LINK_PROPERTIES_CLASS(ClassName, Kind)                                                   \
    class ClassName : public LinkPropertiesTyped<EventPropertyKinds::Kind> {                       \
        TUL_COMPONENT(ClassName, LinkProperties)                                                   \
    public:                                                                                        \
        ClassName() : LinkPropertiesTyped(&s_componentType) {}                                     \
                                                                                                   \
    protected:                                                                                     \
        explicit ClassName(const ComponentType* type) : LinkPropertiesTyped(type) {}               \
    };

TUL_LINK_PROPERTIES_CLASS(LinkPropertiesF32, F32)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesF64, F64)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesU64, U64)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesI64, I64)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesU32, U32)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesI32, I32)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesU16, U16)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesI16, I16)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesU8, U8)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesI8, I8)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesBool, Bool)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesSymbol, SymbolValue)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesName, Name)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesV2f, V2f)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesV3f, V3f)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesV4f, V4f)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesColor4f, Color4f)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesF32Array, F32Array)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesU8Array, U8Array)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesV2fArray, V2fArray)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesSymbolArray, SymbolArray)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesFixedSymbolArray, FixedSymbolArray)
TUL_LINK_PROPERTIES_CLASS(LinkPropertiesBodyType, BodyType)

#undef TUL_LINK_PROPERTIES_CLASS

} // namespace TUL
