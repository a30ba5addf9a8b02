#include "core/PropertyReference.h"

#include <cstring>

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/PropertyPath.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

namespace {

FixedSymbol tempKey() {
    return FixedSymbol("temp");
}

} // namespace

// ---- PropertyReference --------------------------------------------------------

bool PropertyReference::isAlive() const {
    switch (kind) {
    case Kind::Plain:
        return true;
    case Kind::NodeObject:
        return object != nullptr && Node::get(handle) == object;
    case Kind::ComponentObject: {
        Component* live = ComponentManager::getComponentIfValid(handle.typeId(), handle);
        // A freed component keeps its serial until its slot is taken again;
        // its state tells it from a live one.
        return live != nullptr && live == object && live->state() != 0;
    }
    }
    return false;
}

bool PropertyReference::get(void* out) const {
    void* target = liveObject();
    return property && target && property->get(target, out);
}

bool PropertyReference::set(const void* value) const {
    void* target = liveObject();
    if (!property || !target || property->readOnly) return false;
    property->set(target, value);
    return true;
}

bool PropertyReference::toText(std::string& out) const {
    out.clear();
    void* target = liveObject();
    return property && target && property->toText(target, out);
}

bool PropertyReference::fromText(const char* text) const {
    void* target = liveObject();
    if (!property || !target || property->readOnly) return false;
    property->fromText(target, text ? text : "");
    return true;
}

void PropertyReference::bindTo(PropertyBase* newProperty, Node* node) {
    property = newProperty;
    object = node;
    handle = node ? node->handle() : PoolHandle();
    // A node outside the pool can't be checked; its user vouches for it.
    kind = handle.serial() != 0 ? Kind::NodeObject : Kind::Plain;
}

void PropertyReference::bindTo(PropertyBase* newProperty, Component* component) {
    property = newProperty;
    object = component;
    handle = component ? component->handle() : PoolHandle();
    kind = handle.serial() != 0 ? Kind::ComponentObject : Kind::Plain;
}

// ---- PropertyReferenceManager -------------------------------------------------

PropertyReferenceManager& PropertyReferenceManager::instance() {
    static PropertyReferenceManager* manager = new PropertyReferenceManager();
    return *manager;
}

void PropertyReferenceManager::init() {
    tables[FixedSymbol("configuration")];
    tables[tempKey()];
}

PropertyReferenceManager::Table* PropertyReferenceManager::findTable(FixedSymbol key) {
    auto found = tables.find(key);
    return found == tables.end() ? nullptr : &found->second;
}

Symbol PropertyReferenceManager::internName(const std::string& text, FixedSymbol key) {
    if (key == tempKey()) return Symbol(text);
    return FixedSymbol(text);
}

template <class Object>
PropertyReference* PropertyReferenceManager::shared(PropertyBase* property, Object* object, const std::string& text,
                                                    FixedSymbol key) {
    Table* table = findTable(key);
    if (!table || !property || !object) return nullptr;
    const Symbol name = internName(text, key);
    if (name.empty()) return nullptr;

    auto found = table->filed.find(name);
    if (found != table->filed.end()) {
        PropertyReference* filed = found->second;
        if (!filed->isAlive()) {
            // The object it was made for has gone and another one now carries
            // the name: the reference follows the name.
            filed->bindTo(property, object);
            return filed;
        }
        if (filed->refersTo(object) && filed->property == property) return filed;
        // Another live object carries the same name (two unnamed components
        // of one type on one node): give this one a reference of its own.
        for (PropertyReference* aside : table->aside)
            if (aside->name == name && aside->property == property && aside->refersTo(object) && aside->isAlive())
                return aside;
        PropertyReference* extra = new PropertyReference();
        extra->name = name;
        extra->bindTo(property, object);
        table->aside.push_back(extra);
        return extra;
    }
    PropertyReference* reference = new PropertyReference();
    reference->name = name;
    reference->bindTo(property, object);
    table->filed.emplace(name, reference);
    return reference;
}

PropertyReference* PropertyReferenceManager::getReference(Node* from, const char* path) {
    if (!path || !*path) return nullptr;
    const Symbol pathSymbol(path);
    if (pathSymbol.empty()) return nullptr;
    // What follows the last slash (nothing without one), read in place.
    const char* slash = std::strrchr(path, '/');
    const char* propertyName = slash ? slash + 1 : "";
    Node* node = Node::findRelative(from, pathSymbol);
    if (!node) return nullptr;
    if (Component* component = ComponentManager::findComponentByPath(node, path, false))
        return getComponentReference(component, propertyName, tempKey());
    return getNodeReference(node, propertyName, tempKey());
}

PropertyReference* PropertyReferenceManager::getNodeReference(Node* node, const char* propertyName,
                                                              FixedSymbol key) {
    if (!node || !propertyName || !*propertyName) return nullptr;
    PropertyBase* property = PropertyManager::instance().findProperty("Node", propertyName);
    if (!property) return nullptr;
    std::string& name = m_nameText;
    name.assign(node->fullName().c_str());
    name += '.';
    name += propertyName;
    return shared(property, node, name, key);
}

PropertyReference* PropertyReferenceManager::getComponentReference(Component* component, const char* propertyName,
                                                                   FixedSymbol key) {
    if (!component || !propertyName || !*propertyName || !component->getType()) return nullptr;
    const Symbol typeName = component->getType()->name;
    PropertyBase* property = ComponentManager::findProperty(typeName, propertyName);
    if (!property) return nullptr;
    std::string& name = m_nameText;
    name.clear();
    if (Node* node = component->getNode()) name.assign(node->fullName().c_str());
    name += '.';
    name += typeName.c_str();
    name += '.';
    if (!component->name().empty()) {
        name += component->name().c_str();
        name += '.';
    }
    name += propertyName;
    return shared(property, component, name, key);
}

PropertyReference* PropertyReferenceManager::getClassReference(Node* node, const char* className,
                                                               const char* propertyName, FixedSymbol key) {
    if (!node) return nullptr;
    if (className && *className) {
        const Symbol typeName = Symbol::find(className);
        if (!typeName.empty())
            if (Component* component = ComponentManager::findComponentByTypeName(typeName, node->components()))
                return getComponentReference(component, propertyName, key);
    }
    return getNodeReference(node, propertyName, key);
}

PropertyReference* PropertyReferenceManager::addReference(PropertyBase* property, void* object, Symbol name,
                                                          FixedSymbol key) {
    if (!findTable(key) || !property) return nullptr;
    PropertyReference* reference = new PropertyReference();
    reference->property = property;
    reference->object = object;
    reference->name = name.empty() ? Symbol(property->path) : internName(name.c_str(), key);
    return fileReference(reference, key);
}

PropertyReference* PropertyReferenceManager::addReference(PropertyBase* property, Node* node, Symbol name,
                                                          FixedSymbol key) {
    PropertyReference* reference = addReference(property, static_cast<void*>(node), name, key);
    if (reference) reference->bindTo(property, node);
    return reference;
}

PropertyReference* PropertyReferenceManager::addReference(PropertyBase* property, Component* component, Symbol name,
                                                          FixedSymbol key) {
    PropertyReference* reference = addReference(property, static_cast<void*>(component), name, key);
    if (reference) reference->bindTo(property, component);
    return reference;
}

PropertyReference* PropertyReferenceManager::findReference(Symbol name, FixedSymbol key) const {
    auto table = tables.find(key);
    if (table == tables.end()) return nullptr;
    auto found = table->second.filed.find(name);
    return found == table->second.filed.end() ? nullptr : found->second;
}

PropertyReference* PropertyReferenceManager::fileReference(PropertyReference* reference, FixedSymbol key) {
    Table* table = findTable(key);
    if (!table || !reference) return nullptr;
    for (auto it = table->aside.begin(); it != table->aside.end(); ++it) {
        if (*it == reference) {
            table->aside.erase(it);
            break;
        }
    }
    auto found = table->filed.find(reference->name);
    if (found == table->filed.end()) {
        table->filed.emplace(reference->name, reference);
    } else if (found->second != reference) {
        // The name is taken: the earlier reference stays filed, this one is
        // still owned by the table.
        table->aside.push_back(reference);
    }
    return reference;
}

void PropertyReferenceManager::releaseAll(FixedSymbol key) {
    Table* table = findTable(key);
    if (!table) return;
    ++m_releaseCount;
    for (auto& entry : table->filed) delete entry.second;
    for (PropertyReference* reference : table->aside) delete reference;
    table->filed.clear();
    table->aside.clear();
}

void PropertyReferenceManager::clear() {
    ++m_releaseCount;
    for (auto& entry : tables) releaseAll(entry.first);
    tables.clear();
}

u32 PropertyReferenceManager::referenceCount(FixedSymbol key) const {
    auto table = tables.find(key);
    if (table == tables.end()) return 0;
    return static_cast<u32>(table->second.filed.size() + table->second.aside.size());
}

} // namespace TUL
