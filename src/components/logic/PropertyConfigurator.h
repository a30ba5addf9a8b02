#pragma once
// Configurators: when their event fires (or "trigger" is invoked) they write
// one property on every matching component of their node's subtree. The
// path names a component type, optionally an instance name in parentheses,
// and a property after the last '/'; its node part is ignored, a
// configurator always starts at its own node. The walk is pre-order, depth
// first, and does not look at activation. With stopAtChildConfigurator a
// descendant whose first configurator has the same path keeps its subtree
// for itself.
//
// The path is resolved at once whenever it is set. An unknown type or
// property is reported to the editor's notifications; the empty path drops
// the resolution, so a cleared configurator writes nothing.
#include <string>
#include "components/logic/OnEvent.h"
#include "core/Symbol.h"

namespace TUL {

class PropertyBase;

class PropertyConfiguratorBase : public OnEvent {
    TUL_ABSTRACT_COMPONENT(PropertyConfiguratorBase, OnEvent)
public:
    struct Def : OnEvent::Def {
        Symbol path;
        bool excludeOwner = false;
        bool stopAtChildConfigurator = true;
    };

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void onEvent(void* sender) override;
    // Writes into every target of the node and its descendants; depth counts
    // the levels below the configurator's node.
    void configureNode(Node* node, u32 depth);
    virtual void configure(Component* component, u32 depth) = 0;

    void setPath(Symbol path);
    Symbol path() const { return m_path; }
    // The resolved property, or null.
    PropertyBase* property() const { return m_property; }

    bool excludeOwner = false;
    bool stopAtChildConfigurator = true;

protected:
    explicit PropertyConfiguratorBase(const ComponentType* type) : OnEvent(type) {}
    void readBaseDef(const Def& def);
    void writeBaseDef(Def& def) const;
    // Whether the class can write that property; a refused one is logged
    // once when the path resolves and left unresolved.
    virtual bool acceptsProperty(const PropertyBase& /*property*/) const { return true; }

    Symbol m_path;
    FixedSymbol m_componentType;
    Symbol m_componentName;
    PropertyBase* m_property = nullptr;
};

class PropertyConfigurator : public PropertyConfiguratorBase {
    TUL_COMPONENT(PropertyConfigurator, PropertyConfiguratorBase)
public:
    struct Def : PropertyConfiguratorBase::Def {
        std::string value;
    };
    PropertyConfigurator() : PropertyConfiguratorBase(&s_componentType) {}
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Parses value in the property's own text form.
    void configure(Component* component, u32 depth) override;

    std::string value;
};

class PropertyConfiguratorBool : public PropertyConfiguratorBase {
    TUL_COMPONENT(PropertyConfiguratorBool, PropertyConfiguratorBase)
public:
    struct Def : PropertyConfiguratorBase::Def {
        bool value = false;
    };
    PropertyConfiguratorBool() : PropertyConfiguratorBase(&s_componentType) {}
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void configure(Component* component, u32 depth) override;

    bool value = false;

protected:
    bool acceptsProperty(const PropertyBase& property) const override;
};

class PropertyConfiguratorF32 : public PropertyConfiguratorBase {
    TUL_COMPONENT(PropertyConfiguratorF32, PropertyConfiguratorBase)
public:
    struct Def : PropertyConfiguratorBase::Def {
        f32 value = 0.0f;
        f32 fallOff = 0.0f;
    };
    PropertyConfiguratorF32() : PropertyConfiguratorBase(&s_componentType) {}
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // value * (1 + fallOff)^-depth, in f32.
    void configure(Component* component, u32 depth) override;

    f32 fallOff = 0.0f;
    f32 value = 0.0f;

protected:
    bool acceptsProperty(const PropertyBase& property) const override;
};

class PropertyConfiguratorCallback : public PropertyConfiguratorBase {
    TUL_COMPONENT(PropertyConfiguratorCallback, PropertyConfiguratorBase)
public:
    struct Def : PropertyConfiguratorBase::Def {};
    PropertyConfiguratorCallback() : PropertyConfiguratorBase(&s_componentType) {}
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Invokes the property; nothing on a value property.
    void configure(Component* component, u32 depth) override;
};

} // namespace TUL
