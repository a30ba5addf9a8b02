/*
 * Keeps the process-wide table of enumerations and translates between enumerator names and values.
 * Descriptors enter the table through their constructor; obtain() and findOrFirst() construct one
 * only when find() has no answer for the code. Entries stay in registration order and are searched
 * linearly, and that order decides which name nameOf() gives for a shared value.
 */
#include "core/properties/EnumDescriptor.h"

#include <map>
#include <memory>
#include "core/properties/ValueType.h"
#include "platform/Logger.h"

namespace TUL {
namespace {

struct Registry {
    // Plain pointers into the objects held by owned; this map deletes nothing.
    std::map<u32, EnumDescriptor*> byCode;
    // Every descriptor ever created, also those whose code was taken.
    std::vector<std::unique_ptr<EnumDescriptor>> owned;
};

// Created on first use and never destroyed, so descriptors can be
// registered from static initialisers and stay reachable until exit.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

} // namespace

EnumDescriptor::EnumDescriptor(const char* name, u32 code) : m_name(name), m_code(code) {
    Registry& r = registry();
    // Ownership passes to the registry inside the constructor, so the bare new in obtain() and
    // findOrFirst() does not leak.
    r.owned.emplace_back(this);
    r.byCode.emplace(code, this);  // keeps an earlier descriptor of the code
}

EnumDescriptor* EnumDescriptor::obtain(const char* name, u32 code) {
    // When the code is taken, the name argument is ignored.
    if (EnumDescriptor* existing = find(code)) return existing;
    return new EnumDescriptor(name, code);
}

EnumDescriptor* EnumDescriptor::define(const char* name, u32 code, std::initializer_list<Enumerator> values) {
    EnumDescriptor* descriptor = obtain(name, code);
    descriptor->addValues(values);
    return descriptor;
}

void EnumDescriptor::addValues(std::initializer_list<Enumerator> values) {
    for (const Enumerator& e : values) addValue(e.value, FixedSymbol(e.name));
}

EnumDescriptor* EnumDescriptor::find(u32 code) {
    Registry& r = registry();
    auto found = r.byCode.find(code);
    return found == r.byCode.end() ? nullptr : found->second;
}

EnumDescriptor* EnumDescriptor::findOrFirst(u32 code) {
    if (EnumDescriptor* existing = find(code)) return existing;
    TUL_LOG_ERROR("enumeration %u (%s) is not registered", code, ValueType::name(code));
    // The constructor registers the new descriptor under the code, so the error is logged once per
    // code until destroyAll().
    return new EnumDescriptor(ValueType::name(code), code);
}

void EnumDescriptor::addValue(u64 value, FixedSymbol name) {
    // The empty symbol is nameOf()'s answer for "no match", so it can't also be an enumerator.
    if (name.empty()) return;
    for (auto& entry : m_entries) {
        if (entry.first == name) {
            // The entry keeps its place. With a=1 and b=1, nameOf(1) is a; after addValue(2, "a")
            // it is b.
            entry.second = value;
            return;
        }
    }
    m_entries.emplace_back(name, value);
}

u64 EnumDescriptor::valueOf(FixedSymbol name) const {
    if (name.empty()) return 0;
    for (const auto& entry : m_entries)
        if (entry.first == name) return entry.second;
    // An enumerator may itself have the value 0; has() tells the two cases apart.
    return 0;
}

bool EnumDescriptor::has(FixedSymbol name) const {
    if (name.empty()) return false;
    for (const auto& entry : m_entries)
        if (entry.first == name) return true;
    return false;
}

FixedSymbol EnumDescriptor::nameOf(u64 value) const {
    for (const auto& entry : m_entries)
        if (entry.second == value) return entry.first;
    return FixedSymbol();
}

void EnumDescriptor::destroyAll() {
    Registry& r = registry();
    // Both containers must be emptied together, or find() would return deleted descriptors.
    // Pointers callers kept from earlier lookups dangle after this.
    r.byCode.clear();
    r.owned.clear();
}

} // namespace TUL
