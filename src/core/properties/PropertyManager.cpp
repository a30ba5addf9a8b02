/*
 * Indexes one set of heap-allocated properties two ways, by full path for lookups and by owner
 * class for listings, while a third container owns them. Registering a new path fills all three
 * and clear() empties them; both also move a counter, read through PropertyRevision::current(), by
 * which holders of found pointers notice that they must look again. The value-type name table is
 * separate: registerValueTypes() has to run before valueTypeCode() can find a name, and clear()
 * leaves it alone.
 */
#include "core/properties/PropertyManager.h"

#include <string>
#include "core/properties/Property.h"
#include "core/properties/PropertyRevision.h"
#include "core/properties/ValueType.h"
#include "platform/Logger.h"

namespace TUL {
namespace {

u64 revision = 0;

std::map<FixedSymbol, u32>& nameTable() {
    static auto* table = new std::map<FixedSymbol, u32>;
    return *table;
}

} // namespace

u64 PropertyRevision::current() { return revision; }

PropertyManager& PropertyManager::instance() {
    // Never destroyed: property pointers stay valid until clear().
    static PropertyManager* manager = new PropertyManager;
    return *manager;
}

PropertyBase* PropertyManager::registerProperty(PropertyBase* property) {
    if (!property) return nullptr;
    ++revision;
    // Ownership is taken before the path is checked, so a duplicate is also freed by clear() and
    // not by its creator.
    owned.emplace_back(property);
    auto [entry, inserted] = byPath.emplace(property->path, property);
    if (!inserted) {
        TUL_LOG_ERROR("property '%s' is registered twice; the first one stays", property->path.c_str());
        return entry->second;
    }
    // A multimap inserts an equal key after the existing ones, which is what keeps a class's
    // listing in registration order.
    byClass.emplace(property->ownerClass, property);
    return property;
}

PropertyBase* PropertyManager::findPropertyByPath(FixedSymbol path) const {
    if (path.empty()) return nullptr;
    auto found = byPath.find(path);
    return found == byPath.end() ? nullptr : found->second;
}

PropertyBase* PropertyManager::findProperty(const char* className, const char* propertyName) const {
    // A null name counts as an empty string: (null, "speed") looks for ".speed".
    std::string joined = std::string(className ? className : "") + "." + (propertyName ? propertyName : "");
    // A path that was never interned can't be registered; looking it up
    // must not grow the permanent symbol table.
    return findPropertyByPath(FixedSymbol::find(joined.c_str()));
}

PropertyBase* PropertyManager::getProperty(const char* className, const char* propertyName) const {
    return findProperty(className, propertyName);
}

// For owner "Hinge" and name "motorSpeed" this looks up "Hinge::Def.motorSpeed".
PropertyBase* PropertyManager::findDefPropertyOf(const PropertyBase* property) const {
    if (!property) return nullptr;
    std::string joined = std::string(property->ownerClass.c_str()) + "::Def." + property->name.c_str();
    return findPropertyByPath(FixedSymbol::find(joined.c_str()));
}

void PropertyManager::getClassProperties(std::vector<PropertyBase*>& out, FixedSymbol className) const {
    auto range = byClass.equal_range(className);
    std::size_t count = static_cast<std::size_t>(std::distance(range.first, range.second));
    if (out.capacity() < out.size() + count) out.reserve(out.size() + count);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
}

u32 PropertyManager::countClassProperties(FixedSymbol className) const {
    return static_cast<u32>(byClass.count(className));
}

void PropertyManager::clear() {
    ++revision;
    // Both maps hold raw pointers, so they are emptied before `owned` deletes the objects.
    byPath.clear();
    byClass.clear();
    owned.clear();
}

void PropertyManager::registerValueTypes() {
    auto& table = nameTable();
    table.clear();
    // Only these codes can be found by name; "string", for one, answers 0. Building the
    // FixedSymbol interns each name, which the find() in valueTypeCode() relies on.
    for (u32 code : {ValueType::Bool, ValueType::I8, ValueType::I16, ValueType::I32, ValueType::I64, ValueType::U8,
                     ValueType::U16, ValueType::U32, ValueType::U64, ValueType::F32, ValueType::F64, ValueType::Vec2f,
                     ValueType::Vec3f, ValueType::Vec4f, ValueType::Vec2bool, ValueType::Vec3bool, ValueType::Vec4bool,
                     ValueType::F32List, ValueType::Color4f, ValueType::Mat23f, ValueType::Mat32f, ValueType::Mat33f,
                     ValueType::Mat44f, ValueType::V2fList})
        table[FixedSymbol(ValueType::name(code))] = code;
}

const std::map<FixedSymbol, u32>& PropertyManager::valueTypeNames() { return nameTable(); }

// 0 is unambiguous as "not found", since the table holds no entry with code 0.
u32 PropertyManager::valueTypeCode(const char* typeName) {
    FixedSymbol name = FixedSymbol::find(typeName);
    if (name.empty()) return 0;
    auto found = nameTable().find(name);
    return found == nameTable().end() ? 0 : found->second;
}

} // namespace TUL
