#pragma once
// A reflected property bound to one object, and the manager that resolves
// property paths into such references and owns them.
//
// Components that act on a property named by a path ("owner.parent:Sprite/
// alpha", "door/active") resolve it once into a reference and then read and
// write through it:
//
//   PropertyReference* ref = PropertyReferenceManager::instance().getReference(node, "parent/active");
//   if (void* object = ref ? ref->liveObject() : nullptr) ref->property->fromText(object, "false");
//
// References are filed per key under a name made of the object's full name
// and the property's name, so two requests for the same property of the same
// object share one reference. The key "temp" holds the references of the
// running level; the scene unload releases them. The objects of a level are
// nodes and components, which may go before their references: a reference
// keeps the object's pool handle, liveObject() checks it, and a request for
// a name whose filed reference lost its object binds that reference to the
// requested object.
//
// Main thread only. References are created and deleted by the manager only.
#include <map>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Component;
class Node;
class PropertyBase;

class PropertyReference {
public:
    enum class Kind {
        // An object the caller vouches for; never checked.
        Plain,
        // A node or a component, checked by handle.
        NodeObject,
        ComponentObject,
    };

    PropertyBase* property = nullptr;
    void* object = nullptr;
    // The text the reference is filed under.
    Symbol name;
    Kind kind = Kind::Plain;
    PoolHandle handle;

    // Whether the object still lives (always for plain objects).
    bool isAlive() const;
    // The object while it lives, else null: what reads and writes pass to
    // the property.
    void* liveObject() const { return isAlive() ? object : nullptr; }

    // Typed access through the live object; false when it is gone or the
    // property can't do it.
    bool get(void* out) const;
    bool set(const void* value) const;
    bool toText(std::string& out) const;
    bool fromText(const char* text) const;

private:
    friend class PropertyReferenceManager;
    void bindTo(PropertyBase* property, Node* node);
    void bindTo(PropertyBase* property, Component* component);
    bool refersTo(const void* candidate) const { return object == candidate; }
};

class PropertyReferenceManager {
public:
    // Created on first use, never deleted.
    static PropertyReferenceManager& instance();

    // Creates the empty tables of the keys "configuration" and "temp".
    void init();

    // Resolves the property path relative to `from` (node part with
    // "owner", "parent" and "root", optionally ':' and a component type with
    // a name in parentheses, then '/' and the property name) and returns the
    // reference filed under "temp"; null when the path names nothing.
    PropertyReference* getReference(Node* from, const char* path);
    // The property of class "Node" on the node.
    PropertyReference* getNodeReference(Node* node, const char* propertyName, FixedSymbol key);
    // The property of the component's type, a base type, or "Component".
    PropertyReference* getComponentReference(Component* component, const char* propertyName, FixedSymbol key);
    // The property of the node's first component of that class, else the
    // node's own property of that name.
    PropertyReference* getClassReference(Node* node, const char* className, const char* propertyName,
                                         FixedSymbol key);

    // A new reference for a property and object the caller holds, named
    // `name` (the property's path when empty). When the name is filed
    // already, the table keeps the earlier one and the new reference is
    // kept aside, owned by the table all the same. Null for a key without a
    // table.
    PropertyReference* addReference(PropertyBase* property, void* object, Symbol name, FixedSymbol key);
    PropertyReference* addReference(PropertyBase* property, Node* node, Symbol name, FixedSymbol key);
    PropertyReference* addReference(PropertyBase* property, Component* component, Symbol name, FixedSymbol key);

    // The reference filed under the name, or null.
    PropertyReference* findReference(Symbol name, FixedSymbol key) const;
    // Files the reference under its name; the table owns it from now on.
    // When another reference is filed under that name already, that one
    // stays filed and this one is kept aside. Null when the key has no table.
    PropertyReference* fileReference(PropertyReference* reference, FixedSymbol key);

    // Deletes every reference of the key; the table stays.
    void releaseAll(FixedSymbol key);
    // Deletes every reference and every table.
    void clear();

    bool hasTable(FixedSymbol key) const { return tables.count(key) != 0; }
    // How many times references were deleted in bulk (releaseAll, clear).
    // Holders that keep a reference across frames note it when they
    // resolve and treat a reference as gone once it has moved on.
    u64 releaseCount() const { return m_releaseCount; }
    // References owned under the key, filed or kept aside.
    u32 referenceCount(FixedSymbol key) const;

private:
    struct Table {
        std::map<Symbol, PropertyReference*> filed;
        // References whose name was taken when they were made.
        std::vector<PropertyReference*> aside;
    };

    PropertyReferenceManager() = default;
    Table* findTable(FixedSymbol key);
    // Names outside "temp" must outlive the level symbol table.
    static Symbol internName(const std::string& text, FixedSymbol key);
    template <class Object>
    PropertyReference* shared(PropertyBase* property, Object* object, const std::string& name, FixedSymbol key);

    std::map<FixedSymbol, Table> tables;
    u64 m_releaseCount = 0;
    // The reference name being built: a conditional event resolves its
    // path at every event, so the text keeps its room between lookups.
    std::string m_nameText;
};

} // namespace TUL
