#pragma once
// The base of every component: a unit of behaviour or data attached to one
// node, living in its class's pool and registered by type.
//
// A component class C derives (single inheritance only: properties reach
// objects through untyped pointers that must point at the start of the
// object) from Component or from another component class, declares a
// nested C::Def deriving from its base's Def, and registers itself:
//
//   // Header
//   class Wobble : public Component {
//       TUL_COMPONENT(Wobble, Component)
//   public:
//       struct Def : Component::Def { f32 speed = 1.0f; };
//       Wobble() : Component(&s_componentType) {}
//       void readDef(const Component::Def* def, bool reinit) override;
//       void writeDef(Component::Def* def) const override;
//       Component::Def* createDef() const override;
//       const Component::Def* defaultDef() const override;
//       void update(u32 phase);             // only with update phases
//       f32 speed = 1.0f;
//   };
//   // Source
//   TUL_REGISTER_COMPONENT(Wobble, UpdatePhase::FixedLogic)
//   void Wobble::registerProperties() { ...Def properties, then live ones... }
//
// registerProperties registers the Def properties (owner "Wobble::Def"), then
// the live ones (owner "Wobble"); a class that spreads its updates over
// several fixed steps ends it with ComponentManager::setUpdatePeriod.
//
// An abstract class uses TUL_ABSTRACT_COMPONENT / TUL_REGISTER_ABSTRACT_COMPONENT
// and takes the record of the concrete class in its constructor:
//   explicit Spatial2d(const ComponentType* type) : Component(type) {}
// A concrete class that others derive from does the same in a protected
// constructor and delegates its default constructor to it.
//
// Lifecycle stages: 0 at allocation, 1 after a re-initialising definition,
// 2 binding to siblings and node events, 3 scene complete (components of
// inactive nodes deactivate), 4 scene started. States: 0 free, 1 active,
// 2 inactive; only active components are updated.
#include <vector>
#include "componentsystem/ComponentType.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

class TiXmlElement;
namespace TUL {
struct CompactXmlAttribute;
}
class TiXmlNode;

namespace TUL {

class Node;
class PropertyBase;
struct TemplateInstanceRecord;
template <class C> class ComponentPool;

class Component : public PooledObject {
public:
    // The editable definition of a component: the values that level files,
    // templates and the editor set. A class's Def derives from its base's
    // Def and sets its defaults in its member initialisers.
    class Def {
    public:
        Def() = default;
        Def(const Def& other) : name(other.name), active(other.active), typeName(other.typeName) {}
        Def& operator=(const Def& other) {
            name = other.name;
            active = other.active;
            typeName = other.typeName;
            return *this;
        }
        // Makes the template manager forget the Def's instance record.
        virtual ~Def();

        // Writes the Def as a component element (named typeName) appended to
        // parent. Without a record every serialisable property that differs
        // from its default is written (syncForm: only those flagged sync);
        // with a record the override form writes the record's overrides and
        // the sync form the sync properties that differ from the template's
        // own definition, and nothing at all (false) when no property
        // qualifies. "name" is written whenever the Def has a name.
        bool writeXml(TiXmlNode* parent, const TemplateInstanceRecord* record, bool syncForm) const;

        Symbol name;
        bool active = true;
        // The component class name; set just before the Def is written.
        Symbol typeName;
    };

    // Component's own record: the root of every type's parent chain. It is
    // never registered as a type.
    static ComponentType s_componentType;

    explicit Component(const ComponentType* type);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Stage 0 clears ownDef and noSave; stage 3 deactivates the component
    // when its node is inactive. Overrides call the base first.
    virtual void onInitStage(const Def* def, u32 stage);
    // Forgets the template record, disconnects every event, deletes ownDef
    // and frees the component (state 0). Overrides do their own teardown,
    // then call the base. A second release finds nothing left to free.
    virtual void release();
    // state = 1 when true, else 2; returns the new state.
    virtual u32 applyActive(bool active);
    virtual bool isActive() const;
    // Reads the element's attributes into the Def through the type's Def
    // properties; attributes that name none are skipped.
    virtual void readDefXml(const TiXmlElement* element, Def* def) const;
    // Sets one attribute per Def property of the type, unfiltered.
    virtual void writeDefXml(const Def* def, TiXmlElement* element) const;
    // name and activation from the Def. A class copies its own fields after
    // the base's (with reinit false) and, when reinit is set, ends with
    // onInitStage(null, 1).
    virtual void readDef(const Def* def, bool reinit);
    // Writes name and activation into the Def; classes add their fields.
    virtual void writeDef(Def* def) const;
    // A new Def of the class filled by writeDef; null in the base.
    virtual Def* createDef() const;
    // The class's shared Def with its defaults.
    virtual const Def* defaultDef() const;
    // Writes ownDef as a component element; false and nothing written with
    // noSave set or without ownDef.
    virtual bool saveXml(TiXmlNode* parent, bool ignoreTemplate);

    // Components without update phases have this empty update; a class
    // with phases declares its own update(u32), which its pool calls.
    void update(u32 /*phase*/) {}

    void setActive(bool active) { applyActive(active); }
    bool active() const { return isActive(); }
    Symbol name() const { return m_name; }
    void setName(Symbol name) { m_name = name; }
    // Stores the stage and runs onInitStage(null, stage).
    void setInitStage(u32 stage);
    u32 initStage() const { return m_initStage; }
    u32 state() const { return m_state; }
    bool noSave() const { return m_noSave; }
    void setNoSave(bool noSave) { m_noSave = noSave; }
    const ComponentType* getType() const { return m_type; }
    Node* getNode() const { return m_node; }

    // With a node: attaches to it (appends to its component list). With
    // null: detaches from the current node, if any.
    void setNode(Node* node);

    // Builds a Def of the type with its defaults, fills it from the element,
    // applies it with readDef(def, true) and keeps it as ownDef.
    void loadDef(const TiXmlElement* element);
    // The same from the attributes of an element of a level file's compact
    // tree (CompactXml), read alike.
    void loadDef(const CompactXmlAttribute* attributes, u32 count);
    // The Def the component was loaded from (owned), or null.
    Def* ownDef() const { return m_ownDef; }
    // Takes ownership of def as the component's own Def (the previous one is
    // deleted).
    void setOwnDef(Def* def);

    // The live property of that name on the type, an ancestor or Component.
    PropertyBase* findProperty(const char* name) const;

    // Registers "name" and "active" of "Component" and "Component::Def".
    static void registerProperties();

    // Helpers behind readDefXml/writeDefXml, for a type given by its record
    // (the pools use them without reaching into a pool object).
    static void readDefXmlOfType(const ComponentType& type, const TiXmlElement* element, Def* def);
    static void readDefAttributesOfType(const ComponentType& type, const CompactXmlAttribute* attributes, u32 count,
                                        Def* def);
    static void writeDefXmlOfType(const ComponentType& type, const Def* def, TiXmlElement* element);

protected:
    template <class C> friend class ComponentPool;

    // The pointers first and the small fields last: the two u32 share eight
    // bytes, and a derived class's first fields start in the tail right
    // behind m_state, so that a pool's update, which reads the state and
    // the class's own fields, touches one line per record (a class with a
    // float or two keeps a 64-byte record on x86-64).
    const ComponentType* m_type;
    Node* m_node = nullptr;
    Symbol m_name;
    Def* m_ownDef = nullptr;
    u32 m_initStage = 0;
    u32 m_state = 0;
    bool m_noSave = false;
};

// A new Def of class D filled by the component's writeDef: the createDef of
// a class whose Def is D.
template <class D> Component::Def* newDefOf(const Component* component) {
    auto* def = new D();
    component->writeDef(def);
    return def;
}

} // namespace TUL

// Declarations a component class puts at the top of its body (they leave
// the access at public). BaseName is the base component class (Component
// for a root type).
#define TUL_ABSTRACT_COMPONENT(ClassName, BaseName)                                                  \
public:                                                                                            \
    using BaseClass = BaseName;                                                                    \
    static ::TUL::ComponentType s_componentType;                                                   \
    static void registerComponentType();                                                           \
    static bool registerComponentTypeOnce();                                                       \
    /* Registers the Def properties, then the live properties; defined by the class. */            \
    static void registerProperties();                                                              \
    static const ::TUL::ComponentType& staticType() { return s_componentType; }

#define TUL_COMPONENT(ClassName, BaseName)                                                           \
    TUL_ABSTRACT_COMPONENT(ClassName, BaseName)                                                    \
    static ::TUL::ComponentPool<ClassName>* s_pool;                                                \
    static ::TUL::ComponentPool<ClassName>* pool() { return s_pool; }
