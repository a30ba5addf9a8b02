#pragma once
// The registry of every reflected property: owns the property objects, finds
// them by path (owner class, "." and name, as "Node::Def.position") and lists
// the properties of one owner class in registration order.
//
//   auto& pm = PropertyManager::instance();
//   pm.registerProperty(new Property<MyDef, f32>(ValueType::F32, "My::Def", "speed", "step=0.1 ", true,
//                                                &MyDef::speed, 1.0f));
//   const PropertyBase* p = pm.findProperty("My::Def", "speed");
//   std::vector<PropertyBase*> list;
//   pm.getClassProperties(list, FixedSymbol("My::Def"));   // appends, in registration order
//
// Created on first use and never deleted; clear() deletes the properties
// (engine shutdown). Main thread only.
#include <map>
#include <memory>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class PropertyBase;

class PropertyManager {
public:
    static PropertyManager& instance();

    // Files the property under its path and its owner class and takes
    // ownership. A path that is already filed keeps its first property: the
    // second one is logged, kept alive (its creator may still hold it) but
    // reachable by no lookup or listing, and the first is returned.
    PropertyBase* registerProperty(PropertyBase* property);

    // The property registered as "<className>.<propertyName>", or null.
    PropertyBase* findProperty(const char* className, const char* propertyName) const;
    PropertyBase* findPropertyByPath(FixedSymbol path) const;
    // As findProperty, for callers that know the property exists (null all
    // the same when it doesn't).
    PropertyBase* getProperty(const char* className, const char* propertyName) const;
    // The Def twin of a live property: "<ownerClass>::Def.<name>", or null.
    PropertyBase* findDefPropertyOf(const PropertyBase* property) const;

    // Appends the class's properties in registration order; `out` is not
    // cleared first.
    void getClassProperties(std::vector<PropertyBase*>& out, FixedSymbol className) const;
    u32 countClassProperties(FixedSymbol className) const;

    // Deletes every property; every lookup answers null afterwards.
    void clear();

    // Fills the value-type name table ("f32" -> 12, "V2f" -> 23 ...), which
    // data files use to name value types (shader parameters).
    static void registerValueTypes();
    static const std::map<FixedSymbol, u32>& valueTypeNames();
    // The code of a value-type name of that table; 0 when it isn't one.
    static u32 valueTypeCode(const char* typeName);

private:
    PropertyManager() = default;

    std::map<FixedSymbol, PropertyBase*> byPath;
    // Owner class -> property, equal keys in registration order.
    std::multimap<FixedSymbol, PropertyBase*> byClass;
    // Every registered property, duplicates included; owns them.
    std::vector<std::unique_ptr<PropertyBase>> owned;
};

} // namespace TUL
