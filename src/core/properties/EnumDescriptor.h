#pragma once
// Names and values of one enumeration, registered under its value-type code
// (55 to 82), so that enumeration properties (32-bit integers) are written
// and read by enumerator name, the editor can list the names, and tag masks
// and collision categories can be built from names.
//
//   auto* layers = EnumDescriptor::obtain("Layer", ValueType::Layer);
//   layers->addValue(21, "main");
//   EnumDescriptor::find(ValueType::Layer)->nameOf(21);   // "main"
//
// The registry owns every descriptor; destroyAll() deletes them. Main
// thread only.
#include <initializer_list>
#include <utility>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class EnumDescriptor {
public:
    // Creates a descriptor (always with new: the registry takes ownership)
    // and registers it under the code. When the code is
    // already registered the registry keeps the earlier descriptor (use
    // obtain() to add to that one); this one still belongs to the registry
    // and is deleted by destroyAll().
    EnumDescriptor(const char* name, u32 code);
    ~EnumDescriptor() = default;
    EnumDescriptor(const EnumDescriptor&) = delete;
    EnumDescriptor& operator=(const EnumDescriptor&) = delete;

    // The descriptor registered under the code, creating it with the name
    // when there is none.
    static EnumDescriptor* obtain(const char* name, u32 code);
    // The descriptor registered under the code, or null.
    static EnumDescriptor* find(u32 code);
    // As find(), for callers that know the enumeration is registered; an
    // unregistered code is logged and answered with an empty descriptor
    // (kept under the code), so callers never hold null.
    static EnumDescriptor* findOrFirst(u32 code);

    // Adds an enumerator; a name already present takes the new value.
    void addValue(u64 value, FixedSymbol name);
    struct Enumerator {
        const char* name;
        u64 value;
    };
    // addValue() for each enumerator in order.
    void addValues(std::initializer_list<Enumerator> values);
    // obtain(), then addValues().
    static EnumDescriptor* define(const char* name, u32 code, std::initializer_list<Enumerator> values);
    // The name's value; 0 when the name is not an enumerator.
    u64 valueOf(FixedSymbol name) const;
    // Whether the name is an enumerator.
    bool has(FixedSymbol name) const;
    // The first enumerator (registration order) with the value; the empty
    // symbol when none has it.
    FixedSymbol nameOf(u64 value) const;

    FixedSymbol name() const { return m_name; }
    u32 code() const { return m_code; }
    // The enumerators in registration order.
    const std::vector<std::pair<FixedSymbol, u64>>& entries() const { return m_entries; }

    // Creates the engine's own enumerations (the "Tags" descriptor only when
    // none exists yet; its engine bits are added either way). Safe to call
    // more than once.
    static void registerEngineEnums();
    // Deletes every descriptor; find() answers null afterwards.
    static void destroyAll();

private:
    FixedSymbol m_name;
    u32 m_code;
    std::vector<std::pair<FixedSymbol, u64>> m_entries;
};

} // namespace TUL
