#pragma once
// Components that drive the unique-object records from a named event of
// their node, so level designers need no script:
//   ActivateCheckpointOnEvent   the node's unique object becomes the
//                               checkpoint, then the game is saved;
//   PurgeUniqueObjectsOnEvent   in hard mode every collected object is
//                               forgotten;
//   DispenseUniqueObjectOnEvent the last collected object of a template
//                               comes back as a new node at the dispenser.
// Each binds its event once it reaches stage 2 (and again at stage 3, for
// a name read before the node ran); its activation does not gate the
// handler.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

class Node;

// The event binding the three share; a member, not a base, so each stays a
// direct Component.
class UniqueObjectEventBinding {
public:
    // Leaves the old event, stores the name and, from stage 2 on, joins the
    // event the name resolves to from the component's node.
    void set(Component* owner, Symbol name, EventHandler handler);
    // The owner's stages: 0 forgets the binding a pooled owner kept, 3 joins
    // again by the name (one read before the node ran).
    void onOwnerStage(Component* owner, u32 stage, EventHandler handler) {
        if (stage == 0)
            forget();
        if (stage == 3)
            set(owner, m_event, handler);
    }
    // readDef and writeDef of an owner whose Def D adds only the event's name.
    template <class D> void readDef(Component& owner, const Component::Def* def, bool reinit, EventHandler handler) {
        if (!def)
            return;
        owner.Component::readDef(def, false);
        set(&owner, static_cast<const D*>(def)->event, handler);
        if (reinit)
            owner.onInitStage(nullptr, 1);
    }
    template <class D> void writeDef(const Component& owner, Component::Def* def) const {
        if (!def)
            return;
        owner.Component::writeDef(def);
        static_cast<D*>(def)->event = m_event;
    }
    // Registers the "event" property of the owner class C and of its Def D.
    template <class C, class D> static void registerEventProperty(const char* defOwner, const char* owner);
    Symbol name() const { return m_event; }
    bool isConnected(const void* owner) const { return m_connections.isConnected(0, owner); }
    void forget() { m_connections.forget(); }

private:
    Symbol m_event;
    EventConnections m_connections;
};

class ActivateCheckpointOnEvent : public Component {
    TUL_COMPONENT(ActivateCheckpointOnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
    };

    ActivateCheckpointOnEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol event() const { return m_binding.name(); }
    void setEvent(Symbol name);
    bool isConnected() const { return m_binding.isConnected(this); }
    // The handler: checkpoint (when the node has a unique object), then save.
    void activate();

private:
    static void onEvent(void* listener, void* payload);
    UniqueObjectEventBinding m_binding;
};

class PurgeUniqueObjectsOnEvent : public Component {
    TUL_COMPONENT(PurgeUniqueObjectsOnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
    };

    PurgeUniqueObjectsOnEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol event() const { return m_binding.name(); }
    void setEvent(Symbol name);
    // The handler: forgets every consumed record when "hardMode" (section
    // "progress") is true.
    void purge();
    static bool hardMode();

private:
    static void onEvent(void* listener, void* payload);
    UniqueObjectEventBinding m_binding;
};

class DispenseUniqueObjectOnEvent : public Component {
    TUL_COMPONENT(DispenseUniqueObjectOnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
        Symbol templateName;
    };

    DispenseUniqueObjectOnEvent() : DispenseUniqueObjectOnEvent(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Brings the last consumed object of the template back; subclasses
    // override it and call the base to get the object.
    virtual void dispense();
    // The consumed records of the template, asked at each read.
    virtual u32 count() const;
    // A hook for subclasses; nothing here.
    virtual void onDispenserHook() {}

    Symbol event() const { return m_binding.name(); }
    void setEvent(Symbol name);

    Symbol templateName;

protected:
    explicit DispenseUniqueObjectOnEvent(const ComponentType* type) : Component(type) {}
    // The node dispense made last (its handle); null before any.
    PoolHandle lastDispensed;

private:
    static void onEvent(void* listener, void* payload);
    UniqueObjectEventBinding m_binding;
};

template <class C, class D>
void UniqueObjectEventBinding::registerEventProperty(const char* defOwner, const char* owner) {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<D, Symbol>(ValueType::SymbolName, defOwner, "event", "", true, &D::event, Symbol()));
    pm.registerProperty(
        new RwProperty<C, Symbol, &C::event, &C::setEvent>(ValueType::SymbolName, owner, "event", "", true, Symbol()));
}

} // namespace TUL
